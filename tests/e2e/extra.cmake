# The end-to-end tests drive the real binaries.
add_dependencies(${name}_tests programmer update mkimage ma1000-sim)
