/*
 * Decides which prize row each play pays and keeps the day's state in the preference store. A
 * refresh deals new cards, restores the play counts and clears both pending prizes; otherwise just
 * the card lists are read back, because counts and pending prizes are read from the store on every
 * call. Rows are drawn from tickets, one per grant a row has left, with row 59 as filler when
 * tickets run short. GiveBack reverses a grant and, within the same day, the play or card spent on
 * it.
 */
#include "luckydraw/LuckyDrawCtrl.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "luckydraw/LDData.h"

namespace Prefs = engine::PlayerPrefs;

LuckyDrawCtrl* LuckyDrawCtrl::sInstance = nullptr;

namespace {
std::unique_ptr<LuckyDrawCtrl> g_instance;

int CanUse(int id) {
  const CLDRewardPool* row = JsonDataMgr::Row(id);
  return row ? row->GetCanUseAmount() : 0;
}

// One ticket per grant left, over rows first..last.
std::vector<int> Tickets(int first, int last) {
  // Rows 45 and 46 with two and one grants left give {45, 45, 46}, so a uniform pick from the list
  // favours rows with more left. A row that is used up or unknown adds nothing.
  std::vector<int> t;
  for (int id = first; id <= last; ++id)
    for (int n = CanUse(id); n > 0; --n) t.push_back(id);
  return t;
}
}  // namespace

LuckyDrawCtrl& LuckyDrawCtrl::Instance() {
  if (!g_instance) {
    g_instance = std::make_unique<LuckyDrawCtrl>();
    sInstance = g_instance.get();
  }
  return *g_instance;
}

void LuckyDrawCtrl::Init(bool bRefresh) { Instance().Reset(bRefresh); }

void LuckyDrawCtrl::ResetToLaunch() {
  g_instance.reset();
  sInstance = nullptr;
}

void LuckyDrawCtrl::Reset(bool bRefresh) {
  if (bRefresh) {
    ResetGGKTheme();
    ResetGGKReward();
    ClearZZPRewardID();
    ResetZZPGameCount();
    ResetLHJGameCount();
    ClearLHJRewardID();
  } else {
    UpdateGGKTheme();
    UpdateGGKReward();
  }
}

// ------------------------------------------------------------------------------- scratch cards

void LuckyDrawCtrl::ResetGGKTheme() {
  std::vector<int> order = {0, 1, 2, 3, 4};
  RandomShuffle(order);
  std::string digits;
  for (int t : order) digits += char('0' + t);
  Prefs::SetString(KeyDef::GGKThemeOrder, digits);
  UpdateGGKTheme();
}

void LuckyDrawCtrl::UpdateGGKTheme() {
  std::string s = Prefs::GetString(KeyDef::GGKThemeOrder, "01234");
  ggkThemeList.clear();
  for (size_t i = 0; i < 5; ++i) {
    // A missing or bad character falls back to its position: "2x" gives 2, 1, 2, 3, 4. The list
    // has five themes from 0 to 4 whatever the store holds, though a damaged string can repeat
    // one.
    int t = i < s.size() && s[i] >= '0' && s[i] <= '4' ? s[i] - '0' : int(i);
    ggkThemeList.push_back(t);
  }
}

void LuckyDrawCtrl::ResetGGKReward() {
  ggkRewardList.clear();
  // Row 44 stays out of the shuffle and takes the first card, once, however many grants it has
  // left.
  if (CanUse(44) >= 1) ggkRewardList.push_back(44);
  // Padding with row 59 brings the deal up to 20 cards: 12 tickets plus row 44 need seven fillers.
  // More than 20 tickets are all kept. The shuffle comes after the padding so that the fillers are
  // spread among the prizes.
  std::vector<int> pool = Tickets(45, 58);
  while (pool.size() + ggkRewardList.size() < 20) pool.push_back(59);
  RandomShuffle(pool);
  ggkRewardList.insert(ggkRewardList.end(), pool.begin(), pool.end());
  LDDataCtrl::SaveGGKReward(ggkRewardList);
  const int n = int(ggkRewardList.size());
  // Stored card keys count from 1 while list indexes count from 0; UsedGGKCard, UpdateGGKReward
  // and GiveBack rely on the same shift.
  for (int i = 1; i <= n; ++i) Prefs::SetInt(KeyDef::GGKIsUsed + std::to_string(i), 0);
  ggkUsedList.assign(size_t(n), false);
  Prefs::SetInt(KeyDef::GGKTodayUseCount, 0);
  ggkIconList.clear();
  ggkFaceList.clear();
  // Icon and face are chosen once per deal and saved, so a reload shows each card as it was dealt.
  for (int r : ggkRewardList) {
    ggkIconList.push_back(CThemeData::CreateIconID(r));
    ggkFaceList.push_back(CThemeData::CreateFaceID(r));
  }
  LDDataCtrl::SaveList(KeyDef::GGKIconList, ggkIconList);
  LDDataCtrl::SaveList(KeyDef::GGKFaceList, ggkFaceList);
}

void LuckyDrawCtrl::UpdateGGKReward() {
  ggkRewardList = LDDataCtrl::GetGGKRewardList();
  ggkIconList = LDDataCtrl::GetList(KeyDef::GGKIconList);
  ggkFaceList = LDDataCtrl::GetList(KeyDef::GGKFaceList);
  // A damaged store can leave the lists of different lengths: every card needs a face and icon.
  if (ggkIconList.size() < ggkRewardList.size()) ggkIconList.resize(ggkRewardList.size(), 6);
  if (ggkFaceList.size() < ggkRewardList.size()) ggkFaceList.resize(ggkRewardList.size(), 1);
  ggkUsedList.clear();
  for (size_t n = 1; n <= ggkRewardList.size(); ++n)
    ggkUsedList.push_back(Prefs::GetInt(KeyDef::GGKIsUsed + std::to_string(n), 0) == 1);
}

bool LuckyDrawCtrl::IsUsedGGKCard(int i) const {
  // An index outside the list reads as used, so it cannot pass for a card still to be scratched.
  if (i < 0 || i >= int(ggkUsedList.size())) return true;
  return ggkUsedList[size_t(i)];
}

void LuckyDrawCtrl::UsedGGKCard(int i) {
  if (i < 0 || i >= int(ggkUsedList.size())) return;
  ggkUsedList[size_t(i)] = true;
  Prefs::SetInt(KeyDef::GGKIsUsed + std::to_string(i + 1), 1);
}

int LuckyDrawCtrl::GetGGKTodayUseCount() const { return Prefs::GetInt(KeyDef::GGKTodayUseCount, 0); }
void LuckyDrawCtrl::AddTodayUseCount() { Prefs::SetInt(KeyDef::GGKTodayUseCount, GetGGKTodayUseCount() + 1); }
void LuckyDrawCtrl::ResetGGKTodayUseCount() { Prefs::SetInt(KeyDef::GGKTodayUseCount, 0); }

bool LuckyDrawCtrl::IsHasGGkAmount() const {
  return std::find(ggkUsedList.begin(), ggkUsedList.end(), false) != ggkUsedList.end();
}

// ------------------------------------------------------------------------------- slot machine and wheel

int LuckyDrawCtrl::GetLHJRewardID() {
  // A prize still pending is returned unchanged, so repeated calls do not draw again until
  // ClearLHJRewardID sets the key to -1.
  int r = Prefs::GetInt(KeyDef::LHJLastRewardID, -1);
  if (r >= 0) {
    Prefs::SetInt(KeyDef::LHJLastRewardID, r);
    return r;
  }
  std::vector<int> t = Tickets(19, 30);
  // Row 19 wins outright while it has a grant left; the other rows are drawn by ticket. With no
  // tickets the result is row 59, or -1 if that is used up too. A stored -1 reads as nothing
  // pending, so the next call draws afresh.
  if (std::find(t.begin(), t.end(), 19) != t.end()) r = 19;
  else if (t.empty()) r = CanUse(59) >= 1 ? 59 : -1;
  else r = t[size_t(engine::Random::RangeInt(0, int(t.size())))];
  Prefs::SetInt(KeyDef::LHJLastRewardID, r);
  // The drawn prize is on disk before any reel moves: a crash mid-spin shows the same prize.
  Prefs::Save();
  return r;
}

void LuckyDrawCtrl::ClearLHJRewardID() { Prefs::SetInt(KeyDef::LHJLastRewardID, -1); }
void LuckyDrawCtrl::ResetLHJGameCount() { Prefs::SetInt(KeyDef::LHJGameCount, kPlaysPerDay); }
void LuckyDrawCtrl::UseLHJGameCount() { Prefs::SetInt(KeyDef::LHJGameCount, GetLHJGameCount() - 1); }
int LuckyDrawCtrl::GetLHJGameCount() const { return Prefs::GetInt(KeyDef::LHJGameCount, kPlaysPerDay); }
bool LuckyDrawCtrl::IsLHJWatchAd(int rest) const { return IsAdPlay(rest); }

int LuckyDrawCtrl::GetZZPRewardID() {
  int r = Prefs::GetInt(KeyDef::ZZPLastRewardID, -1);
  if (r >= 0) {
    Prefs::SetInt(KeyDef::ZZPLastRewardID, r);
    return r;
  }
  std::vector<int> t = Tickets(31, 43);
  // Same fallback as the slot machine, but no row here is preferred over the draw.
  if (t.empty()) r = CanUse(59) >= 1 ? 59 : -1;
  else r = t[size_t(engine::Random::RangeInt(0, int(t.size())))];
  Prefs::SetInt(KeyDef::ZZPLastRewardID, r);
  Prefs::Save();
  return r;
}

void LuckyDrawCtrl::ClearZZPRewardID() { Prefs::SetInt(KeyDef::ZZPLastRewardID, -1); }
void LuckyDrawCtrl::ResetZZPGameCount() { Prefs::SetInt(KeyDef::ZZPGameCount, kPlaysPerDay); }
void LuckyDrawCtrl::UseZZPGameCount() { Prefs::SetInt(KeyDef::ZZPGameCount, GetZZPGameCount() - 1); }
int LuckyDrawCtrl::GetZZPGameCount() const { return Prefs::GetInt(KeyDef::ZZPGameCount, kPlaysPerDay); }
bool LuckyDrawCtrl::IsZZPWatchAd(int rest) const { return IsAdPlay(rest); }

void LuckyDrawCtrl::GiveBack(int rewardID, int game, int card, int64_t dayTicks, bool gameIdle) {
  // After a day change the counts and cards belong to a new deal, so only the grant is returned.
  const bool sameDay = LDDataCtrl::s_LastRewardTime.ticks == dayTicks;
  LDDataCtrl::UngetRewardID(rewardID, sameDay);
  if (sameDay) {
    if (game == 0) {
      Prefs::SetInt(KeyDef::LHJGameCount, std::min(kPlaysPerDay, GetLHJGameCount() + 1));
      // While another spin is running, the pending key belongs to that spin and must not be
      // overwritten.
      if (gameIdle) Prefs::SetInt(KeyDef::LHJLastRewardID, rewardID);
    } else if (game == 1) {
      Prefs::SetInt(KeyDef::ZZPGameCount, std::min(kPlaysPerDay, GetZZPGameCount() + 1));
      if (gameIdle) Prefs::SetInt(KeyDef::ZZPLastRewardID, rewardID);
    } else if (game == 2 && card >= 0 && card < int(ggkUsedList.size()) && ggkUsedList[size_t(card)] &&
               card < int(ggkRewardList.size()) && ggkRewardList[size_t(card)] == rewardID) {
      // The card must still be marked used and hold this very row, so a second call or a new deal
      // leaves the cards alone.
      ggkUsedList[size_t(card)] = false;
      Prefs::SetInt(KeyDef::GGKIsUsed + std::to_string(card + 1), 0);
      Prefs::SetInt(KeyDef::GGKTodayUseCount, std::max(0, GetGGKTodayUseCount() - 1));
    }
  }
  engine::Log::warn("lucky draw: prize row", rewardID, "was not taken by the cash-reward service; it is offered again");
  Prefs::Save();
}

int LuckyDrawCtrl::GetRandomGameType() const {
  // One pick without a second try: if k is 0 and the slot machine has no plays left, the result is
  // -1 even when the wheel still has some.
  int k = engine::Random::RangeInt(0, 3);
  if (k == 0 && GetLHJGameCount() > 0) return 0;
  if (k == 1 && GetZZPGameCount() > 0) return 1;
  if (k == 2 && IsHasGGkAmount()) return 2;
  return -1;
}
