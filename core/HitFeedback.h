#pragma once
// What makes a hit feel heavy: a knife that clashes with another shakes the picture, flashes red
// and freezes the picture for a few frames; a knife that sticks squashes the target a little; a
// boss target flashes on every hit.
//
// All of it is presentation. It changes only what is drawn (the camera's draw offset, a sprite's
// draw scale and flash, the renderer's hold), never an object's transform, a body, a timer or a
// random draw, so a stage decides the same things at the same frames with it as without it, and a
// recorded session replays to the same digest. The freeze holds the picture, not the game.
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Sprite.h"

class HitFeedback : public engine::Component {
 public:
  static HitFeedback* instance;
  // Off: the hits look as plain as before (the comparison runs of the tests use it).
  static bool s_Enabled;

  static constexpr float kShakeSeconds = 0.24f;
  static constexpr float kShakeAmplitude = 0.14f;  // world units at the start of the shake
  static constexpr int kClashHoldFrames = 4;       // about 67 ms at 60 frames a second
  static constexpr float kClashFlashSeconds = 0.22f;
  static constexpr float kSquashSeconds = 0.14f;
  static constexpr float kSquash = 0.07f;  // the target's drawn height shrinks by this, its width grows
  static constexpr float kBossFlashSeconds = 0.12f;

  // The game scene's instance, added to the game controller's object on first use (no scene
  // object of its own); null without a controller.
  static HitFeedback* Get();

  // Each takes the sprite it acts on: the knife that clashed, the target's wood.
  void Clash(engine::SpriteRenderer* knife);
  void Stick(engine::SpriteRenderer* target);
  void BossHit(engine::SpriteRenderer* target);

  // For tests: what the effects show right now.
  float shakeSecondsLeft() const { return shakeLeft_; }
  engine::Vec2 shakeOffset() const;

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  struct Flash {
    engine::CompRef<engine::SpriteRenderer> sr;
    engine::Color color;
    float seconds = 0, left = 0;
  };
  struct Squash {
    engine::CompRef<engine::SpriteRenderer> sr;
    float left = 0;
  };
  void StartFlash(engine::SpriteRenderer* sr, engine::Color c, float seconds);
  void ApplyShake();
  static void ShowFlash(Flash& f);
  static void ShowSquash(Squash& s);

  float shakeLeft_ = 0;
  float shakeTime_ = 0;  // seconds since the shake began: picks the point of the shake's path
  engine::CompRef<engine::Camera> shakenCamera_;
  std::vector<Flash> flashes_;
  std::vector<Squash> squashes_;
};
