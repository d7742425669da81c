// Simulated game frames per wall second in a busy stage, headless: the real game scene with 15
// knives in a turning target, apples and items on its rim and a knife thrown twice a turn.
// "realtime_ratio" is game time over wall time at the 60 Hz step (the target is 300 or more).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "GameStage.h"
#include "engine/Render.h"

namespace {

void BM_BusyStageFrame(benchmark::State& state) {
  gamebench::BusyStage stage;
  std::string why;
  if (!stage.Build(engine::Backend::None, &why)) {
    state.SkipWithError(("busy stage: " + why).c_str());
    return;
  }
  const int throws0 = stage.throws;
  auto wall0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    stage.eng->Step();
    stage.Drive();
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  if (!stage.Healthy()) {
    state.SkipWithError("the stage did not stay busy (a knife bounced or the game ended)");
    return;
  }
  const double fixedDt = stage.eng->config().fixedDt;
  // Simulated seconds per wall second.
  state.counters["realtime_ratio"] = double(state.iterations()) * fixedDt / wall;
  state.counters["throws_per_sim_s"] =
      double(stage.throws - throws0) / (double(state.iterations()) * fixedDt);
  state.counters["objects"] = double(stage.objectCount());
}
BENCHMARK(BM_BusyStageFrame)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// Overdraw of the same stage: every frame drawn off-screen, counting the screens' worth of pixels
// a frame covers (the clear is one; the goal is 2.5 or fewer). Wall time of a drawn frame beside.
void BM_BusyStageDrawnScreens(benchmark::State& state) {
  gamebench::BusyStage stage;
  std::string why;
  if (!stage.Build(engine::Backend::Offscreen, &why)) {
    state.SkipWithError(("busy stage: " + why).c_str());
    return;
  }
  double screens = 0;
  int frames = 0;
  for (auto _ : state) {
    stage.eng->Step();
    stage.Drive();
    screens += stage.eng->renderer().lastStats().screens;
    ++frames;
  }
  if (!stage.Healthy()) {
    state.SkipWithError("the stage did not stay busy (a knife bounced or the game ended)");
    return;
  }
  state.counters["screens_per_frame"] = frames ? screens / frames : 0;
  state.counters["screens_goal"] = 2.5;
}
BENCHMARK(BM_BusyStageDrawnScreens)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(300)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
