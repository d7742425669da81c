// The UI's event system: the canvases in draw order, walking their elements (groups, masks,
// raycast targets), pointer dispatch to handlers, and drawing every canvas.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Sprite.h"
#include "engine/UI.h"
#include "engine/UIInternal.h"

namespace engine::UI {

// ---------------------------------------------------------------- traversal

namespace {

// Disjoint inputs give zero width or height, not negative sizes: {0,0,10,10} with {20,0,5,5} has
// x0 = 20 and x1 = 10, so the result is {20,0,0,5}.
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}


// The UI parts of one object, found in one pass over its components. The common leaf types are
// told apart by their exact type (cheap); anything else (game subclasses) by a cast.
struct NodeInfo {
  // Raw pointers, good only for the visit that filled them; Walk makes a fresh NodeInfo for each
  // object.
  RectTransform* rt = nullptr;
  Canvas* canvas = nullptr;
  CanvasGroup* group = nullptr;
  bool mask = false;
  Graphic* graphics[4] = {};
  int graphicCount = 0;
  Selectable* selectables[2] = {};
  int selectableCount = 0;
  void AddGraphic(Graphic* g) {
    // The array is fixed so that a visit needs no allocation for it. A fifth graphic on one object
    // is dropped here, and so is neither drawn nor hit by the pointer.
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
    // typeid on the dereferenced pointer gives the dynamic type, so a subclass of Image fails the
    // exact tests below and is picked up by the dynamic_cast chain instead.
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
  // The loop matches only the exact RectTransform type. This can still leave rt null, for a plain
  // object among the UI elements.
  if (!n->rt) n->rt = o->GetComponent<RectTransform>();  // a subclass of it
}

// Passed by value down the tree, so what one child changes never reaches its siblings. `clip`
// means something only while `clipping` is true, and is in screen pixels with the origin at the
// bottom left.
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
  // Starts at the parent because Walk applies the object's own group. Switched-off ancestors are
  // still climbed through.
  for (const GameObject* o = obj->parentObject(); o; o = o->parentObject())
    if (auto* g = Live<CanvasGroup>(o)) {
      groups.push_back(g);
      // The group that ignores its parents still counts itself; only those above it are left out.
      // With alphas 0.5 (ignoring) under 0.8, the canvas inherits 0.5, not 0.4.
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
  // Testing activeSelf is enough: an inactive parent has already ended the descent, and DrawOrder
  // lists only canvases that are active and enabled.
  if (!obj->activeSelf() || obj->destroyed()) return;
  NodeInfo n;
  Classify(obj, &n);
  if (!isRoot) {
    // Returning here leaves out the whole subtree, not just this object.
    if (n.canvas && n.canvas->overrideSorting) return;  // drawn on its own
    st.frame = ChildFrame(st.frame, obj, n.rt);
  }
  if (CanvasGroup* group = n.group) {
    // The reset must come before the group's own values are applied. Under a parent alpha of 0.5,
    // an ignoring group with 0.8 ends at 0.8, while a normal one ends at 0.4.
    if (group->ignoreParentGroups) {
      st.alpha = 1;
      st.interactable = st.blocks = true;
    }
    st.alpha *= group->alpha;
    st.interactable = st.interactable && group->interactable;
    st.blocks = st.blocks && group->blocksRaycasts;
  }
  // Set before the visit, so the mask also clips graphics on its own object. Nested masks can only
  // narrow the area, and a rotated mask clips to its screen bounds.
  if (n.mask) {
    Rect r = ScreenBounds(st.frame, st.frame.rect);
    st.clip = st.clipping ? Intersect(st.clip, r) : r;
    st.clipping = true;
  }
  // Parent before children, and children in list order, so whatever is visited later lies on top.
  // Raycast and FindActiveByName rely on this. The callback must not add or remove children, since
  // the loop below iterates the live list.
  fn(obj, n, st);
  for (const ObjRef& ref : obj->transform().children())
    if (GameObject* ch = ref.get()) Walk(ch, st, false, fn);
}

// `fn` goes by reference through the whole recursion, so one callback gathers its result over all
// the canvases.
template <class Fn>
void WalkCanvas(Canvas* c, Fn& fn) {
  WalkState st;
  if (!CanvasRootFrame(c, &st.frame)) return;
  st.frame.canvas = c;
  GameObject* obj = c->gameObject();
  // A root canvas may sit below ordinary objects, whose groups the walk never visits, so their
  // state is collected first.
  if (obj->parentObject()) InheritGroups(obj, &st);
  Walk(obj, st, true, fn);
}

}  // namespace

// ---------------------------------------------------------------- event system

EventSystem::EventSystem(Engine& e) : engine_(e) {}

EventSystem::~EventSystem() {
  // Canvases may outlive the event system; clearing the back pointer keeps them from holding a
  // dangling one.
  for (Canvas* c : canvases_) c->events_ = nullptr;
}

void EventSystem::AddCanvas(Canvas* c) {
  c->events_ = this;
  canvases_.push_back(c);
}

void EventSystem::RemoveCanvas(Canvas* c) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end());
  c->events_ = nullptr;
}

// Back to front: world canvases first, then ascending sortingOrder, then id. A world canvas with
// order 10 still comes before an overlay with order 0. The id breaks ties because std::sort is not
// stable, and equal canvases could otherwise swap places between calls.
std::vector<Canvas*> EventSystem::DrawOrder() {
  std::vector<Canvas*> out;
  for (Canvas* c : canvases_)
    if (!c->destroyed() && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  std::sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    bool wa = a->renderMode == RenderMode::WorldSpace, wb = b->renderMode == RenderMode::WorldSpace;
    if (wa != wb) return wa;  // world canvases lie under the overlays
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->id() < b->id();
  });
  return out;
}

// Finds the topmost graphic by visiting everything in draw order and letting each later hit
// replace the earlier one, so it must not stop at the first. Returns null when nothing is hit.
Graphic* EventSystem::Raycast(Vec2 screen) {
  Graphic* top = nullptr;
  auto fn = [&](GameObject*, const NodeInfo& n, const WalkState& st) {
    if (!st.blocks || n.graphicCount == 0) return;
    if (st.clipping && !st.clip.Contains(screen)) return;
    Affine inv;
    // A transform squashed to zero scale has no inverse and covers no area, so it cannot be hit.
    if (!st.frame.toScreen.Invert(&inv)) return;
    // The point is taken into the element's local units, so rotated and scaled rectangles are
    // tested by their true shape rather than their screen bounds.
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
    // The determinant is the area scale, so its root is the mean length scale: 2 across and 8 up
    // gives 16, hence 4. fabs covers mirrored elements, whose determinant is negative.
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

// With duplicate names the one drawn last wins, as the walk runs to the end. Objects that are
// inactive or outside the drawn canvases are not found.
GameObject* EventSystem::FindActiveByName(const std::string& name) {
  GameObject* found = nullptr;
  auto fn = [&](GameObject* obj, const NodeInfo&, const WalkState&) {
    if (obj->name() == name) found = obj;
  };
  for (Canvas* c : DrawOrder()) WalkCanvas(c, fn);
  return found;
}

// Climbs from `from` to the root and returns the first enabled handler whose pointerEvents()
// currently includes `kind`. `owner`, if given, receives the object it sits on, or null when none
// is found.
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
  // Gathered before the first call, so that a handler which adds a component does not disturb the
  // loop over components().
  std::vector<PointerHandler*> hs;
  for (auto& c : o->components())
    if (!c->destroyed() && c->enabled())
      if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && (h->pointerEvents() & kind)) hs.push_back(h);
  for (auto* h : hs) fn(h);
}

// Unlike HandlerFor this does not climb: it serves objects already chosen at press time, and asks
// again which kinds they take now.
PointerHandler* FirstHandler(GameObject* o, unsigned kind) {
  if (!o) return nullptr;
  for (auto& c : o->components())
    if (!c->destroyed() && c->enabled())
      if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && (h->pointerEvents() & kind)) return h;
  return nullptr;
}
}  // namespace

// Hover covers the hit object and all its ancestors, and only the difference between the old and
// new chains is reported. Moving from button A to button B in the same panel sends exit to A and
// enter to B, and nothing to the panel.
void EventSystem::UpdateHover(GameObject* hovered, PointerEventData& data) {
  std::vector<ObjRef> chain;
  for (GameObject* o = hovered; o; o = o->parentObject()) chain.push_back(o->ref());
  if (chain == hoverChain_) return;
  std::vector<ObjRef> old = std::move(hoverChain_);
  // Stored before any handler runs, so the member already describes the new state during the
  // callbacks.
  hoverChain_ = chain;
  auto contains = [](const std::vector<ObjRef>& v, ObjRef r) { return std::find(v.begin(), v.end(), r) != v.end(); };
  // Exits run from the innermost object outwards, and the enters below from the outermost inwards.
  // References are used because a hovered object may have been destroyed since; EachHandler then
  // gets null and does nothing.
  for (ObjRef r : old)
    if (!contains(chain, r)) EachHandler(r.get(), PointerHandler::kExit, [&](PointerHandler* h) { h->OnPointerExit(data); });
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (!contains(old, *it)) EachHandler(it->get(), PointerHandler::kEnter, [&](PointerHandler* h) { h->OnPointerEnter(data); });
}

// Runs one frame of pointer input through hover, press, drag and release, in that order. Returns
// whether the UI has a claim on the pointer this frame.
bool EventSystem::Process() {
  InputSystem& in = engine_.input();
  bool down = in.GetMouseButtonDown(), held = in.GetMouseButton(), up = in.GetMouseButtonUp();
  overFrame_ = uint64_t(engine_.time().frameCount());
  // Even with no canvas left, an open press, drag or hover has to be wound up before the early
  // return may be taken.
  bool tracking = pressObj_.get() || dragObj_.get() || !hoverChain_.empty();
  if (canvases_.empty() && !tracking) {
    overUI_ = pressOnUI_ = false;
    return false;
  }
  // The tree is searched only when the pointer changed: a resting pointer keeps what it was over
  // (IsPointerOverUI looks again if asked).
  bool moved = in.pointerDelta().x != 0 || in.pointerDelta().y != 0;
  if (!down && !up && !moved) {
    // No real frame has this number, so IsPointerOverUI will raycast afresh instead of trusting an
    // answer from an earlier frame.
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
  // data_ is kept across frames, so the flag has to be cleared before this frame's handlers see
  // it.
  data_.used = false;
  if (in.pointerKnown()) UpdateHover(hit, data_);

  if (down) {
    pressOnUI_ = hit != nullptr;
    data_.pressPosition = in.pressPosition();
    data_.dragging = false;
    dragging_ = false;
    GameObject* owner = nullptr;
    // Press and click may be taken by different kinds of handler, so an object that takes only
    // clicks can still own the press. Without the second search it could never be clicked.
    PointerHandler* h = HandlerFor(hit, PointerHandler::kDown, &owner);
    if (!h) h = HandlerFor(hit, PointerHandler::kClick, &owner);
    pressObj_ = owner ? owner->ref() : ObjRef{};
    data_.pointerPress = pressObj_;
    eligibleForClick_ = owner != nullptr;
    if (h && (h->pointerEvents() & PointerHandler::kDown)) h->OnPointerDown(data_);
    // Looked up separately from the press, so a button inside a scroll list takes the press while
    // the list stands ready to take the drag.
    GameObject* dragOwner = nullptr;
    HandlerFor(hit, PointerHandler::kDrag, &dragOwner);
    dragObj_ = dragOwner ? dragOwner->ref() : ObjRef{};
  }

  // Skipped in the frame of the press itself, so a drag starts at the earliest one frame later.
  if ((held || up) && !down) {
    GameObject* dragOwner = dragObj_.get();
    if (dragOwner && !dragging_) {
      float scale = 1;
      if (Canvas* mc = MainCanvas()) scale = mc->scaleFactor();
      // Measured from where the press began, not per frame, so a slow drag also gets there. The
      // scale keeps the feel alike across resolutions: a threshold of 10 at scale 2 needs 20
      // pixels.
      if (Vec2::Distance(data_.position, data_.pressPosition) >= dragThreshold * scale) {
        if (PointerHandler* dh = FirstHandler(dragOwner, PointerHandler::kDrag)) {
          dragging_ = true;
          data_.dragging = true;
          dh->OnBeginDrag(data_);
          // A drag takes the pointer from a button under the list: no click on release.
          GameObject* press = pressObj_.get();
          // The button gets its up now, and clearing pressObj_ keeps it from getting a second one
          // on release. When the same object owns both press and drag, it keeps its press and can
          // still be clicked.
          if (press && press != dragOwner) {
            if (PointerHandler* ph = FirstHandler(press, PointerHandler::kUp)) ph->OnPointerUp(data_);
            pressObj_ = {};
            eligibleForClick_ = false;
          }
        }
      }
    }
    // Also runs in the frame that began the drag, so OnBeginDrag is followed at once by the first
    // OnDrag if the pointer moved.
    if (dragging_ && dragOwner && (data_.delta.x != 0 || data_.delta.y != 0))
      if (PointerHandler* dh = FirstHandler(dragOwner, PointerHandler::kDrag)) dh->OnDrag(data_);
  }

  // Worked out before the release clears pressOnUI_, so letting go outside still counts as the
  // UI's when the press began on it.
  bool went = (down || held || up) && (overUI_ || pressOnUI_);

  // Also reached when press and release fall in one frame, so a very quick tap still gives down,
  // up and click.
  if (up) {
    if (GameObject* press = pressObj_.get()) {
      if (PointerHandler* ph = FirstHandler(press, PointerHandler::kUp)) ph->OnPointerUp(data_);
      GameObject* clickOwner = nullptr;
      HandlerFor(hit, PointerHandler::kClick, &clickOwner);
      // A click needs the release to resolve to the object that took the press. Sliding off a
      // button and letting go sends it the up but no click.
      if (eligibleForClick_ && clickOwner == press)
        if (PointerHandler* ch = FirstHandler(press, PointerHandler::kClick)) ch->OnPointerClick(data_);
    }
    if (dragging_)
      if (GameObject* d = dragObj_.get())
        if (PointerHandler* dh = FirstHandler(d, PointerHandler::kDrag)) dh->OnEndDrag(data_);
    // Cleared only after the handlers above have run, since they are found through these
    // references.
    pressObj_ = dragObj_ = {};
    dragging_ = eligibleForClick_ = false;
    data_.dragging = false;
    data_.pointerPress = {};
    pressOnUI_ = false;
  }
  return went;
}

bool EventSystem::IsPointerOverUI() {
  uint64_t frame = uint64_t(engine_.time().frameCount());
  // At most one raycast per frame: the answer is kept under the frame number, and Process stores
  // its own there when it has searched.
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
  // Mirrors the clip last given to SDL, so the renderer is touched only when the clip changes
  // between graphics.
  bool clipOn = false;
  Rect clipNow;
  auto fn = [&](GameObject*, const NodeInfo& n, const WalkState& st) {
    // Controls tint their graphics by state here, where the groups' interactable state is known.
    for (int i = 0; i < n.selectableCount; ++i) n.selectables[i]->ApplyTint(st.interactable);
    for (int i = 0; i < n.graphicCount; ++i) {
      Graphic* g = n.graphics[i];
      if (st.clipping != clipOn || (st.clipping && !(st.clip.x == clipNow.x && st.clip.y == clipNow.y &&
                                                      st.clip.w == clipNow.w && st.clip.h == clipNow.h))) {
        if (st.clipping) {
          // SDL counts y from the top, the clip from the bottom. With h = 600, a clip at y = 100
          // and 50 high starts at 600 - 100 - 50 = 450.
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
  // The clip belongs to the renderer and would otherwise cut off whatever is drawn after the UI.
  if (clipOn) SDL_RenderSetClipRect(r, nullptr);
}

}  // namespace engine::UI
