#pragma once
// The table of screens and panels a player can reach, each checked by the layout check on every
// screen shape (ScreensTest.cpp). A screen is a name, the mode it is played in, and the steps
// that bring a freshly launched app to it (as a player would, or by the calls the game makes).
// A module adds its own panels from any file of this folder:
//
//   static layouttest::RegisterScreen slot{{"lucky draw: slot", "money",
//       [](layouttest::ScreenRun& r) { ...reach it...; }}};
//
// Steps use gtest assertions (a screen that cannot be reached fails its run); `r.options` takes
// the overlaps the screen has by design and the areas that must stay clear. A screen may name the
// controls it must show: each must be on screen when the check runs.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/LayoutCheck.h"
#include "tests/e2e/AppFixture.h"

namespace layouttest {

// The launched app (home menu on screen) plus the check's options for this screen.
class ScreenRun : public e2e::AppTest {
 public:
  layoutcheck::Options options;
  // Sets the screen to check again at a later moment of the same run (a panel that changes, as
  // the continue offer does when declined): checks what is on screen now under `name`.
  std::function<void(const std::string& name)> checkNow;
  using e2e::AppTest::Active;
  using e2e::AppTest::Back;
  using e2e::AppTest::Click;
  using e2e::AppTest::DismissInterstitials;
  using e2e::AppTest::eng;
  using e2e::AppTest::gm;
  using e2e::AppTest::Launch;
  using e2e::AppTest::PastTheWelcome;
  using e2e::AppTest::LoseLife;
  using e2e::AppTest::readyKnife;
  using e2e::AppTest::Shown;
  using e2e::AppTest::StickOne;
  using e2e::AppTest::Visible;
  using e2e::AppTest::WaitFor;
  using e2e::AppTest::WaitVisible;
  using e2e::AppTest::WaitWall;
  using e2e::AppTest::AllDownloaded;
};

struct Screen {
  std::string name;
  std::string mode;  // "money" or "apple"
  std::function<void(ScreenRun&)> reach;
  std::vector<std::string> shows = {};  // what must be on screen once it is reached (its controls)
};

inline void PrintTo(const Screen& s, std::ostream* os) { *os << "\"" << s.name << "\""; }

inline std::vector<Screen>& Screens() {
  static std::vector<Screen> list;
  return list;
}

struct RegisterScreen {
  explicit RegisterScreen(Screen s) { Screens().push_back(std::move(s)); }
};

}  // namespace layouttest
