/*
 * Holds the player's daily counters in static fields and copies changes to the preferences.
 * InitData fixes the table generation, then InitLogin loads the stored values and CheckRefreshDay
 * clears the daily ones if 22 hours have passed since the last reward day began. The load must
 * come first, because the refresh works on the loaded fields. Several updaters write a preference
 * without calling Save and leave that to a later call.
 */
#include "rewards/PropCtrl.h"

#include <algorithm>

#include "cashout/BrivoAnswers.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "rewards/DataMgr.h"
#include "shell/CompanySDKInterfaces.h"

namespace Prefs = engine::PlayerPrefs;
using engine::DateTime;

int PropCtrl::s_LoginDays = 0;
int PropCtrl::s_MaxLevelToday = 0;
int PropCtrl::s_LastMaxLevelToday = 0;
int PropCtrl::s_MaxLevelLife = 0;
std::vector<int> PropCtrl::s_TodayRewardList;
int PropCtrl::s_MinMoneyCount = 0;
int PropCtrl::s_TodayWinCount = 0;
int PropCtrl::s_RatingShowCount = 0;
DateTime PropCtrl::s_LastRewardTime;
int64_t PropCtrl::s_LoginTime = 0;
bool PropCtrl::s_SecondDay = false;
bool PropCtrl::s_IsCheckRefresh = false;
int PropCtrl::s_StartLevel = 1;
bool PropCtrl::s_IsGmModel = false;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("PropCtrl", [] {
  PropCtrl::s_LoginDays = 0;
  PropCtrl::s_MaxLevelToday = 0;
  PropCtrl::s_LastMaxLevelToday = 0;
  PropCtrl::s_MaxLevelLife = 0;
  PropCtrl::s_TodayRewardList.clear();
  PropCtrl::s_MinMoneyCount = 0;
  PropCtrl::s_TodayWinCount = 0;
  PropCtrl::s_RatingShowCount = 0;
  PropCtrl::s_LastRewardTime = {};
  PropCtrl::s_SecondDay = false;
  PropCtrl::s_IsCheckRefresh = false;
  PropCtrl::s_StartLevel = 1;
  PropCtrl::s_IsGmModel = false;
});
}  // namespace

namespace {

constexpr const char* kLoginDays = "login_days";
constexpr const char* kMaxLevelToday = "max_level_today";
constexpr const char* kMaxLevelLife = "max_level_life";
constexpr const char* kTodayRewardList = "today_reward_list";
constexpr const char* kMinMoneyCount = "min_money_count";
constexpr const char* kTodayWinCount = "today_win_count";
constexpr const char* kRatingShowCount = "rating_show_count";
constexpr const char* kLastRewardTime = "last_reward_Time";
constexpr const char* kLastLoginTime = "last_loginTime";
constexpr const char* kGameVersion = "game_version";
constexpr const char* kAdPlayCounts = "ad_play_counts";

// Ticks are stored as text because they need 64 bits. A missing or bad last reward time becomes 0,
// far in the past, so the next check starts a new day.
int64_t ReadTicks(const char* key) {
  std::string text = Prefs::GetString(key, "0");
  auto v = BrivoAnswers::ParseInt64(text);
  if (!v || *v < 0) {
    engine::Log::warn("stored", key, "is not a tick count:", text, "- reading it as 0");
    return 0;
  }
  return *v;
}

DateTime Now() { return engine::SafeClock::Global().Now(); }

}  // namespace

std::string PropCtrl::FormatList(const std::vector<int>& list) {
  std::string s;
  for (int v : list) s += std::to_string(v) + ";";
  return s;
}

std::vector<int> PropCtrl::ParseList(const std::string& text) {
  std::vector<int> out;
  for (const std::string& piece : BrivoAnswers::Split(text, ';')) {
    // The closing ";" leaves an empty last piece, which is no error.
    if (piece.empty()) continue;
    if (auto v = BrivoAnswers::ParseInt32(piece)) out.push_back(*v);
    else engine::Log::warn("stored list piece is not a number:", piece, "in", text);
  }
  return out;
}

void PropCtrl::InitData() {
  // Only a store without a version is stamped, so an earlier player keeps the old tables. It has
  // to precede the check below, or a new player would miss the second-generation tables on the
  // first launch.
  if (Prefs::GetInt(kGameVersion, 0) == 0) Prefs::SetInt(kGameVersion, s_Version);
  if (IsSuperVersion3()) {
    DataMgr::InitRewardData2();
    DataMgr::InitDailyRewardData2();
  }
  InitLogin();
}

bool PropCtrl::IsSuperVersion3() { return Prefs::GetInt(kGameVersion, 0) > 2; }

void PropCtrl::InitLogin() {
  s_StartLevel = 1;
  s_SecondDay = false;
  s_LastRewardTime = DateTime::FromTicks(ReadTicks(kLastRewardTime));
  s_LoginDays = Prefs::GetInt(kLoginDays, 0);
  s_MinMoneyCount = Prefs::GetInt(kMinMoneyCount, 0);
  s_TodayRewardList = ParseList(Prefs::GetString(kTodayRewardList, ""));
  s_MaxLevelToday = Prefs::GetInt(kMaxLevelToday, 0);
  // Lifts a stored best that lags behind today's: 12 and 15 give 15. It must run before
  // CheckRefreshDay can zero today's value.
  s_MaxLevelLife = std::max(Prefs::GetInt(kMaxLevelLife, 0), s_MaxLevelToday);
  s_TodayWinCount = Prefs::GetInt(kTodayWinCount, 0);
  CheckRefreshDay();
  Prefs::Save();
}

void PropCtrl::CheckRefreshDay() {
  s_IsCheckRefresh = false;
  s_LoginTime = ReadTicks(kLastLoginTime);
  const DateTime now = Now();
  if (IsNewDayAt(now)) {
    s_RatingShowCount = 0;
    s_LoginDays += 1;
    // Needs the second login day to fall on the date right after the previous login: day 100 then
    // 101 counts, 103 does not.
    if (s_LoginDays == 2 && now.DayOfYear() - DateTime::FromTicks(s_LoginTime).DayOfYear() == 1) s_SecondDay = true;
    s_TodayWinCount = 0;
    Prefs::SetInt(kTodayWinCount, s_TodayWinCount);
    Prefs::SetInt(kLoginDays, s_LoginDays);
    Prefs::SetInt(kRatingShowCount, s_RatingShowCount);
    s_MinMoneyCount = 0;
    s_TodayRewardList.clear();
    s_MaxLevelToday = 0;
    Prefs::SetInt(kMaxLevelToday, s_MaxLevelToday);
    Prefs::SetString(kTodayRewardList, FormatList(s_TodayRewardList));
    Prefs::SetInt(kMinMoneyCount, s_MinMoneyCount);
    s_IsCheckRefresh = true;
  } else {
    s_RatingShowCount = Prefs::GetInt(kRatingShowCount, 0);
  }
  // Taken after the refresh, so it is 0 on a new day.
  s_LastMaxLevelToday = s_MaxLevelToday;
  Prefs::SetString(kLastLoginTime, std::to_string(now.ticks));
}

// Not a plain query: a true answer restarts the 22 hours, so a second call right after returns
// false. The daily counters are cleared only by CheckRefreshDay.
bool PropCtrl::IsNewDay() { return IsNewDayAt(Now()); }

bool PropCtrl::IsNewDayAt(DateTime now) {
  double seconds = now.SecondsSince(s_LastRewardTime);
  // 79199 seconds is still the old day, 79200 starts a new one.
  if (seconds < refreshDayTime) return false;
  s_LastRewardTime = now;
  Prefs::SetString(kLastRewardTime, std::to_string(now.ticks));
  return true;
}

// Whole seconds, fraction dropped: 70000 seconds into the day leaves 9200.
int PropCtrl::GetRewardLeftTime() {
  double left = s_LastRewardTime.AddSeconds(refreshDayTime).SecondsSince(Now());
  return left < 0 ? 0 : int(left);
}

void PropCtrl::OnShowRatingPanel() {
  s_RatingShowCount += 1;
  Prefs::SetInt(kRatingShowCount, s_RatingShowCount);
  Prefs::Save();
}

void PropCtrl::AddMinMoneyCount() {
  s_MinMoneyCount += 1;
  Prefs::SetInt(kMinMoneyCount, s_MinMoneyCount);
}

// True from the 40th counted piece until a refresh zeroes the count.
bool PropCtrl::IsMinMoneyCountSuper() { return s_MinMoneyCount >= kMinMoneyLimit; }

void PropCtrl::UpdateTodayMaxLevel(int level) {
  s_MaxLevelToday = std::max(level, s_MaxLevelToday);
  Prefs::SetInt(kMaxLevelToday, s_MaxLevelToday);
  s_MaxLevelLife = std::max(s_MaxLevelToday, s_MaxLevelLife);
  Prefs::SetInt(kMaxLevelLife, s_MaxLevelLife);
}

// The caller changes s_TodayRewardList first; this only writes it out.
void PropCtrl::UpdateRewardList() { Prefs::SetString(kTodayRewardList, FormatList(s_TodayRewardList)); }

void PropCtrl::AddTodayWinCount() {
  s_TodayWinCount += 1;
  Prefs::SetInt(kTodayWinCount, s_TodayWinCount);
}

void PropCtrl::AddPlayAdCounts() {
  // The count before this ad, so 44 below means the 45th ad and 14 the 15th, which is reported
  // only on the first login day.
  int n = Prefs::GetInt(kAdPlayCounts, 0);
  Prefs::SetInt(kAdPlayCounts, n + 1);
  Prefs::Save();
  if (n == 44) CompanySDKInterfaces::BuySDK::AFStaitistic("", "", "knife_ad_45");
  else if (n == 14 && s_LoginDays == 1) CompanySDKInterfaces::BuySDK::AFStaitistic("", "", "knife_ad_15");
}
