# Unit and component tests (GoogleTest, one CTest entry per test), checks of what the build made, and the
# end-to-end tests of the real program under Xvfb. scripts/test.sh provides the display for the component
# tests.
find_package(GTest REQUIRED)
include(GoogleTest)
include(cmake/TestFunctions.cmake)
include(cmake/PeFixtures.cmake)

# Programs that the tests start: the bundle steps and the settings start-up in processes of their own,
# for tests that kill them, run two at once or run them as another user; the PE reader for the check
# against pefile; the screens drawn with the ink box of every text, held against the Windows program's.
vel_add_test_tool(bundle_tool     bundle_tool.cpp)
vel_add_test_tool(settings_tool   settings_tool.cpp)
vel_add_test_tool(pe_file_version pe_file_version_tool.cpp)
vel_add_test_tool(text_probe      text_probe.cpp WINDOW)

# Every tests/*Test.cpp is compiled, so a new test file cannot be left out; the helpers they share are
# listed.
file(GLOB vel_test_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/*Test.cpp")
add_executable(vel_tests
    ${vel_test_sources}
    tests/TestMain.cpp
    tests/TempWinePrefix.cpp
    tests/FolderSnapshot.cpp
    tests/FakeCommand.cpp)
target_link_libraries(vel_tests PRIVATE vel_window GTest::gtest X11::X11)
add_dependencies(vel_tests vel_pe_fixtures bundle_tool settings_tool)
list(GET VEL_PAYLOAD_FILES 0 vst3_zip)
list(GET VEL_PAYLOAD_FILES 1 clap_zip)
list(GET VEL_PAYLOAD_FILES 2 aax_zip)
target_compile_definitions(vel_tests PRIVATE
    VEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VEL_TYPEFACE_FILE="${VEL_TYPEFACE_FILE}"
    VEL_VST3_ZIP="${vst3_zip}"
    VEL_CLAP_ZIP="${clap_zip}"
    VEL_AAX_ZIP="${aax_zip}"
    VEL_PE_FIXTURE_DIR="${VEL_PE_FIXTURE_DIR}"
    VEL_BUNDLE_TOOL="$<TARGET_FILE:bundle_tool>"
    VEL_SETTINGS_TOOL="$<TARGET_FILE:settings_tool>")
gtest_discover_tests(vel_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The bundle fault tests once more as an unprivileged user, to whom root's permissions do not apply; the
# script chooses them by their suites' names.
vel_add_script_test(bundle_faults_unprivileged e2e/unprivileged_test.sh
    "$<TARGET_FILE:vel_tests>" "$<TARGET_FILE:bundle_tool>")
set_tests_properties(bundle_faults_unprivileged PROPERTIES TIMEOUT 180)

# What the build made: the archives as the program carries them, the program without its symbol table
# and debug sections, and the PE version reader's answers held against pefile's.
vel_add_python_test(payload_archives         check_payloads.py ${VEL_PAYLOAD_FILES})
vel_add_python_test(include_layers           check_include_layers.py "${CMAKE_SOURCE_DIR}")
vel_add_python_test(program_stripped         check_elf_stripped.py "$<TARGET_FILE:vel_installer>")
vel_add_python_test(pe_versions_match_pefile check_pe_versions.py
    "$<TARGET_FILE:pe_file_version>" "${VEL_PE_FIXTURE_DIR}")

# The real program, clicked and photographed (each script says what it checks).
vel_add_e2e_test(e2e_window           window_test.sh)
vel_add_e2e_test(e2e_resize           resize_test.sh)
vel_add_e2e_test(e2e_hostile_settings hostile_settings_test.sh TIMEOUT 240)
vel_add_e2e_test(e2e_install          install_test.sh)
vel_add_e2e_test(e2e_screen           screen_test.sh)
vel_add_e2e_test(e2e_panels           panels_test.sh)
vel_add_e2e_test(e2e_support          support_test.sh)
vel_add_e2e_test(e2e_changelog        changelog_test.sh)
vel_add_e2e_test(e2e_links            links_test.sh)

include(cmake/Fuzz.cmake)   # the fuzz targets, built by clang in a tree of their own, each run for a bounded time
