/*
 * Turns pointer events into control state, tints, content movement and callbacks. Presses and
 * clicks pass through Selectable::IsInteractable, which weighs the control's own flag and the
 * canvas groups above it. Toggle changes run through Toggle::Set, which consults its ToggleGroup
 * and lets the group switch the other members off. ScrollRect moves its content during a drag,
 * while LateUpdate measures the drag speed, runs the glide or spring after release and reports the
 * position. Clones keep paths to components inside the template, and these are resolved on the
 * copy later, so a copy drives its own children.
 */
#include "engine/UIControls.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/UICanvas.h"
#include "engine/UIGraphics.h"
#include "engine/UIInternal.h"

namespace engine {

// ---------------------------------------------------------------- Selectable

bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  // The climb starts at the control's own object. A group with ignoreParentGroups still applies
  // its own flag before it ends the search.
  for (const GameObject* o = gameObject(); o; o = o->parentObject()) {
    auto* g = o->GetComponent<CanvasGroup>();
    if (!g || !g->enabled()) continue;
    if (!g->interactable) return false;
    if (g->ignoreParentGroups) break;
  }
  return true;
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::Start() {
  ResolveCopiedRefs();
  RefreshTint();
}

void Selectable::ResolveCopiedRefs() { UI::ResolveCopied(gameObject(), targetGraphicPath_, targetGraphic); }

void Selectable::ApplyTint(bool groupsInteractable) {
  if (!targetGraphicPath_.empty()) ResolveCopiedRefs();
  Graphic* g = targetGraphic.get();
  if (!g) return;
  // Disabled wins over pressed, and pressed over normal. The control's own flag is tested here
  // too, so a caller may pass the state of the groups alone.
  g->SetStateTint(!(interactable && groupsInteractable) ? disabledColor : pressed_ ? pressedColor : normalColor);
}

void Selectable::RefreshTint() { ApplyTint(IsInteractable()); }

void Selectable::OnDisable() {
  // A control switched off while held would otherwise still look pressed when it comes back.
  pressed_ = false;
  RefreshTint();
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  RefreshTint();
}

// Not gated by IsInteractable, so a control that was disabled during the press still lets go.
void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  RefreshTint();
}

void Selectable::CopySelectableTo(Selectable& s) const {
  s.interactable = interactable;
  s.normalColor = normalColor;
  s.pressedColor = pressedColor;
  s.disabledColor = disabledColor;
  // Copying the reference directly would make the copy tint the template's graphic, so a target
  // inside the template travels as a path.
  s.targetGraphicPath_ = UI::CopyPathOf(gameObject(), targetGraphic);
  if (s.targetGraphicPath_.empty()) s.targetGraphic = targetGraphic;  // outside the template: shared
}

// ---------------------------------------------------------------- Button

void Button::OnPointerClick(PointerEventData&) {
  // Checked again at the click, since the control may have been disabled after the press.
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  onClick.Invoke();
}

std::unique_ptr<Component> Button::Clone() const {
  // Listeners are not copied: they were bound to the template's owners, and the code that makes
  // a copy binds its own.
  auto b = std::make_unique<Button>();
  CopySelectableTo(*b);
  return b;
}

// ---------------------------------------------------------------- Toggle

Toggle::Toggle() = default;
Toggle::~Toggle() = default;

void Toggle::Start() {
  Selectable::Start();
  // A cloned toggle only carries the group reference and gets listed here. After SetGroup this is
  // a repeat, which Register ignores.
  if (ToggleGroup* g = group_.get()) g->Register(this);
  RefreshGraphic();
}

void Toggle::ResolveCopiedRefs() {
  Selectable::ResolveCopiedRefs();
  UI::ResolveCopied(gameObject(), graphicPath_, graphic);
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.get()) g->Unregister(this);
}

void Toggle::RefreshGraphic() {
  if (!graphicPath_.empty()) ResolveCopiedRefs();
  // The mark is hidden through its alpha, and its object stays active.
  if (Graphic* g = graphic.get()) g->SetCrossFadeAlpha(isOn_ ? 1.f : 0.f);
}

void Toggle::SetGroup(ToggleGroup* g) {
  // Leaving the old group comes first, so the toggle is never listed in two. A null group just
  // leaves.
  if (ToggleGroup* old = group_.get()) old->Unregister(this);
  group_ = CompRef<ToggleGroup>(g);
  if (g) {
    g->Register(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

// notify mutes only this toggle's own event; members the group switches off in response still
// raise theirs.
void Toggle::Set(bool on, bool notify) {
  ToggleGroup* g = group_.get();
  // The last toggle that is on in a group that must keep one on stays on.
  if (g && !on && isOn_ && !g->allowSwitchOff) {
    bool othersOn = false;
    for (auto& r : g->toggles())
      if (Toggle* t = r.get(); t && t != this && t->isOn()) othersOn = true;
    if (!othersOn) on = true;
  }
  // A refused switch-off ends here as well, because on was forced back to true: no redraw and no
  // event.
  if (on == isOn_) return;
  isOn_ = on;
  RefreshGraphic();
  // isOn_ must already be true here. When A replaces B in a group that keeps one on, B.Set(false)
  // looks for another toggle that is on and finds A; with the old value B would refuse. B's event
  // therefore fires before A's.
  if (on && g) g->NotifyToggleOn(this);
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  SetIsOn(!isOn_);
}

std::unique_ptr<Component> Toggle::Clone() const {
  auto t = std::make_unique<Toggle>();
  CopySelectableTo(*t);
  // Written directly rather than through Set, so copying raises no event and switches off no other
  // member.
  t->isOn_ = isOn_;
  t->graphicPath_ = UI::CopyPathOf(gameObject(), graphic);
  if (t->graphicPath_.empty()) t->graphic = graphic;
  t->group_ = group_;  // joins the group at Start
  return t;
}

// ---------------------------------------------------------------- ToggleGroup

void ToggleGroup::Register(Toggle* t) {
  // Dead references are dropped on each registration, so destroyed toggles do not pile up.
  toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(), [](auto& r) { return !r.get(); }), toggles_.end());
  for (auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.push_back(CompRef<Toggle>(t));
}

void ToggleGroup::Unregister(Toggle* t) {
  toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(), [t](auto& r) { return !r.get() || r.get() == t; }),
                 toggles_.end());
}

bool ToggleGroup::AnyTogglesOn() const {
  for (auto& r : toggles_)
    if (Toggle* t = r.get(); t && t->isOn()) return true;
  return false;
}

void ToggleGroup::SetAllTogglesOff() {
  bool keep = allowSwitchOff;
  // Lifted for the loop, or the last toggle that is on would refuse to go off; the old setting
  // returns afterwards.
  allowSwitchOff = true;
  auto copy = toggles_;
  for (auto& r : copy)
    if (Toggle* t = r.get()) t->SetIsOn(false);
  allowSwitchOff = keep;
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
  // Iterates over a copy because SetIsOn runs listeners, and one that adds or removes a member
  // would invalidate the loop.
  auto copy = toggles_;
  for (auto& r : copy)
    if (Toggle* t = r.get(); t && t != on && t->isOn()) t->SetIsOn(false);
}

// ---------------------------------------------------------------- ScrollRect

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far a list pulled `overStretch` past its edge shows as moved: less and less the further.
float RubberDelta(float overStretch, float viewSize) {
  if (viewSize <= 0) return 0;
  float s = overStretch < 0 ? -1.f : 1.f;
  // With a view of 1000, a pull of 100 shows as about 52 and a pull of 1000 as about 355; the
  // result approaches the view size but never reaches it.
  return (1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1)) * viewSize * s;
}

// A critically damped spring step; the caller keeps velocity between frames. From 0 towards 100 at
// rest, with smoothTime 0.1 and dt 0.02, it moves to about 6.2 and leaves a velocity of about 536.
float SmoothDamp(float current, float target, float* velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * dt;
  float ex = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  target = current - change;
  float temp = (*velocity + omega * change) * dt;
  *velocity = (*velocity - omega * temp) * ex;
  float out = target + (change + temp) * ex;
  // A step that would pass the target lands on it and stops, so the spring does not swing back and
  // forth.
  if ((originalTo - current > 0) == (out > originalTo)) {
    out = originalTo;
    *velocity = dt > 0 ? (out - originalTo) / dt : 0;
  }
  return out;
}
}  // namespace

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

void ScrollRect::ResolveCopiedRefs() {
  UI::ResolveCopied(gameObject(), contentPath_, content);
  UI::ResolveCopied(gameObject(), viewportPath_, viewport);
}

// Gives both rectangles in the view's local units. On false neither output is written.
bool ScrollRect::Bounds(Rect* view, Rect* cb) const {
  RectTransform* v = View();
  RectTransform* c = content.get();
  if (!v || !c) return false;
  UI::Frame vf, cf;
  if (!UI::FrameOf(v->gameObject(), &vf) || !UI::FrameOf(c->gameObject(), &cf)) return false;
  UI::Affine inv;
  if (!vf.toScreen.Invert(&inv)) return false;
  UI::Frame inView = cf;
  inView.toScreen = inv * cf.toScreen;  // content local -> view local
  // ScreenBounds boxes a rectangle through whatever map the frame holds; with this map the result
  // is in view units, not pixels.
  Rect b = UI::ScreenBounds(inView, cf.rect);
  *view = vf.rect;
  // A list smaller than its view lines up by its own pivot (a top-pivoted list stays at the top).
  if (b.w < view->w) {
    float excess = view->w - b.w;
    b.x -= excess * c->pivot.x;
    b.w = view->w;
  }
  if (b.h < view->h) {
    // Content 100 tall in a view of 400 has an excess of 300. Pivot y 1 grows the box downwards
    // and keeps its top in place; pivot y 0 grows it upwards.
    float excess = view->h - b.h;
    b.y -= excess * c->pivot.y;
    b.h = view->h;
  }
  *cb = b;
  return true;
}

// Returns the correction that brings the content back to its edge after a move by delta. If the
// view spans y 0 to 400 and the moved content would end at 350, off.y is 50. The 0.001 margin
// keeps rounding from counting as a gap.
Vec2 ScrollRect::Offset(Vec2 delta) const {
  Rect view, cb;
  Vec2 off{};
  if (movementType == MovementType::Unrestricted || !Bounds(&view, &cb)) return off;
  float minX = cb.x + delta.x, maxX = cb.x + cb.w + delta.x;
  float minY = cb.y + delta.y, maxY = cb.y + cb.h + delta.y;
  if (horizontal) {
    if (minX > view.x + 0.001f) off.x = view.x - minX;
    else if (maxX < view.x + view.w - 0.001f) off.x = view.x + view.w - maxX;
  }
  if (vertical) {
    if (maxY < view.y + view.h - 0.001f) off.y = view.y + view.h - maxY;
    else if (minY > view.y + 0.001f) off.y = view.y - minY;
  }
  return off;
}

void ScrollRect::SetContentPosition(Vec2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  if (!horizontal) p.x = c->anchoredPosition.x;
  if (!vertical) p.y = c->anchoredPosition.y;
  c->anchoredPosition = p;
}

float ScrollRect::Normalized(int axis) const {
  Rect view, cb;
  if (!Bounds(&view, &cb)) return 0;
  float vmin = axis == 0 ? view.x : view.y, cmin = axis == 0 ? cb.x : cb.y;
  float hidden = (axis == 0 ? cb.w - view.w : cb.h - view.h);
  // With nothing hidden there is no range to divide by, so the answer is just one end or the
  // other.
  if (hidden <= 0.001f) return vmin > cmin + 0.001f ? 1.f : 0.f;
  // A view starting at 0 with height 400 over content from -300 with height 1000 hides 600, giving
  // 300 / 600 = 0.5. Content pulled past an edge gives values outside 0 to 1.
  return (vmin - cmin) / hidden;
}

void ScrollRect::SetNormalized(int axis, float v) {
  ResolveCopiedRefs();
  Rect view, cb;
  RectTransform* c = content.get();
  if (!c || !Bounds(&view, &cb)) return;
  float vmin = axis == 0 ? view.x : view.y, cmin = axis == 0 ? cb.x : cb.y;
  float hidden = (axis == 0 ? cb.w - view.w : cb.h - view.h);
  // The inverse of Normalized: with 600 hidden and the view at 0, v = 1 puts the content's lower
  // edge at -600. v is not clamped.
  float newMin = vmin - v * hidden;
  float delta = newMin - cmin;
  if (std::fabs(delta) < 0.001f) return;
  Vec2 p = c->anchoredPosition;
  At(p, axis) += delta;
  c->anchoredPosition = p;  // set directly: an explicit position ignores the axis switches
  // Drops any glide on this axis, which would otherwise carry the content away from the position
  // just set.
  At(velocity_, axis) = 0;
}

float ScrollRect::verticalNormalizedPosition() const { return Normalized(1); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalized(1, v); }
float ScrollRect::horizontalNormalizedPosition() const { return Normalized(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalized(0, v); }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  ResolveCopiedRefs();
  RectTransform* v = View();
  RectTransform* c = content.get();
  if (!v || !c || !isActiveAndEnabled()) return;
  if (!v->ScreenPointToLocalPoint(e.position, &dragStartLocal_)) return;
  dragStartContent_ = c->anchoredPosition;
  velocity_ = {};
  // Set only once both start points are recorded, since OnDrag measures from them.
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_) return;
  RectTransform* v = View();
  RectTransform* c = content.get();
  Vec2 local;
  if (!v || !c || !v->ScreenPointToLocalPoint(e.position, &local)) return;
  // Measured from the start of the drag, not from the last event, so edge corrections do not add
  // up and the content meets the pointer again on the way back.
  Vec2 pos = dragStartContent_ + (local - dragStartLocal_);
  if (!horizontal) pos.x = c->anchoredPosition.x;
  if (!vertical) pos.y = c->anchoredPosition.y;
  // Offset works from the content's present place, so it needs the remaining move rather than the
  // absolute position.
  Vec2 off = Offset(pos - c->anchoredPosition);
  pos += off;
  if (movementType == MovementType::Elastic) {
    Rect view, cb;
    if (Bounds(&view, &cb)) {
      // pos now sits at the edge. For off.x = -100 and a view of 1000, RubberDelta is about -52,
      // so the content shows 52 past it.
      if (off.x != 0) pos.x -= RubberDelta(off.x, view.w);
      if (off.y != 0) pos.y -= RubberDelta(off.y, view.h);
    }
  }
  SetContentPosition(pos);
}

// velocity_ is kept, so the speed measured during the drag feeds the glide.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

void ScrollRect::LateUpdate() {
  ResolveCopiedRefs();
  RectTransform* c = content.get();
  Engine* eng = Engine::currentOrNull();
  if (!c || !eng) return;
  float dt = eng->time().unscaledDeltaTime();
  // Also protects the division by dt below.
  if (dt <= 0) return;
  Vec2 pos = c->anchoredPosition;
  Vec2 off = Offset({0, 0});
  if (!dragging_ && (off.x != 0 || off.y != 0 || velocity_.x != 0 || velocity_.y != 0)) {
    for (int axis = 0; axis < 2; ++axis) {
      bool enabledAxis = axis == 0 ? horizontal : vertical;
      if (!enabledAxis) {
        At(velocity_, axis) = 0;
        continue;
      }
      float& vel = At(velocity_, axis);
      // Past an edge the spring takes over from the glide, with elasticity as its smoothing time.
      if (movementType == MovementType::Elastic && At(off, axis) != 0) {
        float p = At(pos, axis);
        At(pos, axis) = SmoothDamp(p, p + At(off, axis), &vel, elasticity, dt);
        if (std::fabs(vel) < 1) vel = 0;
      } else if (inertia) {
        // decelerationRate is the share of speed left after one second, whatever the frame rate:
        // 0.25 turns 400 into 200 after half a second.
        vel *= std::pow(decelerationRate, dt);
        if (std::fabs(vel) < 1) vel = 0;
        At(pos, axis) += vel * dt;
      } else {
        vel = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      // Checks the position about to be set, so a clamped list stops at the edge in this same
      // frame.
      Vec2 o = Offset(pos - c->anchoredPosition);
      pos += o;
      if (o.x != 0) velocity_.x = 0;
      if (o.y != 0) velocity_.y = 0;
    }
    SetContentPosition(pos);
  }
  if (dragging_ && inertia) {
    Vec2 nv = (c->anchoredPosition - prevPosition_) / dt;
    // Smooths out uneven pointer steps: at dt 0.02 the new speed weighs 20%, so a first reading of
    // 500 raises velocity_ from 0 to 100.
    velocity_ = Vec2::Lerp(velocity_, nv, std::min(1.f, dt * 10));
  }
  // Updated outside drags too, so the first drag frame does not read an earlier glide as pointer
  // speed.
  prevPosition_ = c->anchoredPosition;
  Vec2 n{horizontal ? horizontalNormalizedPosition() : 0.f, vertical ? verticalNormalizedPosition() : 0.f};
  if (n.x != lastNormalized_.x || n.y != lastNormalized_.y) {
    // While both stored values are negative, the new position is stored without raising the event.
    bool first = lastNormalized_.x < 0 && lastNormalized_.y < 0;
    lastNormalized_ = n;
    if (!first) onValueChanged.Invoke(n);
  }
}

std::unique_ptr<Component> ScrollRect::Clone() const {
  auto s = std::make_unique<ScrollRect>();
  s->horizontal = horizontal;
  s->vertical = vertical;
  s->movementType = movementType;
  s->elasticity = elasticity;
  s->inertia = inertia;
  s->decelerationRate = decelerationRate;
  s->scrollSensitivity = scrollSensitivity;
  s->contentPath_ = UI::CopyPathOf(gameObject(), content);
  if (s->contentPath_.empty()) s->content = content;
  s->viewportPath_ = UI::CopyPathOf(gameObject(), viewport);
  if (s->viewportPath_.empty()) s->viewport = viewport;
  return s;
}

// ---------------------------------------------------------------- PointerListener

unsigned PointerListener::pointerEvents() const {
  // Built from the listeners present at each call, so adding or removing one changes the next
  // result.
  unsigned k = 0;
  if (onPointerDown.listenerCount()) k |= kDown;
  if (onPointerUp.listenerCount()) k |= kUp;
  if (onPointerClick.listenerCount()) k |= kClick;
  if (onPointerEnter.listenerCount()) k |= kEnter;
  if (onPointerExit.listenerCount()) k |= kExit;
  // The three drag events share one bit, so a listener on any of them asks for the whole drag.
  if (onBeginDrag.listenerCount() || onDrag.listenerCount() || onEndDrag.listenerCount()) k |= kDrag;
  return k;
}

}  // namespace engine
