#pragma once
// A small animated amount of money (a label and an icon) that pops up where money was won and can
// fly into the balance: each frame it covers a tenth of the way to its target, lands, lingers a
// second, then hides and goes back to where it started.
#include <string>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class MoneyEffect : public engine::Component {
 public:
  static constexpr float kArriveDistance = 2;   // units from the target that count as there
  static constexpr float kStepFraction = 0.1f;  // of the remaining way, each frame

  engine::CompRef<engine::Text> moneyText;
  engine::CompRef<engine::Image> moneyImage;
  engine::ObjRef targetObj;                    // where the effect flies to
  engine::CompRef<engine::Animator> animator;  // states "MoneyMove", "Cash_Count"

  // A money effect under `parent` (a UI element): a coin-and-amount label (or, with `starIcon`, a
  // star) at `offset`, flying to `target` when asked.
  static MoneyEffect* Create(engine::GameObject* parent, const std::string& name, engine::Vec2 offset,
                             engine::GameObject* target, bool starIcon = false);

  // Shows "sign amount" and plays the rising gain animation.
  void ShowGetMoneyEffect(float x);
  // Shows "sign amount", plays the count-up pop, and flies to the target after 2 seconds.
  void ShowFlyEffect(float x, int type = 0);
  void FlyTarget(float delay);
  bool flying() const { return fly_.IsRunning(); }
  // Back to the place it started from (before any flight).
  void ResetPosition();

  // The amount as the money effects show it.
  static std::string GetMoneyStr(float gold);

 protected:
  void OnEnable() override;

 private:
  engine::Routine Fly(float delay);
  void SetText(float x);
  bool Positions(engine::Vec2* self, engine::Vec2* target) const;
  void MoveTo(engine::Vec2 p);
  bool remembered_ = false;
  engine::Vec2 startLocal_{};
  engine::Vec2 startAnchored_{};
  engine::RoutineHandle fly_;
};
