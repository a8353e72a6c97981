# libFuzzer target of the channel file pair reader, built with clang and -DPROGRAMMER_FUZZ=ON
# (see scripts/fuzz): files_fuzz_channel_file.
if(PROGRAMMER_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  foreach(lib chanfile screens screen state channels platform)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
  add_executable(files_fuzz_channel_file ${dir}/fuzz/channel_file_fuzz.cpp)
  target_compile_options(files_fuzz_channel_file PRIVATE -fsanitize=fuzzer)
  target_link_options(files_fuzz_channel_file PRIVATE -fsanitize=fuzzer)
  target_link_libraries(files_fuzz_channel_file PRIVATE programmer_core)
endif()
