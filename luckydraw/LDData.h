#pragma once
// The lucky draw's prize table and its day-by-day state.
//
// Every prize of the three games (slot machine "lhj", spin wheel "zzp", scratch cards "ggk") is a
// row of the table "JsonFile/LuckyDrawReward". Each row has a daily and a lifetime grant limit;
// a lucky-draw day lasts at least 22 hours from the check that started it, on the tamper-proof
// clock. Rows join the active set on the day whose number equals their active day. The games never
// choose a prize themselves: they ask LuckyDrawCtrl, which draws within what is left here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/UIGraphics.h"

// Preference-store keys of the lucky draw. A key used with a number appended ("+id") is the prefix
// followed by the decimal number, no separator.
struct KeyDef {
  static constexpr const char* LDLastLoginTime = "ld_last_login_time";
  static constexpr const char* LDLoginDays = "ld_login_days";
  static constexpr const char* LDActiveRewardPool = "ld_s_ActiveRewardPool";
  static constexpr const char* LDLastRewardTime = "ld_last_reward_Time";
  static constexpr const char* LDTodayRewardPoolCount = "ld_today_rewardpool_count";  // + id
  static constexpr const char* LDLifeRewardPoolCount = "ld_life_rewardpool_count";    // + id
  static constexpr const char* GGKThemeOrder = "ggk_theme_order";
  static constexpr const char* GGKRewardList = "ggk_reward_list";
  static constexpr const char* GGKIconList = "ggk_icon_list";
  static constexpr const char* GGKFaceList = "ggk_face_list";
  static constexpr const char* GGKIsUsed = "ggk_is_used_";  // + card number, 1-based
  static constexpr const char* GGKTodayUseCount = "ggk_today_use_count";
  static constexpr const char* ZZPLastRewardID = "zzp_last_reward_id";
  static constexpr const char* ZZPGameCount = "zzp_game_count";
  static constexpr const char* LHJLastRewardID = "lhj_last_reward_id";
  static constexpr const char* LHJGameCount = "lhj_game_count";
};

// One row of the table.
struct CLDRewardPool {
  int m_ID = 0;          // "id": 1-based position in the table
  int m_TypeID = 0;      // "pool_id": group of the row (kept, not used to draw)
  int m_DayLimit = 0;    // "day_limit": grants per lucky-draw day
  int m_LifeLimit = 0;   // "life_limit": grants over the installation's life
  int m_RewardType = 0;  // "reward_type": 1 cash, anything else coins
  float m_Value = 0;     // "value": dollars or coins shown
  int m_ActiveDay = 0;   // "active_day": lucky-draw day on which the row becomes available

  bool IsMoney() const { return m_RewardType == 1; }
  // Grants left today (0 for a row not active yet); below 1 means none.
  int GetCanUseAmount() const;
};

struct JsonDataMgr {
  static std::vector<CLDRewardPool> s_RewardPoolList;

  // Loads "LuckyDrawReward". A missing or malformed table leaves the list empty (every draw then
  // finds nothing left, and the games refuse to play); a bad row is skipped with a log line and
  // keeps its place empty so row ids stay positions.
  static void Init();
  static std::optional<nlohmann::json> LoadTableJsonData(const std::string& name);
  // The rows of a parsed table; how many rows were bad goes to `*skipped`.
  static std::vector<CLDRewardPool> ParseTable(const nlohmann::json& j, int* skipped = nullptr);
  // Row `id` (1-based), or null.
  static const CLDRewardPool* Row(int id);
};

struct LDDataCtrl {
  static constexpr int refreshDayTime = 79200;  // 22 hours
  static constexpr int startPoolIndex = 19;
  static constexpr int endPoolIndex = 59;
  static constexpr int kRowCount = 59;

  static int s_LoginDays;
  static int64_t s_LoginTime;
  static bool s_IsCheckRefresh;
  static std::vector<int> s_ActiveRewardPool;
  static bool bInit;
  static engine::DateTime s_LastRewardTime;
  static std::vector<int> s_TodayRewardPoolCount;  // element id - 1
  static std::vector<int> s_LifeRewardPoolCount;

  static void InitData();
  static void CheckRefreshDay();
  static bool IsNewDay();
  // Counts one grant of row rewardID today and for life.
  static void GetRewardID(int rewardID);
  // Takes back one grant of row rewardID that the cash-reward host never took: for life, and for
  // today when `today` (the grant was counted in this lucky-draw day).
  static void UngetRewardID(int rewardID, bool today);
  static int GetRewardLeftTime();
  static std::string GetLeftTimeStr();
  static void SaveList(const std::string& key, const std::vector<int>& list);
  static std::vector<int> GetList(const std::string& key);
  static void SaveGGKReward(const std::vector<int>& list);
  static std::vector<int> GetGGKRewardList();

  static bool IsActive(int id);
  static int TodayCount(int id);
  static int LifeCount(int id);
  // Forgets the process-wide state (a fresh process; tests).
  static void ResetToLaunch();

 private:
  static void LoadCounters();
  static void ActivateRows();
  static void ClearTodayCounters();
};

// Faces (what a card's cover advertises) and icons of the scratch cards.
struct CThemeData {
  static const std::vector<int> moneyFaceList;  // cash faces 0-5
  static const std::vector<int> coinFaceList;   // coin faces 10-15
  static int GetFaceValue(int faceID);
  static int CreateFaceID(int rewardID);
  static int CreateIconID(int rewardID);
  // The 3 x 3 grid of a card: 0 is the prize cell, other entries are icon numbers.
  static std::vector<int> CreateIconList(int rewardID, int themeID);
  // Main icon and the four grey icons of each theme.
  static int GetThemeMainIcon(int theme);
  static std::vector<int> GetGreyIcon(int theme);
};

// Fisher-Yates over list[start, start + count) with the engine's random source.
template <class T>
void RandomShuffle(std::vector<T>& list, int start = 0, int count = -1) {
  if (count < 0) count = int(list.size()) - start;
  if (start < 0 || start + count > int(list.size())) return;
  for (int i = start + count - 1; i >= start + 1; --i) {
    int j = engine::Random::RangeInt(start, i + 1);
    std::swap(list[size_t(i)], list[size_t(j)]);
  }
}

// The shortest decimal form of a value as the table holds it (0.4, 0.01, 200000).
std::string LDValueText(float v);

// The "next plays in" countdown of a game whose plays are used up: writes the time left into
// `text` five times a second until the lucky-draw day turns over.
engine::Routine LDNextTimeCountdown(engine::CompRef<engine::Text> text);
