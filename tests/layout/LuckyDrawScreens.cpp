// The lucky draw's screens for the layout check, reached as a player reaches them: from the home
// menu's lucky-draw buttons.
#include "engine/InputScript.h"
#include "engine/Prefs.h"
#include "engine/UI.h"
#include "luckydraw/GGKPanel.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "luckydraw/ScratchMask.h"
#include "tests/layout/Screens.h"

using namespace engine;
using layouttest::RegisterScreen;
using layouttest::ScreenRun;

namespace {

// From a fresh money-mode launch: past the welcome, then the home button of one game.
void Open(ScreenRun& r, const std::string& homeButton) {
  r.PastTheWelcome();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(r.WaitVisible(homeButton, 3));
  ASSERT_TRUE(r.Click(homeButton));
  ASSERT_TRUE(r.WaitFor([&] { return r.eng->scenes().activeScene() == "LuckyDrawScene" && LuckyDrawMenu::sInstance; }, 4));
  r.eng->RunSeconds(1);
  // The toast of the balance refresh may pass over the screen.
  r.options.ignore.push_back("Toast");
}

// The reward panel as a prize shows it (kind 1 cash, 2 coins), over the slot machine.
void Reward(ScreenRun& r, int id, int kind, float value) {
  Open(r, "lhjBtn");
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(LDGetRewardPanel::sInstance);
  LDGetRewardPanel::sInstance->ShowReward(id, kind, value);
  r.eng->RunSeconds(0.5);
}

void OpenCard(ScreenRun& r) {
  Open(r, "ggkBtn");
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(r.Click("card0"));
  ASSERT_TRUE(r.WaitVisible("closeBtn", 2));
  // The cover lies over the grid's labels: that is what it is for.
  r.options.allowOverlap.push_back({"Text", "maskImage"});
}

RegisterScreen kLuckyDraw[] = {
    RegisterScreen{{"lucky draw: slot machine", "money", [](ScreenRun& r) { Open(r, "lhjBtn"); }, {"homeBtn", "moneyBtn", "coinBtn", "lhjBtn", "zzpBtn", "ggkBtn", "helpBtn", "reelWindow0", "reelWindow1", "reelWindow2", "useCountText", "startGameBtn"}}},
    RegisterScreen{{"lucky draw: slot machine help", "money",
                    [](ScreenRun& r) {
                      Open(r, "lhjBtn");
                      if (::testing::Test::HasFatalFailure()) return;
                      ASSERT_TRUE(r.Click("helpBtn"));
                      ASSERT_TRUE(r.WaitVisible("closeHelpBtn", 1));
                    }, {"closeHelpBtn", "moneyBtn", "coinBtn"}}},
    RegisterScreen{{"lucky draw: spin wheel", "money", [](ScreenRun& r) { Open(r, "zzpBtn"); }, {"homeBtn", "moneyBtn", "coinBtn", "lhjBtn", "zzpBtn", "ggkBtn", "wheelShadow", "useCountText", "startGameBtn"}}},
    RegisterScreen{{"lucky draw: scratch cards", "money", [](ScreenRun& r) { Open(r, "ggkBtn"); }, {"homeBtn", "moneyBtn", "coinBtn", "lhjBtn", "zzpBtn", "ggkBtn", "cardViewPart", "card0", "card1", "card2", "card3"}}},
    RegisterScreen{{"lucky draw: open card", "money",
                    [](ScreenRun& r) {
                      OpenCard(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      // Half rubbed off: the grid shows through the cover.
                      ScratchMask* m = GGKPanel::sInstance->scratchCard->scratchMask.get();
                      for (int y = m->height() / 2; y < m->height(); y += 120)
                        for (int x = 0; x < m->width(); x += 120) m->Scratch(x, y);
                    }, {"moneyBtn", "coinBtn", "actionShowCard", "closeBtn", "scratchCard"}}},
    RegisterScreen{{"lucky draw: reward panel", "money",
                    [](ScreenRun& r) {
                      Open(r, "lhjBtn");
                      if (::testing::Test::HasFatalFailure()) return;
                      ASSERT_TRUE(r.Click("startGameBtn"));
                      ASSERT_TRUE(r.WaitVisible("okBtn", 6));
                      r.eng->RunSeconds(0.5);
                    }, {"okBtn", "coinBtn", "moneyBtn"}}},
    RegisterScreen{{"lucky draw: reward panel of cash", "money", [](ScreenRun& r) { Reward(r, 44, 1, 0.5f); },
                    {"okBtn", "moneyPart"}}},
    RegisterScreen{{"lucky draw: reward panel of coins", "money", [](ScreenRun& r) { Reward(r, 34, 2, 200000); },
                    {"okBtn", "coinPart"}}},
    RegisterScreen{{"lucky draw: unlock more cards", "money",
                    [](ScreenRun& r) {
                      Open(r, "ggkBtn");
                      if (::testing::Test::HasFatalFailure()) return;
                      PlayerPrefs::SetInt("ggk_today_use_count", 3);
                      ASSERT_TRUE(r.Click("card0"));
                      ASSERT_TRUE(r.WaitVisible("unlockBtn", 2));
                    }, {"unlockBtn", "thanksBtn", "message"}}},
};

}  // namespace
