#pragma once
// The spin wheel: twenty labelled sectors; the pending prize picks a sector showing its kind and
// the spin eases the wheel onto it. Ten plays a lucky-draw day; the 3rd, 6th and 9th need an ad.
#include <functional>
#include <vector>

#include "core/Templates.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class SpinWheel : public engine::Component {
 public:
  static constexpr int itemMaxAmount = 20;
  static constexpr float kLabelRadius = 676;
  float anglePerItem = 18;

  engine::ObjRef spinningWheelTransform;
  ObjectTemplate rewardItemObj;  // a sector label: an image and a text
  std::vector<std::shared_ptr<engine::Sprite>> rewardIcon;  // cash, coins
  std::vector<std::function<float(float)>> animationCurves;
  engine::ObjRef smallRewardEffect, bigRewardEffect;
  engine::CompRef<engine::Button> startGameBtn;
  engine::CompRef<engine::Text> useCountText, nextTimeText;
  engine::ObjRef GreyBtn, watchAdText, freeText;

  bool spinning = false;
  std::vector<engine::ObjRef> rewardItemList;
  std::vector<int> faceRewardList;
  int rewardID = -1;
  int resultIndex = 0;
  int itemNumber = 0;
  int adState = -1;

  void ResetGame();
  void Spin();
  void DoSpin();
  bool IsSpin() const { return spinning; }
  // The wheel's turn about z, degrees.
  float WheelAngle() const;

 protected:
  void Start() override;

 private:
  void BuildSectors();
  void LabelSectors();
  void PreparePrize();
  engine::Routine SpinRoutine(float duration, float target);
  engine::Routine NextTime();
  bool started_ = false;
  engine::RoutineHandle nextTimeTimer_;
};
