// The lucky-draw scene and its panels on the screen shapes the game supports, from a 9:19.5 phone
// to a 3:4 tablet: every control a player needs lies inside the screen and clear of the others.
// With KNIFE_SHOT_DIR set, the screens are also saved as pictures (docs/screenshots has them).
#include <cstdlib>
#include <filesystem>

#include "engine/Render.h"
#include "luckydraw/ScratchMask.h"
#include "luckydraw/SlotMachine.h"
#include "luckydraw/SpinWheel.h"
#include "tests/luckydraw/LDFixture.h"

using namespace ldtest;
using namespace engine;

namespace {

// Draws the lucky-draw scene offscreen at three screen shapes and checks where its controls lie.
// SetUp() replaces the engine with one of the shape's size and starts the app on it; each test
// then opens a page by number, clicks through its panels, and passes the names of the expected
// controls to ExpectLaidOut(). That helper looks at the live objects, so the order of clicks
// decides which names can be found. Shot() saves the current picture when a folder is set.
struct Shape {
  const char* name;
  int w, h;
};

// Sharing an edge is not an overlap, and half a pixel is forgiven. If a spans 0 to 100 across, b
// starting at 99.6 is clear of it, while b starting at 99 overlaps when they also meet vertically.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w - 0.5f && b.x < a.x + a.w - 0.5f && a.y < b.y + b.h - 0.5f && b.y < a.y + a.h - 0.5f;
}

class LDLayout : public LDTest, public ::testing::WithParamInterface<Shape> {
 protected:
  engine::Backend backend() const override { return Backend::Offscreen; }
  void SetUp() override {
    // Calls EngineTest's set-up directly and passes over LDTest's, which would start the app
    // before the engine has the shape's size. Clock, latency and Reset() all come before
    // StartApp(), so the app starts with them in place.
    testutil::EngineTest::SetUp();
    eng.reset();
    EngineConfig cfg;
    cfg.backend = Backend::Offscreen;
    cfg.width = GetParam().w;
    cfg.height = GetParam().h;
    cfg.seed = 42;
    cfg.saveDir = saveDir;
    eng = std::make_unique<Engine>(cfg);
    eng->time().SetFixedDt(1.0 / 30);
    clock.Install();
    eng->settings().Set("brivo.latency_seconds", "0");
    Reset();
    StartApp();
  }
  void Shot(const std::string& what) {
    const char* dir = std::getenv("KNIFE_SHOT_DIR");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    eng->renderer().SaveScreenshot(std::string(dir) + "/" + what + "_" + GetParam().name + ".png");
  }
  // Each named object is shown, inside the screen and clear of the others.
  void ExpectLaidOut(const std::vector<std::string>& names) {
    eng->RunFrames(2);
    const Rect screen{0, 0, float(GetParam().w), float(GetParam().h)};
    std::vector<Rect> rects;
    for (const std::string& n : names) {
      SCOPED_TRACE(n);
      GameObject* o = UI::FindActiveByName(n);
      // Leaves this helper only; the test that called it goes on with its next step.
      ASSERT_NE(o, nullptr) << "not shown";
      Rect r = o->GetComponent<RectTransform>()->screenRect();
      EXPECT_GE(r.x, screen.x - 0.5f);
      EXPECT_GE(r.y, screen.y - 0.5f);
      EXPECT_LE(r.x + r.w, screen.w + 0.5f);
      EXPECT_LE(r.y + r.h, screen.h + 0.5f);
      // Compares with the rectangles already accepted, so each pair is tested once. An object and
      // something lying inside it cannot share a list, as they would count as overlapping.
      for (size_t i = 0; i < rects.size(); ++i)
        EXPECT_FALSE(Overlap(r, rects[i])) << "overlaps " << names[i] << " (" << r.x << "," << r.y << " " << r.w << "x" << r.h << " vs " << rects[i].x << "," << rects[i].y << " " << rects[i].w << "x" << rects[i].h << ")";
      rects.push_back(r);
    }
  }
  const std::vector<std::string> kFrame = {"homeBtn", "moneyBtn", "coinBtn", "lhjBtn", "zzpBtn", "ggkBtn"};
  std::vector<std::string> With(std::vector<std::string> more) {
    std::vector<std::string> all = kFrame;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
};

TEST_P(LDLayout, SlotMachineAndItsHelp) {
  OpenScene(0);
  ExpectLaidOut(With({"helpBtn", "reelWindow0", "reelWindow1", "reelWindow2", "useCountText", "startGameBtn"}));
  Shot("ld_slots");
  ASSERT_TRUE(Click("helpBtn"));
  ExpectLaidOut({"closeHelpBtn", "moneyBtn", "coinBtn"});
}

TEST_P(LDLayout, SpinWheel) {
  OpenScene(1);
  ExpectLaidOut(With({"wheelShadow", "useCountText", "startGameBtn"}));
  Shot("ld_wheel");
}

TEST_P(LDLayout, ScratchCardsTheOpenCardAndTheUnlockPanel) {
  OpenScene(2);
  ExpectLaidOut(With({"cardViewPart"}));
  ExpectLaidOut({"card0", "card1", "card2", "card3"});
  Shot("ld_cards");
  ASSERT_TRUE(Click("card0"));
  ExpectLaidOut({"moneyBtn", "coinBtn", "actionShowCard", "closeBtn", "scratchCard"});
  // Half the cover rubbed away, as a player's finger would.
  ScratchMask* mask = LuckyDrawMenu::sInstance->ggkGamePanel->scratchCard->scratchMask.get();
  RectTransform* rt = mask->GetComponent<RectTransform>();
  Rect r = rt->screenRect();
  // screenRect() is in screen pixels while the scripted pointer works in canvas coordinates, so
  // both corners are converted first.
  Vec2 a = UI::ScreenToCanvas({r.x, r.y}), b = UI::ScreenToCanvas({r.x + r.w, r.y + r.h});
  for (float y : {0.62f, 0.78f, 0.93f}) {
    InputScript::Down(*eng, {a.x + (b.x - a.x) * 0.05f, a.y + (b.y - a.y) * y});
    eng->RunFrames(1);
    // Ten moves go from 5% to 95% of the width (0.05 + 0.09 * 10 = 0.95), with a frame after each
    // so that the stroke is made of short pieces. The i % 3 term makes the line waver by up to 2%
    // of the height.
    for (int i = 1; i <= 10; ++i) {
      InputScript::Move(*eng, {a.x + (b.x - a.x) * (0.05f + 0.09f * float(i)), a.y + (b.y - a.y) * (y - 0.01f * float(i % 3))});
      eng->RunFrames(1);
    }
    InputScript::Up(*eng, {a.x + (b.x - a.x) * 0.95f, a.y + (b.y - a.y) * y});
    eng->RunFrames(1);
  }
  // The two bounds confirm that the strokes registered and that the card is still only partly
  // cleared for the picture.
  EXPECT_GT(mask->ClearedShare(), 0.3f);
  EXPECT_LT(mask->ClearedShare(), 0.75f);
  Shot("ld_card_half_scratched");
  ASSERT_TRUE(Click("closeBtn"));  // collects the card: the reward panel
  ExpectLaidOut({"okBtn", "coinBtn", "moneyBtn"});
  ASSERT_TRUE(Click("okBtn"));
  ASSERT_TRUE(Click("closeBtn"));
  // Set before the click: with three cards counted as used today, card1 brings up the unlock panel
  // instead of opening.
  Prefs::SetInt("ggk_today_use_count", 3);
  ASSERT_TRUE(Click("card1"));
  ExpectLaidOut({"unlockBtn", "thanksBtn", "message"});
  Shot("ld_unlock");
}

TEST_P(LDLayout, RewardPanelsOfCashAndCoins) {
  OpenScene(0);
  LDGetRewardPanel::sInstance->ShowReward(44, 1, 0.5f);
  eng->RunSeconds(0.5);
  ExpectLaidOut({"okBtn", "moneyPart"});
  Shot("ld_reward_cash");
  // The same panel is shown again without pressing okBtn. The second argument picks the part on
  // show: 1 gives moneyPart and 2 gives coinPart.
  LDGetRewardPanel::sInstance->ShowReward(34, 2, 200000);
  eng->RunSeconds(0.5);
  ExpectLaidOut({"okBtn", "coinPart"});
  Shot("ld_reward_coins");
}

INSTANTIATE_TEST_SUITE_P(Shapes, LDLayout,
                         ::testing::Values(Shape{"phone_9x19_5", 540, 1170}, Shape{"reference_9x16", 540, 960},
                                           Shape{"tablet_3x4", 720, 960}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
