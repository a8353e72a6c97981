# The simulator's device library, and the simulator program itself for the runs on a
# pseudo-terminal.
target_link_libraries(${name}_tests PRIVATE ma1000_device)
add_dependencies(${name}_tests ma1000-sim)
target_compile_definitions(${name}_tests PRIVATE MA1000_SIM_PROGRAM="$<TARGET_FILE:ma1000-sim>")
# mkimage, run as a program for its --help and --version, and the version they must name.
add_dependencies(${name}_tests mkimage)
target_compile_definitions(${name}_tests PRIVATE MKIMAGE_PROGRAM="$<TARGET_FILE:mkimage>"
  TOOLS_VERSION="${PROJECT_VERSION}")
