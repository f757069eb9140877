# The ways a test or a test's helper program is added, shared by the Linux and the Windows test sets, so
# that each test in cmake/Tests.cmake and cmake/WindowsTests.cmake is one line: its name, what it runs and
# what it is given.

# A program that the tests start beside the installer, built from tests/SOURCE on the system's code:
# the core alone, or with WINDOW the window code as well, for a program that draws. The Windows ones run
# under Wine without the compiler's DLLs, so they carry its runtime themselves.
function(vel_add_test_tool name source)
    cmake_parse_arguments(PARSE_ARGV 2 arg "WIN32;WINDOW" "" "")
    if(arg_WIN32)
        add_executable(${name} WIN32 "${CMAKE_SOURCE_DIR}/tests/${source}")
    else()
        add_executable(${name} "${CMAKE_SOURCE_DIR}/tests/${source}")
    endif()
    if(arg_WINDOW)
        target_link_libraries(${name} PRIVATE vel_window)
    else()
        target_link_libraries(${name} PRIVATE vel_core)
    endif()
    if(MINGW)
        target_link_options(${name} PRIVATE -static)
    endif()
endfunction()

# A check written in Python: tests/SCRIPT with the arguments given.
function(vel_add_python_test name script)
    add_test(NAME ${name} COMMAND "${VEL_PYTHON}" "${CMAKE_SOURCE_DIR}/tests/${script}" ${ARGN})
endfunction()

# A test written as a shell script: tests/SCRIPT with the arguments given.
function(vel_add_script_test name script)
    add_test(NAME ${name} COMMAND bash "${CMAKE_SOURCE_DIR}/tests/${script}" ${ARGN})
endfunction()

# The real program in a real window: tests/e2e/SCRIPT, given the program, on an X display of its own.
# These tests move the pointer and take screenshots while the program works, which a machine busy with
# other tests slows down beyond their waits, so they run one at a time.
function(vel_add_e2e_test name script)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT" "")
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 180)
    endif()
    vel_add_script_test(${name} "e2e/${script}" "$<TARGET_FILE:vel_installer>")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT} RUN_SERIAL TRUE)
endfunction()
