# Benchmarks print figures; they are run by scripts/bench.sh, never as timed tests.
add_executable(vel_install_bench bench/install_bench.cpp)
target_link_libraries(vel_install_bench PRIVATE vel_core vel_resources)

add_executable(vel_paint_bench bench/paint_bench.cpp)
target_link_libraries(vel_paint_bench PRIVATE vel_window)
