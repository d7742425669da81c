/*
 * Loads the prize table, tracks which rows are active and how often each was granted, and builds
 * the faces, icons and grids of the scratch cards. InitData reads the table first, then the stored
 * counters, then runs CheckRefreshDay, which decides whether a new lucky-draw day has begun and
 * only afterwards starts LuckyDrawCtrl. The static members are shared state mirrored in the
 * preference store; a grant updates both at once. GetCanUseAmount combines the active set, the
 * row's limits and the counters into what may still be drawn.
 */
#include "luckydraw/LDData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "cashout/BrivoAnswers.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/Resources.h"
#include "luckydraw/LuckyDrawCtrl.h"

namespace Prefs = engine::PlayerPrefs;
using engine::DateTime;
using nlohmann::json;

std::vector<CLDRewardPool> JsonDataMgr::s_RewardPoolList;

int LDDataCtrl::s_LoginDays = 0;
int64_t LDDataCtrl::s_LoginTime = 0;
// Raised by CheckRefreshDay when a new day begins and lowered by the countdown that sees it, or by
// the next check.
bool LDDataCtrl::s_IsCheckRefresh = false;
// Holds 1-based row ids, not indices into s_RewardPoolList. It grows as days pass and is stored
// whenever a day turns over.
std::vector<int> LDDataCtrl::s_ActiveRewardPool;
bool LDDataCtrl::bInit = false;
DateTime LDDataCtrl::s_LastRewardTime;
std::vector<int> LDDataCtrl::s_TodayRewardPoolCount;
std::vector<int> LDDataCtrl::s_LifeRewardPoolCount;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("LDDataCtrl", [] { LDDataCtrl::ResetToLaunch(); });
}  // namespace

namespace {

DateTime Now() { return engine::SafeClock::Global().Now(); }

std::string Key(const char* prefix, int n) { return prefix + std::to_string(n); }

// Tick counts are kept as text because they do not fit the store's int. Unreadable or negative
// text counts as 0, which for the last reward time makes the next check start a new day.
int64_t ReadTicks(const char* key) {
  std::string text = Prefs::GetString(key, "0");
  auto v = BrivoAnswers::ParseInt64(text);
  if (!v || *v < 0) {
    engine::Log::warn("lucky draw: stored", key, "is not a tick count:", text, "- reading it as 0");
    return 0;
  }
  return *v;
}

using engine::Resources::FieldText;

}  // namespace

engine::Routine LDNextTimeCountdown(engine::CompRef<engine::Text> text) {
  for (;;) {
    if (engine::Text* t = text.get()) t->SetText(LDDataCtrl::GetLeftTimeStr());
    // The text is refreshed before this test, so it is written at least once. Lowering the flag
    // keeps the next countdown from ending at once on the same turnover.
    if (LDDataCtrl::s_IsCheckRefresh) {
      LDDataCtrl::s_IsCheckRefresh = false;
      co_return;
    }
    co_await engine::Wait(0.2f);
  }
}

std::string LDValueText(float v) {
  // Shortest digits that read back as the value, never in exponent form: a 200000-coin prize is
  // drawn as "200000", digit by digit, not "2e+05".
  char buf[64];
  // 64 characters are enough for any float in fixed form, including the tiniest. to_chars writes
  // no terminator, so the string is built from the range up to `end`.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

// ------------------------------------------------------------------------------- table

int CLDRewardPool::GetCanUseAmount() const {
  if (!LDDataCtrl::IsActive(m_ID)) return 0;
  return std::min(m_DayLimit - LDDataCtrl::TodayCount(m_ID), m_LifeLimit - LDDataCtrl::LifeCount(m_ID));
}

std::optional<json> JsonDataMgr::LoadTableJsonData(const std::string& name) {
  return engine::Resources::LoadJson("JsonFile/" + name);
}

std::vector<CLDRewardPool> JsonDataMgr::ParseTable(const json& j, int* skipped) {
  std::vector<CLDRewardPool> out;
  int bad = 0;
  if (!j.is_array()) {
    engine::Log::error("lucky-draw table is not a JSON array; no prizes can be drawn");
    if (skipped) *skipped = 0;
    return out;
  }
  for (const json& row : j) {
    CLDRewardPool p;
    p.m_ID = int(out.size()) + 1;
    bool ok = row.is_object();
    // The first field that is missing or not an integer clears `ok`, and the remaining reads then
    // do nothing.
    auto readInt = [&](const char* k, int& dst) {
      if (!ok) return;
      auto t = FieldText(row, k);
      auto v = t ? BrivoAnswers::ParseInt32(*t) : std::nullopt;
      if (v) dst = *v;
      else ok = false;
    };
    int id = 0;
    readInt("id", id);
    readInt("pool_id", p.m_TypeID);
    readInt("day_limit", p.m_DayLimit);
    readInt("life_limit", p.m_LifeLimit);
    readInt("reward_type", p.m_RewardType);
    readInt("active_day", p.m_ActiveDay);
    if (ok) {
      auto t = FieldText(row, "value");
      auto v = t ? BrivoAnswers::ParseFloat(*t) : std::nullopt;
      if (v && std::isfinite(*v)) p.m_Value = *v;
      else ok = false;
    }
    // A wrong id is only logged. Counters, the active set and Row all address rows by position, so
    // the position must win.
    if (ok && id != p.m_ID) {
      engine::Log::warn("lucky-draw table: row at position", p.m_ID, "says id", id, "- read by its position");
    }
    if (!ok) {
      // The row keeps its place (ids are positions) but can never be drawn.
      engine::Log::warn("lucky-draw table: bad row at position", p.m_ID, "is never drawn:", row.dump());
      // Default values make the row undrawable: both limits are 0, so GetCanUseAmount cannot rise
      // above 0.
      p = CLDRewardPool{};
      p.m_ID = int(out.size()) + 1;
      ++bad;
    }
    out.push_back(p);
  }
  if (skipped) *skipped = bad;
  return out;
}

void JsonDataMgr::Init() {
  s_RewardPoolList.clear();
  if (auto j = LoadTableJsonData("LuckyDrawReward")) s_RewardPoolList = ParseTable(*j);
  if (int(s_RewardPoolList.size()) < LDDataCtrl::kRowCount)
    engine::Log::warn("lucky-draw table has", s_RewardPoolList.size(), "rows of", LDDataCtrl::kRowCount,
                      "- the missing rows are never drawn");
}

// The pointer goes into s_RewardPoolList, so it is valid only until Init or ResetToLaunch changes
// the list.
const CLDRewardPool* JsonDataMgr::Row(int id) {
  if (id < 1 || id > int(s_RewardPoolList.size())) return nullptr;
  return &s_RewardPoolList[size_t(id - 1)];
}

// ------------------------------------------------------------------------------- days and counters

bool LDDataCtrl::IsActive(int id) {
  return std::find(s_ActiveRewardPool.begin(), s_ActiveRewardPool.end(), id) != s_ActiveRewardPool.end();
}

int LDDataCtrl::TodayCount(int id) {
  return id >= 1 && id <= int(s_TodayRewardPoolCount.size()) ? s_TodayRewardPoolCount[size_t(id - 1)] : 0;
}

int LDDataCtrl::LifeCount(int id) {
  return id >= 1 && id <= int(s_LifeRewardPoolCount.size()) ? s_LifeRewardPoolCount[size_t(id - 1)] : 0;
}

void LDDataCtrl::InitData() {
  bInit = true;
  JsonDataMgr::Init();
  LoadCounters();
  CheckRefreshDay();
}

void LDDataCtrl::LoadCounters() {
  s_TodayRewardPoolCount.clear();
  s_LifeRewardPoolCount.clear();
  // Rows 1 to 18 have no stored counter but still get a 0 entry, so that index id - 1 holds for
  // the whole table.
  for (int id = 1; id <= kRowCount; ++id) {
    bool counted = id >= startPoolIndex;
    s_TodayRewardPoolCount.push_back(counted ? Prefs::GetInt(Key(KeyDef::LDTodayRewardPoolCount, id), 0) : 0);
    s_LifeRewardPoolCount.push_back(counted ? Prefs::GetInt(Key(KeyDef::LDLifeRewardPoolCount, id), 0) : 0);
  }
}

// Stored state is read back before the day test, because IsNewDay compares against
// s_LastRewardTime. s_LoginTime keeps the time of the previous check; the current time goes only
// to the store.
void LDDataCtrl::CheckRefreshDay() {
  s_IsCheckRefresh = false;
  s_LoginTime = ReadTicks(KeyDef::LDLastLoginTime);
  s_LoginDays = Prefs::GetInt(KeyDef::LDLoginDays, 0);
  s_ActiveRewardPool = GetList(KeyDef::LDActiveRewardPool);
  s_LastRewardTime = DateTime::FromTicks(ReadTicks(KeyDef::LDLastRewardTime));
  if (s_TodayRewardPoolCount.size() != size_t(kRowCount)) LoadCounters();
  const DateTime now = Now();
  bool bRefresh = false;
  if (IsNewDay()) {
    // One turnover adds one day however long the absence was. After a week away day 3 is followed
    // by day 4, so the equality test in ActivateRows skips no day number.
    s_LoginDays += 1;
    Prefs::SetInt(KeyDef::LDLoginDays, s_LoginDays);
    ActivateRows();
    ClearTodayCounters();
    s_IsCheckRefresh = true;
    bRefresh = true;
  }
  // Runs after the rows are activated and today's counters cleared, so LuckyDrawCtrl starts from
  // the new day's allowance.
  LuckyDrawCtrl::Init(bRefresh);
  Prefs::SetString(KeyDef::LDLastLoginTime, std::to_string(now.ticks));
  Prefs::Save();
}

// Not a pure query: a true result also moves the start of the day to now and stores it, so a
// second call right after returns false. A clock reading earlier than the stored start gives a
// negative difference and no new day.
bool LDDataCtrl::IsNewDay() {
  const DateTime now = Now();
  if (now.SecondsSince(s_LastRewardTime) < refreshDayTime) return false;
  s_LastRewardTime = now;
  Prefs::SetString(KeyDef::LDLastRewardTime, std::to_string(now.ticks));
  return true;
}

void LDDataCtrl::ActivateRows() {
  for (size_t i = 0; i < JsonDataMgr::s_RewardPoolList.size(); ++i) {
    int id = int(i) + 1;
    // Rows stay active once added; the IsActive test keeps an id from being listed twice.
    if (JsonDataMgr::s_RewardPoolList[i].m_ActiveDay == s_LoginDays && !IsActive(id)) s_ActiveRewardPool.push_back(id);
  }
  SaveList(KeyDef::LDActiveRewardPool, s_ActiveRewardPool);
}

// Lifetime counters are left alone.
void LDDataCtrl::ClearTodayCounters() {
  s_TodayRewardPoolCount.assign(size_t(kRowCount), 0);
  for (int id = startPoolIndex; id <= endPoolIndex; ++id) Prefs::SetInt(Key(KeyDef::LDTodayRewardPoolCount, id), 0);
}

void LDDataCtrl::GetRewardID(int rewardID) {
  if (rewardID < startPoolIndex || rewardID > endPoolIndex) {
    engine::Log::warn("lucky draw: no counter for prize row", rewardID);
    return;
  }
  // Counters must be loaded before they are raised: the index below would be out of range on an
  // empty list.
  if (s_TodayRewardPoolCount.size() != size_t(kRowCount)) LoadCounters();
  size_t i = size_t(rewardID - 1);
  s_TodayRewardPoolCount[i] += 1;
  s_LifeRewardPoolCount[i] += 1;
  Prefs::SetInt(Key(KeyDef::LDTodayRewardPoolCount, rewardID), s_TodayRewardPoolCount[i]);
  Prefs::SetInt(Key(KeyDef::LDLifeRewardPoolCount, rewardID), s_LifeRewardPoolCount[i]);
}

void LDDataCtrl::UngetRewardID(int rewardID, bool today) {
  if (rewardID < startPoolIndex || rewardID > endPoolIndex) return;
  if (s_TodayRewardPoolCount.size() != size_t(kRowCount)) LoadCounters();
  size_t i = size_t(rewardID - 1);
  // Neither counter may fall below 0, since a count of -1 against a limit of 5 would allow 6
  // grants.
  if (today && s_TodayRewardPoolCount[i] > 0) {
    s_TodayRewardPoolCount[i] -= 1;
    Prefs::SetInt(Key(KeyDef::LDTodayRewardPoolCount, rewardID), s_TodayRewardPoolCount[i]);
  }
  if (s_LifeRewardPoolCount[i] > 0) {
    s_LifeRewardPoolCount[i] -= 1;
    Prefs::SetInt(Key(KeyDef::LDLifeRewardPoolCount, rewardID), s_LifeRewardPoolCount[i]);
  }
}

int LDDataCtrl::GetRewardLeftTime() {
  double left = s_LastRewardTime.AddSeconds(refreshDayTime).SecondsSince(Now());
  // Fractions of a second are cut off, so the countdown can show zero just before the day can turn
  // over.
  return left <= 0 ? 0 : int(left);
}

std::string LDDataCtrl::GetLeftTimeStr() {
  int t = GetRewardLeftTime();
  char buf[32];
  // For example, 3725 seconds gives 1 hour, 125 / 60 = 2 minutes and 5 seconds: "01:02:05".
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t / 3600, t % 3600 / 60, t % 60);
  return buf;
}

// Each number is followed by a semicolon, so {19, 23} becomes "19;23;". GetList skips the empty
// piece after the last one.
void LDDataCtrl::SaveList(const std::string& key, const std::vector<int>& list) {
  std::string s;
  for (int v : list) s += std::to_string(v) + ";";
  Prefs::SetString(key, s);
}

std::vector<int> LDDataCtrl::GetList(const std::string& key) {
  std::vector<int> out;
  std::string text = Prefs::GetString(key, "");
  for (const std::string& piece : BrivoAnswers::Split(text, ';')) {
    if (piece.empty()) continue;
    // A bad piece is dropped, which moves later entries forward; this matters for lists read by
    // position.
    if (auto v = BrivoAnswers::ParseInt32(piece)) out.push_back(*v);
    else engine::Log::warn("lucky draw: stored list", key, "has a piece that is not a number:", piece);
  }
  return out;
}

void LDDataCtrl::SaveGGKReward(const std::vector<int>& list) { SaveList(KeyDef::GGKRewardList, list); }
std::vector<int> LDDataCtrl::GetGGKRewardList() { return GetList(KeyDef::GGKRewardList); }

// Clears memory only. The preference store is untouched, so InitData restores the days and
// counters from it.
void LDDataCtrl::ResetToLaunch() {
  s_LoginDays = 0;
  s_LoginTime = 0;
  s_IsCheckRefresh = false;
  s_ActiveRewardPool.clear();
  bInit = false;
  s_LastRewardTime = {};
  s_TodayRewardPoolCount.clear();
  s_LifeRewardPoolCount.clear();
  JsonDataMgr::s_RewardPoolList.clear();
  LuckyDrawCtrl::ResetToLaunch();
}

// ------------------------------------------------------------------------------- card faces and icons

const std::vector<int> CThemeData::moneyFaceList = {1000, 500, 200, 100, 50, 10};
const std::vector<int> CThemeData::coinFaceList = {10000, 15000, 20000, 25000, 50000, 100000};

namespace {
// Main icons are 1 to 5 and grey icons 6 to 25, each belonging to exactly one theme.
struct ThemeIcons {
  int main;
  int grey[4];
};
constexpr ThemeIcons kTheme2Icon[5] = {
    {1, {6, 15, 16, 21}}, {2, {10, 11, 20, 22}}, {4, {7, 8, 13, 23}}, {5, {12, 17, 18, 24}}, {3, {9, 14, 19, 25}},
};
}  // namespace

// The last digit picks the entry and the size of the id picks the list: 13 is coin entry 3, 25000.
// An id without an entry, such as 7 or -1, falls back to the first one.
int CThemeData::GetFaceValue(int faceID) {
  int i = faceID % 10;
  const auto& list = faceID <= 9 ? moneyFaceList : coinFaceList;
  if (i < 0 || i >= int(list.size())) i = 0;
  return list[size_t(i)];
}

// RangeInt excludes its upper bound. For rows 51 to 59, c is 0 or 1 and f is 0 to 5, giving a cash
// face 0-5 or a coin face 10-15; c = 1 and f = 4 make 14.
int CThemeData::CreateFaceID(int r) {
  if (r >= 44 && r <= 46) return engine::Random::RangeInt(0, 6);
  if (r >= 47 && r <= 50) return -1;
  if (r >= 51 && r <= 59) {
    int c = engine::Random::RangeInt(0, 2);
    int f = engine::Random::RangeInt(0, 6);
    return f + 10 * c;
  }
  return 1;
}

// Rows 47 to 50 get a main icon number (1-5), rows 53 to 59 get 1-20, and other rows get 6-20,
// which leaves out the main icons.
int CThemeData::CreateIconID(int r) {
  if (r >= 47 && r <= 50) return engine::Random::RangeInt(1, 6);
  if (r >= 53 && r <= 59) return engine::Random::RangeInt(1, 21);
  return engine::Random::RangeInt(6, 21);
}

int CThemeData::GetThemeMainIcon(int theme) { return kTheme2Icon[std::clamp(theme, 0, 4)].main; }

std::vector<int> CThemeData::GetGreyIcon(int theme) {
  const auto& t = kTheme2Icon[std::clamp(theme, 0, 4)];
  return {t.grey[0], t.grey[1], t.grey[2], t.grey[3]};
}

std::vector<int> CThemeData::CreateIconList(int r, int themeID) {
  std::vector<int> cells = {0};
  // `m` is how many main icons join the prize cell: three for rows 47-50, two for 44-46, one for
  // 51-52, otherwise none.
  int m = (r >= 47 && r <= 50) ? 3 : (r >= 44 && r <= 46) ? 2 : (r >= 51 && r <= 52) ? 1 : 0;
  for (int i = 0; i < m; ++i) cells.push_back(GetThemeMainIcon(themeID));
  std::vector<int> pool;
  // Each grey icon enters twice, so no grey can appear three times on a card. The eight entries
  // exactly cover the largest need, when m is 0.
  for (int g : GetGreyIcon(themeID)) pool.insert(pool.end(), {g, g});
  // Draw without replacement: a shuffled pool taken from the front.
  RandomShuffle(pool);
  // Row 45 with theme 0 has the prize cell and icon 1 twice, so 9 - 3 = 6 greys fill the grid. The
  // final shuffle then hides the order in which the cells were added.
  for (int i = 0; i < 9 - (1 + m); ++i) cells.push_back(pool[size_t(i)]);
  RandomShuffle(cells);
  return cells;
}
