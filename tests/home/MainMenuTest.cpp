// The home menu: which parts of the reward layer it shows in each mode and when, the gift, the
// daily reward button, the play button and the lucky-draw entries.
#include <set>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "core/GeneralFunction.h"
#include "ads/AdsManager.h"
#include "home/HomeLinks.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "home/NewBieUI.h"
#include "host/MaxSdkHost.h"
#include "rewards/DailyRewardCtrl.h"
#include "scenes/GameScene.h"
#include "tests/home/HomeFixture.h"

using namespace engine;

namespace {

class MainMenuTest : public hometest::HomeTest {
 protected:
  MainMenu* menu() const { return MainMenu::intance; }
  bool Shown(const ObjRef& r) const { return r && r->activeSelf(); }
  template <class T>
  bool Shown(const CompRef<T>& r) const {
    return r && r->gameObject()->activeSelf();
  }
  // Lets the cash-reward client answer its first user-information request.
  void WaitForUserInfo() { ASSERT_TRUE(eng->RunUntil([] { return BrivoSDK::IsUpdateSuccess(); }, 10)); }
};

TEST_F(MainMenuTest, MoneyFreeModeShowsNoRewardLayer) {
  SetMode("apple");
  LoadHome();
  Seconds(8);  // long after the cash-reward client has answered
  ASSERT_NE(menu(), nullptr);
  EXPECT_FALSE(Shown(menu()->cashBtn));
  EXPECT_FALSE(Shown(menu()->helpBtn));
  EXPECT_FALSE(Shown(menu()->rewardBtn));
  EXPECT_FALSE(Shown(menu()->ldGridObj));
  EXPECT_FALSE(Shown(menu()->dailyTaskObj));
  EXPECT_FALSE(Shown(menu()->firstRewardObj));
  EXPECT_FALSE(MainMenu::showDailyTask);
  EXPECT_TRUE(Visible("playBtn"));
  EXPECT_TRUE(Visible("shopBtn"));
  EXPECT_TRUE(Visible("giftButton"));

  // The mode turning to money during the run brings the money buttons in.
  GameMain::IsCommonUser = false;
  menu()->UpdateBtns();
  EXPECT_TRUE(Shown(menu()->cashBtn));
  EXPECT_TRUE(Shown(menu()->helpBtn));
  EXPECT_TRUE(Shown(menu()->rewardBtn));  // the user information is in by now: tier 1
  EXPECT_TRUE(MainMenu::showDailyTask);
}

TEST_F(MainMenuTest, FirstMoneyStartShowsTheGuideThenTheFirstRewardOnceTheBalanceIsKnown) {
  SetMode("money");
  LoadHome();
  EXPECT_FALSE(BrivoSDK::IsUpdateSuccess());
  EXPECT_TRUE(NewBieUI::s_Instance->IsShow());
  EXPECT_FALSE(Shown(menu()->dailyTaskObj));
  EXPECT_FALSE(Shown(menu()->firstRewardObj));
  EXPECT_FALSE(Shown(menu()->rewardBtn));
  EXPECT_TRUE(Shown(menu()->cashBtn));
  EXPECT_TRUE(MainMenu::showDailyTask);
  // No lucky-draw scene in this build: its buttons stay away even for a version-3 player.
  EXPECT_TRUE(PropCtrl::IsSuperVersion3());
  EXPECT_FALSE(Shown(menu()->ldGridObj));

  WaitForUserInfo();
  Seconds(1.1);  // the waiting routine looks once a second
  EXPECT_TRUE(Shown(menu()->firstRewardObj));
  EXPECT_TRUE(Shown(menu()->rewardBtn));
  EXPECT_FALSE(Shown(menu()->rewardRedBtn));  // nothing claimable yet
  EXPECT_FALSE(Shown(menu()->dailyTaskObj));

  // Paid before: the panel stays away.
  PlayerPrefs::SetInt("first_reward", 1);
  eng->scenes().LoadSceneNow("HomeScene");
  eng->RunFrames(3);
  Seconds(8);
  EXPECT_FALSE(Shown(menu()->firstRewardObj));
}

TEST_F(MainMenuTest, DailyPanelOpensByItselfOnlyWhenItShould) {
  SetMode("money");
  PlayerPrefs::SetInt("newbie_show", 0);
  PlayerPrefs::SetInt("first_reward", 1);
  LoadHome();
  WaitForUserInfo();
  struct Case {
    bool shownBefore;  // showDailyTask when the home menu starts
    int maxToday;      // today's highest stage as of the last refresh
    bool opens;
  };
  const Case cases[] = {{false, 0, true}, {true, 0, false}, {true, 25, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("shown before " + std::to_string(c.shownBefore) + ", stage " + std::to_string(c.maxToday));
    MainMenu::showDailyTask = c.shownBefore;
    eng->scenes().LoadSceneNow("HomeScene");
    PropCtrl::s_LastMaxLevelToday = PropCtrl::s_MaxLevelToday = c.maxToday;
    eng->RunFrames(3);
    EXPECT_EQ(Shown(menu()->dailyTaskObj), c.opens);
    EXPECT_TRUE(MainMenu::showDailyTask);
  }
  // The red marker shows while something is claimable and the panel is closed.
  menu()->OnClikCloseDailyTask();
  EXPECT_TRUE(Shown(menu()->rewardRedBtn));
  ASSERT_TRUE(Click("rewardBtn"));
  EXPECT_TRUE(Shown(menu()->dailyTaskObj));
  EXPECT_FALSE(Shown(menu()->rewardRedBtn));
}

TEST_F(MainMenuTest, DailyButtonWithoutAnyRewardToday) {
  SetMode("money");
  PlayerPrefs::SetInt("newbie_show", 0);
  LoadHome();
  menu()->OnOpenMission();  // the balance is not known yet: tier 0
  EXPECT_EQ(ToastText(), "Please try later.");
  EXPECT_FALSE(Shown(menu()->dailyTaskObj));
  WaitForUserInfo();
  Seconds(3);  // the first toast is gone
  PropCtrl::s_LoginDays = 30;  // past the daily rewards' days: tier 0 with the balance known
  ASSERT_EQ(DailyRewardCtrl::GetRewardType(), 0);
  menu()->OnOpenMission();
  EXPECT_EQ(ToastText(), "No more cash is available today.");
  EXPECT_FALSE(Shown(menu()->dailyTaskObj));
}

TEST_F(MainMenuTest, CrossPromotionAfterStageSixInMoneyModeOnly) {
  struct Case {
    const char* mode;
    int maxLevel;
    bool show;
  };
  for (Case c : {Case{"money", 5, false}, Case{"money", 6, true}, Case{"apple", 6, false}}) {
    MakeEngine(Backend::None, 540, 960);
    SetMode(c.mode);
    LoadHome();
    PropCtrl::s_MaxLevelLife = c.maxLevel;
    EXPECT_EQ(MainMenu::IsShowRecommend(), c.show) << c.mode << " " << c.maxLevel;
  }
}

TEST_F(MainMenuTest, GiftGivesFortyToSixtyNineApplesAndSetsTheNextGiftTime) {
  SetMode("apple");
  LoadHome();
  ASSERT_TRUE(Click("giftButton"));
  int first = GameManager::Apple();
  EXPECT_GE(first, 40);
  EXPECT_LT(first, 70);
  EXPECT_EQ(ToastText(), "You got " + std::to_string(first) + " Apples");
  double wait = GameManager::RemendingTimeSpanForGift();
  EXPECT_NEAR(wait, 480 * 60, 5);
  EXPECT_FALSE(GameManager::GiftAvalible());
  EXPECT_TRUE(Shown(menu()->giftBlackScreen));
  Seconds(2.1);
  EXPECT_FALSE(Shown(menu()->giftBlackScreen));
  // The gift is not gated on its time, and every amount lies in 40..69.
  std::set<int> seen;
  for (int i = 0; i < 300; ++i) {
    int before = GameManager::Apple();
    menu()->OnGiftClick();
    int n = GameManager::Apple() - before;
    ASSERT_GE(n, 40);
    ASSERT_LE(n, 69);
    seen.insert(n);
  }
  EXPECT_TRUE(seen.count(40) && seen.count(69));
  EXPECT_EQ(seen.size(), 30u);
}

TEST_F(MainMenuTest, PlayOpensTheGameSceneBehindTheFade) {
  scenes::RegisterGameScene();
  SetMode("apple");
  LoadHome();
  ASSERT_TRUE(Click("playBtn"));
  EXPECT_EQ(eng->scenes().activeScene(), "HomeScene");  // the fade comes first
  ASSERT_TRUE(eng->RunUntil([&] { return eng->scenes().activeScene() == "GameScene"; }, 3));
}

TEST_F(MainMenuTest, CashButtonOpensTheCashOutPageWithoutTheBanner) {
  SetMode("money");
  PlayerPrefs::SetInt("newbie_show", 0);
  PlayerPrefs::SetInt("first_reward", 1);
  LoadHome();
  ASSERT_TRUE(eng->RunUntil([] { return CompanySDKInterfacesBrivo::IsSDKReady(); }, 10));
  host::MaxSdkHost* sdk = host::MaxSdkHost::Current();
  ASSERT_NE(sdk, nullptr);
  // A banner shown before the first one has loaded is ignored: show it as a later screen would.
  ASSERT_TRUE(eng->RunUntil([] { return CommonCode::AdsManager::instance()->BannerLoadedCount > 0; }, 10));
  AdCtrl::instance()->ShowBannerAd(true);
  ASSERT_TRUE(eng->RunUntil([&] { return sdk->bannerVisible(); }, 2));
  ASSERT_TRUE(Click("cashBtn"));
  EXPECT_FALSE(sdk->bannerVisible());
  auto stats = Stats("knife_cashout");
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats[0]["args"][3], "2");  // tab
  ASSERT_TRUE(eng->RunUntil([&] { return sdk->bannerVisible(); }, 5));  // back from the page
}

// The lucky draw, with a stand-in scene in its place.
class LuckyDrawEntryTest : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    eng->scenes().Register("LuckyDrawScene", 2, [] { GameObject::Create("luckyDrawStandIn"); });
    HomeLinks::Get().getRandomGameType = [this] { return randomType; };
    SetMode("money");
    PlayerPrefs::SetInt("newbie_show", 0);
    PlayerPrefs::SetInt("first_reward", 1);
  }
  int randomType = 1;
  static int page() { return LuckyDrawMenu::sDeafultPage; }
};

TEST_F(LuckyDrawEntryTest, ButtonsOpenTheirPages) {
  LoadHome();
  EXPECT_EQ(eng->scenes().activeScene(), "HomeScene");  // first showing of the run: no random draw
  ASSERT_TRUE(Shown(menu()->ldGridObj));
  ASSERT_TRUE(Click("ggkBtn"));
  EXPECT_EQ(page(), 2);
  EXPECT_EQ(eng->scenes().activeScene(), "LuckyDrawScene");
  EXPECT_FALSE(GeneralFunction::intance->gameObject()->activeSelf());
  auto stats = Stats("lhj_show");
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats[0]["args"][4], "1");  // entrance
}

TEST_F(LuckyDrawEntryTest, RandomDrawAfterLeavingAGameThroughHome) {
  struct Case {
    int type;
    int page;
    size_t stats;  // "lhj_show" with entrance 3
  };
  for (Case c : {Case{1, 1, 1}, Case{-1, 0, 0}}) {
    SetUp();  // a fresh engine for each case
    LuckyDrawMenu::sFirstShow = 0;  // the player left a game through its home button
    randomType = c.type;
    LoadHome();
    EXPECT_EQ(eng->scenes().activeScene(), "LuckyDrawScene");
    EXPECT_EQ(page(), c.page);
    EXPECT_EQ(Stats("lhj_show").size(), c.stats);
  }
}

}  // namespace
