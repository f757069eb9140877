# The fuzz targets, in a build tree of their own configured with VEL_FUZZ=ON and clang
# (tests/fuzz/build_fuzz_targets.sh): vel_core, the framework's core module with it, instrumented for
# libFuzzer's coverage and the sanitizers, and each target linked with libFuzzer. The framework is built
# as the release program builds it (no assertions), so that a target checks the code that ships.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VEL_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

set(vel_sanitizers address,undefined)
target_compile_options(vel_core PUBLIC
    -O1 -g -fsanitize=fuzzer-no-link,${vel_sanitizers} -fno-sanitize-recover=undefined)

# One target a tests/fuzz/*_fuzz.cpp, named after it: cmake/Fuzz.cmake runs each by that name.
file(GLOB vel_fuzz_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp")
foreach(source ${vel_fuzz_sources})
    get_filename_component(target "${source}" NAME_WE)
    add_executable(${target} "${source}")
    target_link_libraries(${target} PRIVATE vel_core)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,${vel_sanitizers})
endforeach()
