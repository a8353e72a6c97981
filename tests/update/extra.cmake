# The updater's library, and the update program itself for the runs in a directory.
target_link_libraries(${name}_tests PRIVATE updatelib)
add_dependencies(${name}_tests update)
target_compile_definitions(${name}_tests PRIVATE UPDATE_PROGRAM="$<TARGET_FILE:update>")
# The programmer, whose --help and --version the update program answers alike.
add_dependencies(${name}_tests programmer)
target_compile_definitions(${name}_tests PRIVATE PROGRAMMER_PROGRAM="$<TARGET_FILE:programmer>")
