# The migration's state: what writing ahead costs per object, with the disk
# syncs and (on a memory file system, where a sync costs nothing) without.
add_executable(bench_state ${CMAKE_CURRENT_LIST_DIR}/state_bench.cpp)
target_link_libraries(bench_state PRIVATE halvex_export benchmark::benchmark
                      benchmark::benchmark_main)
