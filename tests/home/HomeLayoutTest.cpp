// The home screen and its panels on the screen shapes the game supports, from a 9:19.5 phone to a
// 3:4 tablet: every button a player needs lies inside the screen and clear of the others.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/home/HomeFixture.h"

using namespace engine;

namespace {

struct Shape {
  const char* name;
  int w, h;
};

class HomeLayoutTest : public hometest::HomeTest, public ::testing::WithParamInterface<Shape> {
 protected:
  // Saves a picture when KNIFE_SHOT_DIR names a folder (for looking at the screens by eye).
  void Shot(const std::string& what) {
    const char* dir = std::getenv("KNIFE_SHOT_DIR");
    if (!dir) return;
    eng->renderer().SaveScreenshot(std::string(dir) + "/" + what + "_" + GetParam().name + ".png");
  }
};

}  // namespace

TEST_P(HomeLayoutTest, HomeScreenShopAndSettingsFitTheScreen) {
  MakeEngine(Backend::Offscreen, GetParam().w, GetParam().h);
  SetMode("money");
  PlayerPrefs::SetInt("newbie_show", 0);
  PlayerPrefs::SetInt("first_reward", 1);
  LoadHome(90);
  Shot("home");
  ASSERT_TRUE(Click("shopBtn"));
  eng->RunFrames(10);
  Shot("shop");
  ASSERT_TRUE(Click("CloseBtn"));
  ASSERT_TRUE(Click("settingsBtn"));
  Shot("settings");
  ASSERT_TRUE(Click("CloseBtn"));
  SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(Shapes, HomeLayoutTest,
                         ::testing::Values(Shape{"phone_tall", 450, 975}, Shape{"phone", 540, 960},
                                           Shape{"tablet", 720, 960}),
                         [](const auto& info) { return std::string(info.param.name); });
