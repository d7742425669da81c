/*
 * Places UI objects on the screen, draws them and routes pointer input to them. A frame, meaning
 * an affine map to screen pixels plus a rectangle around the pivot, is worked out on demand from
 * the parent's frame, starting at a canvas. One shared walk visits the canvases in drawing order
 * and carries frame, group alpha and flags, and mask clip downwards. Drawing, hit testing, listing
 * and name search are callbacks on that walk, so they agree on what lies on top. EventSystem keeps
 * the registered canvases and the press, drag and hover state between frames. Screen y runs
 * upwards here and is flipped when coordinates go to SDL.
 */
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
  // The first two values are where the x axis lands and the next two where the y axis lands, so
  // positive angles turn counter-clockwise with y up: 90 degrees sends (1, 0) to (0, 1).
  float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
  return {c, s, -s, c, 0, 0};
}

// Returns false and leaves *out untouched when the map flattens the plane, for example at scale 0,
// so callers must test the result before using the inverse.
bool Affine::Invert(Affine* out) const {
  float det = Det();
  if (std::fabs(det) < 1e-12f) return false;
  float id = 1.f / det;
  Affine r;
  r.a = d * id;
  r.b = -b * id;
  r.c = -c * id;
  r.d = a * id;
  // The inverse translation is the old one sent through the inverted linear part and negated:
  // scale 2 with tx 10 gives r.a 0.5 and r.tx -5, so screen x 10 maps back to 0.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  *out = r;
  return true;
}

// Takes the axis-aligned box around all four mapped corners, because a turned rectangle can have
// any corner outermost: a 10 by 10 square turned 45 degrees yields a box about 14.1 wide.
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

// Rectangles that do not meet give a zero size rather than a negative one: x spans 0..10 and
// 20..25 give x0 20, x1 10 and width 0.
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Finds the first enabled, undestroyed component that is a T or derives from it. Switched-off
// components are passed over, so disabling a canvas also takes it out of the layout search.
template <class T>
T* Live(const GameObject* o) {
  for (auto& c : o->components())
    if (!c->destroyed() && c->enabled())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

Canvas* OwnCanvas(const GameObject* o) { return Live<Canvas>(o); }

// The topmost object with a canvas above (or at) `obj`: the root of its layout.
const GameObject* LayoutRoot(const GameObject* obj, std::vector<const GameObject*>* chain) {
  // The climb does not stop at the first canvas, since one further up takes over as root. The
  // chain runs from obj up to and including the root; whatever was collected above the root is
  // trimmed, and without a canvas the chain ends up empty.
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

// Takes the RectTransform as an argument so that the tree walk, which has already found it, need
// not search the components again. It may be null for a plain object.
Frame ChildFrame(const Frame& parent, const GameObject* child, const RectTransform* rt) {
  Frame f;
  f.canvas = parent.canvas;
  f.pixelsPerUnit = parent.pixelsPerUnit;
  Rect P = parent.rect;
  if (rt && rt->fillScreen) {
    // The whole screen in the parent's units (parents of backdrops are not turned).
    Engine* e = Eng();
    Affine inv;
    // If there is no engine or the parent's map cannot be inverted, P stays the parent's rectangle
    // and the element is laid out against that instead.
    if (e && parent.toScreen.Invert(&inv)) {
      Vec2 a = inv({0, 0}), b = inv({float(e->renderer().width()), float(e->renderer().height())});
      P = {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    }
  }
  Vec2 pivotPos;
  const Transform& t = child->transform();
  if (rt) {
    // Anchors are fractions of the parent and sizeDelta is added to the span between them. In a
    // parent 100 wide, anchors 0 and 1 with sizeDelta -20 give width 80; equal anchors give a span
    // of 0, so sizeDelta is the width itself.
    float x0 = P.x + P.w * rt->anchorMin.x, x1 = P.x + P.w * rt->anchorMax.x;
    float y0 = P.y + P.h * rt->anchorMin.y, y1 = P.y + P.h * rt->anchorMax.y;
    Vec2 size{x1 - x0 + rt->sizeDelta.x, y1 - y0 + rt->sizeDelta.y};
    pivotPos = {x0 + (x1 - x0) * rt->pivot.x + rt->anchoredPosition.x,
                y0 + (y1 - y0) * rt->pivot.y + rt->anchoredPosition.y};
    // The rectangle is stored relative to the pivot, which sits at the origin. Width 80 with pivot
    // 0.25 spans -20..60, so rotation and scale below turn and grow the element about its pivot.
    f.rect = {-size.x * rt->pivot.x, -size.y * rt->pivot.y, size.x, size.y};
  } else {
    // A plain object fills its parent, like an editor's empty stretched container.
    pivotPos = P.Center();
    f.rect = {-P.w / 2, -P.h / 2, P.w, P.h};
  }
  // The transform's local position is added on top of the anchored place, so code that moves it
  // shifts the element relative to its layout without changing the anchors.
  pivotPos += t.localPosition();
  // Read from right to left: scale, rotate, move to the pivot position, then apply the parent's
  // map. Swapping the move with the rotation would swing the element around the parent's origin.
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
  // FrameOf calls back into this function with the topmost canvas object, for which root equals
  // obj, so the recursion goes one level deep. A null root means that no enabled canvas was found,
  // and this one is then laid out as a root itself.
  if (root && root != obj) return FrameOf(obj, out);

  Frame f;
  f.canvas = c;
  if (c->renderMode == RenderMode::WorldSpace) {
    Camera* cam = Camera::main();
    if (!cam) return false;
    // The camera's mapping is sampled at the world origin and one unit along each axis; the two
    // differences become the columns of the matrix and the origin its translation.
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
    // The lower bound keeps a canvas scaled to zero height from handing on a pixelsPerUnit of 0.
    f.pixelsPerUnit = std::max(1e-4f, cam->pixelsPerUnit() * std::fabs(t.lossyScale().y));
  } else {
    float w = float(e->renderer().width()), h = float(e->renderer().height());
    float s = c->scaleFactor();
    Rect area{0, 0, w, h};
    if (auto* scaler = Live<CanvasScaler>(obj)) area = scaler->AreaFor(w, h);
    // The canvas size is the covered area in canvas units, with the origin at its centre. An area
    // of 540 by 960 at scale 0.5 becomes 1080 by 1920 units; the left edge -540 maps to -540 * 0.5
    // + 270 = 0.
    Vec2 size{area.w / s, area.h / s};
    f.rect = {-size.x / 2, -size.y / 2, size.x, size.y};
    f.toScreen = Affine{s, 0, 0, s, area.x + area.w / 2, area.y + area.h / 2};
    f.pixelsPerUnit = s;
  }
  *out = f;
  return true;
}

// Works for inactive objects too, since only canvases are checked on the way up. Fails without an
// enabled canvas at or above obj, or when a world-space root has no main camera; *out is then left
// alone.
bool FrameOf(const GameObject* obj, Frame* out) {
  if (!obj) return false;
  std::vector<const GameObject*> chain;
  const GameObject* root = LayoutRoot(obj, &chain);
  if (!root) return false;
  Canvas* rc = OwnCanvas(root);
  Frame f;
  if (!CanvasRootFrame(rc, &f)) return false;
  // The last chain entry is the root, whose frame is already known, so the loop starts one below
  // it and works down to obj at index 0. A chain of one entry runs no step.
  for (size_t i = chain.size() - 1; i-- > 0;) f = ChildFrame(f, chain[i]);
  f.canvas = CanvasOf(obj);
  *out = f;
  return true;
}

// The canvas whose sorting applies to obj: the nearest one that overrides sorting, otherwise the
// topmost. With canvas A over B over C where only B overrides, objects under C belong to B.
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

// The path leaves out the root's own name: a target B under A under root gives "A/B", and the root
// itself gives an empty path. Returns false with *path unchanged if target is not at or below
// root.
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

// Counterpart of RelativePath: an empty path means the root itself, which is why it is answered
// before the lookup.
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

// The quad is drawn as a rectangle with one rotation, so the affine map is split into an angle, a
// width scale and a height scale. Any skew, as from a turned child inside an unevenly scaled
// parent, has no place in that form and is dropped.
void DrawQuad(const DrawContext& ctx, const Frame& f, const Rect& local, Texture& tex, const Rect& srcPx, Color tint) {
  if (!ctx.sdl || tint.a <= 0.f || local.w == 0.f || local.h == 0.f) return;
  Vec2 c = f.toScreen(local.Center());
  Vec2 col0 = f.toScreen.Linear({1, 0});
  float sx = col0.Length();
  if (sx < 1e-9f) return;
  // The determinant is the area factor, so dividing by the width scale leaves the height scale. A
  // scale of (-1, 1) gives sx 1, sy -1 and an angle of 180 degrees: a half turn plus a vertical
  // flip, which equals the horizontal mirror.
  float sy = f.toScreen.Det() / sx;  // signed: negative for a mirror
  float angle = std::atan2(col0.y, col0.x) * kRad2Deg;
  float w = local.w * sx, h = local.h * sy;
  float cy = float(ctx.height) - c.y;
  SDL_FRect dst{c.x - w / 2, cy - h / 2, w, h};
  if (std::fabs(angle) < 0.01f && w > 0 && h > 0) {
    // Upright quads get whole-pixel edges: neighbours (the pieces of a 9-slice) then share their
    // edge pixel exactly instead of each rounding its own way and leaving a seam.
    float x0 = std::round(dst.x), y0 = std::round(dst.y);
    // The far edge is rounded from its own position, not from a rounded width: x 10.4 with width
    // 20.3 ends at 30.7, so it spans 10..31, and a neighbour starting at 30.7 starts at 31 too. A
    // quad that would round to nothing keeps its unrounded size.
    float x1 = std::round(dst.x + dst.w), y1 = std::round(dst.y + dst.h);
    if (x1 > x0 && y1 > y0) dst = {x0, y0, x1 - x0, y1 - y0};
  }
  SDL_FPoint center{std::fabs(dst.w) / 2, std::fabs(dst.h) / 2};
  // The angle is negated because flipping y reverses the sense of rotation.
  DrawTexture(ctx.sdl, tex, srcPx, dst, -angle, center, tint, false, false);
}

void DrawSolid(const DrawContext& ctx, const Frame& f, const Rect& local, Color tint) {
  DrawQuad(ctx, f, local, WhitePixel(), Rect{}, tint);
}

// Each triangle shares pts[0], so the outline must be convex or at least fully visible from that
// first point. Points and uvs must match one to one, otherwise nothing is drawn.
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
  // Five points give the triangles 0-1-2, 0-2-3 and 0-3-4, which is the (5 - 2) * 3 = 9 indices
  // reserved above.
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    idx.push_back(0);
    idx.push_back(int(i));
    idx.push_back(int(i + 1));
  }
  // Blend mode and colour mods are stored on the texture and outlast a draw call, so they are set
  // here instead of relying on what an earlier draw left. The tint travels in the vertex colours.
  SDL_SetTextureBlendMode(st, SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(st, 255, 255, 255);
  SDL_SetTextureAlphaMod(st, 255);
  SDL_RenderGeometry(ctx.sdl, st, verts.data(), int(verts.size()), idx.data(), int(idx.size()));
}

// ---------------------------------------------------------------- traversal

namespace {

// The UI parts of one object, found in one pass over its components. The common leaf types are
// told apart by their exact type (cheap); anything else (game subclasses) by a cast.
struct NodeInfo {
  RectTransform* rt = nullptr;
  Canvas* canvas = nullptr;
  CanvasGroup* group = nullptr;
  bool mask = false;
  // Fixed arrays avoid an allocation for every visited object. Graphics past the fourth and
  // selectables past the second are ignored, so the walk's callbacks do not see them.
  Graphic* graphics[4] = {};
  int graphicCount = 0;
  Selectable* selectables[2] = {};
  int selectableCount = 0;
  void AddGraphic(Graphic* g) {
    if (graphicCount < 4) graphics[graphicCount++] = g;
  }
  void AddSelectable(Selectable* s) {
    if (selectableCount < 2) selectables[selectableCount++] = s;
  }
};

void Classify(const GameObject* o, NodeInfo* n) {
  for (auto& c : o->components()) {
    if (c->destroyed()) continue;
    Component* p = c.get();
    const std::type_info& t = typeid(*p);
    if (t == typeid(RectTransform)) {
      n->rt = static_cast<RectTransform*>(p);  // placement counts even when switched off
      continue;
    }
    if (!p->enabled()) continue;
    if (t == typeid(Image)) n->AddGraphic(static_cast<Image*>(p));
    else if (t == typeid(Text)) n->AddGraphic(static_cast<Text*>(p));
    else if (t == typeid(RawImage)) n->AddGraphic(static_cast<RawImage*>(p));
    else if (t == typeid(Button)) n->AddSelectable(static_cast<Button*>(p));
    else if (t == typeid(Toggle)) n->AddSelectable(static_cast<Toggle*>(p));
    else if (t == typeid(Canvas)) n->canvas = static_cast<Canvas*>(p);
    else if (t == typeid(CanvasGroup)) n->group = static_cast<CanvasGroup*>(p);
    else if (t == typeid(RectMask2D)) n->mask = true;
    else if (t == typeid(CanvasScaler) || t == typeid(ScrollRect) || t == typeid(ToggleGroup)) continue;
    else if (auto* g = dynamic_cast<Graphic*>(p)) n->AddGraphic(g);
    else if (auto* sel = dynamic_cast<Selectable*>(p)) n->AddSelectable(sel);
    else if (auto* cv = dynamic_cast<Canvas*>(p)) n->canvas = cv;
    else if (auto* cg = dynamic_cast<CanvasGroup*>(p)) n->group = cg;
    else if (dynamic_cast<RectMask2D*>(p)) n->mask = true;
  }
  if (!n->rt) n->rt = o->GetComponent<RectTransform>();  // a subclass of it
}

// Passed by value down the walk, so what a group or mask changes applies to its own subtree and
// not to its siblings.
struct WalkState {
  Frame frame;
  float alpha = 1;
  bool interactable = true;
  bool blocks = true;
  bool clipping = false;
  Rect clip;
};

// Group state a nested, separately drawn canvas inherits from above it.
void InheritGroups(const GameObject* obj, WalkState* st) {
  std::vector<CanvasGroup*> groups;
  for (const GameObject* o = obj->parentObject(); o; o = o->parentObject())
    if (auto* g = Live<CanvasGroup>(o)) {
      // A group that ignores its parents still counts itself, hence the push before the break. The
      // canvas's own group is left to Walk, which resets the inherited values if that group
      // ignores parents.
      groups.push_back(g);
      if (g->ignoreParentGroups) break;
    }
  for (auto* g : groups) {
    st->alpha *= g->alpha;
    st->interactable = st->interactable && g->interactable;
    st->blocks = st->blocks && g->blocksRaycasts;
  }
}

// Visits `obj` and its active descendants in drawing order: fn(obj, info, state) for each.
// `st.frame` is the parent's frame, or the object's own for the root.
template <class Fn>
void Walk(GameObject* obj, WalkState st, bool isRoot, Fn& fn) {
  // Checking activeSelf is enough for descendants because the walk does not go below an inactive
  // parent.
  if (!obj->activeSelf() || obj->destroyed()) return;
  NodeInfo n;
  Classify(obj, &n);
  if (!isRoot) {
    if (n.canvas && n.canvas->overrideSorting) return;  // drawn on its own
    st.frame = ChildFrame(st.frame, obj, n.rt);
  }
  if (CanvasGroup* group = n.group) {
    if (group->ignoreParentGroups) {
      st.alpha = 1;
      st.interactable = st.blocks = true;
    }
    // Alphas multiply on the way down: 0.5 inside 0.5 shows at 0.25. The two flags can only be
    // switched off by deeper groups unless one of them ignores its parents.
    st.alpha *= group->alpha;
    st.interactable = st.interactable && group->interactable;
    st.blocks = st.blocks && group->blocksRaycasts;
  }
  if (n.mask) {
    // The clip is the mask's upright box on screen, so a turned mask clips to its bounds rather
    // than its outline. It is set before the callback, so the masking object's own graphics are
    // clipped as well, and nested masks narrow each other.
    Rect r = ScreenBounds(st.frame, st.frame.rect);
    st.clip = st.clipping ? Intersect(st.clip, r) : r;
    st.clipping = true;
  }
  // Parent before children, and children in list order, is the drawing order: later visits cover
  // earlier ones. The hit test and the name search rely on this by keeping the last match.
  fn(obj, n, st);
  for (const ObjRef& ref : obj->transform().children())
    if (GameObject* ch = ref.get()) Walk(ch, st, false, fn);
}

template <class Fn>
void WalkCanvas(Canvas* c, Fn& fn) {
  WalkState st;
  if (!CanvasRootFrame(c, &st.frame)) return;
  st.frame.canvas = c;
  GameObject* obj = c->gameObject();
  // Walk starts at the canvas itself, so group state from the objects above a nested canvas has to
  // be gathered first.
  if (obj->parentObject()) InheritGroups(obj, &st);
  Walk(obj, st, true, fn);
}

}  // namespace

// ---------------------------------------------------------------- event system

EventSystem::EventSystem(Engine& e) : engine_(e) {}

EventSystem::~EventSystem() {
  // Canvases hold a plain pointer back to this object, so it is cleared for those that outlive it.
  for (Canvas* c : canvases_) c->events_ = nullptr;
}

// Must be called once per canvas: a second call would list it twice and each walk would visit it
// twice. The list does not own the canvases, so RemoveCanvas has to run before one is freed.
void EventSystem::AddCanvas(Canvas* c) {
  c->events_ = this;
  canvases_.push_back(c);
}

void EventSystem::RemoveCanvas(Canvas* c) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end());
  c->events_ = nullptr;
}

std::vector<Canvas*> EventSystem::DrawOrder() {
  std::vector<Canvas*> out;
  for (Canvas* c : canvases_)
    if (!c->destroyed() && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  // A world canvas with order 100 still sorts below an overlay with order 0. The id settles ties,
  // because std::sort does not keep equal elements in place and overlapping canvases could
  // otherwise swap from call to call.
  std::sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    bool wa = a->renderMode == RenderMode::WorldSpace, wb = b->renderMode == RenderMode::WorldSpace;
    if (wa != wb) return wa;  // world canvases lie under the overlays
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->id() < b->id();
  });
  return out;
}

// Returns the topmost graphic under a screen point. Alpha plays no part, so a fully transparent
// graphic still catches the pointer if it is a raycast target and its groups block raycasts.
Graphic* EventSystem::Raycast(Vec2 screen) {
  Graphic* top = nullptr;
  auto fn = [&](GameObject*, const NodeInfo& n, const WalkState& st) {
    if (!st.blocks || n.graphicCount == 0) return;
    if (st.clipping && !st.clip.Contains(screen)) return;
    Affine inv;
    if (!st.frame.toScreen.Invert(&inv)) return;
    // The point is brought into the element's own space, so a turned element is hit by its real
    // shape and not its bounding box. An element scaled to zero has no inverse and cannot be hit.
    bool inside = st.frame.rect.Contains(inv(screen));
    for (int i = 0; i < n.graphicCount; ++i)
      if (inside && n.graphics[i]->raycastTarget) top = n.graphics[i];
  };
  for (Canvas* c : DrawOrder()) WalkCanvas(c, fn);
  return top;
}

std::vector<DrawnElement> EventSystem::Elements() {
  std::vector<DrawnElement> out;
  auto fn = [&](GameObject* obj, const NodeInfo& n, const WalkState& st) {
    if (!n.rt && !n.canvas) return;
    DrawnElement d;
    d.object = obj;
    d.screenRect = ScreenBounds(st.frame, st.frame.rect);
    // The square root of the area factor averages uneven scales: 2 by 8 gives 4. It also stays
    // positive for mirrored elements.
    d.pixelsPerUnit = std::sqrt(std::fabs(st.frame.toScreen.Det()));
    d.alpha = st.alpha;
    d.interactable = st.interactable;
    d.blocksRaycasts = st.blocks;
    d.clipped = st.clipping;
    d.clip = st.clip;
    d.canvas = CanvasOf(obj);
    out.push_back(d);
  };
  for (Canvas* c : DrawOrder()) WalkCanvas(c, fn);
  return out;
}

// Searches what the canvases currently show, so inactive objects are not found. Of several objects
// with the same name, the last one drawn is returned.
GameObject* EventSystem::FindActiveByName(const std::string& name) {
  GameObject* found = nullptr;
  auto fn = [&](GameObject* obj, const NodeInfo&, const WalkState&) {
    if (obj->name() == name) found = obj;
  };
  for (Canvas* c : DrawOrder()) WalkCanvas(c, fn);
  return found;
}

// Climbs from the hit object to the first ancestor with an enabled handler for one of the kinds,
// so a label inside a button leads to the button. The owner is reported separately because a
// handler is an interface on a component, not an object.
PointerHandler* EventSystem::HandlerFor(GameObject* from, unsigned kind, GameObject** owner) {
  for (GameObject* o = from; o; o = o->parentObject()) {
    for (auto& c : o->components()) {
      if (c->destroyed() || !c->enabled()) continue;
      if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && (h->pointerEvents() & kind)) {
        if (owner) *owner = o;
        return h;
      }
    }
  }
  if (owner) *owner = nullptr;
  return nullptr;
}

namespace {
// Every handler of `kind` on one object (enter/exit go to each, not just the first).
template <class Fn>
void EachHandler(GameObject* o, unsigned kind, Fn fn) {
  if (!o) return;
  // Collected before calling, since a handler may add or remove components while the list would
  // still be iterated.
  std::vector<PointerHandler*> hs;
  for (auto& c : o->components())
    if (!c->destroyed() && c->enabled())
      if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && (h->pointerEvents() & kind)) hs.push_back(h);
  for (auto* h : hs) fn(h);
}

// Looks at this one object without climbing, for events whose receiver was already settled at
// press time.
PointerHandler* FirstHandler(GameObject* o, unsigned kind) {
  if (!o) return nullptr;
  for (auto& c : o->components())
    if (!c->destroyed() && c->enabled())
      if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && (h->pointerEvents() & kind)) return h;
  return nullptr;
}
}  // namespace

// Compares the old and new chains from the hovered object up to its root, so shared ancestors get
// no event. Moving between two buttons in one panel sends exit to the first and enter to the
// second, nothing to the panel. Exits run from the inside out, enters from the outside in.
void EventSystem::UpdateHover(GameObject* hovered, PointerEventData& data) {
  std::vector<ObjRef> chain;
  for (GameObject* o = hovered; o; o = o->parentObject()) chain.push_back(o->ref());
  if (chain == hoverChain_) return;
  std::vector<ObjRef> old = std::move(hoverChain_);
  // Stored before any handler runs, so the state is already current while the events are sent.
  // References to destroyed objects give null, which EachHandler skips.
  hoverChain_ = chain;
  auto contains = [](const std::vector<ObjRef>& v, ObjRef r) { return std::find(v.begin(), v.end(), r) != v.end(); };
  for (ObjRef r : old)
    if (!contains(chain, r)) EachHandler(r.get(), PointerHandler::kExit, [&](PointerHandler* h) { h->OnPointerExit(data); });
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (!contains(old, *it)) EachHandler(it->get(), PointerHandler::kEnter, [&](PointerHandler* h) { h->OnPointerEnter(data); });
}

// Handles one frame of pointer input and returns whether the UI takes it. The order matters: hit
// test, hover, press, drag, then release, so a press and release within the same frame still make
// a complete click.
bool EventSystem::Process() {
  InputSystem& in = engine_.input();
  bool down = in.GetMouseButtonDown(), held = in.GetMouseButton(), up = in.GetMouseButtonUp();
  overFrame_ = uint64_t(engine_.time().frameCount());
  // Even with no canvas left, an open press, drag or hover must be carried on so that its closing
  // events are sent.
  bool tracking = pressObj_.get() || dragObj_.get() || !hoverChain_.empty();
  if (canvases_.empty() && !tracking) {
    overUI_ = pressOnUI_ = false;
    return false;
  }
  // The tree is searched only when the pointer changed: a resting pointer keeps what it was over
  // (IsPointerOverUI looks again if asked).
  bool moved = in.pointerDelta().x != 0 || in.pointerDelta().y != 0;
  if (!down && !up && !moved) {
    // Matches no real frame number, which forces IsPointerOverUI to do its own hit test this frame
    // instead of trusting an answer from before the pointer came to rest.
    overFrame_ = UINT64_MAX;
    bool went = held && (lastHit_.get() != nullptr || pressOnUI_);
    return went;
  }
  GameObject* hit = nullptr;
  if (in.pointerKnown())
    if (Graphic* g = Raycast(in.mousePosition())) hit = g->gameObject();
  overUI_ = hit != nullptr;
  lastHit_ = hit ? hit->ref() : ObjRef{};

  data_.position = in.mousePosition();
  data_.delta = in.pointerDelta();
  data_.hovered = hit ? hit->ref() : ObjRef{};
  data_.used = false;
  if (in.pointerKnown()) UpdateHover(hit, data_);

  if (down) {
    pressOnUI_ = hit != nullptr;
    data_.pressPosition = in.pressPosition();
    data_.dragging = false;
    dragging_ = false;
    GameObject* owner = nullptr;
    // The nearest object that takes down events wins the press, even over a nearer one that
    // handles clicks alone; click handlers are tried when nobody up the chain takes down events.
    PointerHandler* h = HandlerFor(hit, PointerHandler::kDown, &owner);
    if (!h) h = HandlerFor(hit, PointerHandler::kClick, &owner);
    pressObj_ = owner ? owner->ref() : ObjRef{};
    data_.pointerPress = pressObj_;
    eligibleForClick_ = owner != nullptr;
    if (h && (h->pointerEvents() & PointerHandler::kDown)) h->OnPointerDown(data_);
    // The drag target is looked up on its own because it is often a different object, such as a
    // scrolling list around the pressed button.
    GameObject* dragOwner = nullptr;
    HandlerFor(hit, PointerHandler::kDrag, &dragOwner);
    dragObj_ = dragOwner ? dragOwner->ref() : ObjRef{};
  }

  // Dragging is not considered in the frame of the press itself, where no distance has been
  // covered yet.
  if ((held || up) && !down) {
    GameObject* dragOwner = dragObj_.get();
    if (dragOwner && !dragging_) {
      float scale = 1;
      if (Canvas* mc = MainCanvas()) scale = mc->scaleFactor();
      // The threshold is in canvas units and is scaled to pixels: a threshold of 10 at scale 0.5
      // needs 5 pixels of travel. This keeps small jitter during a tap from cancelling the click.
      if (Vec2::Distance(data_.position, data_.pressPosition) >= dragThreshold * scale) {
        if (PointerHandler* dh = FirstHandler(dragOwner, PointerHandler::kDrag)) {
          dragging_ = true;
          data_.dragging = true;
          dh->OnBeginDrag(data_);
          // A drag takes the pointer from a button under the list: no click on release.
          GameObject* press = pressObj_.get();
          if (press && press != dragOwner) {
            if (PointerHandler* ph = FirstHandler(press, PointerHandler::kUp)) ph->OnPointerUp(data_);
            pressObj_ = {};
            eligibleForClick_ = false;
          }
        }
      }
    }
    // Also runs in the frame where the drag began, so the movement that crossed the threshold is
    // delivered too.
    if (dragging_ && dragOwner && (data_.delta.x != 0 || data_.delta.y != 0))
      if (PointerHandler* dh = FirstHandler(dragOwner, PointerHandler::kDrag)) dh->OnDrag(data_);
  }

  // Taken before the release below clears pressOnUI_, so letting go outside the UI still counts as
  // UI input if the press began on it.
  bool went = (down || held || up) && (overUI_ || pressOnUI_);

  if (up) {
    if (GameObject* press = pressObj_.get()) {
      // The pressed object hears of the release wherever the pointer is, but a click needs the
      // release to land on the same object, or on a part whose nearest click handler is that
      // object.
      if (PointerHandler* ph = FirstHandler(press, PointerHandler::kUp)) ph->OnPointerUp(data_);
      GameObject* clickOwner = nullptr;
      HandlerFor(hit, PointerHandler::kClick, &clickOwner);
      if (eligibleForClick_ && clickOwner == press)
        if (PointerHandler* ch = FirstHandler(press, PointerHandler::kClick)) ch->OnPointerClick(data_);
    }
    if (dragging_)
      if (GameObject* d = dragObj_.get())
        if (PointerHandler* dh = FirstHandler(d, PointerHandler::kDrag)) dh->OnEndDrag(data_);
    pressObj_ = dragObj_ = {};
    dragging_ = eligibleForClick_ = false;
    data_.dragging = false;
    data_.pointerPress = {};
    pressOnUI_ = false;
  }
  return went;
}

// Does at most one hit test per frame: the answer is kept with its frame number, and a frame in
// which Process already searched reuses that result.
bool EventSystem::IsPointerOverUI() {
  uint64_t frame = uint64_t(engine_.time().frameCount());
  if (overFrame_ != frame) {
    overFrame_ = frame;
    InputSystem& in = engine_.input();
    overUI_ = in.pointerKnown() && !canvases_.empty() && Raycast(in.mousePosition()) != nullptr;
  }
  return overUI_;
}

void EventSystem::Render(SDL_Renderer* r, int w, int h) {
  if (!r || canvases_.empty()) return;
  DrawContext ctx;
  ctx.sdl = r;
  ctx.width = w;
  ctx.height = h;
  bool clipOn = false;
  Rect clipNow;
  auto fn = [&](GameObject*, const NodeInfo& n, const WalkState& st) {
    // Controls tint their graphics by state here, where the groups' interactable state is known.
    for (int i = 0; i < n.selectableCount; ++i) n.selectables[i]->ApplyTint(st.interactable);
    for (int i = 0; i < n.graphicCount; ++i) {
      Graphic* g = n.graphics[i];
      // SDL's clip rectangle is changed only when the needed clip differs from the one in force,
      // so runs of elements under the same mask cost no extra calls.
      if (st.clipping != clipOn || (st.clipping && !(st.clip.x == clipNow.x && st.clip.y == clipNow.y &&
                                                      st.clip.w == clipNow.w && st.clip.h == clipNow.h))) {
        if (st.clipping) {
          // SDL wants the top edge measured downwards: in a window 100 high, a clip at y 10 with
          // height 20 starts at 100 - 10 - 20 = 70.
          SDL_Rect sr{int(std::floor(st.clip.x)), int(std::floor(float(h) - st.clip.y - st.clip.h)),
                      int(std::ceil(st.clip.w)), int(std::ceil(st.clip.h))};
          if (sr.w <= 0 || sr.h <= 0) sr = {-1, -1, 1, 1};  // nothing visible (SDL treats 0 as "off")
          SDL_RenderSetClipRect(r, &sr);
        } else {
          SDL_RenderSetClipRect(r, nullptr);
        }
        clipOn = st.clipping;
        clipNow = st.clip;
      }
      ctx.clipping = st.clipping;
      ctx.clip = st.clip;
      g->DrawUI(ctx, st.frame, st.alpha);
    }
  };
  for (Canvas* c : DrawOrder()) WalkCanvas(c, fn);
  // The clip belongs to the renderer and would otherwise also cut whatever is drawn after the UI.
  if (clipOn) SDL_RenderSetClipRect(r, nullptr);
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

// The lowest-sorted active overlay canvas without a parent. It defines the units of CanvasSize and
// ScreenToCanvas and the drag threshold, so adding an overlay with a lower order changes all of
// them.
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
  // With no main canvas, a default CanvasScaler stands in, so conversions still have a scale that
  // fits the window.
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

// Divides the covered pixels by the scale: an area of 540 by 960 at scale 0.5 is 1080 by 1920
// units.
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
  // With the area starting at x 420 and scale 0.5, screen x 520 becomes (520 - 420) / 0.5 = 200,
  // and CanvasToScreen returns 200 * 0.5 + 420 = 520. Canvas frames, by contrast, have their
  // origin at the centre.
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

// Lists the controls a tap could work right now, by name and centre in canvas units. Each
// candidate costs a full hit test over the canvases, so this is too heavy to call for every
// element each frame.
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
    // Climbs from the hit graphic, so a button's own label over its centre counts as the button,
    // while a panel from elsewhere lying on top rules it out.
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

// Gives the middle of the rectangle, which differs from the pivot unless the pivot is (0.5, 0.5).
// Returns false, with *screen unchanged, when the object has no usable canvas frame.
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
  // Place takes the anchor first, unlike this function's own parameter order; size and offset are
  // both Vec2, so a swap would compile unnoticed.
  g->AddComponent<RectTransform>()->Place(anchor, size, offset);
  return g;
}

GameObject* CreateButton(const std::string& name, GameObject* parent, Vec2 size, Vec2 offset, const std::string& label,
                         Color color) {
  GameObject* g = CreateElement(name, parent, size, offset);
  // The hit test finds graphics, not controls, so the image is what gives the pointer something to
  // land on as well as the visible background.
  g->AddComponent<Image>()->color = color;
  g->AddComponent<Button>();
  if (!label.empty()) {
    GameObject* t = GameObject::Create("Text", g);
    t->AddComponent<RectTransform>()->Stretch();
    auto* text = t->AddComponent<Text>(label);
    text->alignment = TextAnchor::MiddleCenter;
    text->color = Color::Black();
    // Text takes 45% of the button height, cut to a whole number and at least 8: height 100 gives
    // 45, while height 10 gives 4 and is raised to 8.
    text->fontSize = std::max(8, int(size.y * 0.45f));
  }
  return g;
}

}  // namespace engine::UI
