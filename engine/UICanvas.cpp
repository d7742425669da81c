/*
 * Registers canvases with the input event system, works out the scale from canvas units to screen
 * pixels, and answers layout queries about elements. A CanvasScaler first narrows the screen to
 * the area the canvas covers, then derives the scale from that area; Canvas::scaleFactor reads it
 * from a scaler on the same object. RectTransform holds only the placement values: its queries ask
 * UI::FrameOf on each call and store no result here, so changing a field needs no refresh call in
 * this code.
 */
#include "engine/UICanvas.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Render.h"
#include "engine/UIInternal.h"

namespace engine {

// ---------------------------------------------------------------- Canvas

Canvas::Canvas() {
  if (Engine* e = Engine::currentOrNull()) e->input().eventSystem().AddCanvas(this);
}

// events_ is null for a canvas that never joined an event system, such as one built with no
// current engine.
Canvas::~Canvas() {
  if (events_) events_->RemoveCanvas(this);
}

float Canvas::scaleFactor() const {
  if (renderMode == RenderMode::WorldSpace) return 1;
  Engine* e = Engine::currentOrNull();
  if (!e) return 1;
  for (auto& c : gameObject()->components())
    if (!c->destroyed() && c->enabled())
      if (auto* s = dynamic_cast<CanvasScaler*>(c.get()))
        return s->ScaleFor(float(e->renderer().width()), float(e->renderer().height()));
  return 1;
}

Vec2 Canvas::size() const {
  UI::Frame f;
  if (UI::FrameOf(gameObject(), &f)) return {f.rect.w, f.rect.h};
  return {0, 0};
}

bool Canvas::isRootCanvas() const {
  if (overrideSorting) return true;
  // One live, enabled canvas on any ancestor is enough to make this one nested; disabled or
  // destroyed ones are passed over.
  for (GameObject* o = gameObject()->parentObject(); o; o = o->parentObject())
    for (auto& c : o->components())
      if (!c->destroyed() && c->enabled() && dynamic_cast<Canvas*>(c.get())) return false;
  return true;
}

std::unique_ptr<Component> Canvas::Clone() const {
  // The constructor registers the copy by itself, so events_ is not copied.
  auto c = std::make_unique<Canvas>();
  c->renderMode = renderMode;
  c->sortingOrder = sortingOrder;
  c->overrideSorting = overrideSorting;
  return c;
}

// ---------------------------------------------------------------- CanvasScaler

Rect CanvasScaler::AreaFor(float w, float h) const {
  // With maxAspect 0.5625, a 1920 x 1080 screen gives a 607.5 wide area starting at x = 656.25.
  // Testing h first avoids a division by zero.
  if (maxAspect > 0 && h > 0 && w / h > maxAspect) {
    const float aw = h * maxAspect;
    return {(w - aw) / 2, 0, aw, h};
  }
  return {0, 0, w, h};
}

float CanvasScaler::ScaleFor(float sw, float sh) const {
  const Rect a = AreaFor(sw, sh);
  const float w = a.w, h = a.h;
  if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  float m = Mathf::Clamp01(matchWidthOrHeight);
  // Blending logarithms makes opposite ratios cancel: 2160 x 960 against 1080 x 1920 has ratios 2
  // and 0.5, and match 0.5 gives 1, where a plain average would give 1.25.
  float lw = std::log(w / referenceResolution.x), lh = std::log(h / referenceResolution.y);
  float s = std::exp(lw + (lh - lw) * m);
  return s > 1e-6f ? s : 1e-6f;
}

std::unique_ptr<Component> CanvasScaler::Clone() const {
  auto c = std::make_unique<CanvasScaler>();
  c->referenceResolution = referenceResolution;
  c->matchWidthOrHeight = matchWidthOrHeight;
  c->maxAspect = maxAspect;
  return c;
}

// ---------------------------------------------------------------- RectTransform

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

void RectTransform::Place(Vec2 anchor, Vec2 size, Vec2 offset) {
  anchorMin = anchorMax = anchor;
  // The pivot follows the anchor, so anchor {1, 1} with no offset puts the top-right corner
  // exactly on the parent's.
  pivot = anchor;
  sizeDelta = size;
  anchoredPosition = offset;
}

namespace {
// Size of the parent's rectangle (zero when not on a canvas).
Vec2 ParentSize(const RectTransform* rt) {
  UI::Frame pf;
  GameObject* parent = rt->gameObject()->parentObject();
  if (parent && UI::FrameOf(parent, &pf)) return {pf.rect.w, pf.rect.h};
  return {0, 0};
}
}  // namespace

Rect RectTransform::rect() const {
  UI::Frame f;
  if (UI::FrameOf(gameObject(), &f)) return f.rect;
  // Off a canvas there is no parent size to add, so sizeDelta alone is the size.
  return {-sizeDelta.x * pivot.x, -sizeDelta.y * pivot.y, sizeDelta.x, sizeDelta.y};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Vec2 ps = ParentSize(this);
  // Solves size = parent * anchor span + sizeDelta: a 1000 wide parent with anchors 0.25 to 0.75
  // needs sizeDelta.x = 100 for a width of 600.
  if (axis == 0) sizeDelta.x = size - ps.x * (anchorMax.x - anchorMin.x);
  else sizeDelta.y = size - ps.y * (anchorMax.y - anchorMin.y);
}

Vec2 RectTransform::screenPosition() const {
  UI::Frame f;
  if (!UI::FrameOf(gameObject(), &f)) return {};
  return f.toScreen({0, 0});
}

Vec2 RectTransform::canvasPosition() const {
  Canvas* c = canvas();
  float s = c ? c->scaleFactor() : 1;
  return screenPosition() / s;
}

void RectTransform::SetCanvasPosition(Vec2 p) {
  UI::Frame f;
  if (!UI::FrameOf(gameObject(), &f)) return;
  Canvas* c = canvas();
  float s = c ? c->scaleFactor() : 1;
  Vec2 target = p * s;  // screen pixels
  Vec2 now = f.toScreen({0, 0});
  // Move through the parent's map so a scaled or turned parent is honoured.
  UI::Frame pf;
  GameObject* parent = gameObject()->parentObject();
  if (!parent || !UI::FrameOf(parent, &pf)) return;
  UI::Affine inv;
  if (!pf.toScreen.Invert(&inv)) return;
  // Only the linear part applies, because a difference of two points must not pick up the parent's
  // translation.
  Vec2 d = inv.Linear(target - now);
  anchoredPosition += d;
}

Rect RectTransform::screenRect() const {
  UI::Frame f;
  if (!UI::FrameOf(gameObject(), &f)) return {};
  return UI::ScreenBounds(f, f.rect);
}

bool RectTransform::ScreenPointToLocalPoint(Vec2 screen, Vec2* local) const {
  UI::Frame f;
  if (!UI::FrameOf(gameObject(), &f)) return false;
  UI::Affine inv;
  if (!f.toScreen.Invert(&inv)) return false;
  *local = inv(screen);
  return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  UI::Frame f;
  UI::Affine inv;
  if (!UI::FrameOf(gameObject(), &f) || !f.toScreen.Invert(&inv)) return false;
  // Testing in local space stays exact for a turned element, whose screenRect() also covers empty
  // corners.
  return f.rect.Contains(inv(screen));
}

Canvas* RectTransform::canvas() const { return UI::CanvasOf(gameObject()); }

std::unique_ptr<Component> RectTransform::Clone() const {
  auto c = std::make_unique<RectTransform>();
  c->anchorMin = anchorMin;
  c->anchorMax = anchorMax;
  c->pivot = pivot;
  c->anchoredPosition = anchoredPosition;
  c->sizeDelta = sizeDelta;
  c->fillScreen = fillScreen;
  return c;
}

std::unique_ptr<Component> CanvasGroup::Clone() const {
  auto c = std::make_unique<CanvasGroup>();
  c->alpha = alpha;
  c->interactable = interactable;
  c->blocksRaycasts = blocksRaycasts;
  c->ignoreParentGroups = ignoreParentGroups;
  return c;
}

std::unique_ptr<Component> RectMask2D::Clone() const { return std::make_unique<RectMask2D>(); }

}  // namespace engine
