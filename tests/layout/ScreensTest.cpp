// Every screen and panel a player can reach holds its layout on every screen shape the game runs
// on: a 9:19.5 and a 9:16 phone, a 3:4 tablet and a 16:9 landscape window. Each run launches the
// app, brings it to the screen, and runs the layout check (see tests/common/LayoutCheck.h); a
// failure names the screen, the shape and the two objects. With KNIFE_LAYOUT_SHOTS set to a
// folder, every checked screen is also saved there as a picture.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "cashout/CompanySDKInterfacesBrivo.h"
#include "core/Circle.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/RandomKnife.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "home/NewBieUI.h"
#include "home/RatingPanel.h"
#include "shell/DialogController.h"
#include "tests/layout/Screens.h"

using namespace engine;
using layouttest::RegisterScreen;
using layouttest::ScreenRun;

namespace {

// Static RegisterScreen entries fill one shared list before main() runs, and the Screens suite
// pairs each entry with the shapes below. A run launches the app in the entry's mode at the
// shape's size, calls the entry's steps and checks the layout they leave on screen. The steps
// build on each other: past the welcome, into a stage, then to a lost game. Resized checks one
// running app across several window sizes, and DocPictures reuses the entries to save pictures.
// Steps report trouble through gtest's fatal-failure flag, so a caller tests it before going on.
struct Shape {
  const char* name;
  int w, h;
};

// The names go into test names and picture files, so they hold only letters, digits and
// underscores: 540x1170 is 9:19.5 and is written 9x19_5.
const Shape kShapes[] = {
    {"9x19_5", 540, 1170},   // a tall phone
    {"9x16", 540, 960},      // the reference phone
    {"3x4", 1536, 2048},     // a tablet held upright
    {"16x9", 1920, 1080},    // a landscape window
};

// --- steps shared by the screens --------------------------------------------------------------

// The plain home menu, past the newcomer guide and the first reward.
void PastTheWelcome(ScreenRun& r) { r.PastTheWelcome(); }

void InGame(ScreenRun& r) {
  PastTheWelcome(r);
  // A failed ASSERT returns only from the function it stands in, so the caller would carry on in
  // the wrong scene. Every helper built on another one needs this test before its next step.
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(r.Click("playBtn"));
  // Both conditions matter: the scene can be active before a knife is ready to throw.
  ASSERT_TRUE(r.WaitFor([&] { return r.eng->scenes().activeScene() == "GameScene" && r.readyKnife(); }, 4));
  r.eng->RunSeconds(0.6);  // the target's entrance
}

// The target and the items on its rim: the HUD keeps clear of them.
void KeepTargetClear(ScreenRun& r) {
  // With no game manager or no target there is nothing to keep clear, so this returns quietly.
  // Callers may therefore use it straight after InGame() without testing for a failure first.
  Circle* c = r.gm() ? r.gm()->currentCircle.get() : nullptr;
  if (!c) return;
  // Half the side of a square around the target, with 15% added for what sticks out of the rim. A
  // radius of 1 at scale 2 gives a reach of 2.3 and a box 4.6 world units wide.
  const float reach = c->radius * c->transform().lossyScale().x * 1.15f;
  // The box is worked out in screen coordinates at the moment of the call and added to the list.
  // After a resize it is stale, so clear the list before calling again.
  r.options.keepClear.push_back(
      {"target", layoutcheck::WorldToScreenBox(c->transform().position(), {2 * reach, 2 * reach}), {"circleMoney"}});
}

// Runs `seconds`, closing each interstitial ad the game shows at a break, as a player would.
void RunClosingAds(ScreenRun& r, double seconds) {
  // The time is run in slices of 0.1 s, so an ad that opens midway is dismissed at the end of its
  // slice instead of covering the screen until the check. The last slice may run slightly past the
  // deadline.
  const double end = Time::unscaledTime() + seconds;
  while (Time::unscaledTime() < end) {
    r.eng->RunSeconds(0.1);
    r.DismissInterstitials();
  }
}

void LoseTheGame(ScreenRun& r) {
  InGame(r);
  if (::testing::Test::HasFatalFailure()) return;
  // Set before GameOver(), which then runs with exactly one life whatever the stage began with.
  // The wait below ends on the continue offer, which is the state the "continue" entries check.
  r.gm()->gameLife = 1;
  r.gm()->GameOver();
  ASSERT_TRUE(r.WaitVisible("watchAdBtn", 2));
  r.eng->RunSeconds(0.5);
}

void GameOverPanel(ScreenRun& r) {
  LoseTheGame(r);
  if (::testing::Test::HasFatalFailure()) return;
  // Declining the offer leads on to the game-over panel, but not at once, hence the wait for
  // restartBtn. Ads are then closed for two seconds so that none lies over the panel when it is
  // checked.
  ASSERT_TRUE(r.Click("noThanksBtn"));
  ASSERT_TRUE(r.WaitVisible("restartBtn", 4));
  RunClosingAds(r, 2);
}

void Boss(ScreenRun& r, int stageBefore) {
  InGame(r);
  if (::testing::Test::HasFatalFailure()) return;
  // As when the stage's last knife sticks: the target bursts, then the next stage is asked for.
  r.gm()->HideCircle();
  // The stage must be set before NextLevel(), which moves on from it: 4 is used to reach the boss
  // intro and 5 the outro.
  GameManager::SetStage(stageBefore);
  r.gm()->NextLevel();
  RunClosingAds(r, 0.8);  // the banner has popped in
}

// `open` is a plain function pointer, so a lambda passed here must capture nothing, like the one
// that opens the slot. The close button is the sign, common to these pages, that the page is up.
void CashPage(ScreenRun& r, void (*open)()) {
  PastTheWelcome(r);
  if (::testing::Test::HasFatalFailure()) return;
  open();
  ASSERT_TRUE(r.WaitVisible("brivoCloseBtn", 2));
}

// --- the table --------------------------------------------------------------------------------

RegisterScreen kScreens[] = {
    RegisterScreen{{"newcomer guide", "money",
                    [](ScreenRun& r) {
                      // PastTheWelcome() is left out here because it would take the app beyond the
                      // guide this entry is about. The instance is tested before IsShow(), since
                      // it may still be null on the first polls.
                      ASSERT_TRUE(r.WaitFor([] { return NewBieUI::s_Instance && NewBieUI::s_Instance->IsShow(); }, 2));
                      r.eng->RunSeconds(0.5);
                    }}},
    RegisterScreen{{"first reward", "money",
                    [](ScreenRun& r) {
                      ASSERT_TRUE(r.WaitFor([] { return NewBieUI::s_Instance && NewBieUI::s_Instance->IsShow(); }, 2));
                      // Closing the guide is what brings up the first reward, so its button is
                      // waited for and left unpressed.
                      ASSERT_TRUE(r.Click("CloseBtn"));
                      ASSERT_TRUE(r.WaitVisible("m_ClickOutBtn", 3));
                      r.eng->RunSeconds(0.5);
                    }}},
    RegisterScreen{{"home", "money", PastTheWelcome,
                    {"playBtn", "shopBtn", "giftButton", "rateBtn", "settingsBtn", "termsBtn", "rewardBtn", "cashBtn", "helpBtn", "zzpBtn", "lhjBtn", "ggkBtn"}}},
    RegisterScreen{{"home (money-free)", "apple", PastTheWelcome}},
    RegisterScreen{{"shop", "money",
                    [](ScreenRun& r) {
                      PastTheWelcome(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      ASSERT_TRUE(r.Click("shopBtn"));
                      r.eng->RunSeconds(0.6);
                    }, {"CloseBtn", "unlockNowBtn", "unlockRandomBtn", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"}}},
    RegisterScreen{{"settings", "money",
                    [](ScreenRun& r) {
                      PastTheWelcome(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      ASSERT_TRUE(r.Click("settingsBtn"));
                      r.eng->RunSeconds(0.6);
                    }, {"CloseBtn", "soundSelBtn", "vibrationSelBtn", "contactUsBtn", "policyBtn", "termsuseBtn"}}},
    RegisterScreen{{"rating", "money",
                    [](ScreenRun& r) {
                      PastTheWelcome(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      // The panel is opened by a direct call, and two frames pass before the click
                      // so that the stars are there to be hit. Choosing star4 puts the panel in
                      // its rated state for the check.
                      RatingPanel::ShowOnTopBar();
                      r.eng->RunFrames(2);
                      ASSERT_TRUE(r.Click("star4"));
                      r.eng->RunSeconds(0.6);
                    }, {"CloseBtn", "OKBtn", "star1", "star2", "star3", "star4", "star5"}}},
    RegisterScreen{{"daily panel", "money",
                    [](ScreenRun& r) {
                      PastTheWelcome(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      ASSERT_TRUE(r.Click("rewardBtn"));
                      r.eng->RunSeconds(0.6);
                    }}},
    RegisterScreen{{"daily reward collected", "money",
                    [](ScreenRun& r) {
                      PastTheWelcome(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      // Level 12 reached today: the first cell can be claimed.
                      PropCtrl::s_MaxLevelToday = 12;
                      // These are static values that outlive a single run, so both level counts
                      // and the reward list are set here rather than taken as found. It has to
                      // happen before the click that opens the panel.
                      PropCtrl::s_LastMaxLevelToday = 12;
                      PropCtrl::s_TodayRewardList.clear();
                      ASSERT_TRUE(r.Click("rewardBtn"));
                      r.eng->RunSeconds(0.6);
                      ASSERT_TRUE(r.Click("cell0"));
                      ASSERT_TRUE(r.WaitVisible("m_GetRewardPage", 3));
                      r.eng->RunSeconds(0.8);
                    }, {"m_GetRewardPage"}}},
    RegisterScreen{{"first reward claimed", "money",
                    [](ScreenRun& r) {
                      ASSERT_TRUE(r.WaitFor([] { return NewBieUI::s_Instance && NewBieUI::s_Instance->IsShow(); }, 2));
                      ASSERT_TRUE(r.Click("CloseBtn"));
                      ASSERT_TRUE(r.WaitVisible("m_ClickOutBtn", 3));
                      // The "first reward" entry stops before this click; here the reward is taken
                      // and the screen is checked 0.7 s later.
                      ASSERT_TRUE(r.Click("m_ClickOutBtn"));
                      r.eng->RunSeconds(0.7);
                    }}},
    RegisterScreen{{"gift", "money",
                    [](ScreenRun& r) {
                      PastTheWelcome(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      ASSERT_TRUE(r.Click("giftButton"));
                      r.eng->RunSeconds(0.4);
                    }}},
    RegisterScreen{{"back-key toast", "money",
                    [](ScreenRun& r) {
                      PastTheWelcome(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      r.Back();
                      r.eng->RunSeconds(0.5);
                    }}},
    RegisterScreen{{"shop (money-free)", "apple",
                    [](ScreenRun& r) {
                      PastTheWelcome(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      ASSERT_TRUE(r.Click("shopBtn"));
                      r.eng->RunSeconds(0.6);
                    }}},
    RegisterScreen{{"dialog", "money",
                    [](ScreenRun& r) {
                      PastTheWelcome(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      ASSERT_TRUE(DialogController::instance);
                      // The callbacks are null because the dialog is only looked at: no step
                      // presses its buttons.
                      DialogController::instance->ShowYesNoDialog("Quit game?", "Your progress is saved.\nSee you soon!",
                                                                  nullptr, nullptr);
                      r.eng->RunSeconds(0.6);
                    }}},
    RegisterScreen{{"game in play", "money",
                    [](ScreenRun& r) {
                      InGame(r);
                      KeepTargetClear(r);
                    }}},
    RegisterScreen{{"game in play (money-free)", "apple",
                    [](ScreenRun& r) {
                      InGame(r);
                      KeepTargetClear(r);
                    }}},
    RegisterScreen{{"minimum-money notice", "money",
                    [](ScreenRun& r) {
                      InGame(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      GeneralFunction::intance->OnShowMoneyPanel();
                      r.eng->RunFrames(2);
                    }}},
    RegisterScreen{{"boss intro", "money", [](ScreenRun& r) { Boss(r, 4); }}},
    RegisterScreen{{"boss outro", "money", [](ScreenRun& r) { Boss(r, 5); }}},
    RegisterScreen{{"random knife", "money",
                    [](ScreenRun& r) {
                      InGame(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      // A borrowed pointer: the game manager's object keeps ownership. The view is
                      // shown first and the draw started after it, and 1.7 s pass before the check
                      // expects the three choices and the button.
                      RandomKnife* rk = r.gm()->randomKnifeObj.get();
                      ASSERT_TRUE(rk);
                      rk->ShowView(true);
                      rk->StartRandom();
                      r.eng->RunSeconds(1.7);
                    }, {"chooseKnifeBtn0", "chooseKnifeBtn1", "chooseKnifeBtn2", "randomClickBtn"}}},
    RegisterScreen{{"continue", "money", LoseTheGame}},
    RegisterScreen{{"continue declined", "money",
                    [](ScreenRun& r) {
                      LoseTheGame(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      // Declined: the stage's money is lost before the game-over panel.
                      ASSERT_TRUE(r.Click("noThanksBtn"));
                      // Stops partway between the decline and the game-over panel. GameOverPanel()
                      // makes the same click and waits for restartBtn; here the run is kept to 0.4
                      // s so that the effect is still visible.
                      r.eng->RunSeconds(0.4);
                      ASSERT_TRUE(r.Visible("moneyBrokenEffect"));
                    }}},
    RegisterScreen{{"continue (money-free)", "apple", LoseTheGame}},
    RegisterScreen{{"game over", "money", GameOverPanel}},
    RegisterScreen{{"game over (money-free)", "apple", GameOverPanel}},
    RegisterScreen{{"rewarded ad", "money",
                    [](ScreenRun& r) {
                      LoseTheGame(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      // The condition also acts: on each poll it presses watchAdBtn for as long as
                      // that button is visible, and it succeeds once the ad's close button shows.
                      // One press is not relied on to open the ad.
                      ASSERT_TRUE(r.WaitFor(
                          [&] {
                            if (r.Visible("adCloseBtn")) return true;
                            if (r.Visible("watchAdBtn")) InputScript::Click(*r.eng, "watchAdBtn");
                            return false;
                          },
                          9));
                      r.eng->RunSeconds(0.5);
                      // Checks the ad while it is still counting down. The test body checks again
                      // after the steps, so the finished state is covered as well.
                      r.checkNow("rewarded ad");
                      // Watched to its end: the countdown says the reward is there.
                      r.eng->RunSeconds(6);
                    }}},
    RegisterScreen{{"cash-reward: cash out", "money", [](ScreenRun& r) { CashPage(r, CompanySDKInterfacesBrivo::OpenCashOut); }}},
    RegisterScreen{{"cash-reward: account", "money", [](ScreenRun& r) { CashPage(r, CompanySDKInterfacesBrivo::OpenDetail); }}},
    RegisterScreen{{"cash-reward: gift cards", "money", [](ScreenRun& r) { CashPage(r, CompanySDKInterfacesBrivo::OpenGiftCard); }}},
    RegisterScreen{{"cash-reward: slot", "money",
                    [](ScreenRun& r) { CashPage(r, [] { CompanySDKInterfacesBrivo::ShowSlot(1); }); }}},
};

// gtest finds this by argument-dependent lookup and prints the name in failure messages; without
// it the shape would appear as raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

using Param = std::tuple<layouttest::Screen, Shape>;

// Has the same name as the function that returns the list, which is why that call is written with
// its namespace, layouttest::Screens().
class Screens : public ScreenRun, public ::testing::WithParamInterface<Param> {};

TEST_P(Screens, HoldTheirLayout) {
  const auto& [screen, shape] = GetParam();
  Launch(screen.mode, shape.w, shape.h);
  const std::string shapeName =
      std::string(shape.name) + " (" + std::to_string(shape.w) + "x" + std::to_string(shape.h) + ")";
  // Must be set before reach() runs, because steps may call it and an empty std::function throws.
  // It captures locals of this test by reference, so it is valid only while the test body runs.
  checkNow = [&](const std::string& name) {
    eng->RunFrames(1);
    auto problems = layoutcheck::Check(options);
    // A non-fatal check, so the picture below is saved even when the layout fails, which is when
    // it helps most.
    EXPECT_TRUE(problems.empty()) << layoutcheck::Describe(problems, name, shapeName);
    if (const char* dir = std::getenv("KNIFE_LAYOUT_SHOTS"); dir && *dir) {
      std::filesystem::create_directories(dir);
      std::string file = name + "_" + shape.name;
      // Turns the name into a plain file name: "game over (money-free)" at 9x16 becomes
      // game_over__money_free__9x16. The cast is needed because isalnum() is undefined for
      // negative char values.
      for (char& c : file)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
      eng->renderer().SaveScreenshot(std::string(dir) + "/" + file + ".png");
    }
  };
  screen.reach(*this);
  if (HasFatalFailure()) return;
  // Non-fatal too, so one run lists all the missing controls and still goes on to the layout
  // check. An entry that names no controls skips the loop.
  for (const std::string& n : screen.shows) EXPECT_TRUE(Visible(n)) << screen.name << " does not show " << n;
  checkNow(screen.name);
}

// gtest accepts only letters, digits and underscores here and wants each name to be unique. "boss
// intro" at 9x16 becomes boss_intro_9x16; two entries whose names differ only in punctuation would
// clash.
std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
  std::string s = std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

// gtest evaluates the generators when it registers the tests from InitGoogleTest(), after static
// initialisation. That is why entries registered in another source file are included whatever the
// link order.
INSTANTIATE_TEST_SUITE_P(AllShapes, Screens,
                         ::testing::Combine(::testing::ValuesIn(layouttest::Screens()), ::testing::ValuesIn(kShapes)),
                         ParamName);

}  // namespace

// The window is resized while the game runs (a phone turned, a desktop window dragged): the home
// menu and a stage in play lay themselves out again for each size, their backdrops still cover
// the whole window, and the target keeps its size.
class Resized : public ScreenRun {
 protected:
  // Two frames let the interface follow the new size before anything is measured. The size is read
  // back from the renderer, so the helper takes no dimensions and judges the window as it really
  // is.
  void ExpectLaidOut(const std::string& what) {
    eng->RunFrames(2);
    const std::string shape = std::to_string(eng->renderer().width()) + "x" + std::to_string(eng->renderer().height());
    auto problems = layoutcheck::Check(options);
    EXPECT_TRUE(problems.empty()) << layoutcheck::Describe(problems, what, shape);
    const Rect screen{0, 0, float(eng->renderer().width()), float(eng->renderer().height())};
    for (const UI::DrawnElement& d : UI::DrawnElements())
      if (d.object->name() == "background" || d.object->name() == "gameOverBG") {
        // Each edge may fall short by half a pixel for rounding: at 1920x1080 a backdrop may start
        // at 0.5 and must reach at least 1919.5 across and 1079.5 down.
        EXPECT_TRUE(d.screenRect.x <= 0.5f && d.screenRect.y <= 0.5f && d.screenRect.x + d.screenRect.w >= screen.w - 0.5f &&
                    d.screenRect.y + d.screenRect.h >= screen.h - 0.5f)
            << what << " @ " << shape << ": " << d.object->name() << " leaves part of the window bare";
      }
  }
};

TEST_F(Resized, PhoneToLandscapeAndBackRelaysEverything) {
  Launch("money", 540, 960);
  PastTheWelcome();
  ASSERT_FALSE(HasFatalFailure());
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{540, 960}, std::pair{1536, 2048}}) {
    ASSERT_TRUE(eng->renderer().Resize(w, h));
    ExpectLaidOut("home");
  }
  // The loop leaves the window at tablet size. Going back to 540x960 before play starts makes the
  // phone the baseline for the target's size.
  ASSERT_TRUE(eng->renderer().Resize(540, 960));
  ASSERT_TRUE(Click("playBtn"));
  ASSERT_TRUE(WaitFor([&] { return eng->scenes().activeScene() == "GameScene" && readyKnife(); }, 4));
  eng->RunSeconds(0.6);
  Circle* c = gm()->currentCircle.get();
  ASSERT_TRUE(c);
  // Divides the target's width in pixels by the window's height. A target 320 wide at height 960
  // gives 0.333, so at height 1080 it should be 360 wide. Only the box's width is used, so the 1
  // given as its height has no effect.
  auto targetHeightShare = [&] {
    // The target's size against the window's height: the same on a phone and in landscape.
    Rect box = layoutcheck::WorldToScreenBox(c->transform().position(), {2 * c->radius * c->transform().lossyScale().x, 1});
    return box.w / float(eng->renderer().height());
  };
  const float phone = targetHeightShare();
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{540, 960}}) {
    ASSERT_TRUE(eng->renderer().Resize(w, h));
    // Drops the box measured at the previous size; otherwise the check would also guard the place
    // where the target used to be.
    options.keepClear.clear();
    KeepTargetClear(*this);
    ExpectLaidOut("game in play");
    EXPECT_NEAR(targetHeightShare(), phone, 0.01f) << w << "x" << h;
  }
}

// The pictures of docs/screenshots (scripts/screenshots writes them): a few screens of the table
// at the shapes the README shows, taken only when KNIFE_SHOT_DIR names a folder.
struct DocPicture {
  // `screen` must match the name of a registered entry exactly. `file` has no extension and also
  // serves as the test's name, so it has to be unique and hold only letters, digits and
  // underscores.
  const char* screen;
  int w, h;
  const char* file;
};

void PrintTo(const DocPicture& d, std::ostream* os) { *os << d.file; }

class DocPictures : public ScreenRun, public ::testing::WithParamInterface<DocPicture> {};

TEST_P(DocPictures, AreTakenOnRequest) {
  const char* dir = std::getenv("KNIFE_SHOT_DIR");
  if (!dir || !*dir) GTEST_SKIP() << "KNIFE_SHOT_DIR is not set";
  const layouttest::Screen* screen = nullptr;
  // The loop does not stop at a match, so with duplicate names the last entry registered is taken.
  // The pointer stays good because nothing is added to the list while tests run.
  for (const auto& s : layouttest::Screens())
    if (s.name == GetParam().screen) screen = &s;
  ASSERT_TRUE(screen) << GetParam().screen;
  Launch(screen->mode, GetParam().w, GetParam().h);
  // Does nothing, but has to be there: steps such as those of "rewarded ad" call checkNow, and
  // calling an empty std::function throws.
  checkNow = [](const std::string&) {};
  screen->reach(*this);
  ASSERT_FALSE(HasFatalFailure());
  eng->RunFrames(1);
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(eng->renderer().SaveScreenshot(std::string(dir) + "/" + GetParam().file + ".png"));
}

INSTANTIATE_TEST_SUITE_P(
    Docs, DocPictures,
    ::testing::Values(DocPicture{"home", 768, 1024, "home_3x4"}, DocPicture{"home", 1280, 720, "home_16x9"},
                      DocPicture{"game in play", 768, 1024, "play_3x4"}, DocPicture{"game in play", 1280, 720, "play_16x9"},
                      DocPicture{"game over", 768, 1024, "game_over_3x4"}, DocPicture{"game over", 1280, 720, "game_over_16x9"},
                      DocPicture{"continue", 540, 960, "continue_money"},
                      DocPicture{"continue declined", 540, 960, "continue_money_declined"},
                      DocPicture{"cash-reward: cash out", 540, 960, "cash_out"},
                      DocPicture{"home with cross-promotion", 540, 1170, "home_promo_9x19_5"},
                      DocPicture{"home with cross-promotion", 540, 960, "home_promo_9x16"},
                      DocPicture{"home with cross-promotion", 768, 1024, "home_promo_3x4"},
                      DocPicture{"home with cross-promotion", 1280, 720, "home_promo_16x9"},
                      DocPicture{"game over with cross-promotion", 540, 1170, "game_over_promo_9x19_5"},
                      DocPicture{"game over with cross-promotion", 540, 960, "game_over_promo_9x16"},
                      DocPicture{"game over with cross-promotion", 768, 1024, "game_over_promo_3x4"},
                      DocPicture{"game over with cross-promotion", 1280, 720, "game_over_promo_16x9"}),
    [](const auto& info) { return std::string(info.param.file); });
