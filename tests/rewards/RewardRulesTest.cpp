// The money rules: level reward types, daily tiers on float balances, money types of a stage, the
// events a cleared stage runs, and the reward tables shipped in data/JsonFile.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "cashout/BrivoSDK.h"
#include "cashout/BrivoAnswers.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Prefs.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/DataMgr.h"
#include "rewards/PropCtrl.h"
#include "rewards/RewardCtrl.h"
#include "tests/host/MoneyFixture.h"

using namespace moneytest;
namespace Prefs = engine::PlayerPrefs;

namespace {

// Drives the reward rules by planting their inputs directly, as preferences, static counters and
// table rows, then reads back the types, events and counts they yield. SetUp registers a scripted
// host that records calls, so a launched event is checked in the call log and not by a paid
// balance. Account, Version and Row each set one input that the rules read when they are called,
// so they must come before the call under test. Later tests feed the table parsers directly and
// check the shipped tables for gaps.
class RewardRules : public MoneyTest {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    host = std::make_shared<ScriptedHost>();
    eng->host().Register(CompanySDKInterfacesBrivo::kHostClass, host);
    DataMgr::Init();
    PropCtrl::InitData();  // a fresh install: version 3
    // The count is static and outlives a test; a leftover 40 would bring the daily cap into tests
    // that never mention it.
    PropCtrl::s_MinMoneyCount = 0;
  }
  // The client's view of the account: a cash balance and whether it was refreshed in this run.
  void Account(float cash, bool updated = true) {
    Prefs::SetString(BrivoSDK::KeyLocalBrivoCash, BrivoAnswers::FormatFloat(cash));
    // Set by hand because no refresh runs here; without it the rules treat the stored balance as
    // unconfirmed.
    BrivoSDK::Instance()->bUpdateSuccess = updated;
  }
  void Version(int v) { Prefs::SetInt("game_version", v); }
  // Replaces any shipped row of that level. The piece list stays at three times 0.1 whatever the
  // total, so only the two figures passed in vary between cases.
  void Row(int lv, float firstSuper, float total) {
    CReward r;
    r.m_Level = lv;
    r.m_FirstSuper = firstSuper;
    r.m_TotalReward = total;
    r.m_FirstList = {0.1f, 0.1f, 0.1f};
    DataMgr::s_RewardData[lv] = r;
  }
  // Holds every launch since SetUp in call order, not just those of the latest call, so expected
  // lists grow through a test.
  std::vector<int> LaunchedEvents() const {
    std::vector<int> out;
    for (auto& c : host->calls)
      if (c.first == "launchEvent") out.push_back(std::get<int32_t>(c.second[0]));
    return out;
  }
  std::shared_ptr<ScriptedHost> host;
};

struct LevelCase {
  const char* name;
  int version;
  int maxLevel, lv;
  float cash, firstSuper, total;
  int minCount;
  bool updated;
  int expect;
};

TEST_F(RewardRules, LevelRewardTypes) {
  const LevelCase cases[] = {
      {"first clear under the widened threshold", 2, 0, 1, 12.f, 5.f, 0.3f, 0, true, 1},
      {"at the widened threshold it is near the cap", 2, 0, 1, 14.9f, 5.f, 0.1f, 0, true, 3},
      {"cleared before, even when poor", 2, 5, 3, 0.f, 5.f, 0.3f, 0, true, 2},
      {"near the cap: 13.8 + 0.3 reaches 14.05", 2, 5, 3, 13.8f, 5.f, 0.3f, 0, true, 3},
      {"just under the cap band", 2, 5, 3, 13.7f, 5.f, 0.3f, 0, true, 2},
      {"version 3 has no widening", 3, 0, 1, 12.f, 5.f, 0.3f, 0, true, 2},
      {"version 3 first clear", 3, 0, 1, 12.f, 14.9f, 0.3f, 0, true, 1},
      {"version 3 near the cap: 15.0 + 0.3 reaches 15.27", 3, 5, 3, 15.f, 14.9f, 0.3f, 0, true, 3},
      {"40 minimum pieces today cap everything", 3, 0, 1, 0.f, 14.9f, 0.3f, 40, true, 4},
      {"39 minimum pieces do not", 3, 0, 1, 0.f, 14.9f, 0.3f, 39, true, 1},
      {"not updated beats everything", 3, 0, 1, 0.f, 14.9f, 0.3f, 40, false, 3},
  };
  for (const auto& c : cases) {
    Version(c.version);
    Prefs::SetInt("MaxLevel", c.maxLevel);
    Account(c.cash, c.updated);
    Row(c.lv, c.firstSuper, c.total);
    PropCtrl::s_MinMoneyCount = c.minCount;
    // Starts at a value no case expects, so a call that leaves the out parameter untouched fails.
    int type = -1;
    RewardCtrl::GetLevelReward(c.lv, type);
    EXPECT_EQ(type, c.expect) << c.name;
  }
  // A stage without a row pays minimum pieces.
  DataMgr::s_RewardData.erase(7);
  PropCtrl::s_MinMoneyCount = 0;
  int type = -1;
  RewardCtrl::GetLevelReward(7, type);
  EXPECT_EQ(type, 3);
}

struct TierCase {
  float cash;
  int loginDays;
  bool updated;
  // 0 means no daily reward; 1 and 2 choose the rows and the event column.
  int tier;
};

// Rounding to float moves the two limits opposite ways, which is why the comparison's type
// matters: in float, 15.67 would equal its limit and no longer be above it. The day cases use a
// balance of 10, below both limits, so only the day count decides.
TEST_F(RewardRules, DailyTierComparesTheFloatBalanceAsADouble) {
  const TierCase cases[] = {
      {17.9f, 3, true, 2},    // 17.8999996 is not above 17.9
      {17.91f, 3, true, 0},
      {15.67f, 3, true, 2},   // 15.6700001 is above 15.67
      {15.66f, 3, true, 1},
      {10.f, 7, true, 1},
      {10.f, 8, true, 2},
      {10.f, 21, true, 2},
      {10.f, 22, true, 0},
      {0.f, 1, false, 0},
  };
  for (const auto& c : cases) {
    Account(c.cash, c.updated);
    PropCtrl::s_LoginDays = c.loginDays;
    EXPECT_EQ(DailyRewardCtrl::GetRewardType(), c.tier) << c.cash << " day " << c.loginDays;
  }
  PropCtrl::s_LoginDays = 21;
  // The last case left the account unrefreshed, which gives tier 0, yet day 21 still shows the
  // panel: this check does not wait for a refresh.
  EXPECT_TRUE(DailyRewardCtrl::IsShowDailyReward());
  PropCtrl::s_LoginDays = 22;
  EXPECT_FALSE(DailyRewardCtrl::IsShowDailyReward());
}

TEST_F(RewardRules, DailyClaimsFollowTheTierRows) {
  // A balance of 5 is under both tier limits, so the login day alone picks the tier below.
  Account(5.f);
  PropCtrl::s_LoginDays = 1;  // tier 1: rows 1-5 (levels 5..25), first-column events
  PropCtrl::s_LastMaxLevelToday = 12;
  PropCtrl::s_TodayRewardList = {5};
  // Level 12 reaches the cells of 5 and 10 but not 15. With only 5 claimed, 10 is still open; once
  // both are listed nothing is left.
  EXPECT_TRUE(DailyRewardCtrl::IsHasReward());
  PropCtrl::s_TodayRewardList = {5, 10};
  EXPECT_FALSE(DailyRewardCtrl::IsHasReward());
  EXPECT_EQ(DailyRewardCtrl::GetLevelRewardEvent(10), 66);
  EXPECT_EQ(DailyRewardCtrl::GetLevelRewardEvent(7), -1);
  PropCtrl::s_LoginDays = 9;  // tier 2: second-column events
  EXPECT_EQ(DailyRewardCtrl::GetLevelRewardEvent(10), 70);
  // Unlike level 7, which has no row and gives -1, level 5 has a row whose second column is empty,
  // so the answer is 0.
  EXPECT_EQ(DailyRewardCtrl::GetLevelRewardEvent(5), 0);
  EXPECT_FALSE(DailyRewardCtrl::LaunchLevelReward(5, nullptr));  // no event below 1
  EXPECT_TRUE(DailyRewardCtrl::LaunchLevelReward(10, nullptr));
  EXPECT_EQ(LaunchedEvents(), std::vector<int>{70});
}

struct SplitCase {
  int version;
  std::vector<float> list;
  // A lower bound, not a limit: short lists are filled up with the minimum type (6 in version 2, 3
  // in version 3), while seven values with an amount of 5 still give seven pieces.
  int amount;
  std::vector<int> types;
};

TEST_F(RewardRules, SplitGold2MapsValuesToMoneyTypes) {
  const SplitCase cases[] = {
      {2, {0.005f}, 1, {6}},
      {2, {0.6f}, 1, {0}},
      {2, {0.5f, 0.3f, 0.2f, 0.1f, 0.05f, 0.02f, 0.01f}, 0, {0, 1, 2, 3, 4, 5, 6}},
      {2, {0.3f, 0.2f, 0.05f}, 5, {1, 2, 4, 6, 6}},
      {2, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, 5, {1, 1, 1, 1, 1, 1, 1}},
      {3, {0.05f}, 1, {1}},
      {3, {0.1f, 0.01f, 0.009f}, 4, {0, 1, 3, 3}},
      {3, {}, 3, {3, 3, 3}},
  };
  for (const auto& c : cases) {
    Version(c.version);
    EXPECT_EQ(RewardCtrl::GetSplitGold2(c.list, c.amount), c.types);
  }
}

TEST_F(RewardRules, StagePiecesRunTheirEventsAndCountMinimumPieces) {
  Version(2);
  PropCtrl::s_MinMoneyCount = 0;
  // Version 2 runs type + 1. The count of 3 leaves out the fourth piece, so only one minimum piece
  // is counted.
  EXPECT_EQ(RewardCtrl::LaunchStageMoney({0, 3, 6, 6}, 3), (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(PropCtrl::s_MinMoneyCount, 1);
  Version(3);
  // Version 3 runs 61 + type, which makes type 3 the minimum piece here.
  EXPECT_EQ(RewardCtrl::LaunchStageMoney({0, 1, 2, 3}, 4), (std::vector<int>{61, 62, 63, 64}));
  EXPECT_EQ(LaunchedEvents(), (std::vector<int>{1, 4, 7, 61, 62, 63, 64}));
  EXPECT_EQ(Prefs::GetInt("min_money_count"), 2);
}

// The limit is kept in a preference and not per call, so the closing single piece starts from 26
// and goes straight to 63.
TEST_F(RewardRules, Event62TurnsInto63After26UsesForGood) {
  std::vector<int> events = RewardCtrl::LaunchStageMoney(std::vector<int>(30, 1), 30);
  EXPECT_EQ(std::count(events.begin(), events.end(), 62), 26);
  EXPECT_EQ(std::vector<int>(events.begin() + 26, events.end()), (std::vector<int>{63, 63, 63, 63}));
  EXPECT_EQ(Prefs::GetInt("reward62_amount"), 26);
  EXPECT_EQ(RewardCtrl::LaunchStageMoney({1}, 1), std::vector<int>{63});
}

TEST_F(RewardRules, TheFortiethMinimumPieceIsTheLastPaidToday) {
  PropCtrl::s_MinMoneyCount = 39;
  // Type 0 is not counted. The first type 3 lifts 39 to 40 and is paid; the other two are dropped
  // without an event.
  EXPECT_EQ(RewardCtrl::LaunchStageMoney({0, 3, 3, 3}, 4), (std::vector<int>{61, 64}));
  EXPECT_EQ(PropCtrl::s_MinMoneyCount, 40);
  EXPECT_TRUE(RewardCtrl::IsSuperReward(3));
  EXPECT_FALSE(RewardCtrl::IsSuperReward(0));
  EXPECT_EQ(RewardCtrl::LaunchStageMoney({3, 3}, 2), std::vector<int>{});
}

TEST_F(RewardRules, ASuccessfulPieceRefreshesTheBalanceAndAFailedOneDoesNot) {
  // Two launches leave two answers outstanding, one for the failure and one for the success sent
  // below.
  RewardCtrl::LaunchStageMoney({0, 0}, 2);
  eng->host().SendMessage("BrivoSDK", "OnLaunchEventFinish", "0,10005");
  eng->RunFrames(2);
  auto m = host->Methods();
  EXPECT_EQ(std::count(m.begin(), m.end(), "UpdateUserInfo"), 0);
  eng->host().SendMessage("BrivoSDK", "OnLaunchEventFinish", "1,4,0.1");
  eng->RunFrames(2);
  m = host->Methods();
  EXPECT_EQ(std::count(m.begin(), m.end(), "UpdateUserInfo"), 1);
}

TEST_F(RewardRules, StageMoneyTypesFollowTheLevelRewardType) {
  Version(3);
  EXPECT_EQ(RewardCtrl::GetStageMoneyTypes(1, 1, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(RewardCtrl::GetStageMoneyTypes(1, 2, 3), (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(RewardCtrl::GetStageMoneyTypes(51, 4, 2), (std::vector<int>{3, 3}));
  Account(4.f);
  Prefs::SetString(BrivoSDK::KeyLocalBrivoLocalCurrency, "7.5");
  Prefs::SetString(BrivoSDK::KeyLocalBrivoDollarCurrencyRate, "2");
  // The dollar rate divides the balance, 4 / 2 = 2, while the local rate multiplies an amount, 10
  // x 7.5 = 75.
  EXPECT_FLOAT_EQ(RewardCtrl::GetMyMoneyUS(), 2.f);
  EXPECT_FLOAT_EQ(RewardCtrl::GetLocalMoney(10.f), 75.f);
  Prefs::SetString(BrivoSDK::KeyLocalBrivoDollarCurrencyRate, "0");  // a broken figure never divides by zero
  EXPECT_FLOAT_EQ(RewardCtrl::GetMyMoneyUS(), 4.f);
}

// ---------------------------------------------------------------------------------- tables

TEST_F(RewardRules, ShippedTablesHoldEveryRequiredRow) {
  Version(2);
  // Loaded again after the version change, so the sets below come from this load and not from
  // SetUp's.
  DataMgr::Init();
  EXPECT_TRUE(DataMgr::MissingRows().empty());
  EXPECT_FALSE(DataMgr::s_MoneyData.empty());
  std::set<int> daily1;
  for (auto& [id, r] : DataMgr::s_DailyRewardData) {
    // Tier 1 uses the first column of rows 1 to 5 and tier 2 the second column from row 2 on;
    // cells outside those ranges are left out.
    if (id <= 5) daily1.insert(r.m_RewardType);
    if (id >= 2) daily1.insert(r.m_SecondRewardType);
  }
  EXPECT_EQ(daily1, (std::set<int>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
  DataMgr::InitRewardData2();
  DataMgr::InitDailyRewardData2();
  EXPECT_TRUE(DataMgr::MissingRows().empty());
  std::set<int> daily2;
  for (auto& [id, r] : DataMgr::s_DailyRewardData) {
    if (id <= 5) daily2.insert(r.m_RewardType);
    if (id >= 2) daily2.insert(r.m_SecondRewardType);
  }
  // Also shows that the second tables replace the first: a leftover row would add one of its ids
  // to this set.
  EXPECT_EQ(daily2, (std::set<int>{65, 66, 67, 68, 69, 70, 71, 72, 73, 74}));
  for (auto& [lv, r] : DataMgr::s_RewardData) {
    float sum = std::accumulate(r.m_FirstList.begin(), r.m_FirstList.end(), 0.f);
    // GetLevelReward weighs the total against the cap, while the pieces are what gets paid, so the
    // two must agree; the tolerance absorbs float summing.
    EXPECT_NEAR(sum, r.m_TotalReward, 1e-4) << "stage " << lv;
  }
}

TEST_F(RewardRules, TableRowsAreReadThroughTheirTextAndBadRowsSkipped) {
  auto j = nlohmann::json::parse(R"([
    {"id": "3", "first_reward": "0.1", "total_reward": 0.3, "first_super": "14.5", "reward_list": ["0.1", 0.2]},
    {"id": "x", "first_reward": 0, "total_reward": 0, "first_super": 0, "reward_list": []},
    {"id": 4, "first_reward": 0, "total_reward": 0, "first_super": 0, "reward_list": [{"v": 1}]},
    {"id": 5, "first_reward": 0, "total_reward": 0, "first_super": 0},
    "not a row",
    {"id": 6.0, "first_reward": 0, "total_reward": 0.5, "first_super": 1, "reward_list": []}
  ])");
  std::map<int, CReward> rows;
  // The result counts skipped rows: the id "x", the object inside a list, the missing list and the
  // bare string. Rows 3 and 6 remain.
  EXPECT_EQ(DataMgr::ParseRewardTable(j, rows, "test"), 4);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FLOAT_EQ(rows[3].m_FirstSuper, 14.5f);
  EXPECT_EQ(rows[3].m_FirstList, (std::vector<float>{0.1f, 0.2f}));
  EXPECT_FLOAT_EQ(rows[6].m_TotalReward, 0.5f);
  std::map<int, CDailyReward> daily;
  // A table that is not an array also gives 0, so 0 alone does not mean that rows were loaded.
  EXPECT_EQ(DataMgr::ParseDailyRewardTable(nlohmann::json::object(), daily, "test"), 0);
  EXPECT_TRUE(daily.empty());
  EXPECT_EQ(DataMgr::ParseDailyRewardTable(
                nlohmann::json::parse(R"([{"id":1,"level":"5","reward1":0.3,"type1":"8","reward2":0,"type2":0}])"), daily,
                "test"),
            0);
  EXPECT_EQ(daily[1].m_RewardType, 8);
}

}  // namespace
