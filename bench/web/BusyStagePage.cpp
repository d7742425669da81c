// The busy stage of game_bench and game_window_bench (bench/GameStage.h) in the browser: drawn in
// the page's canvas from the animation frames, each step timed (game, physics, drawing; the
// browser shows the canvas after the step). After a second of warm-up, 1800 frames (30 s of game
// time); then one line for the page and the console:
//   busy_stage: frames=1800 median_ms=X p99_ms=Y max_ms=Z renderer=NAME healthy=1
// scripts/web --bench builds it (build/web/knife_bench.html) and reads the line in Chromium.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GameStage.h"
#include "engine/Platform.h"
#include "engine/Render.h"

int main() {
  auto stage = std::make_shared<gamebench::BusyStage>();
  std::string why;
  if (!stage->Build(engine::Backend::Window, &why)) {
    std::printf("busy_stage: error %s\n", why.c_str());
    return 1;
  }
  auto ms = std::make_shared<std::vector<double>>();
  auto warm = std::make_shared<int>(60);
  engine::platform::RunLoop(
      [stage, ms, warm] {
        auto t0 = std::chrono::steady_clock::now();
        stage->eng->Step();
        stage->Drive();
        double d = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (*warm > 0) --*warm;
        else ms->push_back(d);
        return ms->size() < 1800;
      },
      1.0 / 60, [stage, ms] {
        std::printf("busy_stage: frames=%zu median_ms=%.2f p99_ms=%.2f max_ms=%.2f renderer=%s healthy=%d\n", ms->size(),
                    gamebench::Percentile(*ms, 0.5), gamebench::Percentile(*ms, 0.99), gamebench::Percentile(*ms, 1.0),
                    stage->eng->renderer().rendererName().c_str(), stage->Healthy() ? 1 : 0);
        std::fflush(stdout);
      });
  return 0;
}
