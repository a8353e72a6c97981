# The end-to-end tests drive the real binaries.
add_dependencies(${name}_tests programmer update)
