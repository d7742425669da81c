/*
 * Starts each effect by setting its time left and drawing it at once, then runs them all down in
 * LateUpdate until the camera and the sprites are back at rest. Clash feeds the single shake and a
 * flash, BossHit a flash, Stick a squash; flashes and squashes sit in lists with one entry per
 * sprite. The drawing steps work from the time left, so a repeated hit restarts an effect instead
 * of stacking a second one on it. The camera and sprites are looked up again at each use, as they
 * may vanish mid-effect.
 */
#include "core/HitFeedback.h"

#include <algorithm>
#include <cmath>

#include "core/GamePlayManager.h"
#include "engine/Engine.h"
#include "engine/ProcessState.h"
#include "engine/Render.h"
#include "engine/Time.h"

using namespace engine;

HitFeedback* HitFeedback::instance = nullptr;
bool HitFeedback::s_Enabled = true;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("HitFeedback", [] {
  HitFeedback::instance = nullptr;
  HitFeedback::s_Enabled = true;
});

const Color kClashRed{1.0f, 0.12f, 0.08f, 0.9f};
const Color kBossWhite{1.0f, 0.96f, 0.86f, 0.65f};
}  // namespace

HitFeedback* HitFeedback::Get() {
  if (instance) return instance;
  GamePlayManager* gm = GamePlayManager::instance;
  if (!gm) return nullptr;
  return gm->gameObject()->AddComponent<HitFeedback>();
}

void HitFeedback::Awake() {
  if (!instance) instance = this;
}

// The camera and the sprites can outlive this component, and LateUpdate will no longer run the
// effects down, so they are put back to rest here.
void HitFeedback::OnDestroy() {
  if (Camera* cam = shakenCamera_.get()) cam->drawOffset = {0, 0};
  for (auto& f : flashes_)
    if (SpriteRenderer* sr = f.sr.get()) sr->flash.a = 0;
  for (auto& s : squashes_)
    if (SpriteRenderer* sr = s.sr.get()) sr->drawScale = {1, 1};
  if (instance == this) instance = nullptr;
}

void HitFeedback::Clash(SpriteRenderer* knife) {
  if (!s_Enabled) return;
  // The picture jolts and holds on the moment of the clash; the knife glows red as it drops.
  shakeLeft_ = kShakeSeconds;
  shakeTime_ = 0;
  if (Camera* cam = Camera::main()) shakenCamera_ = cam;
  ApplyShake();
  StartFlash(knife, kClashRed, kClashFlashSeconds);
  if (Engine* e = Engine::currentOrNull()) e->renderer().HoldFrames(kClashHoldFrames);
}

void HitFeedback::Stick(SpriteRenderer* sr) {
  if (!s_Enabled || !sr) return;
  auto it = std::find_if(squashes_.begin(), squashes_.end(), [sr](const Squash& s) { return s.sr.get() == sr; });
  if (it == squashes_.end()) {
    squashes_.push_back({CompRef<SpriteRenderer>(sr), kSquashSeconds});
    // push_back may move the storage and leave the old iterator unusable, so it is taken again.
    it = squashes_.end() - 1;
  }
  it->left = kSquashSeconds;
  ShowSquash(*it);
}

void HitFeedback::BossHit(SpriteRenderer* target) {
  if (!s_Enabled) return;
  StartFlash(target, kBossWhite, kBossFlashSeconds);
}

void HitFeedback::StartFlash(SpriteRenderer* sr, Color c, float seconds) {
  if (!sr) return;
  auto it = std::find_if(flashes_.begin(), flashes_.end(), [sr](const Flash& f) { return f.sr.get() == sr; });
  if (it == flashes_.end()) {
    flashes_.push_back({CompRef<SpriteRenderer>(sr), c, seconds, seconds});
    it = flashes_.end() - 1;
  }
  it->color = c;
  it->seconds = it->left = seconds;
  ShowFlash(*it);
}

Vec2 HitFeedback::shakeOffset() const {
  if (shakeLeft_ <= 0) return {0, 0};
  // Two sines of unrelated frequencies give a jitter that never repeats within the shake and
  // needs no random number; it dies away with the square of the time left.
  float fade = shakeLeft_ / kShakeSeconds;
  // With half the time left (0.12 s) fade is 0.5 and the amplitude 0.14 * 0.25 = 0.035 units.
  float a = kShakeAmplitude * fade * fade;
  float t = shakeTime_;
  return {a * std::sin(2 * kPi * 29.f * t + 0.7f), a * std::cos(2 * kPi * 23.f * t)};
}

void HitFeedback::ApplyShake() {
  if (Camera* cam = shakenCamera_.get()) cam->drawOffset = shakeOffset();
}

void HitFeedback::ShowFlash(Flash& f) {
  SpriteRenderer* sr = f.sr.get();
  if (!sr) return;
  float p = f.seconds > 0 ? std::max(0.f, f.left) / f.seconds : 0;
  sr->flash = Color{f.color.r, f.color.g, f.color.b, f.color.a * p * p};
}

void HitFeedback::ShowSquash(Squash& s) {
  SpriteRenderer* sr = s.sr.get();
  if (!sr) return;
  // Squashed at once, springing back with one small overshoot.
  float p = 1 - std::max(0.f, s.left) / kSquashSeconds;
  // At p = 0 v is 0.07, drawn 1.049 wide and 0.93 high. It crosses zero at p = 1/3 and is about
  // -0.023 at p = 2/3: the overshoot, slightly tall and narrow.
  float v = kSquash * std::cos(p * kPi * 1.5f) * (1 - p);
  sr->drawScale = s.left > 0 ? Vec2{1 + 0.7f * v, 1 - v} : Vec2{1, 1};
}

void HitFeedback::LateUpdate() {
  float dt = Time::unscaledDeltaTime();
  if (shakeLeft_ > 0) {
    // Clamped at zero so that the last pass applies a zero offset and leaves the camera straight.
    shakeLeft_ = std::max(0.f, shakeLeft_ - dt);
    shakeTime_ += dt;
    ApplyShake();
  }
  for (auto& f : flashes_) {
    f.left -= dt;
    ShowFlash(f);
  }
  // Erased only after the loop above, which has by then written alpha 0 for a flash that ran out.
  std::erase_if(flashes_, [](const Flash& f) { return f.left <= 0 || !f.sr; });
  for (auto& s : squashes_) {
    s.left -= dt;
    ShowSquash(s);
  }
  std::erase_if(squashes_, [](const Squash& s) { return s.left <= 0 || !s.sr; });
}
