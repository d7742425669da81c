#pragma once
// The whole app as the program wires it, headless but drawn off-screen so a run can take
// screenshots: the host stand-ins, the ad links, the home and game scenes, the bootstrap. A run is
// driven only by scripted input (taps, clicks by object name, the back key) and waits on what a
// player would see on screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdCtrl.h"
#include "core/AutoPlayer.h"
#include "core/Circle.h"
#include "core/GameManager.h"
#include "core/GamePlayManager.h"
#include "core/Knife.h"
#include "core/RandomKnife.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "home/MainMenu.h"
#include "promo/CrossPromotionSdk.h"
#include "home/NewBieUI.h"
#include "host/MaxSdkHost.h"
#include "host/RegisterAll.h"
#include "rewards/RewardCtrl.h"
#include "scenes/LuckyDrawScene.h"
#include "scenes/GameScene.h"
#include "scenes/HomeScene.h"
#include "services/GameMain.h"
#include "shell/ScreenFader.h"
#include "tests/core/GameFixture.h"

namespace e2e {

class AppTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Quit();
    std::error_code ec;
    if (!saveDir.empty()) std::filesystem::remove_all(saveDir, ec);
  }

  // A fresh launch in the given mode ("money" or "apple"), opened on the home menu, on a screen
  // of w x h pixels; on a save folder of its own, or on `dir` (a later launch of the same install).
  void Launch(const std::string& mode, int w = 540, int h = 960, const std::string& dir = "") {
    engine::EngineConfig cfg;
    cfg.backend = engine::Backend::Offscreen;
    cfg.renderEveryFrame = false;  // a screenshot draws its own frame
    cfg.width = w;
    cfg.height = h;
    cfg.seed = 11;
    cfg.saveDir = dir.empty() ? testutil::FreshDir("e2e") : dir;
    saveDir = cfg.saveDir;
    mode_ = mode;
    eng = std::make_unique<engine::Engine>(cfg);
    eng->settings().Set("channel.mode", mode);
    eng->settings().Set("brivo.latency_seconds", "0.05");
    eng->settings().Set("remote_ids.url", "");  // no outside address in tests
    // As the program wires a run.
    host::RegisterAll(*eng);
    GameMain::links().createAdCtrl = [] {
      engine::GameObject::Create("adctrl")->AddComponent<AdCtrl>();
    };
    GameMain::links().showBannerAd = [](bool show) {
      if (AdCtrl* a = AdCtrl::instance()) a->ShowBannerAd(show);
    };
    Wire();
    scenes::RegisterHomeScene();
    scenes::RegisterGameScene();
    scenes::RegisterLuckyDrawScene();
    ASSERT_TRUE(eng->scenes().LoadSceneNow("HomeScene"));
    engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
    eng->RunFrames(3);
  }

  // The app closes; its save folder stays for the next launch.
  void Quit() {
    eng.reset();
    engine::ResetProcessState();  // nothing of this launch outlives it
  }

  // More of the program's wiring, once the engine has started (a new engine starts with empty link
  // tables) and before the first scene.
  virtual void Wire() {}

  // Past what a first start opens with: the newcomer guide (a money-mode start always shows it),
  // closed with "got it", then the first-reward panel once the cash-reward client has the
  // balance: claimed, it pays and closes. Leaves the plain home menu, its toasts and money
  // effects settled.
  void PastTheWelcome() {
    const bool money = mode_ == "money";
    auto guide = [] { return NewBieUI::s_Instance && NewBieUI::s_Instance->IsShow(); };
    if (WaitFor(guide, money ? 2 : 1)) {
      ASSERT_TRUE(Click("CloseBtn"));
      EXPECT_FALSE(NewBieUI::s_Instance->IsShow()) << "the guide stays";
    } else {
      ASSERT_FALSE(money) << "a first start in money mode shows no newcomer guide";
    }
    if (WaitVisible("m_ClickOutBtn", 3)) {
      ASSERT_TRUE(Click("m_ClickOutBtn"));
      ASSERT_TRUE(WaitFor([] { return !Visible("m_ClickOutBtn"); }, 6)) << "the first-reward panel stays";
      EXPECT_GT(RewardCtrl::GetMyMoneyUS(), 0.f) << "the first reward was not paid";
    }
    eng->RunSeconds(3);
  }

  // --- what the player sees --------------------------------------------------------------
  static engine::GameObject* Active(const std::string& name) { return engine::UI::FindActiveByName(name); }
  static bool Visible(const std::string& name) { return Active(name) != nullptr; }
  static bool Shown(const engine::ObjRef& r) { return r.get() && r.get()->activeInHierarchy(); }
  bool WaitFor(const std::function<bool()>& pred, double seconds) { return eng->RunUntil(pred, seconds); }
  // Frames at wall-clock pace, for what runs on real time: the promo server's transfers and the
  // cross-promotion host's list answer.
  bool WaitWall(const std::function<bool()>& pred, double seconds) {
    return testutil::StepUntilWall(*eng, pred, seconds, std::chrono::milliseconds(2));
  }
  // The cross-promotion client has its list and every entry's material in the cache.
  static bool AllDownloaded() {
    auto* sdk = CrossPromotionSdk::InstanceIfMade();
    if (!sdk || !sdk->infosLoaded() || sdk->infos().empty()) return false;
    for (auto& i : sdk->infos())
      if (!i->isDownLoadFinish) return false;
    return true;
  }
  // Waits until the object is on screen, and a moment more: a player taps what has been drawn.
  bool WaitVisible(const std::string& name, double seconds = 3) {
    if (!WaitFor([&] { return Visible(name); }, seconds)) return false;
    eng->RunFrames(2);
    return Visible(name);
  }
  bool InScene(const std::string& scene, double seconds = 3) {
    return WaitFor([&] { return eng->scenes().activeScene() == scene; }, seconds);
  }
  static GamePlayManager* gm() { return GamePlayManager::instance; }
  static Circle* circle() { return gm() ? gm()->currentCircle.get() : nullptr; }
  // The knife standing ready (slid into place), or null.
  static Knife* readyKnife() {
    Knife* k = gm() ? gm()->currentKnife.get() : nullptr;
    if (!k || k->isFire || k->transform().localPosition().y < -1e-3f) return nullptr;
    return k;
  }

  // --- what the player does --------------------------------------------------------------
  bool Click(const std::string& name) {
    if (!engine::InputScript::Click(*eng, name)) return false;
    eng->RunFrames(3);
    return true;
  }
  void Back() {
    engine::InputScript::Back(*eng);
    eng->RunFrames(2);
  }
  // A full-screen ad that is not the one the test waits for (an interstitial at a break): closed
  // as a player would, as soon as its close button is there.
  void DismissInterstitials() {
    host::MaxSdkHost* sdk = host::MaxSdkHost::Current();
    if (sdk && sdk->showing() == host::MaxSdkHost::Kind::Interstitial && Visible("adCloseBtn")) {
      Click("adCloseBtn");
      eng->RunSeconds(0.5);
    }
  }

  // Degrees (-180..180] between where a knife thrown now lands on the rim and the nearest stuck
  // knife; 180 when none is stuck. Reads the scene as the bot does: the target's turn ahead, the
  // knife's flight time to the rim.
  float LandingMargin() const {
    Circle* c = circle();
    Knife* k = readyKnife();
    if (!c || !k) return 180.f;
    engine::Vec2 centre = c->transform().position();
    float a0 = c->currentAngle();
    float aAt = c->PredictAngle(core::StepsToRim(*c, *k) + 1);
    float margin = 180.f;
    for (const engine::ObjRef& r : c->transform().children()) {
      engine::GameObject* o = r.get();
      if (!o || o->tag() != "Knife") continue;
      Knife* stuck = o->GetComponent<Knife>();
      if (!stuck || !stuck->isHitted) continue;
      engine::Vec2 d = o->transform().position() - centre;
      float psi = std::atan2(d.y, d.x) * engine::kRad2Deg - a0;
      float w = std::fmod(psi + aAt + 90.f + 180.f, 360.f);
      if (w < 0) w += 360.f;
      margin = std::min(margin, std::fabs(w - 180.f));
    }
    return margin;
  }

  // Throws the ready knife once the landing spot satisfies `ok` (within `seconds`); then waits
  // until it has stuck or bounced.
  bool ThrowWhen(const std::function<bool(float)>& ok, double seconds = 8) {
    if (!WaitFor([&] { return ScreenClear() && readyKnife() && ok(LandingMargin()); }, seconds)) return false;
    engine::CompRef<Knife> thrown(readyKnife());
    engine::InputScript::TapCenter(*eng);
    return WaitFor([&] { return !thrown || thrown->isHitted; }, 2);
  }
  // No fade over the screen: a tap during a fade belongs to the fader, not to the game.
  static bool ScreenClear() {
    ScreenFader* f = ScreenFader::instance;
    engine::Image* img = f ? f->image.get() : nullptr;
    return !img || !img->gameObject()->activeInHierarchy() || img->color.a <= 0.01f;
  }
  // A throw into a free gap: the knife sticks.
  bool StickOne(float minGap = 20) {
    Circle* c = circle();
    int before = c ? c->hitCount() : 0;
    if (!ThrowWhen([minGap](float m) { return m > minGap; })) return false;
    return WaitFor([&] { return circle() && circle()->hitCount() > before; }, 1);
  }
  // A throw straight onto a stuck knife: it bounces and, half a second later, costs a life.
  bool LoseLife() {
    Circle* c = circle();
    if (c && c->hitCount() == 0 && !StickOne()) return false;  // something to hit first
    int before = gm()->gameLife;
    if (!ThrowWhen([](float m) { return m < 3.f; })) return false;
    return WaitFor([&] { return gm()->gameLife == before - 1; }, 1.5);
  }

  // Writes a screenshot of the current frame into $KNIFE_SHOT_DIR (no-op when unset).
  void Shot(const std::string& name) {
    const char* dir = std::getenv("KNIFE_SHOT_DIR");
    if (!dir || !*dir) return;
    std::filesystem::create_directories(dir);
    std::string path = (std::filesystem::path(dir) / (name + ".png")).string();
    EXPECT_TRUE(eng->renderer().SaveScreenshot(path)) << path;
  }

  std::unique_ptr<engine::Engine> eng;
  std::string saveDir;
  std::string mode_;  // of the last launch
};

}  // namespace e2e
