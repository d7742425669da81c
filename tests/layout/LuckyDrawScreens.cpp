// The lucky draw's screens for the layout check, reached as a player reaches them: from the home
// menu's lucky-draw buttons.
#include "engine/InputScript.h"
#include "engine/Prefs.h"
#include "engine/UI.h"
#include "home/NewBieUI.h"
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
  if (r.WaitFor([] { return NewBieUI::s_Instance && NewBieUI::s_Instance->IsShow(); }, 1)) {
    ASSERT_TRUE(r.Click("CloseBtn"));
  }
  if (r.WaitVisible("m_ClickOutBtn", 3)) {
    ASSERT_TRUE(r.Click("m_ClickOutBtn"));
    ASSERT_TRUE(r.WaitFor([&] { return !r.Visible("m_ClickOutBtn"); }, 6));
  }
  r.eng->RunSeconds(2);
  ASSERT_TRUE(r.WaitVisible(homeButton, 3));
  ASSERT_TRUE(r.Click(homeButton));
  ASSERT_TRUE(r.WaitFor([&] { return r.eng->scenes().activeScene() == "LuckyDrawScene" && LuckyDrawMenu::sInstance; }, 4));
  r.eng->RunSeconds(1);
  // The toast of the balance refresh may pass over the screen.
  r.options.ignore.push_back("Toast");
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
    RegisterScreen{{"lucky draw: slot machine", "money", [](ScreenRun& r) { Open(r, "lhjBtn"); }}},
    RegisterScreen{{"lucky draw: slot machine help", "money",
                    [](ScreenRun& r) {
                      Open(r, "lhjBtn");
                      if (::testing::Test::HasFatalFailure()) return;
                      ASSERT_TRUE(r.Click("helpBtn"));
                      ASSERT_TRUE(r.WaitVisible("closeHelpBtn", 1));
                    }}},
    RegisterScreen{{"lucky draw: spin wheel", "money", [](ScreenRun& r) { Open(r, "zzpBtn"); }}},
    RegisterScreen{{"lucky draw: scratch cards", "money", [](ScreenRun& r) { Open(r, "ggkBtn"); }}},
    RegisterScreen{{"lucky draw: open card", "money",
                    [](ScreenRun& r) {
                      OpenCard(r);
                      if (::testing::Test::HasFatalFailure()) return;
                      // Half rubbed off: the grid shows through the cover.
                      ScratchMask* m = GGKPanel::sInstance->scratchCard->scratchMask.get();
                      for (int y = m->height() / 2; y < m->height(); y += 120)
                        for (int x = 0; x < m->width(); x += 120) m->Scratch(x, y);
                    }}},
    RegisterScreen{{"lucky draw: reward panel", "money",
                    [](ScreenRun& r) {
                      Open(r, "lhjBtn");
                      if (::testing::Test::HasFatalFailure()) return;
                      ASSERT_TRUE(r.Click("startGameBtn"));
                      ASSERT_TRUE(r.WaitVisible("okBtn", 6));
                      r.eng->RunSeconds(0.5);
                    }}},
    RegisterScreen{{"lucky draw: unlock more cards", "money",
                    [](ScreenRun& r) {
                      Open(r, "ggkBtn");
                      if (::testing::Test::HasFatalFailure()) return;
                      PlayerPrefs::SetInt("ggk_today_use_count", 3);
                      ASSERT_TRUE(r.Click("card0"));
                      ASSERT_TRUE(r.WaitVisible("unlockBtn", 2));
                    }}},
};

}  // namespace
