#pragma once
// What a knife cuts on its way into the wood: apples (money pieces in money mode) and the four
// power items. Each sits on the rim of its target and reacts once to the first knife that touches
// it; the money panel on the target shows what the stage's pieces are worth.
#include <memory>
#include <string>
#include <vector>

#include "core/Templates.h"
#include "engine/Audio.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/UI.h"

class Circle;

// The behaviour the five kinds share: the trigger contact with a knife and the hit sequence.
class CircleItem : public engine::Component {
 public:
  engine::CompRef<engine::SpriteRenderer> Sprite;
  std::shared_ptr<engine::AudioClip> appleHitSfx;
  engine::CompRef<engine::Rigidbody2D> rb;
  engine::CompRef<engine::BoxCollider2D> box;
  bool bHit = false;
  engine::CompRef<Circle> parentCircle;

  void SetPartnerCircle(Circle* c);
  void OnTriggerEnter2D(engine::Collider2D* other) override;

 protected:
  void Awake() override;
  // The kind's part of the hit: runs after bHit is set and the hit sound has played.
  virtual void OnHit() = 0;
  // Leaves the target where it is, stops touching anything and hides its picture.
  void Detach();
  // Makes `fx` as a child at local zero, scale 1.
  engine::GameObject* PlayEffect(const ObjectTemplate& fx);
  void BeginHit();
};

class Apple : public CircleItem {
 public:
  ObjectTemplate splatApple;                 // money-free mode
  std::vector<ObjectTemplate> splatAppleList;  // money mode; entry 0 is used
 protected:
  void OnHit() override;
};

class BombItem : public CircleItem {
 public:
  ObjectTemplate bombEffect;
  // Set off by another bomb: goes off 0.2 s later unless a knife hits it first.
  void OnBombByBomb();
 protected:
  void OnHit() override;
 private:
  void GoOff(float localAngle);
  engine::Routine OnDelayBombByBomb();
};

class FreezeItem : public CircleItem {
 public:
  static engine::ObjRef s_SnowEffect;  // the snow shown now
  ObjectTemplate bombEffect;
  ObjectTemplate snowEffect;
 protected:
  void OnHit() override;
};

class ShakeKnifeItem : public CircleItem {
 public:
  ObjectTemplate bombEffect;
 protected:
  void OnHit() override;
};

class HPItem : public CircleItem {
 public:
  ObjectTemplate heartBombEffect;
  ObjectTemplate hearMoveEffect;
 protected:
  void OnHit() override;
 private:
  engine::Routine HeartFlight();
};

// The money panel on the target: a label counting up to the stage's collected value (local
// currency).
class CircleMoney : public engine::Component {
 public:
  engine::CompRef<engine::Text> moneyText;
  float moneyValue = 0;
  float lastMoney = 0;

  void UpdateUI(float x);
  void AddMoney(float x);
  void Clear();
  static std::string GetMoneyStr(float v);

 protected:
  void Start() override;
 private:
  engine::Routine CountUp();
  engine::RoutineHandle countUp_;
};

// The item templates of the game scene.
namespace Items {
ObjectTemplate MoneyPiece();  // the controller's apple template: a money piece
ObjectTemplate RealApple();   // the apple of money-free mode (the effect table's)
ObjectTemplate Bomb();
ObjectTemplate Freeze();
ObjectTemplate ShakeKnife();
ObjectTemplate HP();
}  // namespace Items
