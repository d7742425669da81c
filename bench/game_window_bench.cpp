// The busy stage of game_bench (15 knives in a turning target, apples and items on the rim, a
// knife thrown twice a turn) drawn in a real SDL window and presented every frame, unpaced. Each
// frame's wall time covers the whole Step(): game, physics, drawing and present. Reports the
// median and 99th-percentile frame time (targets 4 ms and 8 ms) and the renderer SDL picked.
//
//   SDL_VIDEODRIVER=x11 xvfb-run -a build/release/game_window_bench
//
// Without a display it says so and exits cleanly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameStage.h"
#include "engine/Render.h"

namespace {

std::string g_rendererName;

void BM_BusyStageWindowFrame(benchmark::State& state) {
  gamebench::BusyStage stage;
  std::string why;
  if (!stage.Build(engine::Backend::Window, &why)) {
    state.SkipWithError(("busy stage: " + why).c_str());
    return;
  }
  if (stage.eng->renderer().backend() != engine::Backend::Window) {
    state.SkipWithError("no window could be opened (the renderer fell back to off-screen drawing)");
    return;
  }
  g_rendererName = stage.eng->renderer().rendererName();
  state.SetLabel("renderer=" + g_rendererName);
  // A second of frames first: textures uploaded, caches warm.
  for (int i = 0; i < 60; ++i) {
    stage.eng->Step();
    stage.Drive();
  }
  std::vector<double> ms;
  ms.reserve(size_t(state.max_iterations));
  double screens = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    stage.eng->Step();
    stage.Drive();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    screens += stage.eng->renderer().lastStats().screens;
  }
  if (!stage.Healthy()) {
    state.SkipWithError("the stage did not stay busy (a knife bounced or the game ended)");
    return;
  }
  state.counters["median_ms"] = gamebench::Percentile(ms, 0.5);
  state.counters["p99_ms"] = gamebench::Percentile(ms, 0.99);
  state.counters["max_ms"] = gamebench::Percentile(ms, 1.0);
  state.counters["fps"] = ms.empty() ? 0 : 1000.0 / gamebench::Percentile(ms, 0.5);
  // Screens' worth of pixels drawn a frame (the clear is one); the goal is 2.5 or fewer.
  state.counters["screens_per_frame"] = ms.empty() ? 0 : screens / double(ms.size());
}
BENCHMARK(BM_BusyStageWindowFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1800)  // 30 s of game time a run
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

bool HaveDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::string(driver) == "wayland") return std::getenv("WAYLAND_DISPLAY") != nullptr;
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

}  // namespace

int main(int argc, char** argv) {
  if (!HaveDisplay()) {
    std::printf("game_window_bench: no display (DISPLAY is not set) - skipped; run it under xvfb-run -a\n");
    return 0;
  }
  setenv("SDL_VIDEODRIVER", "x11", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("game_window_bench: renderer=%s\n", g_rendererName.empty() ? "none" : g_rendererName.c_str());
  return 0;
}
