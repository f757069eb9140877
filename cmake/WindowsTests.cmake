# The Windows program: its executable resources as built, and the program itself under Wine in a prefix
# that each run of the tests makes afresh (scripts/test.sh runs these after the Linux tests).
include(cmake/TestFunctions.cmake)
include(cmake/PeFixtures.cmake)
include(GoogleTest)

# Small Windows programs that the tests run under Wine beside the installer:
#   pe_version_judges  the system's version API and the project's reader, side by side
#   repaint_probe      a window that changes colour on a click
#   text_probe         the main screen and its panels drawn, with the ink box of every text
#   bundle_tool        the bundle steps, for the disk tests that need a second process
vel_add_test_tool(pe_version_judges windows/pe_version_judges.cpp)
vel_add_test_tool(repaint_probe     windows/repaint_probe.cpp WIN32 WINDOW)
vel_add_test_tool(text_probe        text_probe.cpp WINDOW)
vel_add_test_tool(bundle_tool       bundle_tool.cpp)

vel_add_python_test(windows_exe_resources windows/check_exe_resources.py "$<TARGET_FILE:vel_installer>")

# The run's Wine prefix, made before and removed after every test that names the fixture wine_prefix.
set(vel_wine_prefix "${CMAKE_BINARY_DIR}/wine/prefix")
vel_add_script_test(wine_prefix_make   e2e/wine_prefix.sh make "${vel_wine_prefix}")
vel_add_script_test(wine_prefix_remove e2e/wine_prefix.sh remove "${vel_wine_prefix}")
set_tests_properties(wine_prefix_make PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 120)
set_tests_properties(wine_prefix_remove PROPERTIES FIXTURES_CLEANUP wine_prefix)

# Every text of the main screen and the panels at the size and place the Linux program draws it: the
# Linux build's probe is taken from the Linux build tree, which scripts/test.sh builds first.
set(VEL_LINUX_BUILD_DIR "${CMAKE_SOURCE_DIR}/build" CACHE PATH "The Linux build tree, for its text_probe")

# The Windows program and its helpers under Wine, in the run's prefix, one test at a time:
#   wine_install      the same cases as the Linux end-to-end install test, on the real .exe
#   wine_window       its window, as the Linux window test checks it
#   wine_repaints     changes after the first frame reach the screen
#   wine_pe_versions  Wine's version API and the project's own reader agree on every PE fixture
#   wine_text_sizes   every text where the Linux program draws it
vel_add_script_test(wine_install     e2e/wine_install_test.sh "$<TARGET_FILE:vel_installer>"
    "$<TARGET_FILE:pe_version_judges>" "${vel_wine_prefix}" ${VEL_PAYLOAD_FILES})
vel_add_script_test(wine_window      e2e/wine_window_test.sh "$<TARGET_FILE:vel_installer>" "${vel_wine_prefix}")
vel_add_script_test(wine_repaints    e2e/wine_repaint_test.sh "$<TARGET_FILE:repaint_probe>" "${vel_wine_prefix}")
vel_add_python_test(wine_pe_versions windows/check_wine_versions.py
    "$<TARGET_FILE:pe_version_judges>" "${VEL_PE_FIXTURE_DIR}")
vel_add_script_test(wine_text_sizes  e2e/wine_text_test.sh "${VEL_LINUX_BUILD_DIR}/text_probe"
    "$<TARGET_FILE:text_probe>" "${vel_wine_prefix}")
set_tests_properties(wine_install wine_window wine_repaints wine_pe_versions wine_text_sizes PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT "WINEPREFIX=${vel_wine_prefix};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml="
    RUN_SERIAL TRUE
    TIMEOUT 180)

# The disk code's Windows branches under Wine, as the unit tests check them natively: GoogleTest from
# Debian's sources (/usr/src/googletest), built with this toolchain once into the build tree. Each test
# is a CTest entry of its own, listed and run through tests/windows/under_wine.sh, which makes in the
# prefix what a Windows program cannot make for itself before it runs the test under Wine (and sets Wine's
# quiet environment, since the properties given to discovered tests cannot hold a list).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

add_executable(windows_disk_tests
    tests/windows/BundleWindowsTest.cpp
    tests/windows/BundleOutsideWindowsTest.cpp
    tests/windows/DeepBundleWindowsTest.cpp
    tests/windows/MachineWindowsTest.cpp
    tests/windows/SupportMailWindowsTest.cpp
    tests/windows/WindowsPathWindowsTest.cpp
    tests/windows/LinkOpenerWindowsTest.cpp
    tests/FolderSnapshot.cpp)
target_link_libraries(windows_disk_tests PRIVATE vel_core vel_resources gtest gtest_main)
target_link_options(windows_disk_tests PRIVATE -static)
add_dependencies(windows_disk_tests bundle_tool)
set_target_properties(windows_disk_tests PROPERTIES
    CROSSCOMPILING_EMULATOR "bash;${CMAKE_SOURCE_DIR}/tests/windows/under_wine.sh")
gtest_discover_tests(windows_disk_tests
    DISCOVERY_TIMEOUT 300
    PROPERTIES
        FIXTURES_REQUIRED wine_prefix
        ENVIRONMENT "WINEPREFIX=${vel_wine_prefix}"
        RUN_SERIAL TRUE
        TIMEOUT 120)
