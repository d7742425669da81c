// The economy simulator's speed: 1,000 players for 60 days through the reward rules and the
// cash-reward stand-in, as player-days a second (target: 20,000 or more on the development
// machine), with every core working; and the same work on one worker process as the baseline the
// ratio is taken against.
#include <benchmark/benchmark.h>

#include <thread>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "tools/economy/Simulator.h"

namespace {

economy::Options Setup(int players, int days, int jobs) {
  engine::Log::SetQuiet(true);
  economy::Options o;
  std::string err;
  if (!economy::LoadModels(engine::Paths::DataDir() + "/economy/players.json", &o.models, &err)) std::abort();
  o.players = players;
  o.days = days;
  o.seed = 1;
  o.jobs = jobs;
  return o;
}

void RunBench(benchmark::State& state, const economy::Options& o) {
  long long playerDays = 0;
  for (auto _ : state) {
    std::vector<economy::DayRow> rows;
    std::string err;
    if (!economy::Run(o, &rows, &err)) {
      state.SkipWithError(err.c_str());
      return;
    }
    playerDays += (long long)rows.size();
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["player_days_per_second"] = benchmark::Counter(double(playerDays), benchmark::Counter::kIsRate);
  state.counters["workers"] = o.jobs;
}

// Baseline: one worker process, 100 players for 60 days.
void BM_EconomyOneWorker(benchmark::State& state) { RunBench(state, Setup(100, 60, 1)); }
BENCHMARK(BM_EconomyOneWorker)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The stated run: 1,000 players for 60 days, one worker process a core.
void BM_Economy1000Players60Days(benchmark::State& state) {
  RunBench(state, Setup(1000, 60, int(std::max(1u, std::thread::hardware_concurrency()))));
}
BENCHMARK(BM_Economy1000Players60Days)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
