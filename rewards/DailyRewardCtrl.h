#pragma once
// The daily reward panel component and the process-wide daily-reward rules. The rules (tier,
// whether a claim is possible, the event of a level) are defined in DailyRewardRules.cpp; the
// panel's own members and their behaviour belong with the panel.
#include <functional>

#include "cashout/BrivoTypes.h"
#include "engine/Object.h"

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
  // Runs the daily reward event of level `lv` (with its statistics event); false if there is none.
  static bool LaunchLevelReward(int lv, std::function<void(bool, const CustomEventResult&)> completion);
};
