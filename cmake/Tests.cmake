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
    tests/ResourcesTest.cpp
    tests/MainComponentTest.cpp
    tests/LayoutTest.cpp)
target_link_libraries(vel_tests PRIVATE vel_core GTest::gtest)
gtest_discover_tests(vel_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

find_program(VEL_PYTHON_FOR_TESTS NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_test(NAME payload_archives
    COMMAND "${VEL_PYTHON_FOR_TESTS}" "${CMAKE_SOURCE_DIR}/tests/check_payloads.py" ${VEL_PAYLOAD_FILES})

# The real program in a real window: title, size, squareness, closing, two copies side by side.
add_test(NAME e2e_window
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/window_test.sh" "$<TARGET_FILE:vel_installer>")
set_tests_properties(e2e_window PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)

list(GET VEL_PAYLOAD_FILES 0 vst3_zip)
list(GET VEL_PAYLOAD_FILES 1 clap_zip)
list(GET VEL_PAYLOAD_FILES 2 aax_zip)
target_compile_definitions(vel_tests PRIVATE
    VEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VEL_TYPEFACE_FILE="${VEL_TYPEFACE_FILE}"
    VEL_VST3_ZIP="${vst3_zip}"
    VEL_CLAP_ZIP="${clap_zip}"
    VEL_AAX_ZIP="${aax_zip}")
