// The process-wide daily-reward rules of DailyRewardCtrl.
#include <algorithm>

#include "cashout/BrivoSDK.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/DataMgr.h"
#include "rewards/PropCtrl.h"
#include "rewards/RewardCtrl.h"
#include "shell/CompanySDKInterfaces.h"

// The balance is tested before the login days, so it wins: above 17.9 there is no tier, and above
// 15.67 up to 17.9 it is tier 2 on any day. Only at 15.67 or less do the days count: under 8 gives
// 1, 8 to 21 gives 2, later gives 0. A balance of 16 on day 3 gives 2, while 10 on day 3 gives 1.
int DailyRewardCtrl::GetRewardType() {
  if (!BrivoSDK::IsUpdateSuccess()) return 0;
  // The balance is a float; the limits are doubles, so 17.9f (17.8999996) is still below 17.9.
  const double b = double(RewardCtrl::GetMyMoneyUS());
  if (b > 17.9) return 0;
  if (b > 15.67) return 2;
  if (PropCtrl::s_LoginDays < 8) return 1;
  if (PropCtrl::s_LoginDays > 21) return 0;
  return 2;
}

bool DailyRewardCtrl::IsShowDailyReward() { return PropCtrl::s_LoginDays < 22; }

bool DailyRewardCtrl::IsHasReward() {
  const int tier = GetRewardType();
  if (tier == 0) return false;
  // The tiers overlap: tier 1 scans rows 1 to 5 and tier 2 rows 2 to 6.
  const int first = tier == 1 ? 1 : 2;
  const auto& claimed = PropCtrl::s_TodayRewardList;
  for (int id = first; id < first + 5; ++id) {
    const CDailyReward* row = DataMgr::GetDailyReward(id);
    if (!row) continue;
    bool isClaimed = std::find(claimed.begin(), claimed.end(), row->m_Level) != claimed.end();
    if (!isClaimed && row->m_Level <= PropCtrl::s_LastMaxLevelToday) return true;
  }
  return false;
}

int DailyRewardCtrl::GetLevelRewardEvent(int lv) { return GetLevelRewardEvent(lv, GetRewardType()); }

int DailyRewardCtrl::GetLevelRewardEvent(int lv, int tier) {
  for (int id = 1; id <= 6; ++id) {
    const CDailyReward* row = DataMgr::GetDailyReward(id);
    // The first row in id order with this level decides, should two rows share one.
    if (row && row->m_Level == lv) return tier == 1 ? row->m_RewardType : row->m_SecondRewardType;
  }
  return -1;
}

bool DailyRewardCtrl::LaunchLevelReward(int lv, std::function<void(bool, const CustomEventResult&)> completion) {
  return LaunchRewardEvent(GetLevelRewardEvent(lv), std::move(completion));
}

bool DailyRewardCtrl::LaunchRewardEvent(int event, std::function<void(bool, const CustomEventResult&)> completion) {
  // Stops the -1 of GetLevelRewardEvent before any statistics are sent.
  if (event < 1) return false;
  BrivoSDK* sdk = BrivoSDK::Instance();
  if (!sdk) return false;
  CompanySDKInterfaces::Statistics::Upload103Statistics(CompanySDKInterfaces::Statistics::kGameFunId, "daily_reward", std::to_string(event), "", "");
  return sdk->LaunchEvent(event, std::move(completion));
}
