# libFuzzer target of the XMODEM receiver, built with clang and -DPROGRAMMER_FUZZ=ON (see
# scripts/fuzz): platform_fuzz_xmodem_receive.
if(PROGRAMMER_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(platform PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(platform_fuzz_xmodem_receive ${dir}/fuzz/xmodem_receive_fuzz.cpp)
  target_include_directories(platform_fuzz_xmodem_receive PRIVATE ${dir})
  target_compile_options(platform_fuzz_xmodem_receive PRIVATE -fsanitize=fuzzer)
  target_link_options(platform_fuzz_xmodem_receive PRIVATE -fsanitize=fuzzer)
  target_link_libraries(platform_fuzz_xmodem_receive PRIVATE link platform)
endif()
