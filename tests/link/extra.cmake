# libFuzzer target of the XMODEM receiver with the MA1000's error-text watch, built with clang
# and -DPROGRAMMER_FUZZ=ON (see scripts/fuzz): link_fuzz_xmodem_receive.
if(PROGRAMMER_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(link PRIVATE -fsanitize=fuzzer-no-link)
  target_compile_options(platform PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(link_fuzz_xmodem_receive ${dir}/fuzz/xmodem_receive_fuzz.cpp)
  target_include_directories(link_fuzz_xmodem_receive PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(link_fuzz_xmodem_receive PRIVATE -fsanitize=fuzzer)
  target_link_options(link_fuzz_xmodem_receive PRIVATE -fsanitize=fuzzer)
  target_link_libraries(link_fuzz_xmodem_receive PRIVATE link platform)
endif()
