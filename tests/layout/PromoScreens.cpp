// The home menu and the game-over panel with the cross-promotion widget on show, for the layout
// check: the widget has a place of its own on both, at every shape.
#include "engine/SceneManager.h"
#include "promo/CrossPromotionSdk.h"
#include "promo/CrossPromotionWidget.h"
#include "rewards/PropCtrl.h"
#include "tests/layout/Screens.h"

using namespace engine;
using layouttest::RegisterScreen;
using layouttest::ScreenRun;

namespace {

// Past the welcome, with the client's material in the cache and the player far enough in the
// game (six stages) for the widget to be offered.
void WithPromotion(ScreenRun& r) {
  r.PastTheWelcome();
  if (::testing::Test::HasFatalFailure()) return;
  CrossPromotionSdk::Instance();
  ASSERT_TRUE(r.WaitWall([] { return ScreenRun::AllDownloaded(); }, 15));
  PropCtrl::s_MaxLevelLife = 6;
}

void WidgetShown(ScreenRun& r) {
  ASSERT_TRUE(r.WaitWall([&] { return r.Visible("m_Icon"); }, 5)) << "the widget did not show";
  r.eng->RunSeconds(0.5);
}

void HomeWithWidget(ScreenRun& r) {
  WithPromotion(r);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(r.eng->scenes().LoadSceneNow("HomeScene"));
  WidgetShown(r);
}

void GameOverWithWidget(ScreenRun& r) {
  WithPromotion(r);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(r.Click("playBtn"));
  ASSERT_TRUE(r.WaitFor([&] { return r.eng->scenes().activeScene() == "GameScene" && r.readyKnife(); }, 4));
  r.eng->RunSeconds(0.6);
  r.gm()->gameLife = 1;
  r.gm()->GameOver();
  ASSERT_TRUE(r.WaitVisible("noThanksBtn", 2));
  ASSERT_TRUE(r.Click("noThanksBtn"));
  ASSERT_TRUE(r.WaitVisible("restartBtn", 4));
  WidgetShown(r);
  r.DismissInterstitials();
}

RegisterScreen kPromoScreens[] = {
    RegisterScreen{{"home with cross-promotion", "money", HomeWithWidget}},
    RegisterScreen{{"game over with cross-promotion", "money", GameOverWithWidget}},
};

}  // namespace
