// The top bar: the back key (first press warns, a second within 3 s quits), the hearts, the
// balance label and the two halves of the bar.
#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "core/GeneralFunction.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "tests/shell/ShellFixture.h"

using namespace engine;

namespace {

class HudTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    toast = Toast::Create(canvas);
    hud = GeneralFunction::Create(canvas);
  }
  int FullHearts() const {
    int n = 0;
    for (auto& h : hud->lifeImage) n += h->gameObject()->activeSelf();
    return n;
  }
  int GreyHearts() const {
    int n = 0;
    for (auto& h : hud->lifeGreyImage) n += h->gameObject()->activeSelf();
    return n;
  }
  Toast* toast = nullptr;
  GeneralFunction* hud = nullptr;
};

TEST_F(HudTest, FirstBackPressWarnsEvenRightAfterLaunch) {
  Seconds(0.5);  // well inside the first 3 s of the run
  Back();
  EXPECT_FALSE(eng->quitRequested());
  EXPECT_EQ(toast->currentText(), "Press again to exit game");
  Seconds(2.5);  // 2.5 s after the first press
  Back();
  EXPECT_TRUE(eng->quitRequested());
}

TEST_F(HudTest, SecondBackPressAfterThreeSecondsWarnsAgain) {
  Seconds(1);
  Back();
  ASSERT_EQ(toast->currentText(), GeneralFunction::kExitToast);
  Seconds(3.1);  // the first warning (2 s + its fade) is gone by now
  EXPECT_EQ(toast->currentText(), "");
  Back();
  EXPECT_FALSE(eng->quitRequested());
  EXPECT_EQ(toast->currentText(), GeneralFunction::kExitToast);
  Seconds(2.9);
  Back();
  EXPECT_TRUE(eng->quitRequested());
}

TEST_F(HudTest, HeartsShowLivesAndHideTogether) {
  EXPECT_EQ(FullHearts() + GreyHearts(), 0) << "hidden when the bar is made";
  struct Case {
    int life, full, grey;
  };
  for (Case c : {Case{3, 3, 0}, Case{1, 1, 2}, Case{0, 0, 3}, Case{99999, 3, 0}}) {
    SCOPED_TRACE(c.life);
    hud->SetLife(c.life);
    EXPECT_EQ(FullHearts(), c.full);
    EXPECT_EQ(GreyHearts(), c.grey);
  }
  hud->SetLifeShow(false);
  EXPECT_EQ(FullHearts() + GreyHearts(), 0);
}

TEST_F(HudTest, BalanceFollowsSuccessfulUpdatesOnlyAndTheBarKeepsOneHalf) {
  RegisterHosts();
  CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
  for (int i = 0; i < 2; ++i) BrivoSDK::Instance()->LaunchEvent(18, nullptr);  // 2 x 2 dollars
  SettleAnswers();
  BrivoSDK::Instance()->UpdateUserInfo();
  SettleAnswers();
  EXPECT_EQ(hud->appleLbl->text(), "$4.00");
  EXPECT_EQ(hud->coinText->text(), std::to_string(BrivoSDK::GetCoin()));

  hud->UpdateGoldInfo(false);  // a failed refresh leaves the label as it was
  EXPECT_EQ(hud->appleLbl->text(), "$4.00");

  EXPECT_TRUE(hud->moneyModelPart->activeSelf());
  EXPECT_FALSE(hud->appleModelPart->activeSelf());
  GameMain::IsCommonUser = true;
  GeneralFunction::UpdateUI();
  EXPECT_FALSE(hud->moneyModelPart->activeSelf());
  EXPECT_TRUE(hud->appleModelPart->activeSelf());
}

TEST_F(HudTest, OneBarForTheWholeRun) {
  EXPECT_EQ(GeneralFunction::Create(canvas), hud);
  eng->scenes().Register("Other", 7, [] {});
  eng->scenes().LoadSceneNow("Other");
  Steps(1);
  EXPECT_EQ(GeneralFunction::intance, hud) << "kept across the scene load";
  hud->DestroySelf();
  EXPECT_FALSE(hud->gameObject()->activeSelf());
  hud->ShowSelf();
  EXPECT_TRUE(hud->gameObject()->activeSelf());
}

}  // namespace
