#pragma once
// A headless game scene for one test: the real engine on its fixed 60 Hz step, the real
// "GameScene" builder, money-free mode unless a test says otherwise, and helpers to tap and to
// step the engine until something happens.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "luckydraw/LDData.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "../common/EngineFixture.h"
#include "core/Circle.h"
#include "core/LevelData.h"
#include "core/GameManager.h"
#include "core/GamePlayManager.h"
#include "core/Knife.h"
#include "core/RandomKnife.h"
#include "engine/Engine.h"
#include "engine/HostBridge.h"
#include "engine/InputScript.h"
#include "engine/SceneManager.h"
#include "engine/UI.h"
#include "rewards/PropCtrl.h"
#include "scenes/GameScene.h"
#include "services/GameMain.h"

namespace coretest {

// Records the calls that reach one host class (and answers as a missing host would).
class RecordingHost : public engine::HostClass {
 public:
  struct Call {
    std::string method;
    engine::HostArgs args;
  };
  std::vector<Call> calls;
  engine::HostResult Call(const std::string& method, const engine::HostArgs& args) override {
    calls.push_back({method, args});
    return {};
  }
};

// A target template for tests: `knives` to throw, turning legs, one layout.
inline CircleTemplate Tpl(const std::string& name, int knives, std::vector<RotationVariation> legs,
                          LevelVariation layout = {}) {
  CircleTemplate t;
  t.name = name;
  t.totalKnife = knives;
  t.RandomRotation = std::move(legs);
  t.RandomLevels = {layout};
  return t;
}
// A plain turn: `degPerSec` (negative is clockwise), one linear leg of a full turn.
inline std::vector<RotationVariation> Turning(float degPerSec) {
  return {RotationVariation{360.f / std::fabs(degPerSec), degPerSec > 0 ? 360.f : -360.f,
                            engine::AnimationCurve::Linear()}};
}
// A layout with nothing on it but what the test adds; every group appears for sure.
inline LevelVariation Layout() {
  LevelVariation lv;
  lv.applePosibility = lv.bombPosibility = lv.shakeKnifePosibility = lv.freezePosibility = lv.hpPosibility = 1;
  return lv;
}
// Level data of one normal template (every stage uses it) and one boss look.
inline std::shared_ptr<LevelData> Levels(const CircleTemplate& normal, std::string bossName = "OakBoss") {
  auto d = std::make_shared<LevelData>();
  d->circleTemplates.push_back(normal);
  CircleTemplate boss = normal;
  boss.name = std::move(bossName);
  boss.isBoss = true;
  boss.woodSprite = "wood/boss_0";
  boss.radius = 2.04f;
  d->newBossTemplates.push_back(boss);
  return d;
}

// The process-wide values a game touches, put back to a fresh launch's.
inline void ResetProcessState() {
  LevelData::SetDefault(nullptr);
  GameManager::isGameOver = false;
  GameManager::selectedKnifeTemplate.reset();
  GameManager::SetScore(0);
  GameManager::SetStage(0);
  GamePlayManager::playAmount = 0;
  Circle::type2RandomIndex = 0;
  Circle::s_ForceLevelIndex = -1;
  RandomKnife::ResetData();
  PropCtrl::s_StartLevel = 1;
  PropCtrl::s_IsGmModel = false;
  PropCtrl::s_MaxLevelToday = 0;
  PropCtrl::s_MaxLevelLife = 0;
  PropCtrl::s_TodayWinCount = 0;
  PropCtrl::s_LoginDays = 1;
  PropCtrl::s_MinMoneyCount = 0;
  GameMain::IsCommonUser = true;
  GamePlayManager::s_ForceBossIndex = -1;
  LDDataCtrl::ResetForTests();
  LuckyDrawMenu::sDeafultPage = -1;
  LuckyDrawMenu::sFirstShow = -1;
}

class GameTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    ResetProcessState();
    EngineTest::SetUp();
    stats = std::make_shared<RecordingHost>();
    eng->host().Register("com.korv.companysdk.statistic.KorvStatisticsManager", stats);
  }
  void TearDown() override {
    EngineTest::TearDown();
    ResetProcessState();
  }

  // Loads "GameScene" and runs the first frame (the controller starts the game in it).
  void LoadGame(int startStage = 1) {
    PropCtrl::s_StartLevel = startStage;
    scenes::RegisterGameScene();
    ASSERT_TRUE(eng->scenes().LoadSceneNow("GameScene"));
    eng->RunFrames(2);
    ASSERT_NE(gm(), nullptr);
  }
  GamePlayManager* gm() const { return GamePlayManager::instance; }
  Circle* circle() const { return gm() ? gm()->currentCircle.get() : nullptr; }
  Knife* readyKnife() const {
    Knife* k = gm() ? gm()->currentKnife.get() : nullptr;
    return k && !k->isFire ? k : nullptr;
  }
  // A tap in the middle of the screen, as a player's finger (pressed in one frame, released in
  // the next).
  void Tap() {
    engine::InputScript::TapCenter(*eng);
    eng->RunFrames(2);
  }
  bool RunUntil(const std::function<bool()>& pred, double seconds) { return eng->RunUntil(pred, seconds); }
  // Steps until a knife stands ready to throw (and has slid into place).
  bool WaitForKnife(double seconds = 3) {
    return RunUntil([this] { Knife* k = readyKnife(); return k && k->transform().localPosition().y > -1e-3f; }, seconds);
  }
  // Throws the ready knife with a tap and steps until it has stuck or bounced.
  void ThrowAndSettle() {
    ASSERT_TRUE(WaitForKnife());
    Knife* k = readyKnife();
    engine::CompRef<Knife> ref(k);
    Tap();
    ASSERT_TRUE(RunUntil([&] { return !ref || ref->isHitted; }, 2)) << "the knife never arrived";
  }
  void RunSeconds(double s) { eng->RunSeconds(s); }
  // Throws when the target has turned `spacing` degrees since the last knife stuck, so knives
  // land evenly spaced on a steadily turning target.
  void ThrowSpaced(float spacing) {
    ASSERT_TRUE(WaitForKnife());
    float from = lastStick_;
    ASSERT_TRUE(RunUntil([&] { return std::fabs(circle()->currentAngle() - from) >= spacing; }, 10));
    ThrowAndSettle();
    lastStick_ = circle() ? circle()->currentAngle() : 0;
  }
  // Throws the stage's remaining knives (on a turning target) and steps until the next stage's
  // target is there or `seconds` have passed.
  void ClearStage(float spacing = 45) {
    ASSERT_TRUE(RunUntil([&] { return circle() && !circle()->bursting; }, 3)) << "no target to clear";
    int stage = GameManager::Stage();
    int left = circle()->totalKnife - circle()->hitCount();
    for (int i = 0; i < left; ++i) ThrowSpaced(spacing);
    ASSERT_TRUE(RunUntil([&] { return GameManager::Stage() == stage + 1; }, 3));
  }
  // A UI object by name that is active now (what `click NAME` would find), or null.
  engine::GameObject* ActiveUI(const std::string& name) const;
  bool Click(const std::string& name) {
    bool ok = engine::InputScript::Click(*eng, name);
    eng->RunFrames(2);
    return ok;
  }
  // Operation codes of the statistics events sent so far (protocol 103).
  std::vector<std::string> StatOps() const;
  // Arguments (host order) of the n-th statistics event with this operation code, or empty.
  engine::HostArgs StatArgs(const std::string& op, int n = 0) const;

  std::shared_ptr<RecordingHost> stats;
  float lastStick_ = 0;
};

inline engine::GameObject* GameTest::ActiveUI(const std::string& name) const {
  return engine::UI::FindActiveByName(name);
}

inline std::vector<std::string> GameTest::StatOps() const {
  std::vector<std::string> ops;
  for (const auto& c : stats->calls)
    if (c.method == "upload103Statistics" && c.args.size() > 1)
      if (auto* s = std::get_if<std::string>(&c.args[1])) ops.push_back(*s);
  return ops;
}

inline engine::HostArgs GameTest::StatArgs(const std::string& op, int n) const {
  for (const auto& c : stats->calls)
    if (c.method == "upload103Statistics" && c.args.size() > 1)
      if (auto* s = std::get_if<std::string>(&c.args[1]); s && *s == op && n-- == 0) return c.args;
  return {};
}

}  // namespace coretest
