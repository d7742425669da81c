#pragma once
// The scene-wide effect table: the shared particle effects, crack decals and wood sprites that the
// target and its items use. Registered process-wide as s_Instance; kept across scene loads.
#include <memory>
#include <string>
#include <vector>

#include "core/Templates.h"
#include "engine/Object.h"
#include "engine/Sprite.h"

class EffectTable : public engine::Component {
 public:
  static EffectTable* s_Instance;

  ObjectTemplate hitParticle;
  ObjectTemplate bossHitParticle;  // where a knife sticks in a boss: its own splinters
  ObjectTemplate WoodSplatParticle, WoodSplatParticle2, WoodSplatParticle3;
  ObjectTemplate bossWoodSplatParticle;
  std::vector<ObjectTemplate> crackObjList;  // 3 decals: up to 0.3, up to 0.7, above 0.7 of the stage
  std::shared_ptr<engine::Sprite> WoodSpr2, WoodSpr3;
  ObjectTemplate realAppleObj;  // the apple of money-free mode

  // The table of the game scene, filled with the game's effects.
  static EffectTable* Create();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

// The burst of a target: its sprite split into three pieces that fly apart, and splinters. The
// splat effects of the table carry it; the target tells it which sprite to break.
class WoodSplat : public engine::Component {
 public:
  engine::Color splinterTint = engine::Color::White();
  // Breaks the target art `spriteName` ("wood/wood_1", "wood/boss_2"...) drawn at `scale`.
  void Burst(const std::string& spriteName, float scale, float angleDeg);
};

namespace Effects {
// One-shot particle bursts and the other pieces the game's templates are made of.
ObjectTemplate HitParticle();
ObjectTemplate BossHitParticle();
ObjectTemplate WoodSplatEffect(engine::Color splinterTint);
ObjectTemplate Crack(int level, float targetRadius);
ObjectTemplate AppleSplash();
ObjectTemplate MoneySplash();
ObjectTemplate BombBlast();
ObjectTemplate FreezeBurst();
ObjectTemplate SnowFall();
ObjectTemplate ShakeBurst();
ObjectTemplate HeartBurst();
ObjectTemplate HeartMove();
ObjectTemplate StarBurst();
}  // namespace Effects
