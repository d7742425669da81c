/*
 * Implements the scene tree: objects, their transforms and the components attached to them. Parent
 * and child links are handles resolved through the current engine's world at each use, so the code
 * here checks them for null. A transform stores local values only and computes world values by
 * walking up its parents. Changes of activation, enabled flags and root order are passed on to the
 * world, and coroutines to the engine's routine runner.
 */
#include "engine/Object.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

namespace engine {

// ---------------------------------------------------------------- handles

GameObject* ObjRef::get() const {
  // UINT32_MAX marks the empty handle. Without a current engine the other handles read as null
  // too.
  if (index == UINT32_MAX) return nullptr;
  Engine* e = Engine::currentOrNull();
  return e ? e->world().Resolve(*this) : nullptr;
}

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const {
  GameObject* p = parent_.get();
  return p ? &p->transform_ : nullptr;
}

// Scales, rotates, then moves, and lets the parent do the same with the result. Local (1, 0) with
// scale 2, rotation 90 and position (5, 0) becomes (2, 0), (0, 2), then (5, 2).
Vec2 Transform::TransformPoint(Vec2 local) const {
  Vec2 inParent = localPosition_ + (local * localScale_).Rotated(localRotation_);
  Transform* p = parent();
  return p ? p->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint in reverse order, outermost parent first: (5, 2) in the example there goes
// back to (1, 0). An axis of scale 0 cannot be undone and gives 0.
Vec2 Transform::InverseTransformPoint(Vec2 world) const {
  Transform* p = parent();
  Vec2 inParent = p ? p->InverseTransformPoint(world) : world;
  Vec2 d = (inParent - localPosition_).Rotated(-localRotation_);
  return {localScale_.x != 0 ? d.x / localScale_.x : 0.f, localScale_.y != 0 ? d.y / localScale_.y : 0.f};
}

// An object's own scale and rotation do not move its origin, so only the parents are applied.
Vec2 Transform::position() const {
  Transform* p = parent();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec2 world) {
  Transform* p = parent();
  localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

// Angles are added without wrapping: 200 under a parent at 200 reads as 400.
float Transform::rotation() const {
  Transform* p = parent();
  return p ? p->rotation() + localRotation_ : localRotation_;
}

void Transform::SetRotation(float worldDeg) {
  Transform* p = parent();
  localRotation_ = p ? worldDeg - p->rotation() : worldDeg;
}

// Multiplies the scales axis by axis and leaves rotation out, so it is only approximate when a
// rotated object sits under an unevenly scaled parent.
Vec2 Transform::lossyScale() const {
  Transform* p = parent();
  return p ? p->lossyScale() * localScale_ : localScale_;
}

void Transform::SetParent(GameObject* parent, bool worldPositionStays) {
  SetParent(parent ? &parent->transform() : nullptr, worldPositionStays);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent()) return;
  // Refuse cycles: the new parent may not be this object or one of its descendants.
  for (Transform* t = newParent; t; t = t->parent()) {
    // A cycle would make every walk up the parents endless, such as those in position() and
    // activeInHierarchy().
    if (t == this) {
      Log::warn("SetParent would make a cycle; ignored for", owner_->name());
      return;
    }
  }
  // These must be read before the links change, since all of them are computed through the current
  // parent.
  bool wasActive = owner_->activeInHierarchy();
  Vec2 wp = position();
  float wr = rotation();
  Vec2 ws = lossyScale();
  if (Transform* old = parent()) {
    auto& c = old->children_;
    c.erase(std::remove(c.begin(), c.end(), owner_->ref()), c.end());
  }
  if (newParent) {
    parent_ = newParent->owner_->ref();
    // The object becomes the last sibling under its new parent.
    newParent->children_.push_back(owner_->ref());
  } else {
    parent_ = ObjRef{};
  }
  // Without worldPositionStays the local values are kept, so the object shifts with its new
  // parent. Otherwise they are worked out again from the saved world values, which needs the new
  // link in place.
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vec2 ps = newParent ? newParent->lossyScale() : Vec2{1, 1};
    // A world scale of 2 under a parent of scale 4 becomes 0.5. A parent axis of 0 has no fitting
    // value, so the world scale is stored as it is.
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y};
  }
  // Comes last so that whatever the refresh sets off sees the finished links and transform. Needed
  // only when the move changes whether the object is active.
  if (wasActive != owner_->activeInHierarchy() && owner_->world_) owner_->world_->RefreshActivation(owner_);
}

// Null means an index out of range or a child that no longer resolves, so it is no sign of the end
// of the list.
Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= int(children_.size())) return nullptr;
  GameObject* g = children_[i].get();
  return g ? &g->transform() : nullptr;
}

// Matches one path part per level: "a/b" looks for a child "a", then for "b" below it. If several
// children are named "a", the next is tried when the first has no "b". Inactive objects are found
// as well.
Transform* Transform::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (const ObjRef& r : children_) {
    GameObject* g = r.get();
    if (!g || g->name() != head) continue;
    if (slash == std::string_view::npos) return &g->transform();
    if (Transform* deeper = g->transform().Find(path.substr(slash + 1))) return deeper;
  }
  return nullptr;
}

int Transform::GetSiblingIndex() const {
  Transform* p = parent();
  if (!p) return 0;
  auto it = std::find(p->children_.begin(), p->children_.end(), owner_->ref());
  return int(it - p->children_.begin());
}

void Transform::SetAsLastSibling() {
  if (Transform* p = parent()) {
    auto& c = p->children_;
    c.erase(std::remove(c.begin(), c.end(), owner_->ref()), c.end());
    c.push_back(owner_->ref());
  } else if (owner_->world_) {
    // Roots are in no child list; the world keeps their order.
    owner_->world_->MoveRootToEnd(owner_, true);
  }
}

void Transform::SetAsFirstSibling() {
  if (Transform* p = parent()) {
    auto& c = p->children_;
    c.erase(std::remove(c.begin(), c.end(), owner_->ref()), c.end());
    c.insert(c.begin(), owner_->ref());
  } else if (owner_->world_) {
    owner_->world_->MoveRootToEnd(owner_, false);
  }
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const { return owner_->name(); }
const std::string& Component::tag() const { return owner_->tag(); }

void Component::SetEnabled(bool on) {
  // The world is told of real changes only.
  if (enabled_ == on) return;
  enabled_ = on;
  if (owner_ && owner_->world_) owner_->world_->OnComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

RoutineHandle Component::StartCoroutine(Routine r) {
  // The component's own enabled flag is not tested, so a disabled component on an active object
  // may start a routine.
  if (!owner_ || destroyed_ || !owner_->activeInHierarchy()) {
    Log::warn("StartCoroutine on an inactive object ignored:", owner_ ? owner_->name() : "?");
    return {};
  }
  return Engine::current().routines().Start(this, std::move(r));
}

void Component::StopCoroutine(RoutineHandle h) {
  // Does nothing once there is no engine, so it can be called late in shutdown.
  if (Engine* e = Engine::currentOrNull()) e->routines().Stop(h);
}

void Component::StopAllCoroutines() {
  if (Engine* e = Engine::currentOrNull()) e->routines().StopAll(this);
}

namespace {
// Takes fn by value so that it lives in the coroutine's frame during the wait; a reference would
// be left dangling.
Routine InvokeAfter(std::function<void()> fn, float seconds) {
  co_await Wait(seconds);
  fn();
}
}  // namespace

// Runs as a coroutine of this component, so StopAllCoroutines covers it too, and a call on an
// inactive object is dropped with a warning.
void Component::Invoke(std::function<void()> fn, float seconds) { StartCoroutine(InvokeAfter(std::move(fn), seconds)); }

// ---------------------------------------------------------------- GameObject

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  return Engine::current().world().Create(std::move(name), parent);
}

void GameObject::Destroy(GameObject* obj, float delaySeconds) {
  if (!obj) return;
  Engine& e = Engine::current();
  // The world receives a point in engine time, not a delay; a negative delay counts as 0.
  e.world().Destroy(obj, e.time().time() + std::max(0.f, delaySeconds));
}

void GameObject::Destroy(Component* c) {
  if (c) Engine::current().world().Destroy(c);
}

GameObject* GameObject::Find(std::string_view name) { return Engine::current().world().Find(name); }

GameObject* GameObject::FindWithTag(std::string_view tag) {
  GameObject* found = nullptr;
  for (GameObject* r : Engine::current().world().roots()) {
    r->VisitTree([&](const GameObject* o) {
      // Returning false skips only the subtree below o, so found is tested again for the siblings
      // that still follow. Skipping below an inactive object loses nothing, as its descendants are
      // inactive too.
      if (found || !o->activeInHierarchy()) return false;
      if (o->tag() == tag) found = const_cast<GameObject*>(o);
      return !found;
    });
    if (found) break;
  }
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (GameObject* r : Engine::current().world().roots()) {
    r->VisitTree([&](const GameObject* o) {
      if (!o->activeInHierarchy()) return false;
      if (o->tag() == tag) out.push_back(const_cast<GameObject*>(o));
      return true;
    });
  }
  return out;
}

void GameObject::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  GameObject* root = obj;
  while (GameObject* p = root->parentObject()) root = p;
  // The mark is set on the root alone, whichever object of the tree was passed in.
  root->persistent_ = true;
}

GameObject* GameObject::parentObject() const { return transform_.parent_.get(); }

// One inactive or destroyed ancestor is enough to make the whole branch below it inactive.
bool GameObject::activeInHierarchy() const {
  if (!activeSelf_ || destroyed_) return false;
  GameObject* p = parentObject();
  return p ? p->activeInHierarchy() : true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  // Under an inactive parent the flag is stored but nothing changes in effect, so no refresh is
  // made.
  if (was != activeInHierarchy() && world_) world_->RefreshActivation(this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  components_.push_back(std::move(c));
  // Called last so that the world finds the owner set and the component in the list. raw stays
  // valid after the move, since only ownership changed hands.
  if (world_) world_->OnAttached(this, raw);
}

// fn sees an object before its children, and false leaves out its subtree but not its siblings.
void GameObject::VisitTree(const std::function<bool(const GameObject*)>& fn) const {
  if (!fn(this)) return;
  // Copy: a visitor may reparent.
  std::vector<ObjRef> kids = transform_.children_;
  for (const ObjRef& r : kids)
    if (GameObject* g = r.get()) g->VisitTree(fn);
}

GameObject* GameObject::Instantiate(GameObject* original, GameObject* parent) {
  if (!original) return nullptr;
  // Without a parent given, the copy is placed beside the original.
  GameObject* copy = Create(original->name(), parent ? parent : original->parentObject());
  copy->SetTag(original->tag());
  copy->layer = original->layer;
  copy->transform().SetLocalPosition(original->transform().localPosition());
  copy->transform().SetLocalRotation(original->transform().localRotation());
  copy->transform().SetLocalScale(original->transform().localScale());
  for (auto& c : original->components_) {
    if (c->destroyed_) continue;
    // A component whose Clone gives null is left out of the copy.
    if (auto clone = c->Clone()) {
      // Set directly and before Attach, so the world sees the right flag and gets no separate
      // change notice.
      clone->enabled_ = c->enabled_;
      copy->Attach(std::move(clone));
    }
  }
  for (const ObjRef& r : original->transform_.children_)
    if (GameObject* g = r.get()) Instantiate(g, copy);
  // The active flag is copied after the components and children are in place; each child's own
  // flag was set by its recursive call.
  copy->SetActive(original->activeSelf());
  return copy;
}

}  // namespace engine
