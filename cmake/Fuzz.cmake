# The fuzz tests: clang builds the targets once into a tree of its own before the first of them runs
# (cmake/FuzzTargets.cmake), and each test runs one target for a bounded time on a fresh corpus.
set(VEL_FUZZ_BUILD_DIR "${CMAKE_BINARY_DIR}/build-fuzz")
add_test(NAME fuzz_targets_build
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/fuzz/build_fuzz_targets.sh" "${CMAKE_SOURCE_DIR}" "${VEL_FUZZ_BUILD_DIR}")
set_tests_properties(fuzz_targets_build PROPERTIES FIXTURES_SETUP fuzz_targets TIMEOUT 900)

# vel_add_fuzz_test(NAME TARGET target SECONDS s TIMEOUT t SEEDS script [args...] [OPTIONS libFuzzer options...])
# runs TARGET for s seconds from ${CMAKE_BINARY_DIR}/fuzz/<target without _fuzz>, on the corpus that
# tests/fuzz/<script> writes from its arguments.
function(vel_add_fuzz_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TARGET;SECONDS;TIMEOUT" "SEEDS;OPTIONS")
    list(POP_FRONT arg_SEEDS seeder)
    string(REGEX REPLACE "_fuzz$" "" work "${arg_TARGET}")
    add_test(NAME ${name}
        COMMAND bash "${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzz_target.sh" "${VEL_FUZZ_BUILD_DIR}/${arg_TARGET}"
                "${CMAKE_BINARY_DIR}/fuzz/${work}" ${arg_SECONDS} "${CMAKE_SOURCE_DIR}/tests/fuzz/${seeder}"
                ${arg_SEEDS} -- ${arg_OPTIONS})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED fuzz_targets TIMEOUT ${arg_TIMEOUT})
endfunction()

# The PE version reader on any bytes as a file, seeded with the fixture DLLs.
vel_add_fuzz_test(fuzz_pe_file_version TARGET pe_file_version_fuzz SECONDS 30 TIMEOUT 240
    SEEDS pe_file_version_seeds.sh "${VEL_PE_FIXTURE_DIR}"
    OPTIONS -rss_limit_mb=512 -max_len=8192)

# The release notes' Markdown dialect, seeded with the shipped release notes.
vel_add_fuzz_test(fuzz_changelog_markdown TARGET changelog_markdown_fuzz SECONDS 25 TIMEOUT 300
    SEEDS changelog_markdown_seeds.sh "${CMAKE_SOURCE_DIR}"
    OPTIONS -rss_limit_mb=1024 -max_len=4096 "-dict=${CMAKE_SOURCE_DIR}/tests/fuzz/markdown.dict")

# The whole start-up read of the settings file: size bound, expat's parse from memory within the
# reader's bounds, and the paths mapped to folders.
vel_add_fuzz_test(fuzz_settings_read TARGET settings_read_fuzz SECONDS 20 TIMEOUT 300
    SEEDS settings_read_seeds.sh
    OPTIONS -rss_limit_mb=1024 -max_len=4096 "-dict=${CMAKE_SOURCE_DIR}/tests/fuzz/settings.dict")

# A fuzz target that no test above runs would be built and never run.
file(GLOB vel_fuzz_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp")
foreach(source ${vel_fuzz_sources})
    get_filename_component(target "${source}" NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" work "${target}")
    if(NOT TEST fuzz_${work})
        message(FATAL_ERROR "tests/fuzz/${target}.cpp has no test fuzz_${work} in cmake/Fuzz.cmake")
    endif()
endforeach()
