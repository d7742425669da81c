// What the ad SDK stand-in puts on screen: a full-screen ad with a countdown and a close button,
// and the banner strip at the bottom of the window. They sit on canvases above the game's own.
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Texture.h"
#include "engine/UI.h"
#include "host/MaxSdkHost.h"

namespace host {

using namespace engine;

namespace {

constexpr int kOverlayOrder = 30000;  // above every game canvas
constexpr int kBannerOrder = 29000;

Text* AddText(GameObject* parent, const std::string& name, Vec2 size, Vec2 offset, const std::string& s, int fontSize,
              Color color, bool bold = true) {
  GameObject* g = UI::CreateElement(name, parent, size, offset);
  auto* t = g->AddComponent<Text>();
  t->SetText(s);
  t->fontSize = fontSize;
  t->bold = bold;
  t->color = color;
  t->alignment = TextAnchor::MiddleCenter;
  t->raycastTarget = false;
  return t;
}

// Canvases of the stand-in are portrait, pillarboxed in a wide window like the game's.
GameObject* PortraitCanvas(const std::string& name, int order, float match) {
  GameObject* canvas = UI::CreateCanvas(name, order, match);
  if (auto* scaler = canvas->GetComponent<CanvasScaler>()) scaler->maxAspect = 0.75f;
  GameObject::DontDestroyOnLoad(canvas);
  return canvas;
}

}  // namespace

void MaxSdkHost::BuildOverlay() {
  DestroyOverlay();
  GameObject* canvas = PortraitCanvas("MaxSdkAdOverlay", kOverlayOrder, 0.5f);
  overlay_ = canvas->ref();

  // The ad itself: a dark page with a card for a made-up game; tapping it counts as a click.
  GameObject* page = UI::CreateElement("adPage", canvas, {1080, 1920});
  page->GetComponent<RectTransform>()->Stretch();
  page->GetComponent<RectTransform>()->fillScreen = true;
  auto* bg = page->AddComponent<Image>();
  bg->color = Color::RGB(18, 20, 38);
  auto* clickArea = page->AddComponent<Button>();
  clickArea->onClick.AddListener([w = weak_from_this()] { if (auto s = w.lock()) s->ClickAd(); });

  GameObject* card = UI::CreateElement("adCard", page, {860, 1100}, {0, 60});
  auto* cardImg = card->AddComponent<Image>();
  cardImg->sprite = Assets::LoadSprite("ui/panel");
  cardImg->color = Color::White();
  cardImg->raycastTarget = false;
  AddText(card, "adTitle", {780, 140}, {0, 380}, "TOWER STACK 3D", 70, Color::RGB(255, 214, 102));
  AddText(card, "adBody", {760, 300}, {0, 80}, "Stack the blocks as high\nas you can!\nFree to play", 52,
          Color::RGB(235, 235, 250), false);
  GameObject* install = UI::CreateButton("adInstallBtn", card, {520, 150}, {0, -330}, "INSTALL", Color::White());
  if (auto* img = install->GetComponent<Image>()) img->sprite = Assets::LoadSprite("ui/button_green");
  if (auto* b = install->GetComponent<Button>())
    b->onClick.AddListener([w = weak_from_this()] { if (auto s = w.lock()) s->ClickAd(); });

  // The corners and the foot of the page are those of the canvas's portrait area, so they stay
  // on screen whatever its shape.
  GameObject* frame = UI::CreateElement("adFrame", canvas, {1080, 1920});
  frame->GetComponent<RectTransform>()->Stretch();
  Text* tag = AddText(frame, "adTag", {140, 70}, {100, -90}, "AD", 44, Color::RGB(255, 255, 255, 200));
  tag->GetComponent<RectTransform>()->anchorMin = tag->GetComponent<RectTransform>()->anchorMax = {0, 1};
  Text* countdown = AddText(frame, "adCountdown", {960, 90}, {0, 140}, "", 44, Color::White(), false);
  countdown->horizontalWrap = false;  // "Reward granted - close the ad" on one line
  countdown->GetComponent<RectTransform>()->anchorMin = countdown->GetComponent<RectTransform>()->anchorMax = {0.5f, 0};

  GameObject* close = UI::CreateButton("adCloseBtn", frame, {130, 130}, {-100, -100}, "", Color::White());  // the art is the cross
  close->GetComponent<RectTransform>()->anchorMin = close->GetComponent<RectTransform>()->anchorMax = {1, 1};
  if (auto* img = close->GetComponent<Image>()) img->sprite = Assets::LoadSprite("ui/close");
  if (auto* b = close->GetComponent<Button>())
    b->onClick.AddListener([w = weak_from_this()] { if (auto s = w.lock()) s->CloseAd(); });
  UpdateOverlay();
}

void MaxSdkHost::DestroyOverlay() {
  if (GameObject* g = overlay_.get()) GameObject::Destroy(g);
  overlay_ = {};
}

void MaxSdkHost::UpdateOverlay() {
  GameObject* canvas = overlay_.get();
  if (!canvas) return;
  Transform* t = canvas->transform().Find("adFrame/adCountdown");
  auto* text = t ? t->gameObject()->GetComponent<Text>() : nullptr;
  if (!text) return;
  int left = int(std::ceil(SecondsLeft()));
  char buf[96];
  if (showing_ == Kind::Rewarded) {
    if (left > 0) std::snprintf(buf, sizeof buf, "Reward in %d s", left);
    else std::snprintf(buf, sizeof buf, "Reward granted - close the ad");
  } else {
    if (left > 0) std::snprintf(buf, sizeof buf, "Ad ends in %d s", left);
    else std::snprintf(buf, sizeof buf, "Close the ad to continue");
  }
  text->SetText(buf);
}

void MaxSdkHost::SetBannerCovered(bool covered) {
  bannerCovered_ = covered;
  UpdateBanner();
}

bool MaxSdkHost::bannerShown() const {
  GameObject* canvas = banner_.get();
  return canvas && canvas->activeSelf();
}

void MaxSdkHost::UpdateBanner() {
  GameObject* canvas = banner_.get();
  if (!bannerVisible_ || bannerCovered_) {
    if (canvas) canvas->SetActive(false);
    return;
  }
  if (!canvas) {
    // Matched to the width: the strip is as wide as the portrait area and 120 of its 1080 units
    // tall, as the game's own canvas counts them on a phone.
    canvas = PortraitCanvas("MaxSdkBanner", kBannerOrder, 0);
    banner_ = canvas->ref();
    GameObject* strip = UI::CreateElement("bannerStrip", canvas, {0, 120}, {0, 0}, {0.5f, 0});  // pivot at the anchor: flush with the bottom edge
    auto* srt = strip->GetComponent<RectTransform>();
    srt->anchorMin = {0, 0};
    srt->anchorMax = {1, 0};
    auto* img = strip->AddComponent<Image>();
    img->color = Color::RGB(245, 245, 250);
    auto* b = strip->AddComponent<Button>();
    b->onClick.AddListener([w = weak_from_this()] {
      if (auto s = w.lock())
        s->engine_.host().SendMessage("MaxSdkCallbacks", "ForwardEvent",
                                      R"({"name":"OnBannerAdClickedEvent","adUnitId":")" + s->bannerId_ + "\"}");
    });
    AddText(strip, "bannerText", {900, 100}, {40, 0}, "Tower Stack 3D - play free now!", 42, Color::RGB(40, 40, 60));
    AddText(strip, "bannerTag", {90, 50}, {-480, 25}, "AD", 28, Color::RGB(120, 120, 140));
  }
  canvas->SetActive(true);
}

}  // namespace host
