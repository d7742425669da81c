/*
 * Fits UI canvases to the window's shape and builds the images, labels, buttons and canvases that
 * panels are made of. Attach puts a helper on a canvas, caps the scaler's aspect and fits once;
 * from then on Update calls Fit, which reads the renderer's size, asks the scaler for its area and
 * writes MatchFor's result back into it. CoverScreen refits a picture in a similar way, but
 * against the whole window. The builders stack on each other: MakePanel and MakeBackdrop start
 * from MakeImage, and MakeTopCanvas goes through Attach.
 */
#include "home/CanvasHelper.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Texture.h"

using namespace engine;

// Clamps outside the two aspects and interpolates between them. With aspects 0.5625 to 0.62 and
// matches 0 to 1, a = 0.59125 lies halfway and gives 0.5.
float CanvasHelper::MatchFor(float a, float minAspect, float maxAspect, float minMatch, float maxMatch) {
  if (a > maxAspect) return maxMatch;
  if (a < minAspect) return minMatch;
  if (maxAspect <= minAspect) return minMatch;  // a misconfigured helper: no division by zero
  return minMatch + (a - minAspect) / (maxAspect - minAspect) * (maxMatch - minMatch);
}

void CanvasHelper::Start() {
  // A scaler that is already set wins; next comes one on this object, then the nearest ancestor
  // that has one.
  if (!canvasScaler) canvasScaler = GetComponent<CanvasScaler>();
  if (!canvasScaler)
    for (GameObject* o = gameObject()->parentObject(); o && !canvasScaler; o = o->parentObject())
      canvasScaler = o->GetComponent<CanvasScaler>();
  if (!canvasScaler) Log::warn("CanvasHelper on", name(), "finds no canvas scaler; nothing to fit");
  if (!(minAspect < maxAspect)) Log::warn("CanvasHelper on", name(), "has minAspect >= maxAspect");
  Fit();
}

// Polling each frame lets the match follow a resized window without any resize event.
void CanvasHelper::Update() { Fit(); }

void CanvasHelper::Fit() {
  CanvasScaler* s = canvasScaler.get();
  Engine* e = Engine::currentOrNull();
  if (!s || !e) return;
  const int w = e->renderer().width(), h = e->renderer().height();
  if (w <= 0 || h <= 0) return;
  const Rect area = s->AreaFor(float(w), float(h));
  s->matchWidthOrHeight = MatchFor(area.w / area.h, minAspect, maxAspect, minMatch, maxMatch);
}

CanvasHelper* CanvasHelper::Attach(GameObject* canvasObject) {
  if (!canvasObject) return nullptr;
  if (auto* h = canvasObject->GetComponent<CanvasHelper>()) return h;
  auto* h = canvasObject->AddComponent<CanvasHelper>();
  h->canvasScaler = canvasObject->GetComponent<CanvasScaler>();
  // Must come before Fit, which asks this scaler for its area.
  if (CanvasScaler* s = h->canvasScaler.get()) s->maxAspect = kWidestAspect;
  h->Fit();  // right away, so the first frame is laid out for this screen
  return h;
}

namespace shellui {

void CoverScreen::Fit() {
  auto* rt = GetComponent<RectTransform>();
  auto* img = GetComponent<Image>();
  Engine* e = Engine::currentOrNull();
  Canvas* c = rt ? rt->canvas() : nullptr;
  if (!rt || !e || !c) return;
  // Pixels per canvas unit: dividing the window's pixels by it gives the window in the units
  // sizeDelta uses.
  const float ppu = c->scaleFactor();
  if (ppu <= 0) return;
  const float w = float(e->renderer().width()) / ppu, h = float(e->renderer().height()) / ppu;
  // Without a usable sprite the window's own aspect stays, so the image is exactly as large as the
  // window.
  float aspect = w / h;
  if (img && img->sprite) {
    // A 1440 x 2560 picture has aspect 0.5625. On a window of 1000 x 2000 units (0.5) the height
    // decides, giving 1125 x 2000 with 62.5 units cut off at each side.
    const Rect& px = img->sprite->rect;
    if (px.w > 0 && px.h > 0) aspect = px.w / px.h;
  }
  // Centred on the window, big enough along both axes.
  Vec2 size = w / h > aspect ? Vec2{w, w / aspect} : Vec2{h * aspect, h};
  rt->fillScreen = true;
  // Both anchors sit on one point, so sizeDelta is the full size and not an addition to the
  // parent's.
  rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
  rt->sizeDelta = size;
  rt->anchoredPosition = {0, 0};
}

Image* MakeBackdrop(const std::string& name, GameObject* parent, const std::string& sprite) {
  // The size is only a start value: Fit replaces it as soon as a canvas with a positive scale is
  // found.
  Image* img = MakeImage(name, parent, sprite, {1440, 2560});
  img->gameObject()->AddComponent<CoverScreen>()->Fit();
  return img;
}

std::shared_ptr<Sprite> Art(const std::string& name) { return Assets::LoadSprite(name); }

Image* MakeImage(const std::string& name, GameObject* parent, const std::string& sprite, Vec2 size, Vec2 offset,
                 Vec2 anchor) {
  GameObject* g = UI::CreateElement(name, parent, size, offset, anchor);
  auto* img = g->AddComponent<Image>();
  if (!sprite.empty()) img->sprite = Art(sprite);
  img->raycastTarget = false;
  return img;
}

Image* MakePanel(const std::string& name, GameObject* parent, const std::string& sprite, Vec2 size, Vec2 offset,
                 float border, Vec2 anchor) {
  Image* img = MakeImage(name, parent, sprite, size, offset, anchor);
  img->type = ImageType::Sliced;
  img->borderLeft = img->borderRight = img->borderTop = img->borderBottom = border;
  img->raycastTarget = true;  // a panel takes the taps that land on it
  return img;
}

Text* MakeText(const std::string& name, GameObject* parent, const std::string& text, int fontSize, Vec2 size,
               Vec2 offset, Color color, Vec2 anchor) {
  GameObject* g = UI::CreateElement(name, parent, size, offset, anchor);
  auto* t = g->AddComponent<Text>(text);
  t->fontSize = fontSize;
  t->bold = true;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = color;
  t->outline = true;
  t->outlineColor = Color{0.05f, 0.03f, 0.15f, 0.85f};
  // A 42-point label gets an outline of 3; at 28 points and below it stays at 2.
  t->outlineWidth = std::max(2.f, fontSize / 14.f);
  t->raycastTarget = false;
  return t;
}

void FitOneLine(Text* t, int minSize) {
  if (!t) return;
  t->horizontalWrap = false;
  auto* rt = t->GetComponent<RectTransform>();
  const float room = rt ? rt->sizeDelta.x : 0;
  // Scales the font by room / width and measures again, since width need not shrink in exact
  // proportion. Font 60, width 400 and room 300 give 45. Taking at least one point off per round
  // guarantees an end; at minSize the text may still be too wide.
  for (float w = t->preferredWidth(); room > 0 && w > room && t->fontSize > minSize; w = t->preferredWidth())
    t->fontSize = std::max(minSize, std::min(t->fontSize - 1, int(float(t->fontSize) * room / w)));
}

Button* MakeArtButton(const std::string& name, GameObject* parent, const std::string& sprite, const std::string& label,
                      Vec2 size, Vec2 offset, Vec2 anchor) {
  GameObject* g = UI::CreateElement(name, parent, size, offset, anchor);
  auto* img = g->AddComponent<Image>();
  img->sprite = Art(sprite);
  img->type = ImageType::Sliced;
  // The button art is a pill: keep its rounded ends whole however wide the button is.
  img->borderLeft = img->borderRight = 70;
  img->borderTop = img->borderBottom = 50;
  auto* b = g->AddComponent<Button>();
  // The font is 42% of the height, so a button 136 high gets size 57. An empty label adds no text,
  // which leaves room for the caller's own children.
  if (!label.empty()) MakeText("Text", g, label, int(size.y * 0.42f), {size.x - 40, size.y}, {0, 4});
  return b;
}

Image* MakeDim(const std::string& name, GameObject* parent, float alpha) {
  GameObject* g = GameObject::Create(name, parent);
  auto* rt = g->AddComponent<RectTransform>();
  rt->Stretch();
  rt->fillScreen = true;  // also over the side bars of a wide window
  auto* img = g->AddComponent<Image>();
  img->color = Color{0.02f, 0.01f, 0.08f, alpha};
  img->raycastTarget = true;
  return img;
}

GameObject* MakeTopCanvas(const std::string& name, int sortingOrder, bool persistent) {
  GameObject* c = UI::CreateCanvas(name, sortingOrder, 0);
  CanvasHelper::Attach(c);
  if (persistent) GameObject::DontDestroyOnLoad(c);
  return c;
}

}  // namespace shellui
