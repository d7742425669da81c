// The home screen and its panels on the screen shapes the game supports, from a 9:19.5 phone to a
// 3:4 tablet: every button a player needs lies inside the screen, clear of the other buttons and
// of the top bar. With KNIFE_SHOT_DIR set, the screens are also saved as pictures.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/GamePlayManager.h"
#include "core/GeneralFunction.h"
#include "core/RandomKnife.h"
#include "engine/Texture.h"
#include "home/NewBieUI.h"
#include "home/RatingPanel.h"
#include "scenes/GameScene.h"
#include "shell/CanvasHelper.h"
#include "tests/home/HomeFixture.h"

using namespace engine;

namespace {

// One screen size the whole suite runs on. The name becomes part of the test name and of the
// picture's file name, so it must be unique and hold only letters, digits and underscores, as
// GoogleTest demands of parameter names.
struct Shape {
  const char* name;
  int w, h;
};

// Falls back to a default Rect when no active object has the name or it has no RectTransform. Such
// a Rect could pass the layout checks unnoticed, so ExpectLaidOut asserts visibility before it
// measures.
Rect ScreenRectOf(const std::string& name) {
  GameObject* o = UI::FindActiveByName(name);
  auto* rt = o ? o->GetComponent<RectTransform>() : nullptr;
  return rt ? rt->screenRect() : Rect{};
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: with x ranges
// 0..100 and 100..200 the test 100 < 100 fails.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class HomeLayoutTest : public hometest::HomeTest, public ::testing::WithParamInterface<Shape> {
 protected:
  void SetUp() override {
    MakeEngine(Backend::Offscreen, GetParam().w, GetParam().h);
    // A stand-in lucky-draw scene, so its buttons are laid out too.
    eng->scenes().Register("LuckyDrawScene", 2, [] {});
    // Money mode brings in the reward buttons that HomeScreen lists. The two stored values mark
    // the guide as already shown and the first reward as already paid, so neither panel opens over
    // the buttons being measured.
    SetMode("money");
    PlayerPrefs::SetInt("newbie_show", 0);
    PlayerPrefs::SetInt("first_reward", 1);
  }
  void Shot(const std::string& what) {
    const char* dir = std::getenv("KNIFE_SHOT_DIR");
    if (!dir) return;
    eng->renderer().SaveScreenshot(std::string(dir) + "/" + what + "_" + GetParam().name + ".png");
  }
  // Each named object is visible, inside the screen and clear of the others and of the top bar.
  void ExpectLaidOut(const std::vector<std::string>& names) {
    const Rect screen{0, 0, float(GetParam().w), float(GetParam().h)};
    std::vector<Rect> bar;
    // Only labels that exist and are active count as the top bar. With no GeneralFunction the list
    // stays empty, and just the screen and pair checks remain.
    if (GeneralFunction* g = GeneralFunction::intance)
      for (const CompRef<Text>* t : {&g->appleLbl, &g->coinText, &g->appleLbl2})
        if (*t && (*t)->gameObject()->activeInHierarchy()) bar.push_back((*t)->GetComponent<RectTransform>()->screenRect());
    std::vector<Rect> rects;
    for (const std::string& n : names) {
      SCOPED_TRACE(n);
      // A failed ASSERT leaves this helper at once, so every name before the current one has
      // pushed exactly one rectangle. That keeps rects[i] and names[i] in step for the overlap
      // message below.
      ASSERT_TRUE(Visible(n));
      Rect r = ScreenRectOf(n);
      // Half a unit of slack absorbs rounding: a left edge at -0.4 passes, one at -0.6 fails.
      EXPECT_GE(r.x, screen.x - 0.5f);
      EXPECT_GE(r.y, screen.y - 0.5f);
      EXPECT_LE(r.x + r.w, screen.w + 0.5f);
      EXPECT_LE(r.y + r.h, screen.h + 0.5f);
      for (const Rect& b : bar) EXPECT_FALSE(Overlap(r, b)) << "under the top bar";
      for (size_t i = 0; i < rects.size(); ++i) EXPECT_FALSE(Overlap(r, rects[i])) << "overlaps " << names[i];
      rects.push_back(r);
    }
  }
};

}  // namespace

TEST_P(HomeLayoutTest, HomeScreen) {
  LoadHome(90);
  ExpectLaidOut({"playBtn", "shopBtn", "giftButton", "rateBtn", "settingsBtn", "termsBtn", "rewardBtn", "cashBtn",
                 "helpBtn", "zzpBtn", "lhjBtn", "ggkBtn"});
  Shot("home");
  ASSERT_TRUE(Click("giftButton"));
  eng->RunFrames(24);
  Shot("gift");
}

TEST_P(HomeLayoutTest, ShopAndSettings) {
  LoadHome();
  ASSERT_TRUE(Click("shopBtn"));
  std::vector<std::string> shop = {"CloseBtn", "unlockNowBtn", "unlockRandomBtn"};
  // The shop cells are named by their index, "0" to "19".
  for (int i = 0; i < 20; ++i) shop.push_back(std::to_string(i));
  ExpectLaidOut(shop);
  Shot("shop");
  ASSERT_TRUE(Click("CloseBtn"));
  // The shop and the settings panel both have a "CloseBtn", and lookup is by name among active
  // objects, so the shop is closed before the settings are measured.
  ASSERT_TRUE(Click("settingsBtn"));
  ExpectLaidOut({"CloseBtn", "soundSelBtn", "vibrationSelBtn", "contactUsBtn", "policyBtn", "termsuseBtn"});
  Shot("settings");
}

TEST_P(HomeLayoutTest, GuideAndRating) {
  LoadHome();
  ASSERT_TRUE(Click("helpBtn"));
  ExpectLaidOut({"CloseBtn"});
  Shot("guide");
  ASSERT_TRUE(Click("CloseBtn"));
  RatingPanel::ShowOnTopBar();
  eng->RunFrames(2);
  ASSERT_TRUE(Click("star4"));
  ExpectLaidOut({"CloseBtn", "OKBtn", "star1", "star2", "star3", "star4", "star5"});
  Shot("rating");
}

TEST_P(HomeLayoutTest, RandomKnifeOffer) {
  GameObject* canvas = UI::CreateCanvas("Canvas", 0, 0);
  CanvasHelper::Attach(canvas);
  UI::CreateElement("bg", canvas, {1440, 2560})->AddComponent<Image>(Assets::LoadSprite("bg/bg_boss"));
  RandomKnife* panel = RandomKnife::Create(canvas);
  eng->RunFrames(2);
  panel->ShowView(true);
  panel->StartRandom();
  Seconds(2);
  ExpectLaidOut({"chooseKnifeBtn0", "chooseKnifeBtn1", "chooseKnifeBtn2", "randomClickBtn"});
  Shot("random_knife");
}

// The same offer as the game scene lays it out, over a game.
TEST_P(HomeLayoutTest, RandomKnifeOfferInTheGame) {
  scenes::RegisterGameScene();
  SetMode("apple");
  ASSERT_TRUE(eng->scenes().LoadSceneNow("GameScene"));
  eng->RunFrames(5);
  GamePlayManager* gm = GamePlayManager::instance;
  ASSERT_TRUE(gm && gm->randomKnifeObj);
  gm->randomKnifeObj->ShowView(true);
  gm->randomKnifeObj->StartRandom();
  // Just past the shuffle of about 1.6 s, so the pictures have come to rest before they are
  // measured.
  Seconds(1.7);
  ExpectLaidOut({"chooseKnifeBtn0", "chooseKnifeBtn1", "chooseKnifeBtn2", "randomClickBtn"});
  Shot("random_knife_game");
}

// Width over height runs from 450/975 = 0.46 through 540/960 = 0.56 to 720/960 = 0.75.
INSTANTIATE_TEST_SUITE_P(Shapes, HomeLayoutTest,
                         ::testing::Values(Shape{"phone_tall", 450, 975}, Shape{"phone", 540, 960},
                                           Shape{"tablet", 720, 960}),
                         [](const auto& info) { return std::string(info.param.name); });
