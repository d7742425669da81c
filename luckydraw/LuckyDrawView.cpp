/*
 * Builds the lucky-draw scene in code: it creates the canvases, panels, buttons and animators and
 * hands references to them to the components that run the games. BuildLuckyDrawMenu is the root:
 * it puts the three games into one area, adds the money strip, the tab bar and the reward panel,
 * and returns the controller with its object still inactive. The game panels start inactive too,
 * and their templates (symbols, sectors, cards) are functions stored in the components for making
 * copies. FitInParent and GGKLayout keep rescaling the games as sizes change. BuildLuckyDrawSounds
 * makes the sound object separately.
 */
#include "luckydraw/LuckyDrawView.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/AudioClip.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Tween.h"
#include "engine/UI.h"
#include "luckydraw/GGKPanel.h"
#include "luckydraw/LDData.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "luckydraw/ScratchMask.h"
#include "luckydraw/SlotMachine.h"
#include "luckydraw/SpinWheel.h"
#include "shell/CanvasHelper.h"
#include "shell/Widgets.h"

using namespace engine;

namespace {

// Heights of the strips above and below the games, canvas units.
constexpr float kTopStrip = 200;
// Both strip heights feed several layouts: the game area, the scratch list's height, the money
// strip and the tab bar. Changing them here keeps those in step; a literal height in one place
// would leave a gap or an overlap.
constexpr float kBottomStrip = 230;

const Color kGold = Color::RGB(255, 214, 64);
const Color kCream = Color::RGB(255, 244, 214);

// Scales its object so a design of `design` units fits its parent's rectangle.
class FitInParent : public Component {
 public:
  Vec2 design{1000, 1400};
  // Upper limit on enlargement, so a very large parent does not blow the design up beyond 1.25
  // times its size.
  float maxScale = 1.25f;

 protected:
  void Start() override { Fit(); }
  void LateUpdate() override { Fit(); }

 private:
  // Takes the tighter of the width and height ratios, so the whole design stays visible. In a
  // parent of 1040 by 1490 the ratios are 1.04 and about 1.064, so the scale is 1.04. Running in
  // LateUpdate as well as Start lets the panel follow a parent that is resized later.
  void Fit() {
    GameObject* p = gameObject()->parentObject();
    auto* prt = p ? p->GetComponent<RectTransform>() : nullptr;
    if (!prt) return;
    Vec2 s = prt->size();
    float k = std::min({s.x / design.x, s.y / design.y, maxScale});
    // A parent with no width or height yet would give a scale of 0 or less; the previous scale is
    // kept until a usable size arrives.
    if (k > 0) transform().SetLocalScale({k, k});
  }
};

// The open scratch card's view: scaled as the list's width and the screen's height allow.
class GGKLayout : public Component {
 public:
  CompRef<RectTransform> list;
  ObjRef actionView;

 protected:
  void Start() override { Apply(); }
  void LateUpdate() override { Apply(); }

 private:
  // Sizes two objects that live on different canvases: the list of covers in the game area and the
  // open card on the popup canvas. Either reference may be empty, and then that half is skipped.
  void Apply() {
    Vec2 s = UI::CanvasSize();
    const float w = s.x, h = s.y;
    if (RectTransform* l = list.get()) {
      const float a = w < 1000 ? w / 1000 : 1;
      // The height is divided by the scale because the scale shrinks it again. On a canvas of 800
      // by 1920, a is 0.8, the free height is 1470, sizeDelta becomes 1837.5, and on screen that
      // is 1470 once more. The floor of 300 keeps the list from collapsing on a very short canvas.
      l->sizeDelta = {1000, std::max(300.f, (h - kTopStrip - kBottomStrip - 20) / a)};
      l->transform().SetLocalScale({a, a});
    }
    if (GameObject* v = actionView.get()) {
      // 1080 by 1980 is the size actionViewPart is built with. On a canvas of 800 by 1920 the
      // width asks for about 0.74 and the height for about 0.97, and the smaller one wins so the
      // card fits both ways.
      float c = w < 1000 ? w / 1080 : 1;
      if (h < 1980) c = std::min(c, h / 1980);
      v->transform().SetLocalScale({c, c});
    }
  }
};

// Gives the object an animator with one state that swells it and returns it to normal. The curves
// start and end at a scale of 1, so a looping pulse has no jump at the seam; with len 0.5 and
// amount 0.02 the peak is 1.02 at 0.25 seconds. The values are absolute, so an object that needs a
// scale of its own should carry it on a parent or a child. The state name is what callers must use
// to play it.
Animator* Pulse(GameObject* o, const std::string& state, float len, float amount, bool loop) {
  auto ctl = std::make_shared<AnimatorController>();
  AnimationClip clip(state, len, loop);
  clip.Curve(AnimProperty::ScaleX, {{0, 1}, {len / 2, 1 + amount}, {len, 1}});
  clip.Curve(AnimProperty::ScaleY, {{0, 1}, {len / 2, 1 + amount}, {len, 1}});
  ctl->AddState(state, clip);
  return o->AddComponent<Animator>(ctl);
}

// Makes a decorative image that ignores touches, so art laid over or inside a button does not take
// the press away from it. Use widgets::MakeImage directly where the image should keep its touch
// setting.
Image* Img(const std::string& name, GameObject* parent, const std::string& art, Vec2 size, Vec2 at = {0, 0},
           Vec2 anchor = {0.5f, 0.5f}) {
  Image* i = widgets::MakeImage(name, parent, art, size, at, anchor);
  i->raycastTarget = false;
  return i;
}

// A start button with its two labels (free, or a video to watch first) and the grey look shown
// when the day's plays are used.
struct StartButton {
  Button* button;
  // The free and ad labels are children of the button and share its face, so one of them should be
  // active at a time. The grey look is a sibling of the button and can be shown or hidden
  // independently of it.
  GameObject *free, *ad, *grey;
};
// Starts in the free state: the free label is active, the video label and the grey look are off.
// The grey image has the same parent, size and position as the button, so it covers the button
// exactly when it is turned on; it is made without Img, so its touch setting is not cleared.
StartButton MakeStartButton(GameObject* parent, Vec2 at) {
  StartButton s{};
  s.button = widgets::MakeArtButton("startGameBtn", parent, "ui/button_green", "", {560, 170}, at);
  GameObject* b = s.button->gameObject();
  s.free = widgets::MakeText("freeText", b, "SPIN", 76, {480, 150}, {0, 4})->gameObject();
  GameObject* ad = UI::CreateElement("watchAdText", b, {480, 150});
  Image* video = Img("video", ad, "ui/video", {96, 96}, {-150, 6});
  video->preserveAspect = true;
  widgets::MakeText("Text", ad, "SPIN", 76, {300, 150}, {50, 4});
  ad->SetActive(false);
  s.ad = ad;
  Image* grey = widgets::MakeImage("GreyBtn", parent, "ui/button_grey", {560, 170}, at);
  widgets::MakeText("Text", grey->gameObject(), "NO SPINS", 64, {480, 150}, {0, 4}, Color(1, 1, 1, 0.8f));
  grey->gameObject()->SetActive(false);
  s.grey = grey->gameObject();
  return s;
}

// ------------------------------------------------------------------------------- slot machine

SlotMachine* BuildSlotMachine(GameObject* area) {
  GameObject* panel = UI::CreateElement("lhjGamePanel", area, {1000, 1400});
  panel->AddComponent<FitInParent>();
  // Turned off before SlotMachine is added, so the fields filled in below are in place before that
  // component wakes. BuildSpinWheel and BuildScratchCards follow the same order.
  panel->SetActive(false);
  auto* sm = panel->AddComponent<SlotMachine>();
  // The position in itemSprs equals the number in the art name, so the loading order matters to
  // whatever indexes this list.
  for (int i = 0; i < 5; ++i) sm->itemSprs.push_back(Assets::LoadSprite("ld/reel_sym_" + std::to_string(i)));

  Image* frame = Img("machine", panel, "ld/slot_machine", {1000, 900}, {0, 160});
  sm->machineAni = Pulse(frame->gameObject(), "Machine", 0.5f, 0.02f, true);
  widgets::MakeText("title", panel, "LUCKY SLOTS", 74, {660, 100}, {-20, 645}, kGold);
  for (int i = 0; i < 3; ++i) {
    // Puts the reels at x = -262, 0 and 262. The marks further down use the same formula, and the
    // two must change together or the marks drift off their reels.
    const float x = -262.f + 262.f * float(i);
    GameObject* window = UI::CreateElement("reelWindow" + std::to_string(i), panel, {232, 420}, {x, 150});
    window->AddComponent<Image>(Assets::LoadSprite("ld/slot_window"))->raycastTarget = false;
    // Clips the reel to the 232 by 420 window, so symbols moving past its upper or lower edge
    // disappear there instead of running over the machine.
    window->AddComponent<RectMask2D>();
    GameObject* reel = UI::CreateElement("reel" + std::to_string(i), window, {232, 160});
    auto* col = reel->AddComponent<Column>();
    col->id = i;
    // Template for one symbol. It sets neither sprite nor position, so whoever makes the copy has
    // to supply both.
    col->cloneImage = [](GameObject* parent) {
      GameObject* g = UI::CreateElement("symbol", parent, {150, 150});
      auto* img = g->AddComponent<Image>();
      img->preserveAspect = true;
      img->raycastTarget = false;
      return img;
    };
    sm->columns.push_back(col);
  }
  // Marks: three of a kind (0, 2, 4) and pairs (1, 3, 5), one of each per reel.
  for (int i = 0; i < 3; ++i) {
    const float x = -262.f + 262.f * float(i);
    Image* win = Img("winMark" + std::to_string(i), panel, "ld/slot_win", {250, 250}, {x, 150});
    Image* pair = Img("pairMark" + std::to_string(i), panel, "ld/slot_pair", {250, 250}, {x, 150});
    win->gameObject()->SetActive(false);
    pair->gameObject()->SetActive(false);
    // The push order sets the indices: reel i gets its three-of-a-kind mark at 2i and its pair
    // mark at 2i + 1, so the last reel has 4 and 5. Swapping these two lines would swap the marks'
    // meaning.
    sm->rewardItemEffect.push_back(win->gameObject()->ref());
    sm->rewardItemEffect.push_back(pair->gameObject()->ref());
  }
  sm->useCountText = widgets::MakeText("useCountText", panel, "10/10", 60, {500, 80}, {0, -390}, kCream);
  // Occupies the same spot as the play counter and starts hidden; the two texts would overprint
  // each other if both were active.
  Text* next = widgets::MakeText("nextTimeText", panel, "", 60, {500, 80}, {0, -390}, kCream);
  next->gameObject()->SetActive(false);
  sm->nextTimeText = next;
  StartButton sb = MakeStartButton(panel, {0, -540});
  sm->startGameBtn = sb.button;
  sm->freeText = sb.free->ref();
  sm->watchAdText = sb.ad->ref();
  sm->GreyBtn = sb.grey->ref();

  Button* help = widgets::MakeIconButton("helpBtn", panel, "ld/help", {140, 140}, {420, 628});
  sm->helpBtn = help;
  GameObject* desc = UI::CreateElement("descriptionObject", panel, {900, 700}, {0, 150});
  widgets::MakePanel("panel", desc, "ui/panel", {900, 700});
  widgets::MakeText("title", desc, "HOW TO PLAY", 64, {800, 90}, {0, 250}, kGold);
  Text* body = widgets::MakeText("body", desc,
                                 "Ten spins every day.\nThe 3rd, 6th and 9th spin\nstart after a short video.\n"
                                 "Three of a kind wins big!",
                                 46, {800, 360}, {0, 10});
  body->lineSpacing = 1.15f;
  sm->closeHelpBtn = widgets::MakeArtButton("closeHelpBtn", desc, "ui/button_blue", "OK", {320, 130}, {0, -250});
  desc->SetActive(false);
  sm->descriptionObject = desc->ref();
  return sm;
}

// ------------------------------------------------------------------------------- spin wheel

SpinWheel* BuildSpinWheel(GameObject* area) {
  GameObject* panel = UI::CreateElement("zzpGamePanel", area, {1000, 1400});
  panel->AddComponent<FitInParent>();
  panel->SetActive(false);
  auto* sw = panel->AddComponent<SpinWheel>();
  widgets::MakeText("title", panel, "LUCKY WHEEL", 74, {800, 90}, {0, 652}, kGold);
  GameObject* root = UI::CreateElement("wheelRoot", panel, {1600, 1600}, {0, 130});
  // The wheel is laid out at 1600 units and shrunk as a whole, so offsets and sizes inside the
  // root are in the larger units: the 1560 wheel appears about 827 wide in the panel.
  root->transform().SetLocalScale({0.53f, 0.53f});
  Img("wheelShadow", root, "ld/wheel_frame", {1720, 1720});
  Image* wheel = Img("spinningWheel", root, "ld/wheel", {1560, 1560});
  // Just the wheel image is handed over for turning. The frame, hub and pointer are its siblings
  // under the root, so they stand still while it rotates.
  sw->spinningWheelTransform = wheel->gameObject()->ref();
  // Template for one prize sector. The icon sprite and the amount text are left blank here and
  // must be filled in on the copy.
  sw->rewardItemObj = [](GameObject* parent) {
    GameObject* s = UI::CreateElement("sector", parent, {150, 150});
    auto* img = s->AddComponent<Image>();
    img->preserveAspect = true;
    img->raycastTarget = false;
    // The amount runs along the radius, from the icon toward the hub.
    Text* t = widgets::MakeText("Text", s, "", 60, {300, 80}, {0, 230});
    t->raycastTarget = false;
    t->transform().SetLocalRotation(-90);
    return s;
  };
  // Index 0 is cash and index 1 is coins; keep this order for code that picks an icon by position.
  sw->rewardIcon = {Assets::LoadSprite("ld/icon_cash"), Assets::LoadSprite("ld/icon_coin")};
  // Easings from 0 to 1: a long glide out, and one that settles with a little hesitation.
  sw->animationCurves = {
      [](float t) { return 1 - std::pow(1 - t, 3.f); },
      [](float t) { return 1 - std::pow(1 - t, 4.f); },
      [](float t) { return t < 1 ? 1 - std::pow(1 - t, 2.5f) * (1 - 0.2f * std::sin(t * 3.14159f)) : 1.f; },
  };
  Img("wheelHub", root, "ld/wheel_hub", {300, 300});
  Img("wheelPointer", root, "ld/wheel_pointer", {170, 230}, {0, -770});
  // Placed over the pointer at the bottom of the wheel: the pointer is at -770 inside the root,
  // which is 130 - 770 * 0.53, or about -278, in panel units.
  Image* small = Img("smallRewardEffect", panel, "ld/win_glow", {600, 600}, {0, -280});
  small->gameObject()->SetActive(false);
  sw->smallRewardEffect = small->gameObject()->ref();
  Image* big = Img("bigRewardEffect", panel, "ld/big_win", {900, 420}, {0, 130});
  big->gameObject()->SetActive(false);
  Pulse(big->gameObject(), "Big", 0.6f, 0.08f, true);
  sw->bigRewardEffect = big->gameObject()->ref();
  sw->useCountText = widgets::MakeText("useCountText", panel, "10/10", 60, {500, 80}, {0, -420}, kCream);
  Text* next = widgets::MakeText("nextTimeText", panel, "", 60, {500, 80}, {0, -420}, kCream);
  next->gameObject()->SetActive(false);
  sw->nextTimeText = next;
  StartButton sb = MakeStartButton(panel, {0, -570});
  sw->startGameBtn = sb.button;
  sw->freeText = sb.free->ref();
  sw->watchAdText = sb.ad->ref();
  sw->GreyBtn = sb.grey->ref();
  return sw;
}

// ------------------------------------------------------------------------------- scratch cards

// A cover: the theme's card, its icon and the headline amount.
GameObject* MakeCover(GameObject* parent) {
  // Serves both as the template for the list and as the enlarged card in the open view. Its size
  // equals the grid's cell size in BuildScratchCards, so change both together.
  GameObject* c = UI::CreateElement("themeCard", parent, {460, 300});
  auto* img = c->AddComponent<Image>(Assets::LoadSprite("ld/Card1"));
  c->AddComponent<Button>();
  auto* tc = c->AddComponent<ThemeCard>();
  tc->cardImage = img;
  tc->iconImage = Img("iconImage", c, "ld/cardIcon1", {130, 130}, {-130, 10});
  // The cash and coin icons lie on the same spot and both begin active, so one has to be switched
  // off once the card's prize type is known.
  Image* money = Img("moneyIcon", c, "ld/icon_cash", {50, 50}, {8, -90});
  Image* coin = Img("coinIcon", c, "ld/icon_coin", {50, 50}, {8, -90});
  tc->moneyIcon = money->gameObject()->ref();
  tc->coinIcon = coin->gameObject()->ref();
  GameObject* digits = UI::CreateElement("digitObj", c, {10, 10}, {105, 30});
  digits->transform().SetLocalScale({0.7f, 0.7f});
  tc->digitObj = digits->AddComponent<DigitSpr>();
  widgets::MakeText("scratch", c, "SCRATCH!", 30, {170, 46}, {128, -90}, kCream);
  Pulse(c, "Tip", 0.8f, 0.04f, true);
  return c;
}

// Builds the nine cells first and the foil after them, so the foil lies over the prizes. The outer
// cells reach 250 + 115 = 365 from the centre, inside the foil's 380, so nothing peeps out. The
// hint text at -415 begins just below the foil's edge and stays readable.
GameObject* MakeScratchCard(GameObject* parent) {
  GameObject* card = UI::CreateElement("scratchCard", parent, {900, 900}, {0, -170});
  card->AddComponent<Image>(Assets::LoadSprite("ld/scratch_card"))->raycastTarget = false;
  auto* sc = card->AddComponent<ScratchCard>();
  sc->coinSpr = Assets::LoadSprite("ld/icon_coin");
  sc->moneySpr = Assets::LoadSprite("ld/icon_cash");
  sc->iconEffectSpr = {Assets::LoadSprite("ld/cell_glow"), Assets::LoadSprite("ld/cell_glow_corner")};
  for (int i = 0; i < 9; ++i) {
    // Fills the grid row by row from the top left: cell 0 is at (-250, 250), cell 5 at (250, 0)
    // and cell 8 at (250, -250). The division i / 3 must stay an integer division, or the rows
    // would slope.
    const float x = -250.f + 250.f * float(i % 3), y = 250.f - 250.f * float(i / 3);
    GameObject* cell = UI::CreateElement("cell" + std::to_string(i), card, {230, 230}, {x, y});
    Image* icon = Img("icon", cell, "ld/cardIcon1", {150, 150});
    Text* t = widgets::MakeText("Text", cell, "", 44, {230, 60}, {0, -60}, kGold);
    t->raycastTarget = false;
    sc->itemImages.push_back(icon);
  }
  GameObject* maskObj = UI::CreateElement("maskImage", card, {760, 760});
  auto* raw = maskObj->AddComponent<RawImage>();
  raw->raycastTarget = false;
  auto* mask = maskObj->AddComponent<ScratchMask>();
  mask->coverArt = Assets::LoadTexture("ld/scratch_foil");
  mask->card = sc;
  mask->Setup(GGKPanel::scratchR);
  auto* touch = maskObj->AddComponent<UITouchListener>();
  // The touch listeners capture this reference instead of the raw pointer and act only when it
  // still yields a mask.
  CompRef<ScratchMask> m(mask);
  touch->OnTouch.AddListener([m](int x, int y, int type) {
    if (ScratchMask* s = m.get()) s->Scratch(x, y, type);
  });
  touch->OnTouchList.AddListener([m](const std::vector<Vec2>& pts) {
    if (ScratchMask* s = m.get()) s->ScratchList(pts);
  });
  sc->maskImage = raw;
  sc->scratchMask = mask;
  widgets::MakeText("hint", card, "Scratch to reveal your prize", 40, {800, 60}, {0, -415}, kCream);
  return card;
}

// Spreads the scene over two parents: the list and the tip hand go into the game area, the open
// card and the unlock dialog onto the canvas passed in. Hiding the panel therefore does not hide
// those two; they have to be switched off themselves.
GGKPanel* BuildScratchCards(GameObject* area, GameObject* canvas) {
  GameObject* panel = UI::CreateElement("ggkGamePanel", area, {10, 10});
  panel->GetComponent<RectTransform>()->Stretch();
  panel->SetActive(false);
  auto* gp = panel->AddComponent<GGKPanel>();
  gp->cloneCard = MakeCover;
  gp->cloneScratchCard = MakeScratchCard;

  // The list of covers.
  GameObject* view = UI::CreateElement("cardViewPart", panel, {1000, 1400});
  // An invisible image whose touch setting is left alone, unlike the decorative ones, so the list
  // has a surface to drag in the gaps between cards.
  view->AddComponent<Image>()->color = Color::Clear();
  view->AddComponent<RectMask2D>();
  auto* scroll = view->AddComponent<ScrollRect>();
  GameObject* content = UI::CreateElement("cardRoot", view, {1000, 100}, {0, 0}, {0.5f, 1});
  auto* crt = content->GetComponent<RectTransform>();
  // Anchored and pivoted at the top, so extra height extends the content downward and the first
  // row stays where it is.
  crt->pivot = {0.5f, 1};
  auto* grid = content->AddComponent<widgets::GridLayout>();
  grid->cellSize = {460, 300};
  grid->spacing = {30, 30};
  grid->columns = 2;
  // The content grows with its rows, so the list scrolls over every card.
  class GrowWithRows : public Component {
   protected:
    // Recounts after the frame's updates, so cards added, removed or hidden during the frame are
    // already reflected in the height. The countdown card is a child too and counts while it is
    // active.
    void LateUpdate() override {
      auto* g = GetComponent<widgets::GridLayout>();
      auto* rt = GetComponent<RectTransform>();
      if (!g || !rt) return;
      int n = 0;
      for (const ObjRef& c : transform().children())
        if (GameObject* o = c.get(); o && o->activeSelf()) ++n;
      // Rounds up so a half-filled row gets its full height. Five active cards in two columns give
      // (5 + 1) / 2 = 3 rows and a height of 3 * 330 + 40 = 1030. With no cards the result would
      // be 40, and the minimum of 100 applies.
      const int rows = (n + g->columns - 1) / g->columns;
      rt->sizeDelta = {1000, std::max(100.f, rows * (g->cellSize.y + g->spacing.y) + 40)};
    }
  };
  content->AddComponent<GrowWithRows>();
  scroll->content = crt;
  scroll->horizontal = false;
  scroll->vertical = true;
  gp->cardRoot = crt;
  gp->cardScrollRect = scroll;
  gp->cardViewPart = view->ref();

  // A child of the content with the size of a grid cell, so it takes a place in the grid like an
  // ordinary card.
  GameObject* nextCard = UI::CreateElement("nextTimeCard", content, {460, 300});
  nextCard->AddComponent<Image>(Assets::LoadSprite("ld/card_next"))->raycastTarget = false;
  widgets::MakeText("caption", nextCard, "NEW CARDS IN", 40, {420, 60}, {0, 50}, kCream);
  gp->nextTimeText = widgets::MakeText("nextTimeText", nextCard, "", 64, {420, 90}, {0, -30}, kGold);
  nextCard->SetActive(false);
  gp->nextTimeCard = nextCard->ref();

  Image* tip = Img("effectTipsObj", panel, "ld/tip_hand", {100, 116});
  Pulse(tip->gameObject(), "Tap", 0.7f, 0.15f, true);
  tip->gameObject()->SetActive(false);
  gp->effectTipsObj = tip->gameObject()->ref();

  // The open card, on the scene's popup layer so it lies over the money panel's strip too.
  GameObject* action = UI::CreateElement("actionViewPart", canvas, {1080, 1980}, {0, -40});
  widgets::MakeDim("dim", action, 0.55f);
  GameObject* showCard = MakeCover(action);
  showCard->SetName("actionShowCard");
  showCard->GetComponent<RectTransform>()->anchoredPosition = {0, 500};
  // The cover in the open view is for display; its button is disabled so that pressing it does
  // nothing.
  if (auto* b = showCard->GetComponent<Button>()) b->interactable = false;
  gp->actionShowCard = showCard->GetComponent<ThemeCard>();
  Button* close = widgets::MakeIconButton("closeBtn", action, "ui/close", {140, 140}, {420, 560});
  gp->closeBtn = close;
  action->SetActive(false);
  gp->actionViewPart = action->ref();

  // The layout component sits on the game panel but also scales the open card on the other canvas,
  // so it needs both references. This panel has no FitInParent: it fills the area and the layout
  // scales its parts.
  auto* layout = panel->AddComponent<GGKLayout>();
  layout->list = view->GetComponent<RectTransform>();
  layout->actionView = action->ref();

  // The allowance is used: a video unlocks three more cards.
  GameObject* unlock = UI::CreateElement("unlockPanel", canvas, {10, 10});
  unlock->GetComponent<RectTransform>()->Stretch();
  widgets::MakeDim("dim", unlock, 0.7f);
  widgets::MakePanel("panel", unlock, "ui/panel", {860, 760});
  Img("lock", unlock, "ui/lock", {150, 150}, {0, 220});
  Text* msg = widgets::MakeText("message", unlock, "Watch a video to unlock\n3 more cards", 54, {780, 200}, {0, 40});
  msg->lineSpacing = 1.15f;
  Button* ub = widgets::MakeArtButton("unlockBtn", unlock, "ui/button_green", "", {560, 160}, {0, -160});
  Img("video", ub->gameObject(), "ui/video", {90, 90}, {-170, 6})->preserveAspect = true;
  widgets::MakeText("Text", ub->gameObject(), "UNLOCK", 66, {340, 140}, {50, 4});
  gp->unlockBtn = ub;
  gp->thanksBtn = widgets::MakeArtButton("thanksBtn", unlock, "ui/button_grey", "NO, THANKS", {440, 120}, {0, -320});
  unlock->SetActive(false);
  gp->unlockPanel = unlock->ref();
  return gp;
}

// ------------------------------------------------------------------------------- shared panels

LDMoneyPanel* BuildMoneyPanel(GameObject* canvas) {
  GameObject* strip = UI::CreateElement("LDMoneyPanel", canvas, {1080, kTopStrip}, {0, 0}, {0.5f, 1});
  strip->GetComponent<RectTransform>()->pivot = {0.5f, 1};
  auto* mp = strip->AddComponent<LDMoneyPanel>();
  // Makes one balance button and returns it; the text goes out through the label reference, so a
  // single call fills both the button and the text field of the panel.
  auto pill = [&](const std::string& name, const std::string& icon, float x, CompRef<Text>& label) {
    Button* b = widgets::MakeArtButton(name, strip, "ld/balance_pill", "", {330, 126}, {x, 0});
    Img("icon", b->gameObject(), icon, {90, 90}, {-116, 2})->preserveAspect = true;
    Text* t = widgets::MakeText("Text", b->gameObject(), "0", 52, {210, 90}, {40, 2}, kGold);
    label = t;
    return b;
  };
  // At 330 wide the two buttons span -305 to 25 and 55 to 385, which leaves the strip's left
  // corner free for the home button.
  mp->moneyBtn = pill("moneyBtn", "ld/icon_cash", -140, mp->moneyText);
  mp->coinBtn = pill("coinBtn", "ld/icon_coin", 220, mp->coinText);
  mp->flyCloneEffect = [](GameObject* parent) {
    GameObject* fx = UI::CreateElement("flyEffect", parent, {90, 90});
    fx->AddComponent<Image>(Assets::LoadSprite("ld/fly_star"))->raycastTarget = false;
    // Linear easing with endless loops gives an even spin; an easing that slows down would make
    // the star stutter at each full turn.
    Tweens::Rotate(fx, 360, 0.8f).SetEase(Ease::Linear).SetLoops(-1);
    return fx;
  };
  return mp;
}

// The holder stays active and just mainObj is switched, so LDGetRewardPanel wakes and sets its
// sInstance while nothing is visible. Turning off the holder instead would keep the panel from
// registering itself.
LDGetRewardPanel* BuildRewardPanel(GameObject* top) {
  GameObject* holder = UI::CreateElement("getRewardPanel", top, {10, 10});
  holder->GetComponent<RectTransform>()->Stretch();
  auto* rp = holder->AddComponent<LDGetRewardPanel>();
  GameObject* main = UI::CreateElement("mainObj", holder, {10, 10});
  main->GetComponent<RectTransform>()->Stretch();
  widgets::MakeDim("dim", main, 0.72f);
  GameObject* box = UI::CreateElement("box", main, {900, 1000}, {0, 40});
  Image* rays = Img("rays", box, "ld/reward_rays", {1100, 1100}, {0, 160});
  Tweens::Rotate(rays->gameObject(), -360, 12).SetEase(Ease::Linear).SetLoops(-1);
  widgets::MakePanel("panel", box, "ld/reward_panel", {860, 760}, {0, -20});
  widgets::MakeText("title", box, "YOU WON!", 96, {800, 130}, {0, 270}, kGold);
  GameObject* money = UI::CreateElement("moneyPart", box, {700, 220}, {0, 40});
  Img("icon", money, "ld/icon_cash", {170, 170}, {-230, 0})->preserveAspect = true;
  GameObject* md = UI::CreateElement("moneyDigit", money, {10, 10}, {70, 0});
  md->transform().SetLocalScale({2.1f, 2.1f});
  rp->moneyDigit = md->AddComponent<DigitSpr>();
  GameObject* coin = UI::CreateElement("coinPart", box, {700, 220}, {0, 40});
  Img("icon", coin, "ld/icon_coin", {170, 170}, {-250, 0})->preserveAspect = true;
  GameObject* cd = UI::CreateElement("coinDigit", coin, {10, 10}, {70, 0});
  cd->transform().SetLocalScale({1.8f, 1.8f});
  rp->coinDigit = cd->AddComponent<DigitSpr>();
  // The cash and coin parts share one position, so both start hidden and showing one requires the
  // other to be off.
  money->SetActive(false);
  coin->SetActive(false);
  rp->moneyPart = money->ref();
  rp->coinPart = coin->ref();
  rp->okBtn = widgets::MakeArtButton("okBtn", box, "ui/button_green", "OK", {460, 160}, {0, -250});
  CompRef<LDGetRewardPanel> self(rp);
  rp->okBtn->onClick.AddListener([self] {
    if (LDGetRewardPanel* p = self.get()) p->OnClickOk();
  });
  auto ctl = std::make_shared<AnimatorController>();
  // The box pops from 0.4 up to 1.08 at 0.25 seconds and settles at 1 by 0.35. The animator is on
  // the box and not on mainObj, so the dim behind it keeps covering the screen during the pop.
  AnimationClip pop("GetReward", 0.35f);
  pop.Curve(AnimProperty::ScaleX, {{0, 0.4f}, {0.25f, 1.08f}, {0.35f, 1}});
  pop.Curve(AnimProperty::ScaleY, {{0, 0.4f}, {0.25f, 1.08f}, {0.35f, 1}});
  ctl->AddState("GetReward", pop);
  rp->mainAni = box->AddComponent<Animator>(ctl);
  main->SetActive(false);
  rp->mainObj = main->ref();
  return rp;
}

}  // namespace

// The object is active while its clips are being assigned, unlike the menu's. Setup that needs the
// clips therefore belongs in LDSoundCtrl's Start and not in an Awake, which could run before they
// are set.
LDSoundCtrl* BuildLuckyDrawSounds() {
  GameObject* o = GameObject::Create("LDSoundCtrl");
  auto* s = o->AddComponent<LDSoundCtrl>();
  s->audioSource = o->AddComponent<AudioSource>();
  s->slot = AudioClip::Load("sound/ld_slot");
  s->jacketPot = AudioClip::Load("sound/ld_jackpot");
  s->unJacketPot = AudioClip::Load("sound/ld_win");
  s->spinStart = AudioClip::Load("sound/ld_spin_start");
  s->spin = AudioClip::Load("sound/ld_spin");
  s->spinStop = AudioClip::Load("sound/ld_spin_stop");
  s->popGGKPanel = AudioClip::Load("sound/ld_card_pop");
  return s;
}

// Uses three canvases with the orders 0, 10 and 20: the scene, then the popups, then the reward
// panel over both. The popup canvas must exist before BuildScratchCards, which puts the open card
// and the unlock dialog on it.
LuckyDrawMenu* BuildLuckyDrawMenu() {
  GameObject* canvas = UI::CreateCanvas("Canvas", 0, 0);
  CanvasHelper::Attach(canvas);
  GameObject* bg = UI::CreateElement("background", canvas, {10, 10});
  bg->GetComponent<RectTransform>()->Stretch();
  bg->AddComponent<Image>(Assets::LoadSprite("ld/bg_lucky"))->raycastTarget = false;
  GameObject* popups = UI::CreateCanvas("PopupCanvas", 10, 0);
  CanvasHelper::Attach(popups);

  // The games between the money strip and the tab bar.
  GameObject* area = UI::CreateElement("gameArea", canvas, {10, 10});
  auto* art = area->GetComponent<RectTransform>();
  art->anchorMin = {0, 0};
  art->anchorMax = {1, 1};
  // With stretched anchors the size is relative to the canvas: 40 narrower and 430 shorter. Since
  // the strips differ in height, the centre moves up by (230 - 200) / 2 = 15. On a canvas 1920
  // high the area is 1490 high and ends exactly 200 below the top and 230 above the bottom.
  art->sizeDelta = {-40, -(kTopStrip + kBottomStrip)};
  art->anchoredPosition = {0, (kBottomStrip - kTopStrip) / 2};

  GameObject* ctrlObj = GameObject::Create("LuckyDrawMenu");
  ctrlObj->SetActive(false);  // its editor values are set before it wakes
  auto* menu = ctrlObj->AddComponent<LuckyDrawMenu>();
  menu->lhjGamePanel = BuildSlotMachine(area);
  menu->zzpGamePanel = BuildSpinWheel(area);
  menu->ggkGamePanel = BuildScratchCards(area, popups);
  BuildMoneyPanel(canvas);

  // The tab bar.
  GameObject* bar = UI::CreateElement("bottomPart", canvas, {10, kBottomStrip}, {0, 0}, {0.5f, 0});
  auto* brt = bar->GetComponent<RectTransform>();
  brt->anchorMin = {0, 0};
  brt->anchorMax = {1, 0};
  brt->pivot = {0.5f, 0};
  // The anchors stretch sideways only, so 0 here means the full canvas width, while the height is
  // an absolute 230.
  brt->sizeDelta = {0, kBottomStrip};
  // The bar itself takes touches, so a press that misses the tabs stops here and does not reach
  // something behind it.
  bar->AddComponent<Image>(Assets::LoadSprite("ld/tab_bar"))->raycastTarget = true;
  // Added before the tabs so the highlight lies behind their icons. The highlight, the splitters
  // and the tabs get no position here and share the bar's centre until they are laid out.
  Image* sel = Img("selPartObj", bar, "ld/tab_sel", {360, kBottomStrip - 20});
  menu->selPartObj = sel->gameObject()->ref();
  menu->leftSplitObj = Img("leftSplitObj", bar, "ld/tab_split", {8, kBottomStrip - 60})->gameObject()->ref();
  menu->rightSplitObj = Img("rightSplitObj", bar, "ld/tab_split", {8, kBottomStrip - 60})->gameObject()->ref();
  auto tab = [&](const std::string& name, const std::string& icon, const std::string& caption) {
    GameObject* t = UI::CreateElement(name, bar, {360, kBottomStrip - 20});
    // The icon ignores touches, so this invisible image gives the button its full 360-wide area to
    // press.
    t->AddComponent<Image>()->color = Color::Clear();
    auto* b = t->AddComponent<Button>();
    Img("icon", t, icon, {120, 120}, {0, 22})->preserveAspect = true;
    widgets::MakeText("caption", t, caption, 40, {340, 56}, {0, -68});
    Pulse(t, "BtnAnimation", 0.3f, 0.12f, false);
    return b;
  };
  menu->lhjBtn = tab("lhjBtn", "ld/tab_lhj", "SLOTS");
  menu->zzpBtn = tab("zzpBtn", "ld/tab_zzp", "WHEEL");
  menu->ggkBtn = tab("ggkBtn", "ld/tab_ggk", "SCRATCH");
  // This pulse scales the bar with its tabs inside it, so it multiplies with a tab's own: if both
  // peak together, the tab reaches 1.03 * 1.12, or about 1.15.
  menu->bottomSelAni = Pulse(bar, "BottomPart", 0.3f, 0.03f, false);
  menu->bottomPart = bar->ref();
  // Level with the balances, in the strip's left corner (its top edge 35 below the screen's).
  Button* home = widgets::MakeIconButton("homeBtn", canvas, "ld/home_round", {130, 130}, {-450, -35}, {0.5f, 1});
  menu->homeBtn = home;

  GameObject* top = UI::CreateCanvas("RewardCanvas", 20, 0);
  CanvasHelper::Attach(top);
  menu->getRewardPanel = BuildRewardPanel(top);
  return menu;
}
