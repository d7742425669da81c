// The home screen's layout: what the scene editor would have placed for the home menu.
#include <cmath>

#include "core/Knife.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Texture.h"
#include "engine/Tween.h"
#include "home/HomeLinks.h"
#include "shell/Widgets.h"
#include "home/MainMenu.h"
#include "shell/CanvasHelper.h"

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kKnifeScale = 0.7f;  // the stuck knives, so their sweep clears the title and Play

// The burst behind a collected gift: the box pops up in the middle of the dimmed screen and apples
// fly out of it, then everything fades before the dim goes away.
GameObject* MakeGiftBurst(GameObject* parent) {
  GameObject* root = UI::CreateElement("giftParticle", parent, {10, 10});
  Image* box = widgets::MakeImage("box", root, "ui/gift", {300, 300});
  box->transform().SetLocalScale({0.2f, 0.2f});
  Tweens::Scale(box->gameObject(), 1.f, 0.35f).SetEase(Ease::OutBack);
  Tweens::Fade(box->gameObject(), 0.f, 0.4f).SetDelay(1.4f);
  auto& rng = Random::Global();
  for (int i = 0; i < 14; ++i) {
    float a = float(i) / 14.f * 2 * kPi + rng.Range(-0.15f, 0.15f);
    float d = rng.Range(330.f, 520.f);
    Image* apple = widgets::MakeImage("apple", root, "ui/apple_icon", {84, 84});
    apple->transform().SetLocalScale({0.4f, 0.4f});
    GameObject* o = apple->gameObject();
    float delay = 0.12f + 0.02f * float(i % 4);
    Tweens::MoveLocal(o, {std::cos(a) * d, std::sin(a) * d}, 0.7f).SetEase(Ease::OutCubic).SetDelay(delay);
    Tweens::Scale(o, rng.Range(0.9f, 1.3f), 0.5f).SetEase(Ease::OutBack).SetDelay(delay);
    Tweens::Rotate(o, rng.Range(-200.f, 200.f), 1.6f).SetDelay(delay);
    Tweens::Fade(o, 0.f, 0.45f).SetDelay(1.3f);
  }
  GameObject::Destroy(root, 2.0f);
  return root;
}

// One knife stuck in the home screen's target at rim angle `deg` (0 = bottom).
Image* StuckKnife(const std::string& name, GameObject* wheel, float deg, float rimRadius) {
  GameObject* slot = UI::CreateElement(name + "Slot", wheel, {10, 10});
  slot->transform().SetLocalRotation(deg);
  slot->transform().SetLocalScale({kKnifeScale, kKnifeScale});
  // Blade up, tip 40 units into the wood.
  const float len = 260;
  Image* knife = widgets::MakeImage(name, slot, "", {70, len}, {0, -(rimRadius / kKnifeScale + len / 2 - 52)});
  return knife;
}

void RimApple(GameObject* wheel, float deg, float rimRadius) {
  GameObject* slot = UI::CreateElement("appleSlot", wheel, {10, 10});
  slot->transform().SetLocalRotation(deg);
  widgets::MakeImage("apple", slot, "item/apple", {96, 96}, {0, -(rimRadius + 30)});
}

Button* Bind(Button* b, MainMenu* menu, void (MainMenu::*fn)()) {
  CompRef<MainMenu> ref(menu);
  b->onClick.AddListener([ref, fn] {
    if (MainMenu* m = ref.get()) (m->*fn)();
  });
  return b;
}

}  // namespace

MainMenu* MainMenu::Create(GameObject* canvas) {
  GameObject* root = GameObject::Create("MainMenu", canvas);
  root->AddComponent<RectTransform>()->Stretch();

  // Background: the sunburst covers every screen shape from 9:19.5 to 3:4.
  widgets::MakeBackdrop("background", root, "bg/bg_home");

  // Title.
  GameObject* title = UI::CreateElement("title", root, {1000, 300}, {0, -340}, {0.5f, 1});
  widgets::MakeImage("ribbon", title, "ui/boss_banner", {700, 150}, {0, -92});
  Text* logo = widgets::MakeText("logo", title, "ZANTOR", 178, {1000, 200}, {0, 40}, Color::RGB(255, 214, 64));
  logo->outlineWidth = 9;
  logo->outlineColor = Color{0.22f, 0.07f, 0.30f, 1};
  widgets::MakeText("subtitle", title, "KNIFE  MASTER", 60, {640, 90}, {0, -84});
  title->transform().SetLocalRotation(-2);

  // The turning target with the chosen knife stuck in it.
  // Midway between the title (from the top) and the play button (from the bottom), and small
  // enough that its knives clear both on a 9:16 phone.
  GameObject* target = UI::CreateElement("target", root, {440, 440}, {0, -45});
  target->transform().SetLocalScale({0.78f, 0.78f});
  Image* shadow = widgets::MakeImage("shadow", target, "ui/circle", {410, 410}, {16, -22});
  shadow->color = Color{0.05f, 0.0f, 0.12f, 0.35f};
  GameObject* wheel = UI::CreateElement("wheel", target, {400, 400});
  wheel->AddComponent<widgets::Spinner>()->degreesPerSecond = -28;
  const float rim = 188;
  Image* knifeA = StuckKnife("selectedKnifeImage", wheel, 0, rim);
  Image* knifeB = StuckKnife("selectedKnifeImage2", wheel, 145, rim);
  widgets::MakeImage("wood", wheel, "wood/wood_0", {400, 400});
  RimApple(wheel, 70, rim);
  RimApple(wheel, 215, rim);
  RimApple(wheel, 290, rim);

  // Play.
  Button* play = widgets::MakeArtButton("playBtn", root, "ui/button_green", "", {600, 200}, {0, 540}, {0.5f, 0});
  play->GetComponent<Image>()->type = ImageType::Simple;  // same shape as the art: no seams while it pulses
  widgets::MakeImage("icon", play->gameObject(), "ui/play", {104, 104}, {-150, 8});
  widgets::MakeText("Text", play->gameObject(), "PLAY", 100, {320, 150}, {50, 8});
  Tweens::Scale(play->gameObject(), 1.05f, 0.7f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);

  // The row of round buttons.
  const Color orange = Color::RGB(255, 150, 40), red = Color::RGB(236, 64, 90), purple = Color::RGB(150, 90, 240),
              blue = Color::RGB(50, 140, 240), teal = Color::RGB(30, 180, 160), gold = Color::RGB(240, 180, 30);
  Button* shop = widgets::MakeMenuButton("shopBtn", root, "ui/shop", "SHOP", {-345, 330}, {0.5f, 0}, orange);
  Button* gift = widgets::MakeMenuButton("giftButton", root, "ui/gift", "GIFT", {-115, 330}, {0.5f, 0}, red);
  Button* rate = widgets::MakeMenuButton("rateBtn", root, "ui/heart_full", "RATE", {115, 330}, {0.5f, 0}, purple);
  Button* settings =
      widgets::MakeMenuButton("settingsBtn", root, "ui/settings", "SETTINGS", {345, 330}, {0.5f, 0}, blue);
  Tweens::Rotate(gift->gameObject(), 6, 0.25f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutSine);

  // Money mode: the daily reward, cash-out and help buttons down the left side.
  Button* daily = widgets::MakeMenuButton("rewardBtn", root, "ui/check", "DAILY", {92, 266}, {0, 0.5f}, gold, 128);
  GameObject* red_dot = UI::CreateElement("rewardRedBtn", daily->gameObject(), {46, 46}, {-8, -8}, {1, 1});
  red_dot->AddComponent<Image>(Assets::LoadSprite("ui/circle"))->color = Color::RGB(240, 40, 50);
  red_dot->GetComponent<Image>()->raycastTarget = false;
  widgets::MakeText("mark", red_dot, "!", 34, {46, 46});
  Tweens::Scale(red_dot, 1.2f, 0.4f).SetLoops(-1, LoopType::Yoyo);
  Button* cash = widgets::MakeMenuButton("cashBtn", root, "ui/coin", "CASH OUT", {92, 66}, {0, 0.5f}, teal, 128);
  Button* help = widgets::MakeMenuButton("helpBtn", root, "", "HELP", {92, -134}, {0, 0.5f}, purple, 128);
  widgets::MakeText("q", help->gameObject(), "?", 80, {100, 100}, {0, 4});

  // Version-3 money players: the three lucky-draw games down the right side.
  GameObject* ld = UI::CreateElement("ldGridObj", root, {160, 620}, {-92, 66}, {1, 0.5f});
  Button* zzp = widgets::MakeMenuButton("zzpBtn", ld, "ui/lucky", "WHEEL", {0, 200}, {0.5f, 0.5f}, orange, 128);
  Button* lhj = widgets::MakeMenuButton("lhjBtn", ld, "item/money", "SLOTS", {0, 0}, {0.5f, 0.5f}, red, 128);
  Button* ggk = widgets::MakeMenuButton("ggkBtn", ld, "ui/star", "SCRATCH", {0, -200}, {0.5f, 0.5f}, blue, 128);

  // Terms of use, a quiet link above the banner strip.
  // A quiet text, but a full-size tap area.
  GameObject* terms = UI::CreateElement("termsBtn", root, {420, 122}, {0, 186}, {0.5f, 0});
  terms->AddComponent<Image>()->color = Color::Clear();
  Button* termsBtn = terms->AddComponent<Button>();
  Text* termsText = widgets::MakeText("Text", terms, "Terms of Use", 34, {360, 60}, {}, Color{1, 1, 1, 0.75f});
  termsText->bold = false;

  // The dim behind a collected gift.
  Image* giftDim = widgets::MakeDim("giftBlackScreen", root, 0.6f);
  giftDim->gameObject()->SetActive(false);

  auto& links = HomeLinks::Get();
  GameObject* recommend = links.makeRecommendObj ? links.makeRecommendObj(root) : nullptr;
  GameObject* video = links.makeVideoAdObj ? links.makeVideoAdObj(root) : nullptr;

  // The menu's component last, with every field in place before its first frame.
  auto* m = root->AddComponent<MainMenu>();
  m->giftButton = gift;
  m->giftBlackScreen = giftDim->gameObject()->ref();
  m->giftParticle = MakeGiftBurst;
  m->giftSfx = AudioClip::Load("sound/unlock");
  m->rewardBtn = daily;
  m->rewardRedBtn = red_dot->ref();
  m->cashBtn = cash;
  m->helpBtn = help;
  m->ldGridObj = ld->ref();
  m->ggkBtn = ggk;
  m->lhjBtn = lhj;
  m->zzpBtn = zzp;
  m->selectedKnifeImage = knifeA;
  m->selectedKnifeImage2 = knifeB;
  if (recommend) m->recommendObj = recommend->ref();
  if (video) m->videoAdObj = video->ref();
  // The knife shown before the shop reports the chosen one.
  m->ShowChosenKnife(Assets::LoadSprite(KnifeTemplate::Default()->sprite));

  Bind(play, m, &MainMenu::OnPlayClick);
  Bind(shop, m, &MainMenu::OpenShopUI);
  Bind(gift, m, &MainMenu::OnGiftClick);
  Bind(rate, m, &MainMenu::RateGame);
  Bind(settings, m, &MainMenu::OpenSettingUI);
  Bind(daily, m, &MainMenu::OnOpenMission);
  Bind(cash, m, &MainMenu::OnOpenBrivo);
  Bind(help, m, &MainMenu::OnShowNewbieObj);
  Bind(termsBtn, m, &MainMenu::OnOpenTermOfUse);
  return m;
}
