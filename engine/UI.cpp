#include "engine/UI.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Sprite.h"
#include "engine/UIInternal.h"

namespace engine::UI {

// ---------------------------------------------------------------- geometry

Affine Affine::Rotate(float deg) {
  float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
  return {c, s, -s, c, 0, 0};
}

bool Affine::Invert(Affine* out) const {
  float det = Det();
  if (std::fabs(det) < 1e-12f) return false;
  float id = 1.f / det;
  Affine r;
  r.a = d * id;
  r.b = -b * id;
  r.c = -c * id;
  r.d = a * id;
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  *out = r;
  return true;
}

Rect ScreenBounds(const Frame& f, const Rect& l) {
  Vec2 p[4] = {f.toScreen({l.x, l.y}), f.toScreen({l.x + l.w, l.y}), f.toScreen({l.x, l.y + l.h}),
               f.toScreen({l.x + l.w, l.y + l.h})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (auto& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

Canvas* OwnCanvas(const GameObject* o) { return Live<Canvas>(o); }

// The topmost object with a canvas above (or at) `obj`: the root of its layout.
const GameObject* LayoutRoot(const GameObject* obj, std::vector<const GameObject*>* chain) {
  const GameObject* root = nullptr;
  size_t rootLen = 0;
  for (const GameObject* o = obj; o; o = o->parentObject()) {
    if (chain) chain->push_back(o);
    if (OwnCanvas(o)) {
      root = o;
      rootLen = chain ? chain->size() : 0;
    }
  }
  if (chain) chain->resize(root ? rootLen : 0);
  return root;
}

Engine* Eng() { return Engine::currentOrNull(); }

}  // namespace

Frame ChildFrame(const Frame& parent, const GameObject* child) {
  return ChildFrame(parent, child, child->GetComponent<RectTransform>());
}

Frame ChildFrame(const Frame& parent, const GameObject* child, const RectTransform* rt) {
  Frame f;
  f.canvas = parent.canvas;
  f.pixelsPerUnit = parent.pixelsPerUnit;
  Rect P = parent.rect;
  if (rt && rt->fillScreen) {
    // The whole screen in the parent's units (parents of backdrops are not turned).
    Engine* e = Eng();
    Affine inv;
    if (e && parent.toScreen.Invert(&inv)) {
      Vec2 a = inv({0, 0}), b = inv({float(e->renderer().width()), float(e->renderer().height())});
      P = {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    }
  }
  Vec2 pivotPos;
  const Transform& t = child->transform();
  if (rt) {
    float x0 = P.x + P.w * rt->anchorMin.x, x1 = P.x + P.w * rt->anchorMax.x;
    float y0 = P.y + P.h * rt->anchorMin.y, y1 = P.y + P.h * rt->anchorMax.y;
    Vec2 size{x1 - x0 + rt->sizeDelta.x, y1 - y0 + rt->sizeDelta.y};
    pivotPos = {x0 + (x1 - x0) * rt->pivot.x + rt->anchoredPosition.x,
                y0 + (y1 - y0) * rt->pivot.y + rt->anchoredPosition.y};
    f.rect = {-size.x * rt->pivot.x, -size.y * rt->pivot.y, size.x, size.y};
  } else {
    // A plain object fills its parent, like an editor's empty stretched container.
    pivotPos = P.Center();
    f.rect = {-P.w / 2, -P.h / 2, P.w, P.h};
  }
  pivotPos += t.localPosition();
  f.toScreen = parent.toScreen * Affine::Translate(pivotPos) * Affine::Rotate(t.localRotation()) *
               Affine::Scale(t.localScale());
  return f;
}

bool CanvasRootFrame(Canvas* c, Frame* out) {
  Engine* e = Eng();
  if (!c || !e) return false;
  GameObject* obj = c->gameObject();
  // A nested canvas is laid out by its parents like any element.
  std::vector<const GameObject*> chain;
  const GameObject* root = LayoutRoot(obj, &chain);
  if (root && root != obj) return FrameOf(obj, out);

  Frame f;
  f.canvas = c;
  if (c->renderMode == RenderMode::WorldSpace) {
    Camera* cam = Camera::main();
    if (!cam) return false;
    Vec2 o = cam->WorldToScreenPoint({0, 0});
    Vec2 ex = cam->WorldToScreenPoint({1, 0}) - o, ey = cam->WorldToScreenPoint({0, 1}) - o;
    Affine worldToScreen{ex.x, ex.y, ey.x, ey.y, o.x, o.y};
    const Transform& t = obj->transform();
    Affine local = Affine::Translate(t.position()) * Affine::Rotate(t.rotation()) * Affine::Scale(t.lossyScale());
    f.toScreen = worldToScreen * local;
    Vec2 size{100, 100}, pivot{0.5f, 0.5f};
    if (auto* rt = obj->GetComponent<RectTransform>()) {
      size = rt->sizeDelta;
      pivot = rt->pivot;
    }
    f.rect = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    f.pixelsPerUnit = std::max(1e-4f, cam->pixelsPerUnit() * std::fabs(t.lossyScale().y));
  } else {
    float w = float(e->renderer().width()), h = float(e->renderer().height());
    float s = c->scaleFactor();
    Rect area{0, 0, w, h};
    if (auto* scaler = Live<CanvasScaler>(obj)) area = scaler->AreaFor(w, h);
    Vec2 size{area.w / s, area.h / s};
    f.rect = {-size.x / 2, -size.y / 2, size.x, size.y};
    f.toScreen = Affine{s, 0, 0, s, area.x + area.w / 2, area.y + area.h / 2};
    f.pixelsPerUnit = s;
  }
  *out = f;
  return true;
}

bool FrameOf(const GameObject* obj, Frame* out) {
  if (!obj) return false;
  std::vector<const GameObject*> chain;
  const GameObject* root = LayoutRoot(obj, &chain);
  if (!root) return false;
  Canvas* rc = OwnCanvas(root);
  Frame f;
  if (!CanvasRootFrame(rc, &f)) return false;
  for (size_t i = chain.size() - 1; i-- > 0;) f = ChildFrame(f, chain[i]);
  f.canvas = CanvasOf(obj);
  *out = f;
  return true;
}

Canvas* CanvasOf(const GameObject* obj) {
  Canvas* top = nullptr;
  for (const GameObject* o = obj; o; o = o->parentObject()) {
    Canvas* c = OwnCanvas(o);
    if (!c) continue;
    if (c->overrideSorting) return c;
    top = c;
  }
  return top;
}

bool RelativePath(const GameObject* root, const GameObject* target, std::string* path) {
  std::vector<const GameObject*> up;
  for (const GameObject* o = target; o; o = o->parentObject()) {
    if (o == root) {
      std::string p;
      for (auto it = up.rbegin(); it != up.rend(); ++it) p += (p.empty() ? "" : "/") + (*it)->name();
      *path = p;
      return true;
    }
    up.push_back(o);
  }
  return false;
}

GameObject* FindByPath(GameObject* root, const std::string& path) {
  if (!root) return nullptr;
  if (path.empty()) return root;
  Transform* t = root->transform().Find(path);
  return t ? t->gameObject() : nullptr;
}

// ---------------------------------------------------------------- drawing

namespace {
Texture& WhitePixel() {
  static std::shared_ptr<Texture> white = Texture::Create(1, 1, Color::White());
  return *white;
}
}  // namespace

void DrawQuad(const DrawContext& ctx, const Frame& f, const Rect& local, Texture& tex, const Rect& srcPx, Color tint) {
  if (!ctx.sdl || tint.a <= 0.f || local.w == 0.f || local.h == 0.f) return;
  Vec2 c = f.toScreen(local.Center());
  Vec2 col0 = f.toScreen.Linear({1, 0});
  float sx = col0.Length();
  if (sx < 1e-9f) return;
  float sy = f.toScreen.Det() / sx;  // signed: negative for a mirror
  float angle = std::atan2(col0.y, col0.x) * kRad2Deg;
  float w = local.w * sx, h = local.h * sy;
  float cy = float(ctx.height) - c.y;
  SDL_FRect dst{c.x - w / 2, cy - h / 2, w, h};
  if (std::fabs(angle) < 0.01f && w > 0 && h > 0) {
    // Upright quads get whole-pixel edges: neighbours (the pieces of a 9-slice) then share their
    // edge pixel exactly instead of each rounding its own way and leaving a seam.
    float x0 = std::round(dst.x), y0 = std::round(dst.y);
    float x1 = std::round(dst.x + dst.w), y1 = std::round(dst.y + dst.h);
    if (x1 > x0 && y1 > y0) dst = {x0, y0, x1 - x0, y1 - y0};
  }
  SDL_FPoint center{std::fabs(dst.w) / 2, std::fabs(dst.h) / 2};
  DrawTexture(ctx.sdl, tex, srcPx, dst, -angle, center, tint, false, false);
}

void DrawSolid(const DrawContext& ctx, const Frame& f, const Rect& local, Color tint) {
  DrawQuad(ctx, f, local, WhitePixel(), Rect{}, tint);
}

void DrawFan(const DrawContext& ctx, const Frame& f, const std::vector<Vec2>& pts, const std::vector<Vec2>& uvs,
             Texture* tex, Color tint) {
  if (!ctx.sdl || pts.size() < 3 || uvs.size() != pts.size() || tint.a <= 0.f) return;
  Texture& t = tex ? *tex : WhitePixel();
  SDL_Texture* st = t.GetTexture(ctx.sdl);
  if (!st) return;
  auto b = [](float v) { return Uint8(std::lround(Mathf::Clamp01(v) * 255.f)); };
  SDL_Color col{b(tint.r), b(tint.g), b(tint.b), b(tint.a)};
  std::vector<SDL_Vertex> verts(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    Vec2 s = f.toScreen(pts[i]);
    verts[i].position = {s.x, float(ctx.height) - s.y};
    verts[i].color = col;
    verts[i].tex_coord = {uvs[i].x, 1.f - uvs[i].y};  // SDL rows run top to bottom
  }
  std::vector<int> idx;
  idx.reserve((pts.size() - 2) * 3);
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    idx.push_back(0);
    idx.push_back(int(i));
    idx.push_back(int(i + 1));
  }
  SDL_SetTextureBlendMode(st, SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(st, 255, 255, 255);
  SDL_SetTextureAlphaMod(st, 255);
  SDL_RenderGeometry(ctx.sdl, st, verts.data(), int(verts.size()), idx.data(), int(idx.size()));
}

// ---------------------------------------------------------------- public functions

namespace {
EventSystem* Events() {
  Engine* e = Eng();
  return e ? &e->input().eventSystem() : nullptr;
}
}  // namespace

void RenderCanvases(Engine& e, SDL_Renderer* r, int w, int h) { e.input().eventSystem().Render(r, w, h); }

bool ProcessPointer(Engine& e) { return e.input().eventSystem().Process(); }

bool IsPointerOverUI() {
  EventSystem* es = Events();
  return es && es->IsPointerOverUI();
}

Canvas* MainCanvas() {
  EventSystem* es = Events();
  if (!es) return nullptr;
  for (Canvas* c : es->DrawOrder())
    if (c->renderMode == RenderMode::ScreenSpaceOverlay && !c->gameObject()->parentObject()) return c;
  return nullptr;
}

namespace {
float MainScale() {
  if (Canvas* c = MainCanvas()) return c->scaleFactor();
  Engine* e = Eng();
  if (!e) return 1;
  return CanvasScaler().ScaleFor(float(e->renderer().width()), float(e->renderer().height()));
}
}  // namespace

namespace {
// The screen area the main canvas covers (the whole screen unless it is pillarboxed).
Rect MainArea() {
  Engine* e = Eng();
  if (!e) return {0, 0, 1080, 1920};
  const float w = float(e->renderer().width()), h = float(e->renderer().height());
  if (Canvas* c = MainCanvas())
    if (auto* scaler = Live<CanvasScaler>(c->gameObject())) return scaler->AreaFor(w, h);
  return {0, 0, w, h};
}
}  // namespace

Vec2 CanvasSize() {
  if (!Eng()) return {1080, 1920};
  const Rect a = MainArea();
  float s = MainScale();
  return {a.w / s, a.h / s};
}

// Canvas units count from the bottom-left corner of the main canvas's area, so scripted taps
// land on the same buttons in a pillarboxed window.
Vec2 ScreenToCanvas(Vec2 p) {
  const Rect a = MainArea();
  return (p - Vec2{a.x, a.y}) / MainScale();
}
Vec2 CanvasToScreen(Vec2 p) {
  const Rect a = MainArea();
  return p * MainScale() + Vec2{a.x, a.y};
}

std::vector<DrawnElement> DrawnElements() {
  EventSystem* es = Events();
  return es ? es->Elements() : std::vector<DrawnElement>{};
}

std::vector<Clickable> Clickables() {
  std::vector<Clickable> out;
  EventSystem* es = Events();
  if (!es) return out;
  for (const DrawnElement& d : es->Elements()) {
    auto* sel = d.object->GetComponent<Selectable>();
    if (!sel || !sel->isActiveAndEnabled() || !sel->interactable || !d.interactable || !d.blocksRaycasts) continue;
    Vec2 centre;
    if (!ScreenCenterOf(d.object, &centre)) continue;
    // Reachable: what the pointer would hit there is the control or a part of it.
    Graphic* hit = es->Raycast(centre);
    bool mine = false;
    for (const GameObject* o = hit ? hit->gameObject() : nullptr; o && !mine; o = o->parentObject())
      mine = o == d.object;
    if (mine) out.push_back({d.object->name(), ScreenToCanvas(centre)});
  }
  return out;
}

GameObject* FindActiveByName(const std::string& name) {
  EventSystem* es = Events();
  return es ? es->FindActiveByName(name) : nullptr;
}

bool ScreenCenterOf(const GameObject* obj, Vec2* screen) {
  Frame f;
  if (!FrameOf(obj, &f)) return false;
  *screen = f.toScreen(f.rect.Center());
  return true;
}

GameObject* CreateCanvas(const std::string& name, int sortingOrder, float match) {
  GameObject* g = GameObject::Create(name);
  g->AddComponent<RectTransform>()->Stretch();
  auto* c = g->AddComponent<Canvas>();
  c->sortingOrder = sortingOrder;
  g->AddComponent<CanvasScaler>()->matchWidthOrHeight = match;
  return g;
}

GameObject* CreateElement(const std::string& name, GameObject* parent, Vec2 size, Vec2 offset, Vec2 anchor) {
  GameObject* g = GameObject::Create(name, parent);
  g->AddComponent<RectTransform>()->Place(anchor, size, offset);
  return g;
}

GameObject* CreateButton(const std::string& name, GameObject* parent, Vec2 size, Vec2 offset, const std::string& label,
                         Color color) {
  GameObject* g = CreateElement(name, parent, size, offset);
  g->AddComponent<Image>()->color = color;
  g->AddComponent<Button>();
  if (!label.empty()) {
    GameObject* t = GameObject::Create("Text", g);
    t->AddComponent<RectTransform>()->Stretch();
    auto* text = t->AddComponent<Text>(label);
    text->alignment = TextAnchor::MiddleCenter;
    text->color = Color::Black();
    text->fontSize = std::max(8, int(size.y * 0.45f));
  }
  return g;
}

}  // namespace engine::UI
