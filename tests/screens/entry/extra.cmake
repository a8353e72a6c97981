# The mkimage program, whose images the editor tests read as the demo does.
add_dependencies(${name}_tests mkimage)
target_compile_definitions(${name}_tests PRIVATE MKIMAGE_PROGRAM="$<TARGET_FILE:mkimage>")
