#include "rewards/RewardCtrl.h"

#include <algorithm>
#include <cmath>
#include <memory>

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
// Stages cleared whose first-clear pieces the host took none of, as "3;17;".
constexpr const char* kUnpaidFirstClearKey = "first_clear_unpaid";
// Kept short: a player can clear at most a few hundred stages while the service is down.
constexpr size_t kMaxUnpaidFirstClears = 500;
}  // namespace

std::vector<int> RewardCtrl::UnpaidFirstClears() {
  return PropCtrl::ParseList(engine::PlayerPrefs::GetString(kUnpaidFirstClearKey, ""));
}

bool RewardCtrl::IsFirstClearUnpaid(int stage) {
  auto list = UnpaidFirstClears();
  return std::find(list.begin(), list.end(), stage) != list.end();
}

void RewardCtrl::SetFirstClearUnpaid(int stage, bool unpaid) {
  auto list = UnpaidFirstClears();
  auto it = std::find(list.begin(), list.end(), stage);
  if (unpaid == (it != list.end())) return;
  if (unpaid) {
    if (list.size() >= kMaxUnpaidFirstClears) list.erase(list.begin());
    list.push_back(stage);
  } else {
    list.erase(it);
  }
  engine::PlayerPrefs::SetString(kUnpaidFirstClearKey, PropCtrl::FormatList(list));
}

std::string RewardCtrl::GetMoneyFlag() { return BrivoSDK::GetCurrencyFlag(); }

float RewardCtrl::GetMyMoneyUS() {
  float rate = GetMoneyK2();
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
    const float threshold = row->m_FirstSuper + (v3 ? 0.f : 9.9f);
    if ((maxLevel < lv || IsFirstClearUnpaid(lv)) && money < threshold) {
      rewardType = 1;
    } else {
      const float rest = v3 ? GetRestGold2() : GetRestGold();
      const float offset = v3 ? -2.23f : -3.85f;
      rewardType = row->m_TotalReward >= rest + offset ? 3 : 2;
    }
  }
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
  if (rewardType >= 2) return std::vector<int>(size_t(std::max(appleCount, 0)), GetMinMoneyType());
  const CReward* row = DataMgr::GetReward(lv);
  if (!row) {
    engine::Log::error("no reward row for stage", lv, "- its pieces are minimum pieces");
    return std::vector<int>(size_t(std::max(appleCount, 0)), GetMinMoneyType());
  }
  return GetSplitGold2(row->m_FirstList, appleCount);
}

std::vector<int> RewardCtrl::LaunchStageMoney(const std::vector<int>& typeList, int hitCount, int firstClearStage) {
  std::vector<int> launched;
  if (stageMoneyObserver) stageMoneyObserver(false, typeList, hitCount, launched);
  const bool v3 = PropCtrl::IsSuperVersion3();
  const int minType = GetMinMoneyType();
  for (int k = 0; k < hitCount && k < int(typeList.size()); ++k) {
    int t = typeList[size_t(k)];
    if (t < 0 || t > minType) {
      engine::Log::warn("money type", t, "out of range; paid as the minimum type");
      t = minType;
    }
    if (IsSuperReward(t)) continue;
    int event = v3 ? 61 + t : 1 + t;
    if (t == minType) PropCtrl::AddMinMoneyCount();
    if (event == 62) {
      int used = engine::PlayerPrefs::GetInt(kReward62Key, 0);
      if (used <= 25) engine::PlayerPrefs::SetInt(kReward62Key, used + 1);
      else event = 63;
    }
    launched.push_back(event);
  }
  // This clear is the stage's first-clear payment now: it is no longer owed.
  if (firstClearStage > 0) SetFirstClearUnpaid(firstClearStage, false);
  // On disk before the host hears of any piece: the host settles every event it received, also
  // after a crash, so what the pieces counted must never be counted again at the next start.
  engine::PlayerPrefs::Save();
  if (BrivoSDK* sdk = BrivoSDK::Instance()) {
    // The answers of one first clear, tallied: the stage is owed its money again only when the
    // host took none of its pieces.
    struct Tally {
      int waiting = 0;
      bool anyTaken = false;
    };
    auto tally = std::make_shared<Tally>();
    tally->waiting = int(launched.size());
    for (int event : launched) {
      sdk->LaunchEvent(event, [tally, firstClearStage](bool success, const CustomEventResult& r) {
        if (success || r.ErrorCode != CustomEventResult::NO_AVAILABLE_DATA) tally->anyTaken = true;
        if (--tally->waiting == 0 && firstClearStage > 0 && !tally->anyTaken) {
          engine::Log::warn("stage", firstClearStage, "first-clear money was not taken by the service; its next clear pays it");
          SetFirstClearUnpaid(firstClearStage, true);
          engine::PlayerPrefs::Save();
        }
        if (!success) return;
        if (BrivoSDK* s = BrivoSDK::Instance()) s->UpdateUserInfo();
      });
    }
  }
  if (stageMoneyObserver) stageMoneyObserver(true, typeList, hitCount, launched);
  return launched;
}
