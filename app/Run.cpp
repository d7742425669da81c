#include <chrono>
#include <memory>
#include <cstdio>

#include "app/AppHooks.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Render.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "app/Session.h"
#include "app/Wiring.h"

namespace app {

namespace {
int RunEngine(const engine::EngineConfig& cfg, const Options& opt, SessionRecorder* recorder);

// The scene a run starts in ("" = the first one): the one asked for, else where the bot plays (the
// lucky draw, or the game itself). A session log keeps it, so its replay starts in the same one.
std::string WantedScene(const Options& opt) {
  if (!opt.scene.empty()) return opt.scene;
  if (opt.autoplay && opt.luckydraw) return "LuckyDrawScene";
  if (opt.autoplay) return "GameScene";
  return {};
}
}  // namespace

int Run(const Options& opt) {
  if (!opt.replayFile.empty()) return Replay(opt);
  if (!opt.verifyFile.empty()) return Verify(opt);
  engine::EngineConfig cfg;
  if (opt.headless) {
    cfg.backend = opt.screenshot.empty() ? engine::Backend::None : engine::Backend::Offscreen;
    cfg.renderEveryFrame = false;  // the screenshot draws the last frame itself
    // Headless frames come as fast as the CPU allows, far faster than a transfer or a host's
    // answer arrives: a run that waits on those keeps to the wall clock instead.
    cfg.paceToRealTime = opt.realtime;
  } else {
    cfg.backend = engine::Backend::Window;
    cfg.paceToRealTime = true;
    cfg.audio = true;
  }
  cfg.width = opt.width;
  cfg.height = opt.height;
  cfg.seed = opt.seed;
  cfg.settingsFile = opt.settingsFile;
  cfg.saveDir = opt.saveDir.empty() ? engine::Paths::DefaultSaveDir() : opt.saveDir;
  if (!engine::Paths::MakeDirs(cfg.saveDir)) {
    std::fprintf(stderr, "knife: cannot create save directory %s\n", cfg.saveDir.c_str());
    return 1;
  }
  // A recorded run keeps the save state it starts from, and a seed it can name.
  std::unique_ptr<SessionRecorder> recorder;
  if (!opt.recordFile.empty()) {
    std::string err;
    recorder = SessionRecorder::Open(opt.recordFile, cfg.saveDir, cfg.settingsFile, &err);
    if (!recorder) {
      std::fprintf(stderr, "knife: %s\n", err.c_str());
      return 2;
    }
    if (cfg.seed == 0) cfg.seed = uint64_t(recorder->startUnixMs()) | 1;
  }
  int rc = RunEngine(cfg, opt, recorder.get());
  RemoveSessionClock();
  return rc;
}

namespace {
int RunEngine(const engine::EngineConfig& cfg, const Options& opt, SessionRecorder* recorder) {
  engine::Engine eng(cfg);
  if (!opt.mode.empty()) eng.settings().Set("channel.mode", opt.mode);
  if (recorder) {
    // Before anything else runs: the services and scenes must see the session's clock from the start.
    std::string err;
    if (!recorder->Begin(eng, WantedScene(opt), &err)) {
      std::fprintf(stderr, "knife: %s\n", err.c_str());
      return 2;
    }
  }

  app::RegisterAll(eng);
  std::string error;
  if (!app::PrepareRun(eng, opt, &error)) {
    std::fprintf(stderr, "knife: %s\n", error.c_str());
    return 2;
  }

  std::string first = WantedScene(opt);
  if (first.empty() || (opt.scene.empty() && !eng.scenes().Has(first))) first = eng.scenes().firstRegistered();
  if (first.empty() || !eng.scenes().LoadSceneNow(first)) {
    std::fprintf(stderr, "knife: no scene named '%s'\n", first.c_str());
    return 2;
  }
  app::StartRun(eng, opt);

  // Headless runs without a limit stop after ten simulated seconds (or when the bot is done).
  long long frameLimit = opt.frames;
  if (opt.seconds >= 0) {
    long long byTime = (long long)(opt.seconds / cfg.fixedDt + 0.5);
    frameLimit = frameLimit < 0 ? byTime : std::min(frameLimit, byTime);
  }
  if (frameLimit < 0 && opt.headless && !opt.autoplay) frameLimit = 600;

  auto wall0 = std::chrono::steady_clock::now();
  long long frames = 0;
  bool quit = false;
  while (frameLimit < 0 || frames < frameLimit) {
    bool running = eng.Step();
    ++frames;
    if (!running) {
      quit = true;
      break;
    }
    if (app::RunFinished(eng)) break;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();

  bool ok = true;
  if (recorder) {
    std::string err;
    if (!recorder->Finish(eng, frames, &err)) {
      std::fprintf(stderr, "knife: %s\n", err.c_str());
      ok = false;
    } else if (opt.headless) {
      std::printf("record: frames=%lld digest=%s file=%s\n", frames, eng.digest().hex().c_str(), opt.recordFile.c_str());
    }
  }
  if (opt.listNames) engine::InputScript::PrintClickables(eng);
  if (!opt.screenshot.empty()) {
    if (!eng.renderer().SaveScreenshot(opt.screenshot)) {
      std::fprintf(stderr, "knife: could not write screenshot %s\n", opt.screenshot.c_str());
      ok = false;
    }
  }
  if (opt.headless) {
    std::printf("run: frames=%lld sim_s=%.3f quit=%d\n", frames, eng.time().unscaledTime() + cfg.fixedDt, quit ? 1 : 0);
  }
  app::ReportRun(eng, wall);
  std::fflush(stdout);
  return ok ? 0 : 1;
}

}  // namespace

}  // namespace app
