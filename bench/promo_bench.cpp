// Cross-promotion costs on the game's frame:
//  - BM_PromoVideoFrameToTexture: decoding one frame of a promo clip and putting it into the
//    widget's streaming texture, as a fraction of the 16.67 ms frame ("frame_fraction"; the target
//    is under 0.10 on this machine).
//  - BM_FrameTimesDuringDownload: whole frames of the busy game stage (headless: the game's own
//    work, without the drawing a GPU would do), in blocks
//    that alternate between no transfer and a 5 MB download from the promo server (restarted when it
//    ends, so one always runs), measured in the same run. "p99_ratio" is the 99th-percentile frame
//    time with the download over the one without (the target is within 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

#include "GameStage.h"
#include "engine/FileUtil.h"
#include "engine/Texture.h"
#include "engine/Video.h"
#include "host/PromoCdnServer.h"
#include "promo/WebTasks.h"

namespace {

const std::string kClip = KNIFE_GENERATED_ASSETS "/promo/spin_hero.mp4";

void BM_PromoVideoFrameToTexture(benchmark::State& state) {
  engine::VideoDecoder d;
  if (!d.Open(kClip)) {
    state.SkipWithError(("cannot open " + kClip).c_str());
    return;
  }
  auto tex = engine::Texture::Create(d.width(), d.height());
  std::vector<uint8_t> rgba;
  double t = 0;
  auto wall0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!d.Decode(rgba, t)) {
      state.PauseTiming();
      d.Rewind();
      state.ResumeTiming();
      if (!d.Decode(rgba, t)) {
        state.SkipWithError("the clip gives no frame");
        return;
      }
    }
    tex->SetPixelsRGBA(rgba.data(), rgba.size());
    tex->Apply();
    benchmark::DoNotOptimize(tex.get());
  }
  // Wall time a frame (rewinds included, which a looping clip pays too) over the 60 Hz frame.
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  state.counters["frame_fraction"] = wall / double(state.iterations()) / (1.0 / 60.0);
}
BENCHMARK(BM_PromoVideoFrameToTexture)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(3)->DisplayAggregatesOnly(true);

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void BM_FrameTimesDuringDownload(benchmark::State& state) {
  gamebench::BusyStage stage;
  std::string why;
  if (!stage.Build(engine::Backend::None, &why)) {
    state.SkipWithError(("busy stage: " + why).c_str());
    return;
  }
  const std::string dir = stage.eng->saveDir() + "/cdn";
  engine::FileUtil::MakeDirs(dir);
  host::PromoCdnServer server({dir});
  if (!server.Start()) {
    state.SkipWithError("no local server");
    return;
  }
  // 5 MB paced at 4 MB/s: about 1.3 s a transfer, as a phone on a good connection gets it.
  server.SetBehaviour({.bytesPerSecond = 4 * 1024 * 1024});
  const std::string url = server.base() + "/blob/5242880";
  int downloads = 0;
  bool running = false;
  auto startDownload = [&] {
    running = true;
    std::string path = FileDownloadTask::GetCacheFilePath(url);
    engine::FileUtil::Delete(path);
    FileDownloadTask::Create(url, path, nullptr, [&](const std::string& err, bool dup) {
      running = false;
      if (err.empty() && !dup) ++downloads;
    })->StartDownload(true);
  };
  std::vector<double> quiet, busy;
  // Blocks of 1.5 s of wall time each: a download block covers a whole transfer.
  const double kBlockSeconds = 1.5;
  const int kBlocks = 6;
  for (auto _ : state) {
    for (int b = 0; b < kBlocks; ++b) {
      const bool withDownload = b % 2 == 1;
      auto blockEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(kBlockSeconds);
      while (std::chrono::steady_clock::now() < blockEnd) {
        if (withDownload && !running) startDownload();
        auto t0 = std::chrono::steady_clock::now();
        stage.eng->Step();
        stage.Drive();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        (withDownload ? busy : quiet).push_back(ms);
      }
      // A transfer ends before the next quiet block starts.
      auto waitEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (running && std::chrono::steady_clock::now() < waitEnd) {
        stage.eng->Step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      if (running) {
        state.SkipWithError("a download did not end");
        return;
      }
    }
  }
  if (!stage.Healthy()) {
    state.SkipWithError("the stage did not stay busy");
    return;
  }
  state.counters["p50_ms_quiet"] = Percentile(quiet, 0.5);
  state.counters["p99_ms_quiet"] = Percentile(quiet, 0.99);
  state.counters["p50_ms_download"] = Percentile(busy, 0.5);
  state.counters["p99_ms_download"] = Percentile(busy, 0.99);
  state.counters["p99_ratio"] = Percentile(busy, 0.99) / std::max(1e-9, Percentile(quiet, 0.99));
  state.counters["downloads"] = downloads;
}
BENCHMARK(BM_FrameTimesDuringDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
