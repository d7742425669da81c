#pragma once
// The daily reward panel component and the process-wide daily-reward rules. The rules (tier,
// whether a claim is possible, the event of a level) are defined in DailyRewardRules.cpp; the
// panel's own members and their behaviour belong with the panel.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cashout/BrivoTypes.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class MoneyEffect;

class DailyRewardCtrl : public engine::Component {
 public:
  // Daily reward tier: 0 none, 1 rows 1-5 paying `m_RewardType`, 2 rows 2-6 paying `m_SecondRewardType`.
  static int GetRewardType();
  // True while the login-day count is below 22.
  static bool IsShowDailyReward();
  // Whether a row of today's tier can be claimed now.
  static bool IsHasReward();
  // The reward event of the daily row of stage level `lv` in the current tier, or -1 if no row.
  static int GetLevelRewardEvent(int lv);
  // The same in the given tier (1 or 2).
  static int GetLevelRewardEvent(int lv, int tier);
  // Runs the daily reward event of level `lv` (with its statistics event); false if there is none.
  static bool LaunchLevelReward(int lv, std::function<void(bool, const CustomEventResult&)> completion);
  // Runs one daily reward event (with its statistics event); false if it is no event or the service
  // could not be asked (the completion has then been told of the failure).
  static bool LaunchRewardEvent(int event, std::function<void(bool, const CustomEventResult&)> completion);

  // ---- The panel (rewards/DailyRewardUI.cpp) -------------------------------------------------
  static constexpr int kCells = 5;
  // How the panel is placed: a popup of its own (home: dimmed backdrop and a close button) or a
  // card inside another panel (the game-over popup).
  enum class Style { Popup, Embedded };

  // Five of each, one per cell, in cell order.
  std::vector<engine::CompRef<engine::Image>> m_RewardImgList;  // each with a Button and an Animator
  std::vector<engine::CompRef<engine::Text>> m_LevelTextList;
  std::vector<engine::CompRef<engine::Text>> m_LeftTimeList;
  std::vector<engine::ObjRef> m_GetRewardEffectList;
  std::vector<engine::ObjRef> m_CircleEffectList;
  std::vector<engine::ObjRef> m_ClickTipsList;
  std::vector<engine::CompRef<engine::Button>> m_CircleBtnList;
  std::vector<std::shared_ptr<engine::Sprite>> m_RewardSprList;
  std::vector<std::shared_ptr<engine::Sprite>> m_GreyRewardSprList;
  engine::CompRef<engine::Image> m_LevelProgressImage;  // filled, 0..1
  engine::ObjRef m_GetRewardPage;                       // with a Button and an Animator ("PageScale")
  engine::CompRef<engine::Text> m_GetRewardText;
  engine::CompRef<engine::Animator> m_GetRewardEffectAni;  // "ItemScale"
  engine::CompRef<MoneyEffect> m_StarEffect;
  engine::CompRef<engine::Button> closeBtn;  // popup style only; the home menu binds it

  std::vector<int> m_IdxLevelList;
  // The reward event each cell was drawn with: a claim pays what its cell showed, even when the
  // balance has since moved the player into another tier.
  std::vector<int> m_IdxEventList;
  int sprArray[kCells] = {0, 0, 1, 1, 2};
  int m_LastGetLevel = 0;
  std::vector<bool> lastEffectActiveList;

  // Builds the panel under `parent` (hidden until shown) and returns its controller.
  static DailyRewardCtrl* Create(engine::GameObject* parent, Style style);

  void UpdateUI();
  void OnClickReward(int idx);
  void OnGetReward(int lv);
  void OnLaunchBack(bool bSuccess, const CustomEventResult& reward);
  void OnClickGetPage();
  // Time to the next reward day, "HH:MM:SS".
  static std::string GetLeftTimeStr();

  // The bar's current fill (tests and the bot).
  float barValue() const;
  bool IsHintShown(int idx) const;
  bool IsCellLit(int idx) const;

 protected:
  void Start() override;

 private:
  engine::Routine CountDown();
  engine::Routine RaiseBar(float start, float target);
  void SetBar(float v);
  void SetCellLit(int i, bool on);
  void ShowHint(int i, bool on);
  bool AnyHintShown() const;
  bool IsClaimed(int lv) const;
  void ClosePage();
  // Sends the reward event of a cell; false if none was sent.
  bool LaunchCellReward(int lv, int event);
  bool started_ = false;
};
