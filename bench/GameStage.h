#pragma once
// The busy stage both game benchmarks time: the real "GameScene" with the host stand-ins, a target
// turning steadily with 15 knives thrown into it, apples and all four items on the rim, and a knife
// thrown into a free gap twice a turn (so one is often in flight). The knife that sticks there is
// taken out again, with its crack, so the stage stays as busy as this for as long as it is timed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/Circle.h"
#include "core/GameManager.h"
#include "core/GamePlayManager.h"
#include "core/Knife.h"
#include "core/LevelData.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/ProcessState.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "host/RegisterAll.h"
#include "rewards/DataMgr.h"
#include "scenes/GameScene.h"
#include "services/GameMain.h"

namespace gamebench {

// The p-th fraction (0..1) of a sample of frame times.
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = size_t(p * double(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

inline float Wrap180(float deg) {
  float d = std::fmod(deg + 180.f, 360.f);
  if (d < 0) d += 360.f;
  return d - 180.f;
}

class BusyStage {
 public:
  static constexpr int kStuck = 15;
  static constexpr float kTurnDegPerSec = 150.f;

  // Angles on the target (0 its right, 90 its bottom, growing clockwise): the 15 knives fill one
  // side, the apples and items the other, and two gaps between them take the recycled throws.
  static float SlotAngle(int i) { return -98.f + 14.f * float(i); }  // -98 .. 98
  static constexpr float kFreeGaps[2] = {117.f, 243.f};

  ~BusyStage() {
    eng.reset();
    engine::ResetProcessState();  // the next stage starts as a fresh launch
  }

  // Builds the stage; false (with the reason) when it could not be brought to 15 stuck knives.
  bool Build(engine::Backend backend, std::string* why) {
    engine::LOG_ENABLED = false;
    engine::EngineConfig cfg;
    cfg.backend = backend;
    cfg.seed = 7;
    cfg.paceToRealTime = false;
    eng = std::make_unique<engine::Engine>(cfg);
    GameMain::IsCommonUser = true;  // money-free play: nothing waits on the cash-reward stand-in
    host::RegisterAll(*eng);
    scenes::RegisterGameScene();
    DataMgr::Init();
    LevelData::SetDefault(Levels());
    if (!eng->scenes().LoadSceneNow("GameScene")) return Fail(why, "GameScene did not load");
    eng->RunFrames(2);
    if (!gm() || !circle()) return Fail(why, "no target after loading GameScene");
    for (int i = 0; i < kStuck; ++i) {
      float slot = SlotAngle(i);
      if (!eng->RunUntil([&] { return TapIfLandsAt(slot); }, 6)) return Fail(why, "no moment to throw knife " + std::to_string(i + 1));
      int want = i + 1;
      if (!eng->RunUntil([&] { return circle() && circle()->hitCount() == want; }, 2))
        return Fail(why, "knife " + std::to_string(want) + " did not stick");
    }
    if (gm()->gameLife != GamePlayManager::gameLifeMaxCount) return Fail(why, "a knife bounced while setting up");
    if (circle()->appleList.empty() || circle()->bombItemList.empty() || circle()->freezeItemList.empty())
      return Fail(why, "the apples and items are missing");
    return true;
  }

  // Runs after every timed frame: takes out the knife that stuck in a free gap, and throws the
  // next one when the target brings a free gap round.
  void Drive() {
    Circle* c = circle();
    if (!c) return;
    if (c->hitCount() > kStuck) {
      Knife* k = c->hitedKnife.back().get();
      c->hitedKnife.pop_back();
      if (k) engine::GameObject::Destroy(k->gameObject());
      if (!c->craskList.empty()) {
        if (engine::GameObject* crack = c->craskList.back().get()) engine::GameObject::Destroy(crack);
        c->craskList.pop_back();
      }
      --gm()->totalSpawnKnife;  // so the stage never runs out of knives
    }
    if (c->hitCount() == kStuck)
      for (float gap : kFreeGaps)
        if (TapIfLandsAt(gap)) {
          ++throws;
          break;
        }
  }

  bool Healthy() const {
    return gm() && circle() && !GameManager::isGameOver && gm()->gameLife == GamePlayManager::gameLifeMaxCount &&
           circle()->hitCount() >= kStuck;
  }
  size_t objectCount() const { return eng->world().objectCount(); }

  std::unique_ptr<engine::Engine> eng;
  int throws = 0;

 private:
  static bool Fail(std::string* why, std::string s) {
    if (why) *why = std::move(s);
    return false;
  }
  static GamePlayManager* gm() { return GamePlayManager::instance; }
  static Circle* circle() { return gm() ? gm()->currentCircle.get() : nullptr; }

  static std::shared_ptr<LevelData> Levels() {
    CircleTemplate t;
    t.name = "BenchOak";
    t.totalKnife = kStuck + 5;
    t.RandomRotation = {RotationVariation{360.f / kTurnDegPerSec, -360.f, engine::AnimationCurve::Linear()}};
    LevelVariation lv;
    lv.applePosibility = lv.bombPosibility = lv.shakeKnifePosibility = lv.freezePosibility = lv.hpPosibility = 1;
    lv.AppleAngles = {150, 180, 210};
    lv.BombAngles = {135};
    lv.FreezeAngles = {165};
    lv.HPAngle = {195};
    lv.ShakeKnifeAngles = {225};
    t.RandomLevels = {lv};
    auto d = std::make_shared<LevelData>();
    d->circleTemplates.push_back(t);
    CircleTemplate boss = t;
    boss.name = "OakBoss";
    boss.isBoss = true;
    boss.woodSprite = "wood/boss_0";
    d->newBossTemplates.push_back(boss);
    return d;
  }

  // Taps when a knife thrown now lands within half a frame's turn of rim angle `slot`, reading
  // the target as a player does (its predicted angle when the blade reaches the rim).
  bool TapIfLandsAt(float slot) {
    GamePlayManager* g = gm();
    Circle* c = circle();
    Knife* k = g ? g->currentKnife.get() : nullptr;
    if (!c || c->bursting || !k || k->isFire || k->transform().localPosition().y < -1e-3f) return false;
    if (engine::Time::frameCount() <= lastTapFrame_ + 2) return false;
    const float dt = engine::Time::unscaledDeltaTime() * engine::Time::timeScale();
    float radius = c->radius * c->transform().lossyScale().x;
    float gap = (c->transform().position().y - radius) - k->transform().position().y;
    engine::Rigidbody2D* body = k->rb.get();
    float grav = 9.81f * (body ? body->gravityScale() : 1.f);
    float v = k->speed / (body ? std::max(0.01f, body->mass()) : 1.f);
    int steps = 0;
    for (float y = 0, vel = v; y < gap && steps < 600; ++steps) {
      vel -= grav * dt;
      y += vel * dt;
    }
    float landing = 90.f + c->PredictAngle(steps + 1);
    if (std::fabs(Wrap180(landing - slot)) > kTurnDegPerSec * dt * 0.5f + 0.01f) return false;
    engine::InputScript::TapCenter(*eng);
    lastTapFrame_ = engine::Time::frameCount();
    return true;
  }
  int64_t lastTapFrame_ = -100;
};

}  // namespace gamebench
