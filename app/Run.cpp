#include <chrono>
#include <cstdio>

#include "app/AppHooks.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Render.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "app/Wiring.h"

namespace app {

int Run(const Options& opt) {
  engine::EngineConfig cfg;
  if (opt.headless) {
    cfg.backend = opt.screenshot.empty() ? engine::Backend::None : engine::Backend::Offscreen;
    cfg.renderEveryFrame = false;  // the screenshot draws the last frame itself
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

  engine::Engine eng(cfg);
  if (!opt.mode.empty()) eng.settings().Set("channel.mode", opt.mode);

  app::RegisterAll(eng);
  std::string error;
  if (!app::PrepareRun(eng, opt, &error)) {
    std::fprintf(stderr, "knife: %s\n", error.c_str());
    return 2;
  }

  // The bot plays: it starts in the game itself unless asked to start elsewhere.
  std::string first = !opt.scene.empty() ? opt.scene
                      : opt.autoplay && eng.scenes().Has("GameScene") ? std::string("GameScene")
                                                                      : eng.scenes().firstRegistered();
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

}  // namespace app
