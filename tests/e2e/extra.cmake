# The end-to-end tests drive the real binaries.
add_dependencies(${name}_tests programmer update eprom-tool mkimage ma1000-sim)
# Each end-to-end test runs twice more, with the programs under TERM=tmux-256color and
# st-256color (the first run, discovered with the other folders, is under xterm-256color).
# st-256color comes with ncurses-term (scripts/install-deps).
# gtest_discover_tests splits a property's value at its semicolons, so each variant sets one
# variable only: the build directory is compiled in (PROGRAMMER_BUILD_DIR still wins).
target_compile_definitions(${name}_tests PRIVATE PROGRAMMER_BUILD_TREE="${CMAKE_BINARY_DIR}")
foreach(e2e_term tmux-256color st-256color)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 TEST_SUFFIX "@${e2e_term}"
    PROPERTIES ENVIRONMENT "PROGRAMMER_E2E_TERM=${e2e_term}")
endforeach()
# The tests that hold eprom-tool beside the programmer run the tool in process.
target_link_libraries(${name}_tests PRIVATE eprom_toollib)
