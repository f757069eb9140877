# The Windows program: its executable resources as built, and the program itself under Wine in a prefix
# that each run of the tests makes afresh (scripts/test.sh runs these after the Linux tests).
find_program(VEL_PYTHON_FOR_TESTS NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# Small Windows programs that the tests run under Wine beside the installer.
add_executable(pe_version_judges tests/windows/pe_version_judges.cpp)
add_executable(repaint_probe WIN32 tests/windows/repaint_probe.cpp)
add_executable(text_probe tests/text_probe.cpp)
target_link_libraries(pe_version_judges PRIVATE vel_core)
foreach(tool repaint_probe text_probe)
    target_link_libraries(${tool} PRIVATE vel_window)
endforeach()
foreach(tool pe_version_judges repaint_probe text_probe)
    target_link_options(${tool} PRIVATE -static)
endforeach()

add_test(NAME windows_exe_resources
    COMMAND "${VEL_PYTHON_FOR_TESTS}" "${CMAKE_SOURCE_DIR}/tests/windows/check_exe_resources.py"
            "$<TARGET_FILE:vel_installer>")

set(vel_wine_prefix "${CMAKE_BINARY_DIR}/wine/prefix")
add_test(NAME wine_prefix_make
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/wine_prefix.sh" make "${vel_wine_prefix}")
add_test(NAME wine_prefix_remove
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/wine_prefix.sh" remove "${vel_wine_prefix}")
set_tests_properties(wine_prefix_make PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 120)
set_tests_properties(wine_prefix_remove PROPERTIES FIXTURES_CLEANUP wine_prefix)

# The same cases as the Linux end-to-end install test, on the real .exe.
add_test(NAME wine_install
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/wine_install_test.sh" "$<TARGET_FILE:vel_installer>"
            "$<TARGET_FILE:pe_version_judges>" "${vel_wine_prefix}" ${VEL_PAYLOAD_FILES})

add_test(NAME wine_window
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/wine_window_test.sh" "$<TARGET_FILE:vel_installer>"
            "${vel_wine_prefix}")

add_test(NAME wine_repaints
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/wine_repaint_test.sh" "$<TARGET_FILE:repaint_probe>"
            "${vel_wine_prefix}")

# Wine's version API and the project's own reader agree on every PE fixture.
include(cmake/PeFixtures.cmake)
add_test(NAME wine_pe_versions
    COMMAND "${VEL_PYTHON_FOR_TESTS}" "${CMAKE_SOURCE_DIR}/tests/windows/check_wine_versions.py"
            "$<TARGET_FILE:pe_version_judges>" "${VEL_PE_FIXTURE_DIR}")

# Every text of the main screen and the panels at the size and place the Linux program draws it: the
# Linux build's probe is taken from the Linux build tree, which scripts/test.sh builds first.
set(VEL_LINUX_BUILD_DIR "${CMAKE_SOURCE_DIR}/build" CACHE PATH "The Linux build tree, for its text_probe")
add_test(NAME wine_text_sizes
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/wine_text_test.sh" "${VEL_LINUX_BUILD_DIR}/text_probe"
            "$<TARGET_FILE:text_probe>" "${vel_wine_prefix}")

set_tests_properties(wine_install wine_window wine_repaints wine_pe_versions wine_text_sizes PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT "WINEPREFIX=${vel_wine_prefix};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml="
    RUN_SERIAL TRUE
    TIMEOUT 180)

# The disk code's Windows branches under Wine, as the unit tests check them natively: GoogleTest from
# Debian's sources (/usr/src/googletest), built with this toolchain once into the build tree, and the
# bundle steps' command-line tool for the tests that need a second process.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

add_executable(windows_disk_tests
    tests/windows/BundleWindowsTest.cpp
    tests/windows/BundleOutsideWindowsTest.cpp
    tests/windows/MachineWindowsTest.cpp
    tests/windows/SupportMailWindowsTest.cpp
    tests/windows/WindowsPathWindowsTest.cpp
    tests/windows/LinkOpenerWindowsTest.cpp
    tests/FolderSnapshot.cpp)
target_link_libraries(windows_disk_tests PRIVATE vel_core vel_resources gtest gtest_main)
add_executable(bundle_tool tests/bundle_tool.cpp)
target_link_libraries(bundle_tool PRIVATE vel_core)
foreach(tool windows_disk_tests bundle_tool)
    target_link_options(${tool} PRIVATE -static)
endforeach()
add_dependencies(windows_disk_tests bundle_tool)

add_test(NAME wine_disk_core
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/windows/wine_disk_core.sh" "$<TARGET_FILE:windows_disk_tests>"
            --gtest_filter=-WindowsLinks.*)

# The links of the Windows program reach the system's handler as they are.
add_test(NAME wine_links
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/windows/links_test.sh" "$<TARGET_FILE:windows_disk_tests>")

set_tests_properties(wine_disk_core wine_links PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT "WINEPREFIX=${vel_wine_prefix};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml="
    RUN_SERIAL TRUE
    TIMEOUT 120)
