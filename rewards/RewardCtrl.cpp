/*
 * Decides what a stage pays and launches the matching service events. GetLevelReward picks a
 * reward type from the balance and the stage row, GetStageMoneyTypes turns it into a list of money
 * types, and LaunchStageMoney sends events for the pieces that were hit. Money types index the
 * active value table, whose last entry is the minimum piece, and the player's table generation
 * selects the table, the thresholds and the event numbers.
 */
#include "rewards/RewardCtrl.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "rewards/DataMgr.h"
#include "rewards/PropCtrl.h"

namespace {
// A check of paid stages watches one run only.
[[maybe_unused]] const bool kResetRegistered =
    engine::RegisterProcessReset("RewardCtrl", [] { RewardCtrl::stageMoneyObserver = nullptr; });

constexpr const char* kReward62Key = "reward62_amount";
}

std::string RewardCtrl::GetMoneyFlag() { return BrivoSDK::GetCurrencyFlag(); }

float RewardCtrl::GetMyMoneyUS() {
  float rate = GetMoneyK2();
  // Written as a negation so that NaN fails too; a zero rate would break the division.
  if (!(rate > 0) || !std::isfinite(rate)) {
    engine::Log::warn("dollar rate", rate, "is unusable; counting the balance as dollars");
    rate = 1.f;
  }
  return BrivoSDK::GetCash() / rate;
}

float RewardCtrl::GetMoneyK() { return BrivoSDK::GetLocalCurrency(1.f); }
float RewardCtrl::GetMoneyK2() { return BrivoSDK::GetDollarCurrencyRate(1.f); }
float RewardCtrl::GetLocalMoney(float x) { return x * GetMoneyK(); }
float RewardCtrl::GetRestGold() { return 17.9f - GetMyMoneyUS(); }
float RewardCtrl::GetRestGold2() { return 17.5f - GetMyMoneyUS(); }

void RewardCtrl::GetLevelReward(int lv, int& rewardType) {
  const bool v3 = PropCtrl::IsSuperVersion3();
  const int maxLevel = engine::PlayerPrefs::GetInt("MaxLevel", 0);
  const CReward* row = DataMgr::GetReward(lv);
  if (!row) {
    // No table row: pay only minimum pieces rather than guess a first-clear list.
    engine::Log::error("no reward row for stage", lv, "- paying minimum pieces");
    rewardType = 3;
  } else {
    const float money = GetMyMoneyUS();
    // A first_super of 5 gives a limit of 5 for version 3 and 14.9 otherwise.
    const float threshold = row->m_FirstSuper + (v3 ? 0.f : 9.9f);
    if (maxLevel < lv && money < threshold) {
      rewardType = 1;
    } else {
      const float rest = v3 ? GetRestGold2() : GetRestGold();
      const float offset = v3 ? -2.23f : -3.85f;
      // With 10 dollars in version 3, rest is 7.5 and the bound 5.27: a stage total of 6 gives
      // type 3, a total of 5 gives type 2.
      rewardType = row->m_TotalReward >= rest + offset ? 3 : 2;
    }
  }
  // These two checks override the choice above, and their order matters: without a successful
  // update, type 3 wins even over the reached limit.
  if (PropCtrl::IsMinMoneyCountSuper()) rewardType = 4;
  if (!BrivoSDK::IsUpdateSuccess()) rewardType = 3;
}

std::span<const float> RewardCtrl::ActiveTable() {
  if (PropCtrl::IsSuperVersion3()) return std::span<const float>(Type2Value2);
  return std::span<const float>(Type2Value);
}

int RewardCtrl::GetMinMoneyType() { return int(ActiveTable().size()) - 1; }

float RewardCtrl::GetMoneyValue(int moneyType) {
  auto t = ActiveTable();
  if (moneyType < 0 || moneyType >= int(t.size())) return t.back();
  return t[size_t(moneyType)];
}

bool RewardCtrl::IsSuperReward(int moneyType) {
  return moneyType == GetMinMoneyType() && PropCtrl::IsMinMoneyCountSuper();
}

// Each value takes the first table entry it reaches, so tables must run from high to low: with
// 0.5, 0.2 and 0.1, a 0.3 becomes type 1 and a 0.05 the last type. Short lists are padded with
// minimum pieces; a list longer than amount is kept whole.
std::vector<int> RewardCtrl::GetSplitGold2(const std::vector<float>& rewardList, int amount) {
  auto t = ActiveTable();
  const int last = int(t.size()) - 1;
  std::vector<int> types;
  types.reserve(std::max<size_t>(rewardList.size(), size_t(std::max(amount, 0))));
  for (float v : rewardList) {
    int idx = last;
    for (int i = 0; i < int(t.size()); ++i) {
      if (v >= t[size_t(i)]) {
        idx = i;
        break;
      }
    }
    types.push_back(idx);
  }
  while (int(types.size()) < amount) types.push_back(last);
  return types;
}

std::vector<int> RewardCtrl::GetStageMoneyTypes(int lv, int rewardType, int appleCount) {
  // Types 2, 3 and 4 all pay minimum pieces here.
  if (rewardType >= 2) return std::vector<int>(size_t(std::max(appleCount, 0)), GetMinMoneyType());
  const CReward* row = DataMgr::GetReward(lv);
  if (!row) {
    engine::Log::error("no reward row for stage", lv, "- its pieces are minimum pieces");
    return std::vector<int>(size_t(std::max(appleCount, 0)), GetMinMoneyType());
  }
  return GetSplitGold2(row->m_FirstList, appleCount);
}

std::vector<int> RewardCtrl::LaunchStageMoney(const std::vector<int>& typeList, int hitCount) {
  std::vector<int> launched;
  if (stageMoneyObserver) stageMoneyObserver(false, typeList, hitCount, launched);
  const bool v3 = PropCtrl::IsSuperVersion3();
  const int minType = GetMinMoneyType();
  BrivoSDK* sdk = BrivoSDK::Instance();
  for (int k = 0; k < hitCount && k < int(typeList.size()); ++k) {
    int t = typeList[size_t(k)];
    if (t < 0 || t > minType) {
      engine::Log::warn("money type", t, "out of range; paid as the minimum type");
      t = minType;
    }
    // Tested before counting: with 39 counted, a minimum piece still goes out as the 40th and the
    // next is skipped.
    if (IsSuperReward(t)) continue;
    int event = v3 ? 61 + t : 1 + t;
    if (t == minType) PropCtrl::AddMinMoneyCount();
    if (event == 62) {
      int used = engine::PlayerPrefs::GetInt(kReward62Key, 0);
      // Counts 0 to 25 pass, so 26 launches use event 62 and later ones become 63.
      if (used <= 25) engine::PlayerPrefs::SetInt(kReward62Key, used + 1);
      else event = 63;
    }
    launched.push_back(event);
    if (sdk) {
      sdk->LaunchEvent(event, [](bool success, const CustomEventResult&) {
        if (!success) return;
        if (BrivoSDK* s = BrivoSDK::Instance()) s->UpdateUserInfo();
      });
    }
  }
  if (stageMoneyObserver) stageMoneyObserver(true, typeList, hitCount, launched);
  return launched;
}
