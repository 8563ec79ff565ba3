// What the migration's state costs per object: the writes a run makes for
// one object (create sent and answered, card sent and answered, guard links
// sent and answered), one object at a time and eight side by side, on the
// build folder's disk (every create synced) and on /dev/shm (a memory file
// system: the same writes, the syncs cost nothing). Prints µs/object and
// syncs/object.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "export/migration_store.h"

namespace {

namespace fs = std::filesystem;

// One object's writes, as SendObject makes them.
void ObjectWrites(TMigrationStore& store, int32_t id) {
  store.CreateSending(id, id, id, "{\"name\":\"Object\", \"extId\": 1, \"objPrefix\": 0}");
  store.CreateAnswered(id, id + 1000000, "{\"id\": 1, \"extId\": 1}");
  store.StepSending(id, TObjectStep::Card, std::string(600, 'c'));
  store.StepAnswered(id, TObjectStep::Card);
  store.StepSending(id, TObjectStep::Guards, "{\"objectId\": 1, \"guardIds\": [300]}");
  store.StepAnswered(id, TObjectStep::Guards);
}

void BM_StateWrites(benchmark::State& state) {
  const bool memory = state.range(0) != 0;
  const int threads = static_cast<int>(state.range(1));
  constexpr int kObjects = 2000;
  const fs::path dir = (memory ? fs::path("/dev/shm") : fs::current_path()) /
                       ("halvex_bench_state_" + std::to_string(::getpid()));
  double seconds = 0;
  int64_t syncs = 0;
  for (auto _ : state) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto store = TMigrationStore::Create((dir / "Log_1.state").string(), {});
    const int64_t syncs_before = store->Syncs();
    std::atomic<int32_t> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> slots;
    for (int t = 0; t < threads; ++t) {
      slots.emplace_back([&] {
        for (int32_t id; (id = next++) < kObjects;) ObjectWrites(*store, id);
      });
    }
    for (std::thread& slot : slots) slot.join();
    const double run =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(run);
    seconds += run;
    syncs += store->Syncs() - syncs_before;
  }
  fs::remove_all(dir);
  const double objects = static_cast<double>(kObjects) * static_cast<double>(state.iterations());
  state.counters["us/object"] = seconds / objects * 1e6;
  state.counters["syncs/object"] = static_cast<double>(syncs) / objects;
}

BENCHMARK(BM_StateWrites)
    ->ArgNames({"memory", "threads"})
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
