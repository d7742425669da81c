#pragma once
// The welcome panel of a new money player: it offers 10 US dollars (shown in local money), collects
// them from the cash-reward service when tapped, and remembers that they were paid once the
// balance shows them.
#include <string>

#include "cashout/BrivoTypes.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class MoneyEffect;

class FirstReward : public engine::Component {
 public:
  static constexpr const char* kPaidKey = "first_reward";
  static constexpr int kEvent = 18;            // the service's first-reward event
  static constexpr int kLaunchCount = 5;       // events that together make the gift
  static constexpr float kGiftUS = 10;
  static constexpr float kPaidThresholdUS = 9.8f;
  static constexpr const char* kFailToast = "Sorry.No network connection.\nPlease try later.";

  engine::CompRef<engine::Text> m_MoneyText;    // the offer's amount
  engine::CompRef<engine::Text> m_MoneyText2;   // the result page's amount
  engine::CompRef<engine::Button> m_ClickOutBtn;
  engine::ObjRef m_GetRewardPage;
  engine::CompRef<engine::Text> m_GetRewardText;
  engine::CompRef<engine::Animator> m_GetRewardEffectAni;  // "ItemScale"
  engine::CompRef<MoneyEffect> m_StarEffect;
  bool bClick = false;    // the claim was tapped
  bool bAni = false;      // the result page was shown
  bool bMessage = false;  // the failure toast was shown

  // The panel under `canvas` (hidden until the home menu shows it).
  static FirstReward* Create(engine::GameObject* canvas);
  // True once the gift has been paid (the home menu shows the panel until then).
  static bool IsPaid();

  void OnGetReward();
  void OnLaunchBack(bool bSuccess, const CustomEventResult& reward);
  void UpdateBack(bool bSuccess);
  void ClosePage();

  // Currency sign + the gift in local money, as the top bar writes amounts.
  static std::string GiftText();

 protected:
  void Start() override;

 private:
  engine::Routine Collect();
};
