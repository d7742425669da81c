#include <chrono>
#include <memory>
#include <cstdio>

#include "app/AppHooks.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Platform.h"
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
    // In the browser the display's frames pace the loop.
    cfg.paceToRealTime = !engine::platform::FramesFromDisplay();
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
// A run's state. It lives on the heap and belongs to the frame loop: in the browser the loop goes
// on after RunEngine has returned to the page (engine/Platform.h).
struct RunState {
  Options opt;
  engine::EngineConfig cfg;
  SessionRecorder* recorder = nullptr;
  std::unique_ptr<engine::Engine> eng;
  long long frameLimit = -1;
  long long frames = 0;
  bool quit = false;
  std::chrono::steady_clock::time_point wall0;
  int rc = 0;
};

int FinishRun(RunState& st);

int RunEngine(const engine::EngineConfig& cfg, const Options& opt, SessionRecorder* recorder) {
  auto st = std::make_shared<RunState>();
  st->opt = opt;
  st->cfg = cfg;
  st->recorder = recorder;
  st->eng = std::make_unique<engine::Engine>(cfg);
  engine::Engine& eng = *st->eng;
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
  st->frameLimit = opt.frames;
  if (opt.seconds >= 0) {
    long long byTime = (long long)(opt.seconds / cfg.fixedDt + 0.5);
    st->frameLimit = st->frameLimit < 0 ? byTime : std::min(st->frameLimit, byTime);
  }
  if (st->frameLimit < 0 && opt.headless && !opt.autoplay) st->frameLimit = 600;

  st->wall0 = std::chrono::steady_clock::now();
  engine::platform::RunLoop(
      [st] {
        if (st->frameLimit >= 0 && st->frames >= st->frameLimit) return false;
        bool running = st->eng->Step();
        ++st->frames;
        if (!running) {
          st->quit = true;
          return false;
        }
        return !app::RunFinished(*st->eng);
      },
      cfg.fixedDt, [st] { st->rc = FinishRun(*st); });
  return st->rc;
}

int FinishRun(RunState& st) {
  engine::Engine& eng = *st.eng;
  const Options& opt = st.opt;
  long long frames = st.frames;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - st.wall0).count();

  bool ok = true;
  if (st.recorder) {
    std::string err;
    if (!st.recorder->Finish(eng, frames, &err)) {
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
    std::printf("run: frames=%lld sim_s=%.3f quit=%d\n", frames, eng.time().unscaledTime() + st.cfg.fixedDt, st.quit ? 1 : 0);
  }
  app::ReportRun(eng, wall);
  std::fflush(stdout);
  return ok ? 0 : 1;
}

}  // namespace

}  // namespace app
