/*
 * Builds the app's UI elements in code: a builder creates a game object under the given parent,
 * adds its graphic and styles it, then returns a pointer the caller can go on adjusting. Larger
 * builders rest on smaller ones, so a panel is an image with borders and a backdrop is an image
 * with a CoverScreen added. CoverScreen, GridLayout and Spinner work from the current window,
 * rectangle or frame time, and do nothing while the engine or component they need is absent.
 */
#include "shell/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Texture.h"
#include "shell/CanvasHelper.h"

using namespace engine;

namespace widgets {

// Example: a window of 1440 x 3200 canvas units is narrower (0.45) than 1440 x 2560 art (0.5625),
// so the height decides: the picture becomes 1800 x 3200 and 180 units fall off each side.
void CoverScreen::Fit() {
  auto* rt = GetComponent<RectTransform>();
  auto* img = GetComponent<Image>();
  Engine* e = Engine::currentOrNull();
  Canvas* c = rt ? rt->canvas() : nullptr;
  if (!rt || !e || !c) return;
  const float ppu = c->scaleFactor();
  // The scale is a divisor just below, so a canvas without a usable one is skipped; LateUpdate
  // tries again next frame.
  if (ppu <= 0) return;
  const float w = float(e->renderer().width()) / ppu, h = float(e->renderer().height()) / ppu;
  float aspect = w / h;
  // Without a sprite the window's own proportions stay in use, and the element exactly fills the
  // window.
  if (img && img->sprite) {
    const Rect& px = img->sprite->rect;
    if (px.w > 0 && px.h > 0) aspect = px.w / px.h;
  }
  // Centred on the window, big enough along both axes.
  Vec2 size = w / h > aspect ? Vec2{w, w / aspect} : Vec2{h * aspect, h};
  rt->fillScreen = true;
  rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
  rt->sizeDelta = size;
  rt->anchoredPosition = {0, 0};
}

Image* MakeBackdrop(const std::string& name, GameObject* parent, const std::string& sprite) {
  // This size is only a starting value: Fit replaces it at once, or on a later frame if there is
  // no canvas yet.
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
  // Plain images are decoration and must not swallow taps meant for a button beneath them;
  // MakePanel turns this back on.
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
  // The outline grows with the letters: 2 up to font size 28, then 4 at size 56.
  t->outlineWidth = std::max(2.f, fontSize / 14.f);
  t->raycastTarget = false;
  return t;
}

// Each pass scales the font by room over width: size 60 at 500 wide in a 400 box becomes 48.
// Taking at least one point off per pass guarantees that the loop ends. At minSize it stops even
// if the text is still too wide, and a box without width leaves the font alone.
void FitOneLine(Text* t, int minSize) {
  if (!t) return;
  t->horizontalWrap = false;
  auto* rt = t->GetComponent<RectTransform>();
  const float room = rt ? rt->sizeDelta.x : 0;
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
  // The label is 42% of the button's height, so a button 120 high gets font size 50.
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

Button* MakeIconButton(const std::string& name, GameObject* parent, const std::string& sprite, Vec2 size, Vec2 offset,
                       Vec2 anchor) {
  GameObject* g = UI::CreateElement(name, parent, size, offset, anchor);
  auto* img = g->AddComponent<Image>(Assets::LoadSprite(sprite));
  img->preserveAspect = true;
  return g->AddComponent<Button>();
}

// The order of creation is the order of drawing: rim, disc, shine, then icon on top.
Button* MakeMenuButton(const std::string& name, GameObject* parent, const std::string& icon,
                       const std::string& caption, Vec2 offset, Vec2 anchor, Color disc, float size) {
  GameObject* g = UI::CreateElement(name, parent, {size, size}, offset, anchor);
  auto* hit = g->AddComponent<Image>();
  hit->color = Color::Clear();  // the tap area; the drawing is in the children
  auto* b = g->AddComponent<Button>();
  // A darker copy of the disc under it gives the same glossy lip as the pill buttons.
  Image* rim = widgets::MakeImage("rim", g, "ui/circle", {size, size}, {0, -9});
  rim->color = Color{disc.r * 0.5f, disc.g * 0.5f, disc.b * 0.5f, 1};
  Image* face = widgets::MakeImage("disc", g, "ui/circle", {size, size});
  face->color = disc;
  Image* shine = widgets::MakeImage("shine", g, "ui/circle", {size * 0.74f, size * 0.38f}, {0, size * 0.24f});
  shine->color = Color{1, 1, 1, 0.16f};
  if (!icon.empty()) {
    Image* ic = widgets::MakeImage("icon", g, icon, {size * 0.64f, size * 0.64f}, {0, 2});
    ic->preserveAspect = true;
  }
  // The root image is fully clear, so the visible disc serves as the button's graphic instead.
  b->targetGraphic = face;
  if (!caption.empty())
    widgets::MakeText("caption", g, caption, std::max(34, int(size * 0.24f)), {size * 1.9f, 50}, {0, -size * 0.5f - 34});
  return b;
}

// With 3 columns, cells of 100, spacing 10 and a 320 x 210 rectangle, the fifth active child (i =
// 4) lands in column 1, row 1, at (0, -55) from the centre.
void GridLayout::Apply() {
  auto* rt = GetComponent<RectTransform>();
  if (!rt || columns < 1) return;
  Vec2 size = rt->size();
  int i = 0;
  for (const ObjRef& r : transform().children()) {
    GameObject* c = r.get();
    if (!c || !c->activeSelf()) continue;
    auto* crt = c->GetComponent<RectTransform>();
    if (!crt) continue;
    int col = i % columns, row = i / columns;
    crt->anchorMin = crt->anchorMax = {0.5f, 0.5f};
    crt->sizeDelta = cellSize;
    crt->anchoredPosition = {-size.x / 2 + cellSize.x / 2 + float(col) * (cellSize.x + spacing.x),
                             size.y / 2 - cellSize.y / 2 - float(row) * (cellSize.y + spacing.y)};
    // Only placed children advance the index, so a hidden one leaves no gap.
    ++i;
  }
}

void Spinner::Update() {
  Engine* e = Engine::currentOrNull();
  if (!e) return;
  // Scaling by the frame time keeps the speed independent of the frame rate.
  transform().Rotate(degreesPerSecond * float(e->time().deltaTime()));
}

}  // namespace widgets
