#include "app/Wiring.h"

#include <cstdio>
#include <memory>

#include "ads/AdCtrl.h"
#include "core/AutoPlayer.h"
#include "app/DemoScene.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/SceneManager.h"
#include "host/RegisterAll.h"
#include "luckydraw/LuckyDrawBot.h"
#include "scenes/GameScene.h"
#include "scenes/HomeScene.h"
#include "scenes/LuckyDrawScene.h"
#include "scenes/PromoLinks.h"
#include "services/GameMain.h"

namespace app {

namespace {
std::unique_ptr<engine::InputScript> g_script;

void LinkAds() {
  GameMain::links().createAdCtrl = [] {
    engine::GameObject::Create("adctrl")->AddComponent<AdCtrl>();
  };
  GameMain::links().showBannerAd = [](bool show) {
    if (AdCtrl* a = AdCtrl::instance()) a->ShowBannerAd(show);
  };
}
}  // namespace

// With --luckydraw and --stages: the stage bot's turn comes when the lucky-draw bot is done.
static bool g_stagesAfterDraw = false;
static Options g_stageOptions;

static void StartStageBot(engine::Engine& e, const Options& opt) {
  core::AutoplayOptions a;
  a.stages = opt.stages;
  a.continues = opt.continues;
  a.loseEvery = opt.loseEvery;
  if (core::AutoPlayer* bot = core::StartAutoplay(e, a)) e.digest().Exclude(bot->gameObject()->ref());
}

void RegisterAll(engine::Engine& e) {
  host::RegisterAll(e);
  LinkAds();
  scenes::LinkCrossPromotionStart();
  scenes::RegisterHomeScene();
  scenes::RegisterGameScene();
  scenes::RegisterLuckyDrawScene();
  RegisterDemoScene(e);
}

bool PrepareRun(engine::Engine& e, const Options& opt, std::string* error) {
  (void)e;
  g_script.reset();
  if (!opt.inputFile.empty()) {
    auto s = std::make_unique<engine::InputScript>();
    std::string err;
    if (!engine::InputScript::LoadFile(opt.inputFile, s.get(), &err)) {
      *error = err;  // names the file and the line
      return false;
    }
    g_script = std::move(s);
  }
  return true;
}

void StartRun(engine::Engine& e, const Options& opt) {
  // The bootstrap rides on whichever scene the run starts with and then stays for good.
  if (!GameMain::s_Instance) {
    engine::GameObject* g = engine::GameObject::Create("GameMain");
    g->AddComponent<GameMain>();
  }
  if (g_script) engine::InputScript::Play(e, std::move(*g_script));
  g_script.reset();
  g_stagesAfterDraw = false;
  if (opt.autoplay && opt.luckydraw) {
    // The bots are players, not part of the game: a replay plays their input without them.
    if (LuckyDrawBot* bot = LuckyDrawBot::Start(e)) e.digest().Exclude(bot->gameObject()->ref());
    g_stagesAfterDraw = opt.stagesGiven;
    g_stageOptions = opt;
  } else if (opt.autoplay) {
    StartStageBot(e, opt);
  }
}

bool RunFinished(engine::Engine& e) {
  if (LuckyDrawBot::Finished() && g_stagesAfterDraw) {
    // The lucky draw is done: the stage bot goes home and plays its stages (all by input).
    g_stagesAfterDraw = false;
    StartStageBot(e, g_stageOptions);
    return false;
  }
  if (core::AutoPlayer::current) return core::AutoplayFinished();
  return LuckyDrawBot::Finished();
}

void ReportRun(engine::Engine&, double wallSeconds) {
  if (core::AutoPlayer::current) std::printf("%s\n", core::AutoplaySummary(wallSeconds).c_str());
  if (LuckyDrawBot::current) std::printf("%s\n", LuckyDrawBot::Summary(wallSeconds).c_str());
}

}  // namespace app
