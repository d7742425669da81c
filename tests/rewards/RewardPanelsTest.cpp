// The daily reward panel (bar steps, lit cells, hints, claims and their toasts, the money page,
// the new day) and the first-reward panel (paid once, the flag set only by its own balance check).
#include <algorithm>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "host/BrivoHost.h"
#include "host/BrivoService.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/DataMgr.h"
#include "rewards/FirstRewardUI.h"
#include "rewards/MoneyEffect.h"
#include "rewards/PropCtrl.h"
#include "rewards/RewardCtrl.h"
#include "tests/shell/ShellFixture.h"

using namespace engine;
namespace Prefs = engine::PlayerPrefs;

namespace {

class RewardPanels : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    toast = Toast::Create(canvas);
    BrivoSDK::s_EventObserver = [this](int32_t seq, bool ok, const CustomEventResult&) {
      answers.push_back({seq, ok});
    };
  }
  // The cash-reward stand-in, started, with one successful refresh behind it.
  void StartService(const char* failureRate = "0") {
    eng->settings().Set("brivo.failure_rate", failureRate);
    RegisterHosts();
    DataMgr::Init();
    PropCtrl::InitData();
    CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
    eng->RunUntil([] { return BrivoSDK::IsUpdateSuccess(); }, 5);
  }
  std::vector<std::pair<int, bool>> answers;
  Toast* toast = nullptr;
};

// ------------------------------------------------------------------------------ daily panel

class DailyPanel : public RewardPanels {
 protected:
  void Open(int maxToday, int lastMaxToday, int loginDays = 1) {
    StartService();
    PropCtrl::s_LoginDays = loginDays;
    PropCtrl::s_MaxLevelToday = maxToday;
    PropCtrl::s_LastMaxLevelToday = lastMaxToday;
    PropCtrl::s_TodayRewardList.clear();
    panel = DailyRewardCtrl::Create(canvas, DailyRewardCtrl::Style::Popup);
    panel->gameObject()->SetActive(true);
    panel->UpdateUI();
  }
  DailyRewardCtrl* panel = nullptr;
};

TEST_F(DailyPanel, BarRisesOneHundredthEveryHundredthOfASecondAndLightsTheCellsItReaches) {
  eng->time().SetFixedDt(0.01);
  Open(12, 0);
  ASSERT_EQ(DailyRewardCtrl::GetRewardType(), 1);
  EXPECT_EQ(PropCtrl::s_LastMaxLevelToday, 12) << "the panel has caught up with today";
  std::vector<float> seen{panel->barValue()};
  int litAt[5] = {-1, -1, -1, -1, -1};
  for (int f = 0; f < 80; ++f) {
    Steps(1);
    seen.push_back(panel->barValue());
    for (int i = 0; i < 5; ++i)
      if (litAt[i] < 0 && panel->IsCellLit(i)) litAt[i] = int(seen.size()) - 1;
  }
  EXPECT_FLOAT_EQ(seen.front(), 0);
  EXPECT_NEAR(seen.back(), 0.48f, 1e-5);
  // One step of 0.01 a frame up to the target, then still.
  int steps = 0;
  for (size_t i = 1; i < seen.size(); ++i) {
    const float d = seen[i] - seen[i - 1];
    if (d > 1e-6f) {
      ++steps;
      EXPECT_LE(d, 0.0101f) << "frame " << i;
    }
    EXPECT_GE(d, -1e-6f);
  }
  EXPECT_GE(steps, 47);
  // The cells at 0.2 and 0.4 light as the bar passes them; the rest stay dark.
  EXPECT_NEAR(seen[size_t(litAt[0])], 0.20f, 0.011f);
  EXPECT_NEAR(seen[size_t(litAt[1])], 0.40f, 0.011f);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(litAt[i], -1) << "cell " << i;
  EXPECT_TRUE(panel->IsHintShown(0));
  EXPECT_FALSE(panel->IsHintShown(1)) << "one hint at a time";
  EXPECT_FLOAT_EQ(panel->m_RewardImgList[0]->transform().localScale().x, 1.3f);
  EXPECT_FLOAT_EQ(panel->m_RewardImgList[2]->transform().localScale().x, 0.8f);
}

TEST_F(DailyPanel, SecondTierStartsFiveLevelsLaterAndAnUnreachedCellOnlyToasts) {
  Open(4, 4, /*loginDays=*/10);
  ASSERT_EQ(DailyRewardCtrl::GetRewardType(), 2);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(panel->barValue(), 0);
  EXPECT_EQ(panel->m_LevelTextList[0]->text(), "LV10");
  EXPECT_EQ(panel->m_LevelTextList[4]->text(), "LV30");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(panel->IsCellLit(i));

  ASSERT_TRUE(Click("rewardImg1"));  // level 15
  EXPECT_EQ(toast->currentText(), "Complete level 15 to get rewards");
  EXPECT_TRUE(PropCtrl::s_TodayRewardList.empty());
  Seconds(1);
  EXPECT_TRUE(answers.empty()) << "no event for an unreached cell";
}

TEST_F(DailyPanel, ClaimRunsTheEventOnceShowsTheMoneyAndFliesItHome) {
  Open(12, 12);
  Seconds(0.3);
  ASSERT_TRUE(panel->IsCellLit(0));
  ASSERT_TRUE(Click("circleBtn0"));
  EXPECT_EQ(PropCtrl::s_TodayRewardList, std::vector<int>{5});
  EXPECT_EQ(Prefs::GetString("today_reward_list"), "5;") << "stored at once";
  EXPECT_FALSE(panel->IsCellLit(0));
  EXPECT_TRUE(panel->IsHintShown(1)) << "the hint moves to the next claimable cell";
  EXPECT_TRUE(panel->m_LeftTimeList[0]->gameObject()->activeSelf());

  SettleAnswers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].first, DailyRewardCtrl::GetLevelRewardEvent(5));
  EXPECT_TRUE(answers[0].second);
  GameObject* page = panel->m_GetRewardPage.get();
  ASSERT_TRUE(page->activeSelf());
  EXPECT_EQ(panel->m_GetRewardText->text().substr(0, 1), "$");
  EXPECT_FALSE(panel->IsCellLit(1)) << "effects rest while the page is open";
  EXPECT_GT(BrivoSDK::GetCash(), 0.f) << "the balance was refreshed";

  // A claimed cell does nothing and sends nothing.
  panel->OnClickReward(0);
  SettleAnswers();
  EXPECT_EQ(answers.size(), 1u);

  ASSERT_TRUE(Click("m_GetRewardPage"));
  MoneyEffect* star = panel->m_StarEffect.get();
  EXPECT_TRUE(star->gameObject()->activeSelf());
  Click("m_GetRewardPage");  // a second tap is not taken
  Seconds(2.1);
  EXPECT_FALSE(page->activeSelf());
  EXPECT_FALSE(star->gameObject()->activeSelf());
  EXPECT_TRUE(panel->IsCellLit(1)) << "effects come back as they were";
  EXPECT_FALSE(panel->IsCellLit(0));
}

// A claim that lifted the balance over the tier-2 line used to turn the next lit cell into a claim
// of the other tier's row, which pays nothing, and the claim was used up all the same.
TEST_F(DailyPanel, EachClaimPaysWhatItsCellShowedWhenTheBalanceMovesTheTier) {
  {
    host::BrivoService ledger(eng->saveDir() + "/ledger.sqlite3", {}, [] { return int64_t(1'710'000'000'000); });
    ledger.SetPayout(900, {4, 15.5, 0, 0, 0});
    ASSERT_EQ(ledger.Settle(ledger.RecordLaunch(900), false), "1,4,15.5");
  }
  Open(12, 12);
  ASSERT_EQ(DailyRewardCtrl::GetRewardType(), 1);
  Seconds(0.3);
  ASSERT_TRUE(panel->IsCellLit(0));
  ASSERT_TRUE(panel->IsCellLit(1));
  const int lv5 = DailyRewardCtrl::GetLevelRewardEvent(5), lv10 = DailyRewardCtrl::GetLevelRewardEvent(10);
  panel->OnClickReward(1);  // LV10: 15.50 + 0.30 is over 15.67
  SettleAnswers();
  ASSERT_EQ(DailyRewardCtrl::GetRewardType(), 2) << "the balance moved the player into the other tier";
  panel->OnClickReward(0);  // LV5, lit when the panel was drawn
  SettleAnswers();
  EXPECT_EQ(answers, (std::vector<std::pair<int, bool>>{{lv10, true}, {lv5, true}}));
  EXPECT_EQ(Prefs::GetString("today_reward_list"), "10;5;");
  EXPECT_NEAR(host::BrivoHost::Current()->service().Cash(), 15.5 + 0.3 + 0.2, 1e-9);
}

TEST_F(DailyPanel, AClaimWhoseEventCouldNotBeSentIsNotUsedUp) {
  Open(12, 12);
  Seconds(0.3);
  ASSERT_TRUE(panel->IsCellLit(0));
  eng->host().Unregister(CompanySDKInterfacesBrivo::kHostClass);  // the host library is gone
  panel->OnClickReward(0);
  EXPECT_TRUE(PropCtrl::s_TodayRewardList.empty());
  EXPECT_FALSE(Prefs::HasKey("today_reward_list") && !Prefs::GetString("today_reward_list").empty());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].second);
  RegisterHosts();
  CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
  Seconds(0.5);
  panel->OnClickReward(0);  // the cell can still be claimed once the service is back
  SettleAnswers();
  EXPECT_EQ(PropCtrl::s_TodayRewardList, std::vector<int>{5});
  EXPECT_TRUE(answers.back().second);
}

TEST_F(DailyPanel, ANewRewardDayRebuildsThePanelWithinASecond) {
  Open(12, 12);
  Click("circleBtn0");
  SettleAnswers();
  EXPECT_EQ(panel->m_RewardImgList[0]->sprite, panel->m_GreyRewardSprList[0]);
  // What the day refresh does: a new list, and the flag the panel watches.
  PropCtrl::s_TodayRewardList.clear();
  PropCtrl::s_LastMaxLevelToday = 12;
  PropCtrl::s_IsCheckRefresh = true;
  Seconds(1.1);
  EXPECT_FALSE(PropCtrl::s_IsCheckRefresh);
  EXPECT_EQ(panel->m_RewardImgList[0]->sprite, panel->m_RewardSprList[0]);
  EXPECT_TRUE(panel->IsCellLit(0));
}

TEST_F(DailyPanel, CountdownReadsZeroOnceTheDayIsOver) {
  Open(0, 0);
  PropCtrl::s_LastRewardTime = clock.Now().AddSeconds(-PropCtrl::refreshDayTime - 60);
  EXPECT_EQ(DailyRewardCtrl::GetLeftTimeStr(), "00:00:00");
  PropCtrl::s_LastRewardTime = clock.Now().AddSeconds(-(PropCtrl::refreshDayTime - 3725));
  EXPECT_EQ(DailyRewardCtrl::GetLeftTimeStr(), "01:02:05");
}

// ------------------------------------------------------------------------------ first reward

class FirstRewardPanel : public RewardPanels {
 protected:
  FirstReward* Open() {
    FirstReward* f = FirstReward::Create(canvas);
    f->gameObject()->SetActive(true);
    Steps(2);
    return f;
  }
  int Launched(int event) const {
    return int(std::count_if(answers.begin(), answers.end(), [&](auto& a) { return a.first == event; }));
  }
};

TEST_F(FirstRewardPanel, PaidOnceAndRemembered) {
  StartService();
  FirstReward* f = Open();
  EXPECT_EQ(f->m_MoneyText->text(), "$10.00");
  EXPECT_FALSE(f->m_GetRewardPage->activeSelf());

  ASSERT_TRUE(Click("m_ClickOutBtn"));
  const double tapped = Time::time();
  Click("m_ClickOutBtn");  // a second tap is not a second claim
  eng->RunUntil([&] { return f->m_GetRewardPage->activeSelf(); }, 3);
  const double firstAnswer = Time::time();
  EXPECT_EQ(f->m_MoneyText2->text(), "$10.00");
  eng->RunUntil([&] { return !f->gameObject()->activeSelf(); }, 12);
  EXPECT_NEAR(Time::time() - firstAnswer, 2.0, 0.1) << "closes 2 s after the first answer";
  EXPECT_LT(Time::time() - tapped, 10);
  SettleAnswers();

  EXPECT_EQ(Launched(FirstReward::kEvent), 5);
  EXPECT_NEAR(RewardCtrl::GetMyMoneyUS(), 10.f, 1e-4);
  EXPECT_EQ(Prefs::GetInt(FirstReward::kPaidKey), 1);
  EXPECT_TRUE(FirstReward::IsPaid());

  // The same panel shown again accepts no second claim.
  f->gameObject()->SetActive(true);
  Steps(2);
  f->OnGetReward();
  SettleAnswers();
  EXPECT_EQ(Launched(FirstReward::kEvent), 5);
}

TEST_F(FirstRewardPanel, FailedEventsToastOnceAndLeaveTheFlagAlone) {
  StartService("1");  // the service answers every request with a failure
  FirstReward* f = Open();
  Click("m_ClickOutBtn");
  Seconds(0.5);
  EXPECT_EQ(toast->currentText(), FirstReward::kFailToast);
  EXPECT_EQ(toast->pendingCount(), 0u) << "one toast for five failures";
  Seconds(2);
  EXPECT_FALSE(f->gameObject()->activeSelf()) << "closed 2 s after the first answer";
  SettleAnswers();
  EXPECT_EQ(Launched(FirstReward::kEvent), 5);
  EXPECT_FALSE(f->bAni);
  EXPECT_EQ(Prefs::GetInt(FirstReward::kPaidKey), 0);
}

TEST_F(FirstRewardPanel, OnlyThePanelsOwnBalanceCheckSetsTheFlag) {
  StartService();
  // Ten dollars reach the balance without the panel: the flag stays unset.
  for (int i = 0; i < 5; ++i) BrivoSDK::Instance()->LaunchEvent(FirstReward::kEvent, nullptr);
  SettleAnswers();
  BrivoSDK::Instance()->UpdateUserInfo();
  SettleAnswers();
  ASSERT_GE(RewardCtrl::GetMyMoneyUS(), 9.8f);
  EXPECT_EQ(Prefs::GetInt(FirstReward::kPaidKey), 0);
  EXPECT_FALSE(FirstReward::IsPaid());

  // A failed balance refresh does not count either.
  FirstReward* f = Open();
  f->UpdateBack(false);
  EXPECT_EQ(Prefs::GetInt(FirstReward::kPaidKey), 0);

  // The panel's claim: the service pays nothing more (the gift is spent), but the panel's check
  // of the refreshed balance marks it paid.
  Click("m_ClickOutBtn");
  SettleAnswers();
  Seconds(0.5);
  EXPECT_EQ(Prefs::GetInt(FirstReward::kPaidKey), 1);
  EXPECT_NEAR(RewardCtrl::GetMyMoneyUS(), 10.f, 1e-4);
}

}  // namespace
