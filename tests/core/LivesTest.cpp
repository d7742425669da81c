// Lives, the continue offer and the game-over panel, played with taps on a target that does not
// turn (so every knife after the first bounces off it).
#include "GameFixture.h"

#include "ads/AdCtrl.h"
#include "core/GeneralFunction.h"
#include "engine/Time.h"
#include "host/RegisterAll.h"
#include "shell/GlobalConfig.h"
#include "shell/Toast.h"

using namespace coretest;

class LivesTest : public GameTest {
 protected:
  void StartStill(int knives = 9) {
    LevelData::SetDefault(Levels(Tpl("W", knives, {})));
    LoadGame();
    ThrowAndSettle();  // the knife the others will bounce off
  }
  // Bounces knives until the given number of lives is gone.
  void LoseLives(int n) {
    for (int i = 0; i < n; ++i) {
      int before = gm()->gameLife;
      ThrowAndSettle();
      ASSERT_TRUE(RunUntil([&] { return gm()->gameLife == before - 1; }, 1));
    }
  }
  bool Shown(const engine::ObjRef& r) { return r.get() && r.get()->activeInHierarchy(); }
  std::string Relive(int n) {
    auto a = StatArgs("knife_game_relive", n);
    return a.size() > 2 ? std::get<std::string>(a[2]) : "";
  }
};

TEST_F(LivesTest, LosingTheLastLifeOpensATenSecondOffer) {
  StartStill();
  LoseLives(2);
  EXPECT_FALSE(GameManager::isGameOver);
  EXPECT_FALSE(Shown(gm()->adsShowView));
  LoseLives(1);
  EXPECT_TRUE(GameManager::isGameOver);
  ASSERT_TRUE(Shown(gm()->adsShowView));
  EXPECT_FALSE(circle()->gameObject()->activeSelf());  // the target is hidden meanwhile
  EXPECT_FALSE(gm()->normalStage->activeSelf());
  EXPECT_EQ(gm()->leftTimeText->text(), "10");
  EXPECT_EQ(gm()->adSocreLbl->text(), "1");
  auto fail = StatArgs("knife_game_fail");
  ASSERT_EQ(fail.size(), 5u);
  EXPECT_EQ(std::get<std::string>(fail[3]), "1");
  RunSeconds(5.0);
  EXPECT_NEAR(gm()->adTimerImage->fillAmount, 0.5f, 0.03f);
  RunSeconds(4.7);
  EXPECT_TRUE(Shown(gm()->adsShowView));
  EXPECT_FALSE(Shown(gm()->gameOverView));
  ASSERT_TRUE(RunUntil([&] { return Shown(gm()->gameOverView); }, 0.8));
  EXPECT_FALSE(Shown(gm()->adsShowView));
  EXPECT_EQ(gm()->gameOverStageLbl->text(), "Level 1");
  EXPECT_TRUE(gm()->bNoThanks);
}

TEST_F(LivesTest, WatchAdWithNoVideoReadyShowsTheToastAndTheCountdownGoesOn) {
  StartStill();
  LoseLives(3);
  RunSeconds(2);
  ASSERT_TRUE(Click("watchAdBtn"));
  ASSERT_NE(Toast::instance, nullptr);
  EXPECT_EQ(Toast::instance->currentText(), "Sorry.no videos.Please try later.");
  EXPECT_EQ(gm()->usedAdContinue, 5);
  ASSERT_TRUE(RunUntil([&] { return Shown(gm()->gameOverView); }, 9));
}

TEST_F(LivesTest, DeclineIsIgnoredTheSecondTime) {
  StartStill();
  LoseLives(3);
  ASSERT_TRUE(Click("noThanksBtn"));
  EXPECT_TRUE(Shown(gm()->gameOverView));
  gm()->CancleAdsShow();
  eng->RunFrames(3);
  EXPECT_TRUE(Shown(gm()->gameOverView));
  int views = 0;
  for (const auto& op : StatOps()) views += op == "knife_game_fail";
  EXPECT_EQ(views, 1);
}

TEST_F(LivesTest, FiveContinuesByAdAndTheSixthLossEndsTheGame) {
  host::RegisterAll(*eng);
  eng->host().Register("com.korv.companysdk.statistic.KorvStatisticsManager", stats);
  StartStill();
  engine::GameObject::Create("adctrl")->AddComponent<AdCtrl>();
  for (int round = 0; round < 5; ++round) {
    LoseLives(3);
    ASSERT_TRUE(Shown(gm()->adsShowView)) << "round " << round;
    // The ad may still be loading: press until the ad is on screen, then sit through it.
    double nextPress = 0;
    ASSERT_TRUE(RunUntil([&] {
      if (ActiveUI("adCloseBtn")) return true;
      if (ActiveUI("watchAdBtn") && engine::Time::time() >= nextPress) {
        engine::InputScript::Click(*eng, "watchAdBtn");
        nextPress = engine::Time::time() + 0.5;
      }
      return false;
    }, 9)) << "round " << round;
    EXPECT_EQ(gm()->usedAdContinue, 4 - round);
    // A rewarded ad pays only when it has played its length (5 s) before it is closed.
    nextPress = engine::Time::time() + 5.5;
    ASSERT_TRUE(RunUntil([&] {
      if (ActiveUI("adCloseBtn") && engine::Time::time() >= nextPress) {
        engine::InputScript::Click(*eng, "adCloseBtn");
        nextPress = engine::Time::time() + 0.5;
      }
      return !GameManager::isGameOver;
    }, 12)) << "round " << round;
    EXPECT_EQ(gm()->gameLife, 3);
    EXPECT_FALSE(Shown(gm()->adsShowView));
    EXPECT_TRUE(circle()->gameObject()->activeSelf());
    // The knife that bounced last is given back once it has faded.
    ASSERT_TRUE(WaitForKnife(2)) << "round " << round;
  }
  // The first three continues of a game count as 1, the fourth 2, the fifth 3.
  EXPECT_EQ(Relive(0), "1");
  EXPECT_EQ(Relive(1), "1");
  EXPECT_EQ(Relive(2), "1");
  EXPECT_EQ(Relive(3), "2");
  EXPECT_EQ(Relive(4), "3");
  LoseLives(3);
  eng->RunFrames(2);
  EXPECT_FALSE(Shown(gm()->adsShowView));
  EXPECT_TRUE(Shown(gm()->gameOverView));
}

TEST_F(LivesTest, AnEqualScoreIsANewBest) {
  struct Case { int stored; bool badge; int after; } cases[] = {{1, true, 1}, {0, true, 1}, {2, false, 2}};
  for (const Case& c : cases) {
    GameManager::SetHighScore(c.stored);
    StartStill();  // scores 1
    LoseLives(3);
    ASSERT_TRUE(Click("noThanksBtn"));
    ASSERT_TRUE(Shown(gm()->gameOverView));
    EXPECT_EQ(gm()->gameOverSocreLbl->text(), "1");
    EXPECT_EQ(gm()->newBestScore->activeSelf(), c.badge) << "stored " << c.stored;
    EXPECT_EQ(GameManager::HighScore(), c.after);
    EXPECT_FALSE(GeneralFunction::intance->lifeImage[0]->gameObject()->activeSelf());  // hearts hidden
  }
}

TEST_F(LivesTest, ExtraLifeIsCappedAtThreeButGrowsInGmMode) {
  LevelData::SetDefault(Levels(Tpl("W", 5, {})));
  LoadGame();
  gm()->OnAddLife();
  EXPECT_EQ(gm()->gameLife, 3);
  gm()->gameLife = 1;
  gm()->OnAddLife();
  EXPECT_EQ(gm()->gameLife, 2);
  PropCtrl::s_IsGmModel = true;
  LoadGame();
  EXPECT_EQ(gm()->gameLife, 99999);
  gm()->OnAddLife();
  EXPECT_EQ(gm()->gameLife, 100000);
}
