#pragma once
// The turning wooden target of a stage. It picks its look and layout when made, turns through its
// legs, places the knives, apples and items of the layout, takes the thrown knives that stick, and
// when the last one sticks pays the stage's money pieces, bursts and asks for the next stage.
#include <memory>
#include <string>
#include <vector>

#include "core/LevelData.h"
#include "core/Templates.h"
#include "engine/Audio.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"

class Knife;
class CircleItem;
class Apple;

class Circle : public engine::Component {
 public:
  // The layout draw shared by the five stages of a block (type-2 reward stages).
  static int type2RandomIndex;
  // Level check only: forces the layout index of new targets (-1 = the normal choice).
  static int s_ForceLevelIndex;

  // Template values (from the template, or from the stage's normal template on a boss stage).
  int totalKnife = 5;
  std::vector<RotationVariation> RandomRotation;
  std::vector<LevelVariation> RandomLevels;
  bool isBoss = false;
  std::shared_ptr<engine::Sprite> woodSprite;
  std::string woodSpriteName;
  std::string templateName;
  float radius = 1.85f;
  std::shared_ptr<engine::AudioClip> woodHitSfx;
  std::shared_ptr<engine::AudioClip> LasthitSfx;
  std::string hitParticleArt;  // the template's own hit effect art; empty = the shared effect

  // Run-time state.
  float circleScale = 1;
  int rewardType = 1;
  int circleSprIdx = 0;
  int currentRoationIndex = 0;
  int currentLevelIndex = 0;
  int stage = 0;
  std::vector<engine::CompRef<Knife>> hitedKnife;
  std::vector<engine::ObjRef> defaultKnife;
  std::vector<engine::ObjRef> bombItemList, shakeKnifeItemList, hpItemList, freezeItemList;
  std::vector<engine::ObjRef> appleList;
  std::vector<engine::ObjRef> craskList;
  int appleCount = 0;
  std::vector<int> typeList;
  int hitAppleCount = 0;
  engine::ObjRef shadow;
  float shadowX = 0.05f, shadowY = -0.15f;
  engine::RoutineHandle freezeTimer;
  engine::RoutineHandle shakeRoutine;
  bool bursting = false;
  bool frozenLegs = false;  // the slowed legs of a freeze are playing

  engine::CompRef<engine::SpriteRenderer> spriteRenderer;
  engine::CompRef<engine::CircleCollider2D> circleCollider;

  // Makes a target from `tpl` under `parent` (unrotated, at local zero) and runs its set-up for the
  // current stage (GameManager::Stage): look, boss values, turning, reward type, layout.
  static Circle* Create(const CircleTemplate& tpl, engine::GameObject* parent);

  void SetLevel(int lv);
  void CreateShadow();
  void SetShadowShow(bool show);
  void UpdateKnifeScale();
  void OnKnifeHit(Knife* k);
  void AddMoney();
  void RelaseKnifeByBomb2(float currentZ);
  void OnShakeKnifeEffect(engine::GameObject* obj);
  void OnFreezeEffect(engine::GameObject* obj);
  void DestroyMeAndAllKnives();
  void StartShake();
  void StopShake();

  // The target's current angle about the screen axis, degrees (grows with counter-clockwise turns).
  float currentAngle() const;
  // Thrown knives stuck so far in this stage.
  int hitCount() const { return int(hitedKnife.size()); }
  bool isFrozen() const { return freezeTimer.IsRunning(); }
  // Where an object at rim angle `theta` (degrees, target frame) sits, in the target's local units.
  engine::Vec2 RimPoint(float theta, float gap) const;
  // The angle the target will have `frames` fixed steps from now if nothing but its turning acts on
  // it (its legs played on, frozen ones at half speed). What a player reads from watching it turn.
  float PredictAngle(int frames) const;

 protected:
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void Setup(const CircleTemplate& tpl);
  void PlayRotation();
  void PlayFreezeRotation();
  void TurnLeg(float duration, bool frozen);
  // The leg being played, as its tween plays it: start and end angle, length, ticks done.
  struct Leg {
    bool active = false;
    bool frozen = false;
    int index = 0;
    float from = 0, to = 0, duration = 1;
    int ticks = 0;
  };
  Leg leg_;
  engine::GameObject* PlaceObject(engine::GameObject* obj, float theta, float gap, float turnOffset);
  void PlaceItems(const std::vector<float>& angles, float chance, const ObjectTemplate& t,
                  std::vector<engine::ObjRef>* list);
  void OnLaunchMoney();
  void AddCrack();
  void KnockOff(engine::GameObject* knife, float c);
  engine::Routine RelaseAllKnife();
  engine::Routine RelaseKnifeByBomb();
  engine::Routine RelaseKnifeByBomb2Routine(float currentZ);
  engine::Routine FreezeTimer();
  engine::Routine ShakeRoutine();
};
