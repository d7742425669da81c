// A player's session from the home menu, driven only by taps, clicks and the back key: the
// newcomer guide, a game lost three times, a continue bought with a rewarded ad watched to its
// end, the second loss declined, the game-over panel with its daily reward card, a restart, the
// way home, the shop and the gift. Screenshots are taken on the way when KNIFE_SHOT_DIR is set.
#include "home/KnifeShop.h"
#include "home/NewBieUI.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/RewardCtrl.h"
#include "shell/Toast.h"
#include "tests/e2e/AppFixture.h"

using namespace engine;

namespace {

class FullRun : public e2e::AppTest {
 protected:
  // Loses the game's three lives; the continue offer opens with the last.
  void LoseAllLives() {
    for (int left = 2; left >= 0; --left) {
      ASSERT_TRUE(LoseLife()) << "no life lost with " << left + 1 << " left";
      ASSERT_EQ(gm()->gameLife, left);
      if (left > 0) {
        EXPECT_FALSE(GameManager::isGameOver);
        EXPECT_FALSE(Shown(gm()->adsShowView));
      }
    }
    EXPECT_TRUE(GameManager::isGameOver);
    ASSERT_TRUE(WaitVisible("watchAdBtn", 1)) << "no continue offer after the last life";
    EXPECT_TRUE(Visible("noThanksBtn"));
    EXPECT_FALSE(Shown(gm()->gameOverView));
  }
  // Presses "continue" until the rewarded ad is on screen (it may still be loading).
  bool StartContinueAd() {
    double next = 0;
    return WaitFor([&] {
      if (Visible("adCloseBtn")) return true;
      if (Time::time() >= next && Visible("watchAdBtn")) {
        InputScript::Click(*eng, "watchAdBtn");
        next = Time::time() + 0.5;
      }
      return false;
    }, 9);
  }
  static std::string AdCountdownText() {
    GameObject* close = Active("adCloseBtn");
    GameObject* page = close ? close->parentObject() : nullptr;
    Transform* cd = page ? page->transform().Find("adCountdown") : nullptr;
    Text* t = cd ? cd->gameObject()->GetComponent<Text>() : nullptr;
    return t ? t->text() : std::string();
  }
};

TEST_F(FullRun, HomePlayLoseContinueDeclineRestartHomeShopGift) {
  Launch("money");

  ASSERT_NO_FATAL_FAILURE(PastTheWelcome());
  ASSERT_NE(MainMenu::intance, nullptr);
  EXPECT_TRUE(Visible("playBtn"));
  EXPECT_TRUE(Visible("cashBtn")) << "money mode shows the cash-out button";
  Shot("home");

  // Play.
  ASSERT_TRUE(Click("playBtn"));
  ASSERT_TRUE(InScene("GameScene", 3));
  ASSERT_TRUE(WaitFor([] { return gm() && readyKnife(); }, 3));
  EXPECT_EQ(MainMenu::intance, nullptr);
  EXPECT_EQ(gm()->gameLife, GamePlayManager::gameLifeMaxCount);
  EXPECT_EQ(gm()->usedAdContinue, GamePlayManager::rewardAdMaxCount);
  EXPECT_EQ(GameManager::Stage(), 1);
  ASSERT_TRUE(StickOne());
  ASSERT_TRUE(StickOne());
  EXPECT_EQ(GameManager::score(), 2);

  // Three knives onto knives: the continue offer.
  LoseAllLives();
  EXPECT_EQ(gm()->usedAdContinue, 5);

  // Watch the ad to its end, then close it: the same stage goes on with three lives.
  ASSERT_TRUE(StartContinueAd());
  EXPECT_EQ(gm()->usedAdContinue, 4);
  host::MaxSdkHost* sdk = host::MaxSdkHost::Current();
  ASSERT_NE(sdk, nullptr);
  EXPECT_EQ(sdk->showing(), host::MaxSdkHost::Kind::Rewarded);
  EXPECT_FALSE(eng->hasFocus()) << "the app is in the background while an ad plays";
  eng->RunSeconds(1);
  EXPECT_EQ(AdCountdownText().rfind("Reward in", 0), 0u) << AdCountdownText();
  Shot("rewarded_ad");
  ASSERT_TRUE(WaitFor([&] { return sdk->SecondsLeft() <= 0; }, 6));
  eng->RunFrames(2);
  EXPECT_TRUE(sdk->RewardGranted());
  EXPECT_NE(AdCountdownText().rfind("Reward in", 0), 0u) << "the countdown is over";
  ASSERT_TRUE(Click("adCloseBtn"));
  ASSERT_TRUE(WaitFor([] { return !GameManager::isGameOver; }, 2)) << "the game did not go on";
  EXPECT_TRUE(eng->hasFocus());
  EXPECT_EQ(gm()->gameLife, 3);
  EXPECT_EQ(gm()->usedAdContinue, 4);
  EXPECT_FALSE(Shown(gm()->adsShowView));
  EXPECT_EQ(GameManager::Stage(), 1);
  ASSERT_TRUE(WaitFor([] { return readyKnife() != nullptr; }, 3)) << "no knife after the continue";
  EXPECT_TRUE(circle()->gameObject()->activeInHierarchy());

  // Lose again; decline this time: the game-over panel, with the daily reward card in money mode.
  LoseAllLives();
  EXPECT_EQ(gm()->usedAdContinue, 4);
  ASSERT_TRUE(Click("noThanksBtn"));
  // In money mode the lost stage money breaks apart first, then the panel comes.
  ASSERT_TRUE(WaitFor([] { return Shown(gm()->gameOverView); }, 3));
  EXPECT_FALSE(Shown(gm()->adsShowView));
  eng->RunSeconds(0.5);
  DismissInterstitials();
  EXPECT_TRUE(Visible("restartBtn"));
  EXPECT_EQ(gm()->gameOverStageLbl->text(), "Level 1");
  EXPECT_EQ(gm()->gameOverSocreLbl->text(), std::to_string(GameManager::score()));
  EXPECT_GT(DailyRewardCtrl::GetRewardType(), 0);
  EXPECT_TRUE(Shown(gm()->dailyRewardCtrl)) << "money mode shows the daily card on the game-over panel";
  eng->RunSeconds(1);
  DismissInterstitials();
  Shot("game_over_daily");

  // Restart: a fresh game with every life and continue.
  ASSERT_TRUE(Click("restartBtn"));
  ASSERT_TRUE(WaitFor([] { return gm() && !Shown(gm()->gameOverView) && readyKnife(); }, 3));
  EXPECT_EQ(eng->scenes().activeScene(), "GameScene");
  EXPECT_FALSE(GameManager::isGameOver);
  EXPECT_EQ(gm()->gameLife, 3);
  EXPECT_EQ(gm()->usedAdContinue, 5);
  EXPECT_EQ(GameManager::score(), 0);
  EXPECT_EQ(GameManager::Stage(), 1);

  // Lose that one too, decline, and go home from the game-over panel.
  LoseAllLives();
  ASSERT_TRUE(Click("noThanksBtn"));
  ASSERT_TRUE(WaitFor([] { return Shown(gm()->gameOverView); }, 3));
  eng->RunSeconds(0.5);
  DismissInterstitials();
  ASSERT_TRUE(Click("homeBtn"));
  // The first home showing after a game offers a lucky-draw game by itself (version-3 money
  // players); its home button comes back.
  ASSERT_TRUE(WaitFor([&] { return eng->scenes().activeScene() == "LuckyDrawScene"; }, 3));
  eng->RunSeconds(0.5);
  ASSERT_TRUE(Click("homeBtn"));
  ASSERT_TRUE(InScene("HomeScene", 3));
  ASSERT_TRUE(WaitVisible("playBtn", 2));
  EXPECT_EQ(GamePlayManager::instance, nullptr);
  ASSERT_NE(MainMenu::intance, nullptr);
  // The daily panel may open by itself on the way home; it closes like any panel.
  if (MainMenu::intance->IsDailyPanelOpen()) {
    ASSERT_TRUE(Click("CloseBtn"));
    EXPECT_FALSE(MainMenu::intance->IsDailyPanelOpen());
  }

  // The shop opens and closes.
  ASSERT_TRUE(Click("shopBtn"));
  ASSERT_NE(KnifeShop::intance, nullptr);
  ASSERT_TRUE(KnifeShop::intance->IsShowing());
  eng->RunSeconds(0.6);  // its opening animation
  Shot("shop");
  ASSERT_TRUE(Click("CloseBtn"));
  EXPECT_TRUE(WaitFor([] { return !KnifeShop::intance->IsShowing(); }, 1));

  // The gift: 40 to 69 apples, and the next one in eight hours.
  ASSERT_TRUE(GameManager::GiftAvalible());
  int apples = GameManager::Apple();
  ASSERT_TRUE(Click("giftButton"));
  int got = GameManager::Apple() - apples;
  EXPECT_GE(got, 40);
  EXPECT_LT(got, 70);
  EXPECT_FALSE(GameManager::GiftAvalible());
  EXPECT_NEAR(GameManager::RemendingTimeSpanForGift(), 480 * 60.0, 5.0);
  ASSERT_NE(Toast::instance, nullptr);
  EXPECT_EQ(Toast::instance->currentText(), "You got " + std::to_string(got) + " Apples");
}

// In money mode the game-over panel carries the daily reward card: the real card, with its bar
// and claim buttons, not an empty place for it.
TEST_F(FullRun, GameOverPanelInMoneyModeCarriesTheDailyCard) {
  Launch("money");
  ASSERT_NO_FATAL_FAILURE(PastTheWelcome());
  ASSERT_TRUE(Click("playBtn"));
  ASSERT_TRUE(InScene("GameScene", 3));
  ASSERT_TRUE(WaitFor([] { return gm() && readyKnife(); }, 3));
  LoseAllLives();
  ASSERT_TRUE(Click("noThanksBtn"));
  ASSERT_TRUE(WaitFor([] { return Shown(gm()->gameOverView); }, 3));
  GameObject* card = gm()->dailyRewardCtrl.get();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->activeInHierarchy());
  EXPECT_NE(card->GetComponent<DailyRewardCtrl>(), nullptr) << "the game-over panel has no daily reward card in it";
  EXPECT_FALSE(card->transform().children().empty()) << "the daily card's place is empty";
}

// The phone's back key on the home menu: the first press warns, a second within 3 s quits.
TEST_F(FullRun, BackTwiceOnTheHomeMenuQuits) {
  Launch("apple");
  ASSERT_TRUE(WaitVisible("playBtn"));
  eng->RunSeconds(1);
  Back();
  EXPECT_FALSE(eng->quitRequested());
  ASSERT_NE(Toast::instance, nullptr);
  EXPECT_EQ(Toast::instance->currentText(), "Press again to exit game");
  eng->RunSeconds(2.5);
  Back();
  EXPECT_TRUE(eng->quitRequested());
}

}  // namespace
