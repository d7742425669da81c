// Daily progress: reward days of 22 hours on the tamper-proof clock, second-day detection, the
// daily counters and their stored forms, and the rewarded-ad attribution events.
#include <gtest/gtest.h>

#include "engine/Prefs.h"
#include "rewards/DataMgr.h"
#include "rewards/PropCtrl.h"
#include "tests/host/MoneyFixture.h"

using namespace moneytest;
namespace Prefs = engine::PlayerPrefs;

namespace {

constexpr double kHour = 3600;

class DailyState : public MoneyTest {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    RegisterHosts();
    DataMgr::Init();
  }
  // A restart of the app: the stored state is read again.
  void Restart() { PropCtrl::InitData(); }
};

TEST_F(DailyState, FirstStartBeginsRewardDayOneOnVersion3) {
  PropCtrl::InitData();
  EXPECT_EQ(PropCtrl::s_LoginDays, 1);
  EXPECT_TRUE(PropCtrl::s_IsCheckRefresh);
  EXPECT_EQ(Prefs::GetInt("game_version"), 3);
  EXPECT_TRUE(PropCtrl::IsSuperVersion3());
  EXPECT_EQ(PropCtrl::s_StartLevel, 1);
  EXPECT_EQ(Prefs::GetString("last_reward_Time"), std::to_string(clock.Now().ticks));
  EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 79200);
}

TEST_F(DailyState, AnEarlierGenerationKeepsTheFirstTables) {
  Prefs::SetInt("game_version", 2);
  PropCtrl::InitData();
  EXPECT_FALSE(PropCtrl::IsSuperVersion3());
  EXPECT_FLOAT_EQ(DataMgr::GetReward(1)->m_FirstSuper, 4.5f);  // "Reward", not "Reward2"
  EXPECT_EQ(Prefs::GetInt("game_version"), 2);
}

TEST_F(DailyState, ARewardDayLastsTwentyTwoHoursFromTheCheckThatStartedIt) {
  PropCtrl::InitData();
  PropCtrl::UpdateTodayMaxLevel(9);
  PropCtrl::AddMinMoneyCount();
  clock.Pass(21 * kHour + 59 * 60);
  PropCtrl::CheckRefreshDay();
  EXPECT_EQ(PropCtrl::s_LoginDays, 1);
  EXPECT_FALSE(PropCtrl::s_IsCheckRefresh);
  EXPECT_EQ(PropCtrl::s_MaxLevelToday, 9);
  EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 60);
  clock.Pass(60);
  PropCtrl::CheckRefreshDay();
  EXPECT_EQ(PropCtrl::s_LoginDays, 2);
  EXPECT_TRUE(PropCtrl::s_IsCheckRefresh);
  EXPECT_EQ(PropCtrl::s_MaxLevelToday, 0);
  EXPECT_EQ(PropCtrl::s_MinMoneyCount, 0);
  EXPECT_EQ(PropCtrl::s_MaxLevelLife, 9);
  // A check that comes late starts the day late, and the next day counts from that check.
  clock.Pass(23 * kHour);
  PropCtrl::CheckRefreshDay();
  EXPECT_EQ(PropCtrl::s_LoginDays, 3);
  clock.Pass(21 * kHour + 30 * 60);
  PropCtrl::CheckRefreshDay();
  EXPECT_EQ(PropCtrl::s_LoginDays, 3);
  Restart();
  EXPECT_EQ(PropCtrl::s_LoginDays, 3);
  EXPECT_EQ(PropCtrl::s_MaxLevelLife, 9);
}

TEST_F(DailyState, MovingTheDeviceClockNeitherStartsNorHoldsBackADay) {
  PropCtrl::InitData();
  // Forward by 21 hours an hour later: the device says 22 h, but only one hour has passed.
  clock.Pass(kHour);
  clock.device = clock.device.AddSeconds(21 * kHour);
  PropCtrl::CheckRefreshDay();
  EXPECT_EQ(PropCtrl::s_LoginDays, 1);
  EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 21 * 3600);
  // Back by a day: the day still ends 22 hours after it began.
  clock.device = clock.device.AddSeconds(-24 * kHour);
  clock.Pass(20 * kHour);
  PropCtrl::CheckRefreshDay();
  EXPECT_EQ(PropCtrl::s_LoginDays, 1);
  clock.Pass(kHour);
  PropCtrl::CheckRefreshDay();
  EXPECT_EQ(PropCtrl::s_LoginDays, 2);
}

TEST_F(DailyState, SecondDayIsTheNextCalendarDayOnly) {
  // First start at 10:00, the next check at 23:00 the day after: the second reward day, next day.
  clock.device = engine::DateTime::FromCivil(2024, 5, 1, 10, 0, 0);
  clock.Install();
  PropCtrl::InitData();
  EXPECT_FALSE(PropCtrl::s_SecondDay);
  clock.Pass(37 * kHour);
  Restart();
  EXPECT_EQ(PropCtrl::s_LoginDays, 2);
  EXPECT_TRUE(PropCtrl::s_SecondDay);
  PropCtrl::CheckRefreshDay();  // set by the refresh that made day 2; later checks keep it
  EXPECT_TRUE(PropCtrl::s_SecondDay);
}

TEST_F(DailyState, SecondDayTwoCalendarDaysLaterIsNotSet) {
  clock.device = engine::DateTime::FromCivil(2024, 5, 1, 10, 0, 0);
  clock.Install();
  PropCtrl::InitData();
  clock.Pass(2 * 24 * kHour + 13 * kHour);
  Restart();
  EXPECT_EQ(PropCtrl::s_LoginDays, 2);
  EXPECT_FALSE(PropCtrl::s_SecondDay);
}

TEST_F(DailyState, CountersAndTheClaimedList) {
  PropCtrl::InitData();
  PropCtrl::UpdateTodayMaxLevel(7);
  PropCtrl::UpdateTodayMaxLevel(3);
  EXPECT_EQ(PropCtrl::s_MaxLevelToday, 7);
  EXPECT_EQ(Prefs::GetInt("max_level_today"), 7);
  EXPECT_EQ(Prefs::GetInt("max_level_life"), 7);
  for (int i = 0; i < 40; ++i) {
    EXPECT_FALSE(PropCtrl::IsMinMoneyCountSuper());
    PropCtrl::AddMinMoneyCount();
  }
  EXPECT_TRUE(PropCtrl::IsMinMoneyCountSuper());
  PropCtrl::s_TodayRewardList = {5, 10};
  PropCtrl::UpdateRewardList();
  EXPECT_EQ(Prefs::GetString("today_reward_list"), "5;10;");
  PropCtrl::OnShowRatingPanel();
  PropCtrl::AddTodayWinCount();
  Restart();
  EXPECT_EQ(PropCtrl::s_TodayRewardList, (std::vector<int>{5, 10}));
  EXPECT_EQ(PropCtrl::s_RatingShowCount, 1);
  EXPECT_EQ(PropCtrl::s_TodayWinCount, 1);
  clock.Pass(22 * kHour);
  PropCtrl::CheckRefreshDay();
  EXPECT_EQ(Prefs::GetString("today_reward_list"), "");
  EXPECT_TRUE(PropCtrl::s_TodayRewardList.empty());
  EXPECT_EQ(PropCtrl::s_RatingShowCount, 0);
  EXPECT_EQ(Prefs::GetInt("today_win_count"), 0);
}

TEST_F(DailyState, DamagedStoredValuesReadAsANewPlayersState) {
  Prefs::SetString("last_reward_Time", "yesterday");
  Prefs::SetString("last_loginTime", "-5");
  Prefs::SetString("today_reward_list", "5;x;;10;");
  Prefs::SetInt("login_days", 4);
  PropCtrl::InitData();
  EXPECT_EQ(PropCtrl::s_LoginDays, 5);  // an unreadable day start is long past
  EXPECT_TRUE(PropCtrl::s_TodayRewardList.empty());
  EXPECT_EQ(PropCtrl::ParseList("5;x;;10;"), (std::vector<int>{5, 10}));
  EXPECT_EQ(PropCtrl::ParseList(""), std::vector<int>{});
}

TEST_F(DailyState, RewardedAdAttributionOnThe15thAnd45thAd) {
  PropCtrl::InitData();
  auto attributions = [&] {
    std::vector<std::string> out;
    for (auto& a : Calls("afStaitistic")) out.push_back(a[2]);
    return out;
  };
  for (int i = 0; i < 15; ++i) PropCtrl::AddPlayAdCounts();
  EXPECT_EQ(attributions(), std::vector<std::string>{"knife_ad_15"});
  EXPECT_EQ(Calls("afStaitistic")[0], (nlohmann::json{"", "", "knife_ad_15"}));
  for (int i = 15; i < 46; ++i) PropCtrl::AddPlayAdCounts();
  EXPECT_EQ(attributions(), (std::vector<std::string>{"knife_ad_15", "knife_ad_45"}));
  EXPECT_EQ(Prefs::GetInt("ad_play_counts"), 46);
}

TEST_F(DailyState, The15thAdIsNotAttributedAfterTheFirstDay) {
  Prefs::SetInt("ad_play_counts", 14);
  PropCtrl::InitData();
  PropCtrl::s_LoginDays = 2;
  PropCtrl::AddPlayAdCounts();
  EXPECT_TRUE(Calls("afStaitistic").empty());
}

}  // namespace
