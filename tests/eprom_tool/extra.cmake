# The tool's library, and the simulator program for the runs on a pseudo-terminal.
target_link_libraries(${name}_tests PRIVATE eprom_toollib)
add_dependencies(${name}_tests ma1000-sim)
target_compile_definitions(${name}_tests PRIVATE MA1000_SIM_PROGRAM="$<TARGET_FILE:ma1000-sim>")
add_dependencies(${name}_tests eprom-tool)
target_compile_definitions(${name}_tests PRIVATE EPROM_TOOL_PROGRAM="$<TARGET_FILE:eprom-tool>")
