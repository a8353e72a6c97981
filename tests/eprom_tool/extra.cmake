# The tool's library, and the simulator program for the runs on a pseudo-terminal.
target_link_libraries(${name}_tests PRIVATE eprom_toollib nlohmann_json::nlohmann_json)
add_dependencies(${name}_tests ma1000-sim)
target_compile_definitions(${name}_tests PRIVATE MA1000_SIM_PROGRAM="$<TARGET_FILE:ma1000-sim>")
add_dependencies(${name}_tests eprom-tool)
target_compile_definitions(${name}_tests PRIVATE EPROM_TOOL_PROGRAM="$<TARGET_FILE:eprom-tool>")

# libFuzzer target of the CSV import, built with clang and -DPROGRAMMER_FUZZ=ON (see
# scripts/fuzz): tool_fuzz_csv_import.
if(PROGRAMMER_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(eprom_toollib PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(tool_fuzz_csv_import ${dir}/fuzz/csv_import_fuzz.cpp)
  target_compile_options(tool_fuzz_csv_import PRIVATE -fsanitize=fuzzer)
  target_link_options(tool_fuzz_csv_import PRIVATE -fsanitize=fuzzer)
  target_link_libraries(tool_fuzz_csv_import PRIVATE eprom_toollib)
endif()

# The bash completion, sourced as bash-completion sources it.
add_test(NAME eprom_tool_completion
  COMMAND bash ${dir}/completion_test.sh ${CMAKE_SOURCE_DIR}/packaging/eprom-tool.bash-completion
    $<TARGET_FILE:eprom-tool>)
