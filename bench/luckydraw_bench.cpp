// The scratch card's rub-off layer: one stroke segment on a 540 x 960 layer (a fast move of the
// finger, 100 units, filled with seven brush stamps of radius 90 along its curve, the cleared share
// updated and the picture uploaded once) against the 16.67 ms frame it must fit in (target: under
// 5 %), and against a baseline measured in the same run: copying the whole picture once, which
// every brush call that clears anything must do.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/UI.h"
#include "luckydraw/ScratchMask.h"

using namespace engine;

namespace {

constexpr int kW = 540, kH = 960, kBrush = 90;
constexpr double kFrameMs = 1000.0 / 60.0;

std::unique_ptr<Engine> g_engine;
std::string g_dir;

ScratchMask* MakeMask() {
  GameObject* o = UI::CreateElement("mask", UI::CreateCanvas("benchCanvas"), {float(kW), float(kH)});
  auto* m = o->AddComponent<ScratchMask>();
  m->SetupSize(kW, kH, kBrush);
  return m;
}

// Segments of a zig-zag over the whole layer; the layer is covered again (untimed) once it is done.
void StrokeSegment(benchmark::State& state) {
  ScratchMask* m = MakeMask();
  Vec2 penult{0, 90}, last{0, 90};
  float dir = 1;
  int cleared = 0;
  for (auto _ : state) {
    Vec2 next{last.x + 100 * dir, last.y};
    if (next.x > kW || next.x < 0) {
      next = {last.x, last.y + 180};
      dir = -dir;
    }
    if (next.y > kH) {
      state.PauseTiming();
      m->Reset();
      penult = last = next = {0, 90};
      dir = 1;
      state.ResumeTiming();
      continue;
    }
    auto points = UITouchListener::Beizier(penult, last, next, 6);
    m->ScratchList(points);
    benchmark::DoNotOptimize(m->ClearedShare());
    cleared = m->scratchedPixels();
    penult = points[points.size() - 2];
    last = next;
  }
  benchmark::DoNotOptimize(cleared);
}

void WholePictureCopy(benchmark::State& state) {
  auto tex = Texture::Create(kW, kH, Color::Black());
  std::vector<Color32> px(size_t(kW) * kH, Color32{0, 0, 0, 255});
  for (auto _ : state) {
    px[size_t(state.iterations()) % px.size()].a ^= 1;
    tex->SetPixels32(px);
    tex->Apply();
  }
}

BENCHMARK(StrokeSegment)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholePictureCopy)->Unit(benchmark::kMicrosecond);

class Keep : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) us[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> us;
};

}  // namespace

int main(int argc, char** argv) {
  Log::SetQuiet(true);
  g_dir = (std::filesystem::temp_directory_path() / ("knife-ld-bench-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(g_dir);
  EngineConfig cfg;
  cfg.saveDir = g_dir;
  g_engine = std::make_unique<Engine>(cfg);
  benchmark::Initialize(&argc, argv);
  Keep reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto seg = reporter.us.find("StrokeSegment"), copy = reporter.us.find("WholePictureCopy");
  if (seg != reporter.us.end()) {
    const double share = seg->second / 1000.0 / kFrameMs;
    std::printf("\nstroke segment: %.1f us = %.2f %% of a 16.67 ms frame (target < 5 %%) %s\n", seg->second, share * 100,
                share < 0.05 ? "ok" : "ABOVE");
    if (copy != reporter.us.end() && copy->second > 0)
      std::printf("stroke segment / whole-picture copy = %.2f\n", seg->second / copy->second);
  }
  g_engine.reset();
  std::filesystem::remove_all(g_dir);
  return 0;
}
