#pragma once
// The slot machine: three reels whose stop is decided before they move. The panel takes the
// pending prize from LuckyDrawCtrl, derives the three symbols from it, and a spin only animates
// that decision; when the last reel stops it marks the matching symbols and opens the reward panel.
// Ten plays a lucky-draw day; the 3rd, 6th and 9th are paid for with a rewarded ad.
#include <memory>
#include <vector>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class SlotMachine;

class Column : public engine::Component {
 public:
  static constexpr float delayBetweenTwoSpawn = 0.1f;
  static constexpr float offsetY = 160;
  int id = 0;
  // Makes one symbol image under the reel.
  std::function<engine::Image*(engine::GameObject* parent)> cloneImage;
  std::vector<std::shared_ptr<engine::Sprite>>* itemSprs = nullptr;
  int itemNum = 0;
  std::vector<engine::CompRef<engine::Image>> imagePoolList;
  engine::CompRef<engine::Image> currentItem;
  int resultIconIndex = 0;
  engine::CompRef<SlotMachine> machine;
  bool spinning = false;

  void ResetGame();
  void SetResult(int index) { resultIconIndex = index; }
  void Spin();
  // Seconds a spin of this reel lasts.
  float Duration() const { return delayBetweenTwoSpawn * float(3 * id + 15 + 1); }

 private:
  engine::Routine StripBuilder();
  engine::Routine ScrollTimer();
  engine::Image* TakeImage();
  engine::Image* MakeImage(const std::shared_ptr<engine::Sprite>& s, float y);
  void SetReelY(float t01);
};

class SlotMachine : public engine::Component {
 public:
  static SlotMachine* _instance;
  std::vector<engine::CompRef<Column>> columns;
  engine::CompRef<engine::Button> startGameBtn, helpBtn, closeHelpBtn;
  engine::ObjRef descriptionObject;
  engine::CompRef<engine::Text> useCountText, nextTimeText;
  engine::ObjRef GreyBtn, watchAdText, freeText;
  std::vector<engine::ObjRef> rewardItemEffect;  // 0/2/4 three-of-a-kind marks, 1/3/5 pair marks
  engine::CompRef<engine::Animator> machineAni;
  std::vector<std::shared_ptr<engine::Sprite>> itemSprs;

  bool canSpin = true;
  std::vector<int> resultIconList;
  int rewardID = -1;
  int adState = -1;

  void ResetGame();
  void Spin();
  bool IsSpin() const { return !canSpin; }
  void CheckResult();

 protected:
  void Awake() override { _instance = this; }
  void Start() override;
  void OnDestroy() override;

 private:
  void DoSpin();
  engine::Routine ShowResult();
  engine::Routine NextTime();
  bool started_ = false;
  engine::RoutineHandle nextTimeTimer_;
};
