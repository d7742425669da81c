// The lucky draw's state: days of 22 hours, rows joining on their day, grant counters, the
// pre-drawn prizes of the slot machine and the wheel, the day's scratch cards, and the rules that
// turn a prize row into what the games show.
#include <algorithm>
#include <set>

#include "luckydraw/LDItems.h"
#include "tests/luckydraw/LDFixture.h"

using namespace ldtest;

namespace {

constexpr double kHour = 3600;

int Count(const std::vector<int>& v, int x) { return int(std::count(v.begin(), v.end(), x)); }

TEST_F(LDTest, FirstLaunchWritesTheStateOfDayOne) {
  EXPECT_TRUE(LDDataCtrl::bInit);
  EXPECT_EQ(Prefs::GetInt("ld_login_days"), 1);
  EXPECT_EQ(Prefs::GetString("ld_last_reward_Time"), std::to_string(clock.Now().ticks));
  // Rows of active day 1 joined; later ones wait for their day.
  auto active = LDDataCtrl::GetList("ld_s_ActiveRewardPool");
  for (int id : {20, 22, 26, 31, 44, 45, 59}) EXPECT_EQ(Count(active, id), 1) << id;
  for (int id : {19, 21, 24, 34, 46, 58}) EXPECT_EQ(Count(active, id), 0) << id;
  EXPECT_EQ(Count(active, 1), 0);  // the rows before the lucky draw never join
  // The theme order is the five themes, and every card has a face, an icon and a used flag of 0.
  std::string order = Prefs::GetString("ggk_theme_order");
  ASSERT_EQ(order.size(), 5u);
  EXPECT_TRUE(std::is_permutation(order.begin(), order.end(), std::string("01234").begin()));
  auto cards = LDDataCtrl::GetGGKRewardList();
  ASSERT_GE(cards.size(), 20u);
  EXPECT_EQ(LDDataCtrl::GetList("ggk_icon_list").size(), cards.size());
  EXPECT_EQ(LDDataCtrl::GetList("ggk_face_list").size(), cards.size());
  for (size_t n = 1; n <= cards.size(); ++n) EXPECT_EQ(Prefs::GetInt("ggk_is_used_" + std::to_string(n), 7), 0);
  EXPECT_EQ(Prefs::GetInt("ggk_today_use_count", 7), 0);
  EXPECT_EQ(Prefs::GetInt("lhj_game_count"), 10);
  EXPECT_EQ(Prefs::GetInt("zzp_game_count"), 10);
  EXPECT_EQ(LDDataCtrl::GetLeftTimeStr(), "22:00:00");
}

TEST_F(LDTest, ALuckyDrawDayLastsTwentyTwoHoursFromTheCheckThatStartedIt) {
  auto& ctrl = LuckyDrawCtrl::Instance();
  ctrl.UseLHJGameCount();
  ctrl.UseZZPGameCount();
  LDDataCtrl::GetRewardID(20);
  const int pending = ctrl.GetLHJRewardID();
  clock.Pass(21 * kHour + 59 * 60);
  LDDataCtrl::CheckRefreshDay();
  EXPECT_EQ(LDDataCtrl::s_LoginDays, 1);
  EXPECT_FALSE(LDDataCtrl::s_IsCheckRefresh);
  EXPECT_EQ(LDDataCtrl::GetLeftTimeStr(), "00:01:00");
  EXPECT_EQ(ctrl.GetLHJGameCount(), 9);
  EXPECT_EQ(ctrl.GetLHJRewardID(), pending);
  // Past the end without a check: the time left stops at zero.
  clock.Pass(90);
  EXPECT_EQ(LDDataCtrl::GetLeftTimeStr(), "00:00:00");
  LDDataCtrl::CheckRefreshDay();
  EXPECT_EQ(LDDataCtrl::s_LoginDays, 2);
  EXPECT_TRUE(LDDataCtrl::s_IsCheckRefresh);
  EXPECT_EQ(ctrl.GetLHJGameCount(), 10);
  EXPECT_EQ(ctrl.GetZZPGameCount(), 10);
  EXPECT_EQ(Prefs::GetInt("lhj_last_reward_id"), -1);
  EXPECT_EQ(Prefs::GetInt("ld_today_rewardpool_count20"), 0);
  EXPECT_EQ(Prefs::GetInt("ld_life_rewardpool_count20"), 1);  // lifetime counts are kept
  // Day 2 brings its rows in; day 3 the slot machine's top prize, which is then drawn first.
  EXPECT_EQ(Count(LDDataCtrl::s_ActiveRewardPool, 24), 1);
  EXPECT_EQ(Count(LDDataCtrl::s_ActiveRewardPool, 19), 0);
  clock.Pass(22 * kHour);
  LDDataCtrl::CheckRefreshDay();
  EXPECT_EQ(Prefs::GetInt("ld_login_days"), 3);
  EXPECT_EQ(ctrl.GetLHJRewardID(), 19);
}

TEST_F(LDTest, TheTopSlotPrizeIsDrawnWhileItHasGrants) {
  UseTable({{19, {2, 2, 1, 0.4f}}, {20, {5, 5}}, {28, {5, 5}}, {59, {9, 9}}});
  auto& ctrl = LuckyDrawCtrl::Instance();
  for (int grant = 0; grant < 2; ++grant) {
    EXPECT_EQ(ctrl.GetLHJRewardID(), 19);
    LDDataCtrl::GetRewardID(19);
    ctrl.ClearLHJRewardID();
  }
  std::set<int> drawn;
  for (int i = 0; i < 30; ++i) {
    drawn.insert(ctrl.GetLHJRewardID());
    ctrl.ClearLHJRewardID();
  }
  EXPECT_EQ(drawn, (std::set<int>{20, 28}));
}

TEST_F(LDTest, WithEverySlotRowAndTheConsolationUsedUpNothingIsDrawn) {
  UseTable({{20, {1, 1}}, {59, {1, 1}}, {33, {1, 5}}});
  auto& ctrl = LuckyDrawCtrl::Instance();
  EXPECT_EQ(ctrl.GetLHJRewardID(), 20);
  LDDataCtrl::GetRewardID(20);
  ctrl.ClearLHJRewardID();
  EXPECT_EQ(ctrl.GetLHJRewardID(), 59);  // the consolation when the machine's rows are used
  LDDataCtrl::GetRewardID(59);
  ctrl.ClearLHJRewardID();
  EXPECT_EQ(ctrl.GetLHJRewardID(), -1);
  EXPECT_EQ(Prefs::GetInt("lhj_last_reward_id"), -1);
  EXPECT_EQ(ctrl.GetZZPRewardID(), 33);  // the wheel's own rows are untouched
}

struct CardCase {
  const char* name;
  std::map<int, TestRow> rows;
  size_t cards;
  bool leadFirst;
  int fillers;  // cards of row 59
};

class CardLists : public LDTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(CardLists, TheDaysCardsFollowTheGrantsLeft) {
  const CardCase& c = GetParam();
  UseTable(c.rows);
  const auto& list = LuckyDrawCtrl::Instance().ggkRewardList;
  ASSERT_EQ(list.size(), c.cards);
  EXPECT_EQ(list[0] == 44, c.leadFirst);
  EXPECT_EQ(Count(list, 44), c.leadFirst ? 1 : 0);
  EXPECT_EQ(Count(list, 59), c.fillers);
  for (int id = 45; id <= 58; ++id) EXPECT_EQ(Count(list, id), c.rows.count(id) ? c.rows.at(id).day : 0) << id;
  EXPECT_EQ(LDDataCtrl::GetGGKRewardList(), list);
  EXPECT_EQ(LuckyDrawCtrl::Instance().ggkUsedList, std::vector<bool>(c.cards, false));
}

INSTANTIATE_TEST_SUITE_P(
    Grants, CardLists,
    ::testing::Values(CardCase{"ThreeLeftAndNoLead", {{44, {0, 0}}, {45, {1, 9}}, {50, {2, 9}}}, 20, false, 17},
                      CardCase{"TwentyFiveLeftAndTheLead",
                               {{44, {1, 1}}, {45, {10, 99}}, {48, {9, 99}}, {53, {6, 99}}},
                               26, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LDTest, ADrawnPrizeSurvivesARestartUntilItIsShown) {
  auto& ctrl = LuckyDrawCtrl::Instance();
  const int lhj = ctrl.GetLHJRewardID(), zzp = ctrl.GetZZPRewardID();
  const auto cards = ctrl.ggkRewardList;
  ASSERT_GE(lhj, 19);
  ASSERT_GE(zzp, 31);
  Restart();
  auto& again = LuckyDrawCtrl::Instance();
  EXPECT_EQ(again.GetLHJRewardID(), lhj);
  EXPECT_EQ(again.GetLHJRewardID(), lhj);
  EXPECT_EQ(again.GetZZPRewardID(), zzp);
  EXPECT_EQ(again.ggkRewardList, cards);
  EXPECT_EQ(LDDataCtrl::s_LoginDays, 1);  // the same day goes on
}

TEST_F(LDTest, StoredListsAndTheTableReadSafely) {
  Prefs::SetString("some_list", "1;;2;x;-3;");
  EXPECT_EQ(LDDataCtrl::GetList("some_list"), (std::vector<int>{1, 2, -3}));
  EXPECT_TRUE(LDDataCtrl::GetList("absent").empty());
  int bad = -1;
  auto rows = JsonDataMgr::ParseTable(nlohmann::json::parse(
                                          R"([{"id":"1","pool_id":1,"day_limit":"2","life_limit":3,"reward_type":1,"value":"0.5","active_day":1},
                                             {"id":2,"value":"lots"}, 7])"),
                                      &bad);
  ASSERT_EQ(rows.size(), 3u);  // a bad row keeps its place, so ids stay positions
  EXPECT_EQ(bad, 2);
  EXPECT_FLOAT_EQ(rows[0].m_Value, 0.5f);
  EXPECT_EQ(rows[0].m_DayLimit, 2);
  EXPECT_EQ(rows[1].m_ID, 2);
  EXPECT_EQ(rows[1].m_LifeLimit, 0);
  EXPECT_TRUE(JsonDataMgr::ParseTable(nlohmann::json::object()).empty());
}

TEST_F(LDTest, ThePlaysThatNeedAVideoAreTheThirdSixthAndNinth) {
  auto& ctrl = LuckyDrawCtrl::Instance();
  std::vector<int> ad;
  for (int rest = 10; rest >= 1; --rest) {
    EXPECT_EQ(ctrl.IsLHJWatchAd(rest), ctrl.IsZZPWatchAd(rest));
    if (ctrl.IsLHJWatchAd(rest)) ad.push_back(rest);
  }
  EXPECT_EQ(ad, (std::vector<int>{8, 5, 2}));
}

TEST_F(LDTest, ReelSymbolsComeFromThePrize) {
  for (int round = 0; round < 40; ++round) {
    EXPECT_EQ(CLHJItem::GetRewardIconList(19), (std::vector<int>{4, 4, 4}));  // the top prize
    EXPECT_EQ(CLHJItem::GetRewardIconList(21), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(CLHJItem::GetRewardIconList(26), (std::vector<int>{0, 0, 0}));
    for (int row : {27, 29}) {
      auto s = CLHJItem::GetRewardIconList(row);
      std::set<int> kinds(s.begin(), s.end());
      EXPECT_EQ(kinds.size(), 2u) << row;  // a pair and one other
    }
    for (int row : {28, 30, 59, -1}) {
      auto s = CLHJItem::GetRewardIconList(row);
      EXPECT_EQ(std::set<int>(s.begin(), s.end()).size(), 3u) << row;
      for (int x : s) EXPECT_TRUE(x >= 0 && x <= 4);
    }
  }
}

TEST_F(LDTest, EveryWheelKindHasTwoSectorsAndTheConsolationIsAThousandCoins) {
  for (int round = 0; round < 20; ++round) {
    auto list = CZZPItem::GetRandomList();
    ASSERT_EQ(list.size(), 20u);
    for (int k = 0; k < 8; ++k) EXPECT_GE(Count(list, k), 2);
  }
  const auto& kinds = CZZPItem::ZZPItemList();
  EXPECT_FLOAT_EQ(kinds[size_t(CZZPItem::GetRewardFaceID(59))].value, 1000);
  EXPECT_EQ(CZZPItem::GetRewardFaceID(35), 2);
}

TEST_F(LDTest, CardGridsShowTheCoverIconOnlyWhereTheCoverTellsTheTruth) {
  struct Case {
    int row, mainIcons;
  };
  for (Case c : {Case{48, 3}, Case{44, 2}, Case{51, 1}, Case{55, 0}, Case{59, 0}}) {
    for (int theme = 0; theme < 5; ++theme) {
      auto grid = CThemeData::CreateIconList(c.row, theme);
      ASSERT_EQ(grid.size(), 9u);
      EXPECT_EQ(Count(grid, 0), 1) << "one prize cell";
      EXPECT_EQ(Count(grid, CThemeData::GetThemeMainIcon(theme)), c.mainIcons) << c.row;
      for (int g : CThemeData::GetGreyIcon(theme)) EXPECT_LE(Count(grid, g), 2);
    }
  }
  // Covers: rows 47-50 show their real prize, the others a headline face.
  EXPECT_EQ(CThemeData::CreateFaceID(48), -1);
  for (int i = 0; i < 30; ++i) {
    int f = CThemeData::CreateFaceID(55);
    EXPECT_TRUE((f >= 0 && f <= 5) || (f >= 10 && f <= 15)) << f;
    int cash = CThemeData::CreateFaceID(45);
    EXPECT_TRUE(cash >= 0 && cash <= 5);
  }
  EXPECT_EQ(CThemeData::GetFaceValue(1), 500);
  EXPECT_EQ(CThemeData::GetFaceValue(13), 25000);
  EXPECT_EQ(CThemeData::GetFaceValue(9), 1000);  // beyond the list: its first face
}

TEST(LDMoney, BalancesAreShortened) {
  EXPECT_EQ(LDMoneyPanel::GetMoneyStr(12340), "12.34k");
  EXPECT_EQ(LDMoneyPanel::GetMoneyStr(1500), "1500.0");
  EXPECT_EQ(LDMoneyPanel::GetMoneyStr(0.5f), "0.50");
}

// Prize values are drawn digit by digit (wheel labels, card faces): never in exponent form.
TEST(LDMoney, PrizeValuesAreWrittenOutInFull) {
  const std::pair<float, const char*> cases[] = {{200000, "200000"}, {100000, "100000"}, {50000, "50000"},
                                                 {0.1f, "0.1"}, {0.01f, "0.01"}, {1, "1"}};
  for (auto [v, text] : cases) EXPECT_EQ(LDValueText(v), text) << v;
}

}  // namespace
