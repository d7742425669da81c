// The UI canvas: scaling, layout, pointer routing to buttons, toggles and scroll lists, texts,
// and what an off-screen frame actually shows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/Input.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/UI.h"
#include "tests/common/EngineFixture.h"

using namespace engine;

namespace {

// ---------------------------------------------------------------- scaler

TEST(CanvasScalerTest, CanvasSizeAtPhoneAndTabletScreens) {
  // match blends the width ratio and the height ratio to the 1080 x 1920 reference on a
  // logarithmic scale. For 1080 x 2340 the ratios are 1 and 1.21875; at match 0.25 the scale is
  // 1.21875^0.25 = 1.0507, and 1080 / 1.0507 gives 1027.89. A linear blend would give about 1024
  // and fail.
  struct Case { int w, h; float match; float cw, ch; };
  const Case cases[] = {
      // A 9:19.5 phone.
      {1080, 2340, 0.f, 1080.f, 2340.f},
      {1080, 2340, 0.25f, 1027.89f, 2227.09f},
      {1080, 2340, 1.f, 886.15f, 1920.f},
      // A 3:4 tablet.
      {1536, 2048, 0.f, 1080.f, 1440.f},
      {1536, 2048, 0.25f, 1160.54f, 1547.38f},
      {1536, 2048, 1.f, 1440.f, 1920.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " match " << c.match);
    EngineConfig cfg;
    cfg.width = c.w;
    cfg.height = c.h;
    cfg.saveDir = testutil::FreshDir("scaler");
    {
      // The inner block destroys the engine before its save directory is deleted.
      Engine e(cfg);
      GameObject* canvas = UI::CreateCanvas("Canvas", 0, c.match);
      Vec2 size = UI::CanvasSize();
      EXPECT_NEAR(size.x, c.cw, 0.05f);
      EXPECT_NEAR(size.y, c.ch, 0.05f);
      // The static call and the component must report the same size, compared exactly here.
      EXPECT_EQ(canvas->GetComponent<Canvas>()->size(), size);
      // A point at the canvas's top-right corner is the screen's top-right pixel.
      Vec2 corner = UI::CanvasToScreen(size);
      EXPECT_NEAR(corner.x, float(c.w), 0.05f);
      EXPECT_NEAR(corner.y, float(c.h), 0.05f);
    }
    std::filesystem::remove_all(cfg.saveDir);
  }
}

// A landscape window with a canvas made for portrait: the canvas covers a centred 3:4 area, its
// corners are the area's, script units count from it, and a fillScreen backdrop covers the window.
TEST(CanvasScalerTest, AWideScreenPillarboxesAPortraitCanvas) {
  EngineConfig cfg;
  cfg.width = 1920;
  cfg.height = 1080;
  cfg.saveDir = testutil::FreshDir("pillarbox");
  {
    Engine e(cfg);
    GameObject* canvas = UI::CreateCanvas("Canvas", 0, 1.f);
    // At most 0.75 of the height may be used as width: 1080 * 0.75 = 810 px, which leaves (1920 -
    // 810) / 2 = 555 px on each side.
    canvas->GetComponent<CanvasScaler>()->maxAspect = 0.75f;
    const float s = 1080.f / 1920.f;  // the area is 810 x 1080 px; matched to its height
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), s, 1e-4f);
    // 810 / 0.5625 = 1440 units across and 1080 / 0.5625 = 1920 units up.
    Vec2 size = UI::CanvasSize();
    EXPECT_NEAR(size.x, 1440.f, 0.05f);
    EXPECT_NEAR(size.y, 1920.f, 0.05f);
    // Anchored with its pivot at the canvas's lower-left corner, so its screen x is the left edge
    // of the area.
    GameObject* corner = UI::CreateElement("corner", canvas, {100, 100}, {0, 0}, {0, 0});
    EXPECT_NEAR(corner->GetComponent<RectTransform>()->screenRect().x, 555.f, 0.05f);
    Vec2 origin = UI::CanvasToScreen({0, 0});
    EXPECT_NEAR(origin.x, 555.f, 0.05f);
    // 1365 is 555 + 810, the right edge of the area, and must map to the full canvas width.
    EXPECT_NEAR(UI::ScreenToCanvas({1365, 1080}).x, 1440.f, 0.05f);
    GameObject* backdrop = UI::CreateElement("backdrop", canvas, {10, 10});
    auto* rt = backdrop->GetComponent<RectTransform>();
    rt->Stretch();
    // Stretch alone would cover only the 810 px area; this flag carries the rectangle out to the
    // window's edges.
    rt->fillScreen = true;
    Rect r = rt->screenRect();
    EXPECT_NEAR(r.x, 0.f, 0.05f);
    EXPECT_NEAR(r.w, 1920.f, 0.05f);
    EXPECT_NEAR(r.h, 1080.f, 0.05f);
    // The same canvas on a portrait screen is not boxed.
    ASSERT_TRUE(e.renderer().Resize(540, 960));
    EXPECT_NEAR(corner->GetComponent<RectTransform>()->screenRect().x, 0.f, 0.05f);
    EXPECT_NEAR(rt->screenRect().w, 540.f, 0.05f);
  }
  std::filesystem::remove_all(cfg.saveDir);
}

// ---------------------------------------------------------------- fixture

// A 540x960 screen: the canvas is 1080x1920 units, half a pixel each.
class UITest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    // The base set-up goes first, since the canvas is created within a running engine.
    EngineTest::SetUp();
    canvas = UI::CreateCanvas("Canvas");
  }
  // The listener keeps the raw counter pointer, so the counter must outlive every step in which
  // the button can still be clicked. Without a parent the button goes on the fixture's canvas.
  GameObject* MakeButton(const std::string& name, Vec2 offset, int* counter, GameObject* parent = nullptr) {
    GameObject* b = UI::CreateButton(name, parent ? parent : canvas, {300, 120}, offset, name);
    b->GetComponent<Button>()->onClick.AddListener([counter] { ++*counter; });
    return b;
  }
  // Canvas rectangle of an element (its screen box at half a pixel per unit).
  Rect CanvasRect(GameObject* g) {
    Rect r = g->GetComponent<RectTransform>()->screenRect();
    // The factor 2 holds only while the screen is 540 x 960; a test that resized the target would
    // need another one.
    return {r.x * 2, r.y * 2, r.w * 2, r.h * 2};
  }
  // Input takes effect as frames run, so tests step a few frames after a tap before they look at a
  // counter.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) eng->Step();
  }
  GameObject* canvas = nullptr;
};

// ---------------------------------------------------------------- layout

TEST_F(UITest, RectTransformLayout) {
  // want is in canvas units with x and y at the lower-left corner. In the first case the element's
  // top-right corner lies 10 units in from (1080, 1920), at (1070, 1910); taking off its 100 x 50
  // size gives (970, 1860).
  struct Case { const char* what; std::function<GameObject*()> make; Rect want; };
  std::vector<Case> cases = {
      {"top-right corner, pivot at the corner",
       [&] { return UI::CreateElement("a", canvas, {100, 50}, {-10, -10}, {1, 1}); }, {970, 1860, 100, 50}},
      {"stretched with a margin",
       [&] {
         GameObject* g = UI::CreateElement("b", canvas, {0, 0});
         auto* rt = g->GetComponent<RectTransform>();
         rt->Stretch();
         // With stretched anchors sizeDelta is added to the anchor span: 1080 - 40 = 1040 and 1920
         // - 40 = 1880, which leaves 20 units on each side.
         rt->sizeDelta = {-40, -40};
         return g;
       },
       {20, 20, 1040, 1880}},
      {"left half of a centred parent",
       [&] {
         GameObject* p = UI::CreateElement("p", canvas, {400, 400});
         GameObject* g = UI::CreateElement("c", p, {0, 0});
         auto* rt = g->GetComponent<RectTransform>();
         // The parent covers x 340 to 740. Anchors from 0 to 0.5 take its left half, 340 to 540,
         // and the zero size adds nothing to that.
         rt->anchorMin = {0, 0};
         rt->anchorMax = {0.5f, 1};
         rt->pivot = {0.5f, 0.5f};
         return g;
       },
       {340, 760, 200, 400}},
      {"scaled about its pivot",
       [&] {
         GameObject* g = UI::CreateElement("d", canvas, {100, 100});
         // The centre stays at (540, 960) while 100 units grow to 200, so the left edge moves from
         // 490 to 440.
         g->transform().SetLocalScale({2, 2});
         return g;
       },
       {440, 860, 200, 200}},
      {"turned a quarter",
       [&] {
         GameObject* g = UI::CreateElement("e", canvas, {200, 100});
         // The screen rectangle is the box around the turned element, so width and height change
         // places about the same centre.
         g->transform().SetLocalRotation(90);
         return g;
       },
       {490, 860, 100, 200}},
      {"local position adds to the anchored position",
       [&] {
         GameObject* g = UI::CreateElement("f", canvas, {100, 100}, {50, 0});
         // Both offsets add up: the centre is at x 540 + 50 + 30 = 620 and y 960 + 40 = 1000, and
         // half the size comes off each.
         g->transform().SetLocalPosition({30, 40});
         return g;
       },
       {570, 950, 100, 100}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rect r = CanvasRect(c.make());
    EXPECT_NEAR(r.x, c.want.x, 0.01f);
    EXPECT_NEAR(r.y, c.want.y, 0.01f);
    EXPECT_NEAR(r.w, c.want.w, 0.01f);
    EXPECT_NEAR(r.h, c.want.h, 0.01f);
  }
}

TEST_F(UITest, ScreenPointToLocalPointAndNativeSize) {
  // Pivot at the lower-left corner: local coordinates are units from that corner.
  GameObject* g = UI::CreateElement("layer", canvas, {300, 200}, {100, 200}, {0, 0});
  Vec2 local;
  // The pixel (60, 110) is canvas point (120, 220), and the element's corner is at (100, 200),
  // which leaves (20, 20).
  ASSERT_TRUE(g->GetComponent<RectTransform>()->ScreenPointToLocalPoint({60, 110}, &local));
  EXPECT_NEAR(local.x, 20, 1e-3);
  EXPECT_NEAR(local.y, 20, 1e-3);
  auto tex = Texture::Create(64, 32, Color::White());
  auto* img = g->AddComponent<Image>(Sprite::Create(tex));
  // The element takes the sprite's pixel size as units, replacing the 300 x 200 it was created
  // with.
  img->SetNativeSize();
  EXPECT_EQ(g->GetComponent<RectTransform>()->size(), (Vec2{64, 32}));
  // Without a canvas above it there is nothing to convert through, so the call reports failure.
  GameObject* off = GameObject::Create("not on a canvas");
  EXPECT_FALSE(off->AddComponent<RectTransform>()->ScreenPointToLocalPoint({1, 1}, &local));
}

TEST_F(UITest, WorldSpaceCanvasFollowsTheCamera) {
  // Camera at the origin showing 10 units of height: 96 pixels per unit on the 960-pixel target.
  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>()->orthographicSize = 5;
  GameObject* world = GameObject::Create("sign");
  world->transform().SetPosition({1, 0});
  world->AddComponent<RectTransform>()->sizeDelta = {4, 2};
  // The rectangle set on the line above is 4 x 2 in world units, and no scaler is involved.
  world->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  int clicks = 0;
  GameObject* b = UI::CreateButton("worldBtn", world, {1, 1}, {1, 0}, "");
  b->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Vec2 c;
  ASSERT_TRUE(UI::ScreenCenterOf(b, &c));
  // The sign is at world x 1 and the button one unit to its right, so it appears two units, or 192
  // pixels, right of the screen's middle at 270.
  EXPECT_NEAR(c.x, 270 + 2 * 96, 1e-3);
  EXPECT_NEAR(c.y, 480, 1e-3);
  ASSERT_TRUE(InputScript::Click(*eng, "worldBtn"));
  Steps(3);
  EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- buttons and routing

TEST_F(UITest, TappedButtonClicksOnceAndNotWhenNotInteractable) {
  int clicks = 0;
  GameObject* b = MakeButton("playBtn", {0, 0}, &clicks);
  // Script points are canvas units, so (540, 960) is the middle of the canvas, where the button
  // is. Read as pixels it would be the corner of the screen.
  InputScript::Tap(*eng, {540, 960});
  Steps(5);
  EXPECT_EQ(clicks, 1);

  b->GetComponent<Button>()->interactable = false;
  InputScript::Tap(*eng, {540, 960});
  Steps(3);
  EXPECT_EQ(clicks, 1);

  // Interactable again, but inside a group that is not.
  b->GetComponent<Button>()->interactable = true;
  // The group sits on the canvas itself, so it governs the button although the button's own flag
  // is on.
  auto* group = canvas->AddComponent<CanvasGroup>();
  group->interactable = false;
  InputScript::Tap(*eng, {540, 960});
  Steps(3);
  EXPECT_EQ(clicks, 1);
  group->interactable = true;
  // The same tap counts again once the group allows it, which shows that the group alone was
  // blocking it.
  InputScript::Tap(*eng, {540, 960});
  Steps(3);
  EXPECT_EQ(clicks, 2);
}

TEST_F(UITest, ClickNeedsPressAndReleaseOnTheSameButton) {
  int a = 0, b = 0;
  MakeButton("a", {0, 0}, &a);
  // 400 units above the middle, so its centre is at y 1360, where the pointer is released below.
  MakeButton("b", {0, 400}, &b);
  InputScript::Down(*eng, {540, 960});
  // A frame between the events makes press, move and release arrive separately.
  eng->Step();
  InputScript::Move(*eng, {540, 1360});
  eng->Step();
  InputScript::Up(*eng, {540, 1360});
  Steps(2);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

// A stand-in for the game's tap handling: a tap that is over UI must not throw a knife.
struct Thrower : Component {
  int throws = 0;
  void Update() override {
    // The answer must already be right for this frame's press when Update runs, or the tap on the
    // button would count as a throw.
    if (Input::GetMouseButtonDown(0) && !UI::IsPointerOverUI()) ++throws;
  }
};

TEST_F(UITest, TapOnButtonIsOverUIAndElsewhereIsNot) {
  int clicks = 0;
  MakeButton("playBtn", {0, 0}, &clicks);
  auto* thrower = GameObject::Create("game")->AddComponent<Thrower>();
  InputScript::Tap(*eng, {540, 960});
  // Just one step, so the pointer state is looked at in the frame of the press.
  eng->Step();
  EXPECT_TRUE(UI::IsPointerOverUI());
  eng->Step();
  InputScript::Tap(*eng, {540, 300});  // empty canvas: no raycast target there
  eng->Step();
  EXPECT_FALSE(UI::IsPointerOverUI());
  Steps(2);
  EXPECT_EQ(clicks, 1);
  // Of the two taps only the one on empty canvas counts.
  EXPECT_EQ(thrower->throws, 1);
}

TEST_F(UITest, TopmostTargetTakesThePointer) {
  int under = 0, over = 0, other = 0;
  MakeButton("under", {0, 0}, &under);
  GameObject* overBtn = MakeButton("over", {0, 0}, &over);  // later sibling: drawn on top
  InputScript::Tap(*eng, {540, 960});
  Steps(3);
  EXPECT_EQ(under, 0);
  EXPECT_EQ(over, 1) << "the label on top passes its press to its button";

  // A canvas with a higher sorting order lies above, even though it was made later.
  GameObject* top = UI::CreateCanvas("Popup", 10);
  MakeButton("popupBtn", {0, 0}, &other, top);
  InputScript::Tap(*eng, {540, 960});
  Steps(3);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(over, 1);

  // A group that lets the pointer through shows what is below it.
  top->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  // With the popup letting the pointer through and this button inactive, the same tap has only
  // "under" left to hit: its count goes from 0 to 1 and the others stay as they were.
  overBtn->SetActive(false);
  InputScript::Tap(*eng, {540, 960});
  Steps(3);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(under, 1);
}

TEST_F(UITest, ScriptedClickHitsTheNamedButton) {
  int play = 0, shop = 0, hidden = 0;
  MakeButton("playBtn", {0, -300}, &play);
  MakeButton("shopBtn", {0, 300}, &shop);
  MakeButton("hiddenBtn", {0, 0}, &hidden)->SetActive(false);
  InputScript s;
  std::string err;
  // The leading numbers are times in seconds, and the 0.6 seconds run below go past both of them.
  ASSERT_TRUE(InputScript::Parse("0.1 click shopBtn\n0.3 click hiddenBtn\n", &s, &err)) << err;
  Log::SetCapture(true);
  InputScript::Play(*eng, s);
  eng->RunSeconds(0.6);
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_EQ(shop, 1);
  EXPECT_EQ(play, 0);
  EXPECT_EQ(hidden, 0);
  // A click on an inactive button can't be carried out, and the log has to name the button so that
  // a script's author can find it.
  EXPECT_NE(log.find("hiddenBtn"), std::string::npos);
}

TEST_F(UITest, CopiedButtonHasItsOwnListenersAndGraphic) {
  int templ = 0, copyClicks = 0;
  GameObject* t = MakeButton("card", {0, 500}, &templ);
  GameObject* copy = GameObject::Instantiate(t, canvas);
  // Moved to the middle, 500 units below the template, so that the taps reach only the copy.
  copy->GetComponent<RectTransform>()->anchoredPosition = {0, 0};
  // Listeners are not copied; otherwise a click on the copy would also raise the template's
  // counter.
  EXPECT_EQ(copy->GetComponent<Button>()->onClick.listenerCount(), 0u);
  copy->GetComponent<Button>()->onClick.AddListener([&] { ++copyClicks; });
  eng->Step();
  InputScript::Down(*eng, {540, 960});
  // The pointer is still down here, which is the only time the pressed tint shows.
  eng->Step();
  auto* btn = copy->GetComponent<Button>();
  EXPECT_EQ(copy->GetComponent<Image>()->stateTint(), btn->pressedColor) << "the copy tints its own image";
  // If the copy still pointed at the template's image, the tint would appear here instead.
  EXPECT_EQ(t->GetComponent<Image>()->stateTint(), Color::White());
  InputScript::Up(*eng, {540, 960});
  Steps(2);
  EXPECT_EQ(copyClicks, 1);
  EXPECT_EQ(templ, 0);
}

// ---------------------------------------------------------------- toggles

TEST_F(UITest, TogglesInAGroupKeepOneOn) {
  auto* group = canvas->AddComponent<ToggleGroup>();
  std::vector<std::string> events;
  Toggle* t[2];
  Image* check[2];
  for (int i = 0; i < 2; ++i) {
    // The toggles are centred at x 240 and 840; the taps below go to the second one.
    GameObject* g = UI::CreateElement("toggle" + std::to_string(i), canvas, {200, 200}, {i == 0 ? -300.f : 300.f, 0});
    g->AddComponent<Image>();
    t[i] = g->AddComponent<Toggle>();
    GameObject* mark = UI::CreateElement("check", g, {100, 100});
    check[i] = mark->AddComponent<Image>();
    // The check mark lies over the toggle, so it is taken out of hit testing and the toggle's own
    // image receives the tap.
    check[i]->raycastTarget = false;
    t[i]->graphic = check[i];
    // The starting state is set without notification and before the listener exists, so events
    // holds only what the taps cause.
    t[i]->SetIsOnWithoutNotify(i == 0);
    t[i]->SetGroup(group);
    // i is captured by value because the loop variable is gone by the time the listener runs;
    // events is shared by reference.
    t[i]->onValueChanged.AddListener([&events, i](bool on) { events.push_back(std::to_string(i) + (on ? "on" : "off")); });
  }
  eng->Step();
  EXPECT_EQ(check[1]->crossFadeAlpha(), 0.f);
  InputScript::Tap(*eng, {840, 960});
  Steps(3);
  EXPECT_TRUE(t[1]->isOn());
  EXPECT_FALSE(t[0]->isOn());
  // The order matters: the old toggle reports off before the new one reports on, so a listener
  // never sees both on.
  EXPECT_EQ(events, (std::vector<std::string>{"0off", "1on"}));
  EXPECT_EQ(check[1]->crossFadeAlpha(), 1.f);
  EXPECT_EQ(check[0]->crossFadeAlpha(), 0.f);
  InputScript::Tap(*eng, {840, 960});  // the one that is on stays on
  Steps(3);
  EXPECT_TRUE(t[1]->isOn());
  // Tapping the toggle that is already on must not notify anyone either.
  EXPECT_EQ(events.size(), 2u);
}

// ---------------------------------------------------------------- scroll list

class ScrollTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // A 400x400 window at the centre over a 400x1200 list hanging from its top.
    GameObject* view = UI::CreateElement("view", canvas, {400, 400});
    view->AddComponent<Image>();
    view->AddComponent<RectMask2D>();
    scroll = view->AddComponent<ScrollRect>();
    // Pivot and anchor are at the top centre, so anchoredPosition.y is how far the list has been
    // scrolled, from 0 to 1200 - 400 = 800.
    GameObject* list = UI::CreateElement("list", view, {400, 1200}, {0, 0}, {0.5f, 1});
    content = list->GetComponent<RectTransform>();
    scroll->content = content;
    item = MakeButton("item", {0, -100}, &itemClicks, list);
    // Anchors the item to the top of the list, which MakeButton does not do. The view's top is at
    // y 960 + 200 = 1160, so the item's centre is at 1060.
    item->GetComponent<RectTransform>()->Place({0.5f, 1}, {300, 120}, {0, -100});
  }
  // Presses at the first y and moves to one further y per frame. The pointer is left down, so the
  // caller sends Up; ys needs at least one value.
  void Drag(std::vector<float> ys) {
    InputScript::Down(*eng, {540, ys[0]});
    eng->Step();
    for (size_t i = 1; i < ys.size(); ++i) {
      InputScript::Move(*eng, {540, ys[i]});
      eng->Step();
    }
  }
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  GameObject* item = nullptr;
  int itemClicks = 0;
};

TEST_F(ScrollTest, DragMovesTheListAndCancelsTheButtonUnderIt) {
  eng->Step();
  // 1 means the top of the list and 0 its bottom.
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.f);
  // Pressed on the list's first item (at the view's top); the drag starts once past the threshold.
  Drag({1060, 1100, 1200, 1400});
  // The pointer travels 340 units, but the first 40, up to 1100, go into passing the threshold, so
  // the list moves 1400 - 1100 = 300.
  EXPECT_NEAR(content->anchoredPosition.y, 300, 0.01f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 300.f / 800.f, 1e-4);
  InputScript::Up(*eng, {540, 1400});
  eng->Step();
  // The last move covered 200 units in a single frame, and that speed is what the list glides on
  // with after the release.
  float atRelease = content->anchoredPosition.y;
  Steps(10);
  EXPECT_GT(content->anchoredPosition.y, atRelease) << "the list glides on after a fast release";
  EXPECT_EQ(itemClicks, 0) << "a drag is not a click on the item it started on";
}

TEST_F(ScrollTest, ListIsHeldInsideItsView) {
  // Pulled far past its end, it springs back to show its bottom edge.
  Drag({960, 1000, 1800, 2600, 3400});
  InputScript::Up(*eng, {540, 3400});
  eng->RunSeconds(3);
  // 800 is the far end, where the list's bottom edge meets the view's.
  EXPECT_NEAR(content->anchoredPosition.y, 800, 1);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-3);
  // Clamped lists never pass the edge, even while dragged.
  scroll->movementType = ScrollRect::MovementType::Clamped;
  // The list already rests at its end, so this upward drag would pull it past 800 if clamping
  // waited for the release.
  Drag({960, 1000, 1400, 1800});
  EXPECT_NEAR(content->anchoredPosition.y, 800, 0.01f);
  InputScript::Up(*eng, {540, 1800});
  eng->RunSeconds(1);
  // Asking for position 1 returns to the top, the reverse of the reading checked above.
  scroll->SetVerticalNormalizedPosition(1);
  EXPECT_NEAR(content->anchoredPosition.y, 0, 0.01f);
}

// ---------------------------------------------------------------- texts

TEST_F(UITest, TextPreferredSizeFollowsTheText) {
  // The box is 2000 units wide so that the first measurements are not affected by wrapping.
  GameObject* g = UI::CreateElement("label", canvas, {2000, 200});
  auto* t = g->AddComponent<Text>("A");
  t->fontSize = 50;
  float one = t->preferredWidth();
  t->SetText("AAAA");
  float four = t->preferredWidth();
  t->SetText("AAAA AAAA");
  float nine = t->preferredWidth();
  EXPECT_GT(one, 10);
  EXPECT_NEAR(four, 4 * one, 4);
  // Eight letters alone make twice the width of four, so the space has to add some of its own.
  EXPECT_GT(nine, 2 * four);
  float lineH = t->preferredHeight();
  t->SetText("AAAA\nAAAA");
  EXPECT_NEAR(t->preferredHeight(), 2 * lineH, 1);
  EXPECT_NEAR(t->preferredWidth(), four, 0.5f) << "width is the widest line";
  // Wrapped into a narrow box, the words go on separate lines.
  t->SetText("AAAA AAAA AAAA");
  // One and a half words wide: one word fits, but two with a space need more than twice the width
  // of one, so each of the three gets its own line.
  g->GetComponent<RectTransform>()->sizeDelta = {four * 1.5f, 200};
  EXPECT_NEAR(t->preferredHeight(), 3 * lineH, 1);
  t->fontSize = 100;
  t->SetText("AAAA");
  // Doubling the font size from 50 to 100 doubles the width, within a few units of rounding.
  EXPECT_NEAR(t->preferredWidth(), 2 * four, 4);
  t->bold = true;
  EXPECT_GT(t->preferredWidth(), 2 * four);
}

TEST_F(UITest, MissingFontMeasuresZeroAndLogsOnce) {
  Log::SetCapture(true);
  // The font files are set for the whole process, not for this text.
  Font::SetFiles("/nonexistent/NoSuch.ttf", "/nonexistent/NoSuch.ttf");
  auto* t = UI::CreateElement("label", canvas, {400, 100})->AddComponent<Text>("hello");
  EXPECT_EQ(t->preferredWidth(), 0.f);
  EXPECT_EQ(t->preferredHeight(), 0.f);
  // Bold asks for the other font file, which is missing as well, and still must not add a second
  // message.
  t->bold = true;
  EXPECT_EQ(t->preferredWidth(), 0.f);
  Steps(2);
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  // The reset comes before the ASSERT below, which leaves the test when it fails; later tests
  // would otherwise run without a font.
  Font::ResetFiles();
  size_t first = log.find("cannot open font");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("cannot open font", first + 1), std::string::npos) << log;
  // The same text object must measure again, so the earlier failure may not stick to it.
  EXPECT_GT(t->preferredWidth(), 0.f) << "the real font is back";
}

// ---------------------------------------------------------------- pixels

class UIPixelsTest : public UITest {
 protected:
  // These tests look at real pixels, so they need a backend whose frame can be saved.
  Backend backend() const override { return Backend::Offscreen; }
  // Saves the frame to a PNG and reads it back. Callers step the engine first, so that their
  // latest changes have been drawn. The EXPECT checks don't stop the function, so the result can
  // be null when loading fails.
  std::shared_ptr<Texture> Shot() {
    std::string path = saveDir + "/shot.png";
    EXPECT_TRUE(eng->renderer().SaveScreenshot(path));
    auto tex = Texture::LoadFile(path);
    EXPECT_TRUE(tex);
    return tex;
  }
  // Lit pixels (any channel above half) inside and outside a screen box (origin bottom-left).
  static void Count(const Texture& t, Rect box, int* inside, int* outside) {
    *inside = *outside = 0;
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) {
        Color c = t.GetPixel(x, y);
        // Skips the black background and the faint edge pixels of smoothed glyphs, so that a soft
        // edge does not count as text outside the box.
        if (std::max({c.r, c.g, c.b}) < 0.5f) continue;
        (box.Contains({x + 0.5f, y + 0.5f}) ? *inside : *outside) += 1;
      }
  }
};

TEST_F(UIPixelsTest, TextIsDrawnInsideItsRectOnly) {
  GameObject* g = UI::CreateElement("title", canvas, {600, 200}, {0, 300});
  auto* t = g->AddComponent<Text>("HELLO");
  t->fontSize = 100;
  t->alignment = TextAnchor::MiddleCenter;
  eng->Step();
  auto shot = Shot();
  ASSERT_TRUE(shot);
  int inside = 0, outside = 0;
  // The rect is canvas x 240..840, y 1160..1360: screen x 120..420, y 580..680.
  Count(*shot, {120, 580, 300, 100}, &inside, &outside);
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
  // Right-aligned, the same text sits in the right part of the rect (half a pixel per unit).
  t->alignment = TextAnchor::MiddleRight;
  // preferredWidth is in canvas units, so halving it gives pixels; 3 more leave room for glyph
  // edges.
  float w = t->preferredWidth() / 2 + 3;
  // The rectangle is 300 px wide. Below 250, text that was still centred would begin clearly to
  // the left of the counted box and show up as outside.
  ASSERT_LT(w, 250);
  eng->Step();
  shot = Shot();
  Count(*shot, {420 - w, 580, w, 100}, &inside, &outside);
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
}

TEST_F(UIPixelsTest, ImagesSolidAndFilled) {
  auto* red = UI::CreateElement("red", canvas, {200, 100}, {0, -300})->AddComponent<Image>();
  red->color = Color(1, 0, 0);
  auto* bar = UI::CreateElement("bar", canvas, {400, 100}, {0, 0})->AddComponent<Image>();
  bar->color = Color(0, 1, 0);
  bar->type = ImageType::Filled;
  // Half of the 200 px bar ends at x 270, between the two points sampled below.
  bar->fillAmount = 0.5f;
  auto* dial = UI::CreateElement("dial", canvas, {200, 200}, {0, 500})->AddComponent<Image>(
      Sprite::Create(Texture::Create(16, 16, Color(0, 0, 1))));
  dial->type = ImageType::Filled;
  dial->fillMethod = FillMethod::Radial360;
  dial->fillAmount = 0.25f;  // from the bottom, clockwise: the lower-left quarter
  eng->Step();
  auto shot = Shot();
  ASSERT_TRUE(shot);
  // shot is captured by reference, so the helper reads whichever picture it currently holds.
  auto px = [&](int x, int y) { return shot->GetPixel(x, y); };
  // red: canvas 440..640 x 610..710 -> screen 220..320 x 305..355
  EXPECT_EQ(px(270, 330), Color(1, 0, 0));
  // Ten pixels beyond the red image's right edge, where the background must be untouched.
  EXPECT_EQ(px(330, 330), Color(0, 0, 0, 1));
  // bar: screen 170..370 x 455..505, left half green only
  EXPECT_EQ(px(200, 480), Color(0, 1, 0));
  EXPECT_EQ(px(340, 480), Color(0, 0, 0, 1));
  // dial: screen 220..320 x 680..780, centre (270, 730)
  EXPECT_EQ(px(240, 700), Color(0, 0, 1)) << "lower-left quarter filled";
  EXPECT_EQ(px(300, 760), Color(0, 0, 0, 1)) << "upper-right quarter empty";
  EXPECT_EQ(px(300, 700), Color(0, 0, 0, 1)) << "lower-right quarter empty";
  // A group's alpha fades the whole subtree.
  canvas->AddComponent<CanvasGroup>()->alpha = 0;
  // A new frame has to be drawn before the next shot, or the picture would still show the images
  // at full alpha.
  eng->Step();
  shot = Shot();
  // The point that was red before is now plain background.
  EXPECT_EQ(shot->GetPixel(270, 330), Color(0, 0, 0, 1));
}

}  // namespace
