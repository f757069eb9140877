# Unit and component tests (GoogleTest, one CTest entry per test) and the end-to-end tests of the real
# program under Xvfb. scripts/test.sh provides the display for the component tests.
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(vel_tests
    tests/TestMain.cpp
    tests/TempWinePrefix.cpp
    tests/PaletteTest.cpp
    tests/LookAndFeelTest.cpp
    tests/WindowsPathTest.cpp
    tests/PeFileVersionTest.cpp
    tests/RegularFileTest.cpp
    tests/SettingsFileTest.cpp
    tests/ResourcesTest.cpp
    tests/MainComponentTest.cpp
    tests/InstallRoundTest.cpp
    tests/LayoutTest.cpp
    tests/FolderSnapshot.cpp
    tests/InstallTest.cpp
    tests/FormatStatusTest.cpp
    tests/SupportMailTest.cpp
    tests/SupportPanelTest.cpp
    tests/FakeCommand.cpp
    tests/PanelHostingTest.cpp
    tests/SettingsPanelTest.cpp
    tests/SupportHostingTest.cpp
    tests/ChangelogMarkdownTest.cpp
    tests/ChangelogPanelTest.cpp
    tests/ChangelogHostingTest.cpp
    tests/BundleFaultsTest.cpp
    tests/BundleOutsideTest.cpp
    tests/MainScreenTextTest.cpp
    tests/MainScreenPaintTest.cpp
    tests/HoverHelpLineTest.cpp
    tests/ReleaseOffButtonTest.cpp
    tests/MainWindowTest.cpp
    tests/LinkOpenerTest.cpp
    tests/FolderDialogTest.cpp)
target_link_libraries(vel_tests PRIVATE vel_window GTest::gtest X11::X11)
gtest_discover_tests(vel_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

find_program(VEL_PYTHON_FOR_TESTS NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_test(NAME payload_archives
    COMMAND "${VEL_PYTHON_FOR_TESTS}" "${CMAKE_SOURCE_DIR}/tests/check_payloads.py" ${VEL_PAYLOAD_FILES})

# The folders' include graph runs one way (README: "Where things live").
add_test(NAME include_layers
    COMMAND "${VEL_PYTHON_FOR_TESTS}" "${CMAKE_SOURCE_DIR}/tests/check_include_layers.py" "${CMAKE_SOURCE_DIR}")

# The program as built ships without its symbol table and debug sections.
add_test(NAME program_stripped
    COMMAND "${VEL_PYTHON_FOR_TESTS}" "${CMAKE_SOURCE_DIR}/tests/check_elf_stripped.py"
            "$<TARGET_FILE:vel_installer>")

# The real program in a real window: title, size, squareness, closing, two copies side by side.
add_test(NAME e2e_window
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/window_test.sh" "$<TARGET_FILE:vel_installer>")
set_tests_properties(e2e_window PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)

# The real program starts at once whatever the settings file holds, and leaves it and the disk alone.
add_test(NAME e2e_hostile_settings
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/hostile_settings_test.sh" "$<TARGET_FILE:vel_installer>")
set_tests_properties(e2e_hostile_settings PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE)

list(GET VEL_PAYLOAD_FILES 0 vst3_zip)
list(GET VEL_PAYLOAD_FILES 1 clap_zip)
list(GET VEL_PAYLOAD_FILES 2 aax_zip)
target_compile_definitions(vel_tests PRIVATE
    VEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VEL_TYPEFACE_FILE="${VEL_TYPEFACE_FILE}"
    VEL_VST3_ZIP="${vst3_zip}"
    VEL_CLAP_ZIP="${clap_zip}"
    VEL_AAX_ZIP="${aax_zip}")

# The real program installs and removes bundles when its boxes and INSTALL are clicked.
add_test(NAME e2e_install
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/install_test.sh" "$<TARGET_FILE:vel_installer>")
set_tests_properties(e2e_install PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)

# The real program's main screen, read back from screenshots: a lit, versioned box after an install, and
# a result view that names a failed format.
add_test(NAME e2e_screen
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/screen_test.sh" "$<TARGET_FILE:vel_installer>")
set_tests_properties(e2e_screen PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)

# The PE version reader: fixture DLLs linked into the build tree, its answers cross-checked against
# pefile through a small command-line tool, and fuzzed (cmake/Fuzz.cmake).
include(cmake/PeFixtures.cmake)
add_dependencies(vel_tests vel_pe_fixtures)
target_compile_definitions(vel_tests PRIVATE VEL_PE_FIXTURE_DIR="${VEL_PE_FIXTURE_DIR}")

# Install, uninstall and settle in a process of their own, for tests that kill it, run two at once or
# run it as another user.
add_executable(bundle_tool tests/bundle_tool.cpp)
target_link_libraries(bundle_tool PRIVATE vel_core)
add_dependencies(vel_tests bundle_tool)
target_compile_definitions(vel_tests PRIVATE VEL_BUNDLE_TOOL="$<TARGET_FILE:bundle_tool>")

# The main screen and its panels drawn into pictures, with the ink box of every text: the Windows tests
# hold this program's boxes against the Windows one's under Wine.
add_executable(text_probe tests/text_probe.cpp)
target_link_libraries(text_probe PRIVATE vel_window)

# The settings file's start-up in a process of its own, for tests that kill it while it writes.
add_executable(settings_tool tests/settings_tool.cpp)
target_link_libraries(settings_tool PRIVATE vel_core)
add_dependencies(vel_tests settings_tool)
target_compile_definitions(vel_tests PRIVATE VEL_SETTINGS_TOOL="$<TARGET_FILE:settings_tool>")

add_executable(pe_file_version tests/pe_file_version_tool.cpp)
target_link_libraries(pe_file_version PRIVATE vel_core)

add_test(NAME pe_versions_match_pefile
    COMMAND "${VEL_PYTHON_FOR_TESTS}" "${CMAKE_SOURCE_DIR}/tests/check_pe_versions.py"
            "$<TARGET_FILE:pe_file_version>" "${VEL_PE_FIXTURE_DIR}")

# The real program's panels: the licence panel's close ring, the settings panel's folder chooser (zenity)
# and an install into the chosen folder.
add_test(NAME e2e_panels
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/panels_test.sh" "$<TARGET_FILE:vel_installer>")
set_tests_properties(e2e_panels PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)

# The real program opens the support panel on SUPPORT and hands its links to the desktop's URL handler.
add_test(NAME e2e_support
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/support_test.sh" "$<TARGET_FILE:vel_installer>")
set_tests_properties(e2e_support PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)

# The real program opens its release notes on CHANGES, scrolls them with the wheel and closes them with X.
add_test(NAME e2e_changelog
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/changelog_test.sh" "$<TARGET_FILE:vel_installer>")
set_tests_properties(e2e_changelog PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)

# The bundle fault tests once more as an unprivileged user, to whom root's permissions do not apply
# (those that need root, to make items of another owner or to be a second user, drive the unprivileged
# steps themselves).
add_test(NAME bundle_faults_unprivileged
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/unprivileged_test.sh" "$<TARGET_FILE:vel_tests>"
            "$<TARGET_FILE:bundle_tool>"
            "BundleRemoval.*:BundleLinks.*:BundleKill.*:BundleTwoCopies.*:BundleRenames.*:BundleLiteralNames.*:BundleLinkSwap.*:BundleLockedFolder.*:PayloadIntegrity.*-BundleRemoval.NeverChangesAFilesMode*:BundleRemoval.ALeftoverThatCannotBeRemoved*:BundleLockedFolder.ACopyKilledWhileItHeldTheLock*")
set_tests_properties(bundle_faults_unprivileged PROPERTIES TIMEOUT 180)

# The real program's links never run a program named like their address, even after the folder dialog
# opened in a folder that holds one.
add_test(NAME e2e_links
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/links_test.sh" "$<TARGET_FILE:vel_installer>")
set_tests_properties(e2e_links PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)

include(cmake/Fuzz.cmake)   # the fuzz targets, built by clang in a tree of their own, each run for a bounded time
