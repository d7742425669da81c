// The layout check itself: a clean little screen passes, and each kind of fault made on purpose
// is found and named with the objects involved.
#include <functional>

#include "engine/UI.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/LayoutCheck.h"

using namespace engine;

namespace {

// Builds small screens from labels, buttons and images, runs a frame, and compares what
// layoutcheck::Check returns with what the screen was built to show. The fixture supplies the
// engine, a canvas with an opaque background and a label maker. The parameterised suite feeds it
// one broken screen per row, and the plain tests cover screens that must pass, the size limit,
// popups, options and messages. Sizes and offsets are in reference units, two to a pixel here, and
// later siblings are drawn over earlier ones, so creation order is part of each case.
class LayoutCheckTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();  // 540 x 960 pixels: half the reference units
    canvas = UI::CreateCanvas("Canvas");
    GameObject* bg = UI::CreateElement("bg", canvas, {10, 10});
    bg->GetComponent<RectTransform>()->Stretch();
    bg->AddComponent<Image>()->color = Color::RGB(30, 20, 60);
  }
  // A null parent stands for the canvas, because a default argument cannot name a non-static
  // member. The Text is returned so that a case can change it further, as the no-wrap row does.
  Text* Label(const std::string& name, const std::string& s, Vec2 size, Vec2 offset, GameObject* parent = nullptr) {
    GameObject* g = UI::CreateElement(name, parent ? parent : canvas, size, offset);
    auto* t = g->AddComponent<Text>(s);
    t->fontSize = 40;
    t->alignment = TextAnchor::MiddleCenter;
    return t;
  }
  GameObject* canvas = nullptr;
};

// The kind must match exactly, but object names match by their endings and in either order, so a
// row need not know which object the check lists first. An empty b matches any name, which leaves
// a as the only object required.
bool Has(const std::vector<layoutcheck::Problem>& ps, const std::string& kind, const std::string& a,
         const std::string& b = "") {
  for (const auto& p : ps)
    if (p.kind == kind && ((p.a.ends_with(a) && p.b.ends_with(b)) || (p.a.ends_with(b) && p.b.ends_with(a))))
      return true;
  return false;
}

TEST_F(LayoutCheckTest, ACleanScreenPasses) {
  // The three elements keep well apart: the title spans 440 to 560 above the centre, the score 240
  // to 360, and the button 220 to 380 below it.
  Label("title", "GAME OVER", {800, 120}, {0, 500});
  Label("score", "12", {400, 120}, {0, 300});
  GameObject* b = UI::CreateButton("playBtn", canvas, {500, 160}, {0, -300}, "PLAY");
  ASSERT_TRUE(b);
  eng->RunFrames(1);
  auto problems = layoutcheck::Check();
  EXPECT_TRUE(problems.empty()) << layoutcheck::Describe(problems, "clean", "9:16");
}

// One deliberate fault per row; the check must name it and the objects.
struct FaultCase {
  // Becomes the last part of the gtest test name, so it must be unique in the list and hold only
  // letters, digits or underscores.
  const char* name;
  // Takes the base fixture because LayoutFaults is declared later and itself needs FaultCase as
  // its parameter type.
  std::function<void(LayoutCheckTest*, GameObject*)> build;
  const char* kind;
  // Both names are endings, as Has compares them; b stays empty when the fault involves one
  // object.
  const char* a;
  const char* b;
};

class LayoutFaults : public LayoutCheckTest, public ::testing::WithParamInterface<FaultCase> {
 public:
  // Label is protected, and the row lambdas are not members of the fixture, so they need this
  // public way in.
  Text* MakeLabel(const std::string& n, const std::string& s, Vec2 size, Vec2 offset) { return Label(n, s, size, offset); }
};

TEST_P(LayoutFaults, AreFoundAndNamed) {
  // The object running here is a LayoutFaults, which is what makes the downcasts in the rows
  // valid.
  GetParam().build(this, canvas);
  eng->RunFrames(1);
  auto problems = layoutcheck::Check();
  const std::string text = layoutcheck::Describe(problems, "fixture", "9:16 (540x960)");
  EXPECT_TRUE(Has(problems, GetParam().kind, GetParam().a, GetParam().b)) << "found:\n" << text;
  EXPECT_NE(text.find("fixture @ 9:16 (540x960): "), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LayoutFaults,
    ::testing::Values(
        FaultCase{"OverlappedTexts",
                  [](LayoutCheckTest* t, GameObject*) {
                    // The two lines of 40-unit text are centred only 30 units apart, at -130 and
                    // -160, so the glyphs themselves meet and not just the boxes.
                    static_cast<LayoutFaults*>(t)->MakeLabel("moneyLost", "Money lost!", {600, 90}, {0, -130});
                    static_cast<LayoutFaults*>(t)->MakeLabel("scoreCaption", "SCORE", {400, 60}, {0, -160});
                  },
                  "texts overlap", "scoreCaption", "moneyLost"},
        FaultCase{"TextWiderThanItsBox",
                  [](LayoutCheckTest* t, GameObject*) {
                    // With wrapping off the text stays on one line, so it runs out sideways from
                    // the 200-unit box.
                    static_cast<LayoutFaults*>(t)
                        ->MakeLabel("ribbonText", "BOSS DEFEATED!", {200, 90}, {0, 0})
                        ->horizontalWrap = false;
                  },
                  "text overflows its box", "ribbonText", ""},
        FaultCase{"TextWrappedPastItsBox",
                  [](LayoutCheckTest* t, GameObject*) {
                    // Wrapping stays on here, so the text breaks into lines instead; two lines of
                    // size 40 cannot fit a height of 60.
                    static_cast<LayoutFaults*>(t)->MakeLabel("countdown", "Reward granted - close the ad", {560, 60},
                                                             {0, 0});
                  },
                  "text overflows its box", "countdown", ""},
        FaultCase{"TextOffTheScreen",
                  [](LayoutCheckTest* t, GameObject*) {
                    // The canvas reaches 540 units either side of its centre, so a label centred
                    // at 600 has its middle beyond the right edge.
                    static_cast<LayoutFaults*>(t)->MakeLabel("edgeLabel", "LEVEL 1", {400, 90}, {600, 0});
                  },
                  "text runs off the screen", "edgeLabel", ""},
        FaultCase{"TextUnderAPill",
                  [](LayoutCheckTest* t, GameObject* c) {
                    static_cast<LayoutFaults*>(t)->MakeLabel("ribbon", "DAILY REWARDS", {600, 90}, {0, 700});
                    // Created after the ribbon at the same spot, so the opaque pill is drawn over
                    // the middle 300 of the label's 600 units.
                    UI::CreateElement("coinPill", c, {300, 100}, {0, 700})->AddComponent<Image>()->color = Color::White();
                  },
                  "text under an element drawn over it", "ribbon", "coinPill"},
        FaultCase{"TextOffItsPanel",
                  [](LayoutCheckTest*, GameObject* c) {
                    GameObject* panel = UI::CreateElement("panel", c, {300, 300}, {0, 0});
                    auto* img = panel->AddComponent<Image>();
                    img->type = ImageType::Sliced;
                    // The offset is from the panel's centre. The panel ends 150 units to the
                    // right, while this text is centred at 200.
                    GameObject* g = UI::CreateElement("newBest", panel, {300, 60}, {200, 0});
                    g->AddComponent<Text>("NEW BEST!")->fontSize = 40;
                  },
                  "text sticks out of its panel", "newBest", ""},
        FaultCase{"ButtonUnderAPanel",
                  [](LayoutCheckTest*, GameObject* c) {
                    UI::CreateButton("shopBtn", c, {300, 160}, {0, 0}, "");
                    // The button's top edge is at 80 and the card starts at 50, so only the upper
                    // 30 units are covered. The button's centre stays free and the check must
                    // still report it.
                    UI::CreateElement("card", c, {400, 100}, {0, 100})->AddComponent<Image>()->color = Color::White();
                  },
                  "button under another element", "shopBtn", "card"},
        FaultCase{"ButtonUnderAnInvisibleTapCatcher",
                  [](LayoutCheckTest*, GameObject* c) {
                    UI::CreateButton("okBtn", c, {300, 160}, {0, 0}, "");
                    // A fully transparent image still counts as covering. This one spans 0 to 200
                    // across and so takes the right half of the button, which ends at 150.
                    UI::CreateElement("catcher", c, {200, 200}, {100, 0})->AddComponent<Image>()->color = Color::Clear();
                  },
                  "button under another element", "okBtn", "catcher"},
        FaultCase{"SmallButton",
                  [](LayoutCheckTest*, GameObject* c) { UI::CreateButton("closeBtn", c, {110, 110}, {0, 0}, "X"); },
                  "button too small", "closeBtn", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutCheckTest, ButtonsOf44PointsPassAndPopupsHideWhatLiesBehind) {
  // 44 points at 540 px across a 390-point phone are 61 px: 122 reference units.
  UI::CreateButton("justBigEnough", canvas, {122, 122}, {0, 0}, "");
  eng->RunFrames(1);
  EXPECT_TRUE(layoutcheck::Check().empty());
  // 112 units are 56 pixels, or about 40 points. It sits 300 units above the first button, so its
  // size is the only thing to report and the count must be exactly one.
  UI::CreateButton("tooSmall", canvas, {112, 112}, {0, 300}, "");
  eng->RunFrames(1);
  EXPECT_EQ(layoutcheck::Check().size(), 1u);
  // A popup's dim covers the screen: the buttons behind it are out of play.
  GameObject* dim = UI::CreateElement("dim", canvas, {10, 10});
  // Stretching replaces the 10 by 10 size. The dim has to cover the whole screen for the
  // undersized button behind it to drop out of the results.
  dim->GetComponent<RectTransform>()->Stretch();
  dim->AddComponent<Image>()->color = Color(0, 0, 0, 0.7f);
  Label("title", "PAUSED", {600, 120}, {0, 200});
  eng->RunFrames(1);
  auto problems = layoutcheck::Check();
  EXPECT_TRUE(problems.empty()) << layoutcheck::Describe(problems, "popup", "9:16");
}

TEST_F(LayoutCheckTest, AllowedPairsNestedLabelsAndKeptClearAreas) {
  Label("a", "FIRST", {400, 90}, {0, 0});
  Label("b", "SECOND", {400, 90}, {0, 20});
  // The inner label sits in the middle of the outer one and is its child; that overlap must pass
  // without an entry in allowOverlap.
  Label("inner", "x", {40, 40}, {0, 0}, Label("outer", "OUTER", {400, 200}, {0, 300})->gameObject());
  eng->RunFrames(1);
  layoutcheck::Options opt;
  // Labels a and b are 20 units apart and would otherwise be reported. The pair is given in the
  // reverse of their creation order.
  opt.allowOverlap = {{"b", "a"}};
  auto problems = layoutcheck::Check(opt);
  EXPECT_TRUE(problems.empty()) << layoutcheck::Describe(problems, "allowed", "9:16");
  // This rectangle is in screen pixels, not reference units: it spans 200 to 300 by 440 to 540 and
  // so holds the screen's centre at 270, 480, where label a lies. The allowed pair does not excuse
  // text there.
  opt.keepClear = {{"target", Rect{200, 440, 100, 100}}};
  EXPECT_TRUE(Has(layoutcheck::Check(opt), "text over a kept-clear area", "a"));
}

}  // namespace

namespace {
// A result page drawn over its offer hides the offer wholly; a see-through one does not; a toast
// passing over a button is fine unless it takes the pointer.
TEST_F(LayoutCheckTest, HiddenPanelsAndPassingMessages) {
  GameObject* offer = UI::CreateElement("offer", canvas, {600, 600}, {0, 0});
  offer->AddComponent<Image>()->color = Color::RGB(60, 40, 120);
  Label("offerTitle", "WELCOME GIFT", {500, 90}, {0, 200}, offer);
  // Same size and place as the offer and created after it, so the page covers it completely while
  // opaque. Both titles share one centre and would collide if the offer still counted.
  GameObject* page = UI::CreateElement("page", canvas, {600, 600}, {0, 0});
  auto* pageImg = page->AddComponent<Image>();
  pageImg->color = Color::RGB(60, 40, 120);
  Label("pageTitle", "CONGRATULATIONS", {560, 90}, {0, 200}, page);
  eng->RunFrames(1);
  auto problems = layoutcheck::Check();
  EXPECT_TRUE(problems.empty()) << layoutcheck::Describe(problems, "page", "9:16");
  // At half opacity the offer's title shows through the page's title, so the overlap must now be
  // reported.
  pageImg->color.a = 0.5f;
  eng->RunFrames(1);
  EXPECT_TRUE(Has(layoutcheck::Check(), "texts overlap", "offerTitle", "pageTitle"));
  // Both panels are switched off so that their overlapping titles do not reach the toast checks
  // below.
  page->SetActive(false);
  offer->SetActive(false);

  UI::CreateButton("shopBtn", canvas, {300, 160}, {0, -600}, "");
  GameObject* toast = UI::CreateElement("Toast", canvas, {10, 10});
  toast->GetComponent<RectTransform>()->Stretch();
  GameObject* box = UI::CreateElement("box", toast, {600, 100}, {0, -600});
  auto* boxImg = box->AddComponent<Image>();
  boxImg->color = Color(0, 0, 0, 0.7f);
  // The box lies across the middle of the button. With this flag off, taps pass through to the
  // button, which is why the overlap is accepted until the flag is turned on below.
  boxImg->raycastTarget = false;
  eng->RunFrames(1);
  problems = layoutcheck::Check();
  EXPECT_TRUE(problems.empty()) << layoutcheck::Describe(problems, "toast", "9:16");
  boxImg->raycastTarget = true;
  eng->RunFrames(1);
  EXPECT_TRUE(Has(layoutcheck::Check(), "button under a message that takes the pointer", "shopBtn", "box"));
}
}  // namespace
