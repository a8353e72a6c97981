# libFuzzer target of the global configuration file scan, built with clang and
# -DPROGRAMMER_FUZZ=ON (see scripts/fuzz): channels_fuzz_global_record.
if(PROGRAMMER_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(channels PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(channels_fuzz_global_record ${dir}/fuzz/global_record_fuzz.cpp)
  target_compile_options(channels_fuzz_global_record PRIVATE -fsanitize=fuzzer)
  target_link_options(channels_fuzz_global_record PRIVATE -fsanitize=fuzzer)
  target_link_libraries(channels_fuzz_global_record PRIVATE channels)
endif()
