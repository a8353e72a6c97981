# libFuzzer target of the key decoder, built with clang and -DPROGRAMMER_FUZZ=ON (see
# scripts/fuzz): platform_fuzz_key_decoder.
if(PROGRAMMER_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(platform PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(platform_fuzz_key_decoder ${dir}/fuzz/key_decoder_fuzz.cpp)
  target_compile_options(platform_fuzz_key_decoder PRIVATE -fsanitize=fuzzer)
  target_link_options(platform_fuzz_key_decoder PRIVATE -fsanitize=fuzzer)
  target_link_libraries(platform_fuzz_key_decoder PRIVATE platform)
endif()

# The recorder and the decoding driver of scripts/terminal-matrix (not tests themselves).
add_executable(key_recorder ${dir}/matrix/key_recorder.cpp)
target_link_libraries(key_recorder PRIVATE PkgConfig::NCURSESW)
add_executable(key_matrix_decode ${dir}/matrix/key_matrix_decode.cpp)
target_include_directories(key_matrix_decode PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(key_matrix_decode PRIVATE platform)
