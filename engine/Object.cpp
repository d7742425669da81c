#include "engine/Object.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

namespace engine {

// ---------------------------------------------------------------- handles

GameObject* ObjRef::get() const {
  if (index == UINT32_MAX) return nullptr;
  Engine* e = Engine::currentOrNull();
  return e ? e->world().Resolve(*this) : nullptr;
}

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const {
  GameObject* p = parent_.get();
  return p ? &p->transform_ : nullptr;
}

Vec2 Transform::TransformPoint(Vec2 local) const {
  Vec2 inParent = localPosition_ + (local * localScale_).Rotated(localRotation_);
  Transform* p = parent();
  return p ? p->TransformPoint(inParent) : inParent;
}

Vec2 Transform::InverseTransformPoint(Vec2 world) const {
  Transform* p = parent();
  Vec2 inParent = p ? p->InverseTransformPoint(world) : world;
  Vec2 d = (inParent - localPosition_).Rotated(-localRotation_);
  return {localScale_.x != 0 ? d.x / localScale_.x : 0.f, localScale_.y != 0 ? d.y / localScale_.y : 0.f};
}

Vec2 Transform::position() const {
  Transform* p = parent();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec2 world) {
  Transform* p = parent();
  localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

float Transform::rotation() const {
  Transform* p = parent();
  return p ? p->rotation() + localRotation_ : localRotation_;
}

void Transform::SetRotation(float worldDeg) {
  Transform* p = parent();
  localRotation_ = p ? worldDeg - p->rotation() : worldDeg;
}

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
    if (t == this) {
      Log::warn("SetParent would make a cycle; ignored for", owner_->name());
      return;
    }
  }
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
    newParent->children_.push_back(owner_->ref());
  } else {
    parent_ = ObjRef{};
  }
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vec2 ps = newParent ? newParent->lossyScale() : Vec2{1, 1};
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y};
  }
  if (wasActive != owner_->activeInHierarchy() && owner_->world_) owner_->world_->RefreshActivation(owner_);
}

Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= int(children_.size())) return nullptr;
  GameObject* g = children_[i].get();
  return g ? &g->transform() : nullptr;
}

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
  if (enabled_ == on) return;
  enabled_ = on;
  if (owner_ && owner_->world_) owner_->world_->OnComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

RoutineHandle Component::StartCoroutine(Routine r) {
  if (!owner_ || destroyed_ || !owner_->activeInHierarchy()) {
    Log::warn("StartCoroutine on an inactive object ignored:", owner_ ? owner_->name() : "?");
    return {};
  }
  return Engine::current().routines().Start(this, std::move(r));
}

void Component::StopCoroutine(RoutineHandle h) {
  if (Engine* e = Engine::currentOrNull()) e->routines().Stop(h);
}

void Component::StopAllCoroutines() {
  if (Engine* e = Engine::currentOrNull()) e->routines().StopAll(this);
}

namespace {
Routine InvokeAfter(std::function<void()> fn, float seconds) {
  co_await Wait(seconds);
  fn();
}
}  // namespace

void Component::Invoke(std::function<void()> fn, float seconds) { StartCoroutine(InvokeAfter(std::move(fn), seconds)); }

// ---------------------------------------------------------------- GameObject

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  return Engine::current().world().Create(std::move(name), parent);
}

void GameObject::Destroy(GameObject* obj, float delaySeconds) {
  if (!obj) return;
  Engine& e = Engine::current();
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
  root->persistent_ = true;
}

GameObject* GameObject::parentObject() const { return transform_.parent_.get(); }

bool GameObject::activeInHierarchy() const {
  if (!activeSelf_ || destroyed_) return false;
  GameObject* p = parentObject();
  return p ? p->activeInHierarchy() : true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  if (was != activeInHierarchy() && world_) world_->RefreshActivation(this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  components_.push_back(std::move(c));
  if (world_) world_->OnAttached(this, raw);
}

void GameObject::VisitTree(const std::function<bool(const GameObject*)>& fn) const {
  if (!fn(this)) return;
  // Copy: a visitor may reparent.
  std::vector<ObjRef> kids = transform_.children_;
  for (const ObjRef& r : kids)
    if (GameObject* g = r.get()) g->VisitTree(fn);
}

GameObject* GameObject::Instantiate(GameObject* original, GameObject* parent) {
  if (!original) return nullptr;
  GameObject* copy = Create(original->name(), parent ? parent : original->parentObject());
  copy->SetTag(original->tag());
  copy->layer = original->layer;
  copy->transform().SetLocalPosition(original->transform().localPosition());
  copy->transform().SetLocalRotation(original->transform().localRotation());
  copy->transform().SetLocalScale(original->transform().localScale());
  for (auto& c : original->components_) {
    if (c->destroyed_) continue;
    if (auto clone = c->Clone()) {
      clone->enabled_ = c->enabled_;
      copy->Attach(std::move(clone));
    }
  }
  for (const ObjRef& r : original->transform_.children_)
    if (GameObject* g = r.get()) Instantiate(g, copy);
  copy->SetActive(original->activeSelf());
  return copy;
}

// ---------------------------------------------------------------- World

World::~World() { DestroyAll(); }

GameObject* World::Create(std::string name, GameObject* parent) {
  uint32_t idx;
  if (!freeSlots_.empty()) {
    idx = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    idx = uint32_t(slots_.size());
    slots_.push_back({});
  }
  Slot& s = slots_[idx];
  s.obj.reset(new GameObject());
  GameObject* g = s.obj.get();
  g->name_ = std::move(name);
  g->world_ = this;
  g->self_ = ObjRef{idx, s.generation, uint32_t(engine_.serial())};
  g->transform_.owner_ = g;
  ++liveCount_;
  rootOrder_.push_back(g->self_);
  if (parent) g->transform_.SetParent(&parent->transform(), false);
  return g;
}

World::World(Engine& e) : engine_(e), nextComponentId_(EngineIdBase(e.serial()) + 1) {}

GameObject* World::Resolve(ObjRef r) const {
  if (r.index >= slots_.size() || r.engine != uint32_t(engine_.serial())) return nullptr;
  const Slot& s = slots_[r.index];
  if (s.generation != r.generation || !s.obj) return nullptr;
  return s.obj.get();
}

void World::Destroy(GameObject* obj, double atTime) {
  if (!obj || obj->destroyed_) return;
  pendingDestroy_.push_back({atTime, obj->ref()});
}

void World::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  pendingComponentDestroy_.push_back(c->owner_->ref());
  pendingComponentIds_.push_back(c->id_);
}

GameObject* World::Find(std::string_view name) const {
  GameObject* found = nullptr;
  for (GameObject* r : roots()) {
    r->VisitTree([&](const GameObject* o) {
      if (found || !o->activeInHierarchy()) return false;
      if (o->name() == name) found = const_cast<GameObject*>(o);
      return !found;
    });
    if (found) break;
  }
  return found;
}

std::vector<GameObject*> World::roots() const {
  std::vector<GameObject*> out;
  out.reserve(rootOrder_.size());
  for (const ObjRef& r : rootOrder_) {
    GameObject* g = Resolve(r);
    if (g && !g->parentObject()) out.push_back(g);
  }
  return out;
}

void World::MoveRootToEnd(GameObject* obj, bool toEnd) {
  auto it = std::find(rootOrder_.begin(), rootOrder_.end(), obj->ref());
  if (it != rootOrder_.end()) rootOrder_.erase(it);
  if (toEnd) rootOrder_.push_back(obj->ref());
  else rootOrder_.insert(rootOrder_.begin(), obj->ref());
}

void World::OnAttached(GameObject* obj, Component* c) {
  c->id_ = nextComponentId_++;
  c->listIndex_ = components_.size();
  components_.push_back(c);
  if (obj->activeInHierarchy()) {
    c->awoken_ = true;
    c->Awake();
    if (c->enabled_ && !c->destroyed_ && !c->enabledCalled_ && obj->activeInHierarchy()) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  }
}

void World::CallDisable(Component* c) {
  if (!c->enabledCalled_) return;
  c->enabledCalled_ = false;
  c->OnDisable();
}

void World::RefreshActivation(GameObject* root) {
  root->VisitTree([&](const GameObject* co) {
    GameObject* o = const_cast<GameObject*>(co);
    bool act = o->activeInHierarchy();
    // Index loop: a callback may add components to this object.
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyed_) continue;
      if (act) {
        if (!c->awoken_) {
          c->awoken_ = true;
          c->Awake();
        }
        if (c->enabled_ && !c->enabledCalled_ && o->activeInHierarchy()) {
          c->enabledCalled_ = true;
          c->OnEnable();
        }
      } else {
        CallDisable(c);
        engine_.routines().StopAll(c);
      }
    }
    return true;
  });
}

void World::OnComponentEnabledChanged(Component* c) {
  if (c->destroyed_) return;
  if (c->enabled_) {
    if (c->awoken_ && !c->enabledCalled_ && c->owner_->activeInHierarchy()) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  } else {
    CallDisable(c);
  }
}

void World::Compact() {
  if (!compactNeeded_) return;
  size_t w = 0;
  for (size_t i = 0; i < components_.size(); ++i) {
    if (!components_[i]) continue;
    components_[i]->listIndex_ = w;
    components_[w++] = components_[i];
  }
  components_.resize(w);
  rootOrder_.erase(std::remove_if(rootOrder_.begin(), rootOrder_.end(),
                                  [&](const ObjRef& r) { return Resolve(r) == nullptr; }),
                   rootOrder_.end());
  compactNeeded_ = false;
}

void World::StartPass() {
  Compact();
  size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && !c->started_ && c->awoken_ && c->isActiveAndEnabled()) {
      c->started_ = true;
      c->Start();
    }
  }
}

void World::UpdatePass() {
  size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
  }
}

void World::LateUpdatePass() {
  size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
  }
}

void World::Broadcast(const std::function<void(Component*)>& fn) {
  size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && !c->destroyed_ && c->awoken_) fn(c);
  }
}

void World::RetireComponent(Component* c) {
  CallDisable(c);
  if (c->awoken_) c->OnDestroy();
  engine_.routines().StopAll(c);
  c->destroyed_ = true;
  if (c->listIndex_ < components_.size() && components_[c->listIndex_] == c) components_[c->listIndex_] = nullptr;
  compactNeeded_ = true;
}

void World::DestroyNow(GameObject* obj) {
  if (obj->destroyed_) return;
  // Detach from the parent first so the parent's child list never names a dead object.
  if (GameObject* p = obj->parentObject()) {
    auto& c = p->transform_.children_;
    c.erase(std::remove(c.begin(), c.end(), obj->ref()), c.end());
    obj->transform_.parent_ = ObjRef{};
  }
  DestroyTree(obj);
}

void World::DestroyTree(GameObject* obj) {
  std::vector<ObjRef> kids = obj->transform_.children_;
  for (const ObjRef& r : kids)
    if (GameObject* g = Resolve(r)) DestroyTree(g);
  // OnDisable/OnDestroy see the object still alive (handles resolve) but inactive from now on.
  for (size_t i = 0; i < obj->components_.size(); ++i) {
    Component* c = obj->components_[i].get();
    if (!c->destroyed_) RetireComponent(c);
  }
  engine_.tweens().KillOwner(obj->ref(), false);
  obj->destroyed_ = true;
  Slot& s = slots_[obj->self_.index];
  ++s.generation;
  std::unique_ptr<GameObject> dying = std::move(s.obj);
  freeSlots_.push_back(obj->self_.index);
  --liveCount_;
  compactNeeded_ = true;
  dying.reset();  // components' destructors run here (bodies, textures)
}

void World::FlushDestroyed(double now) {
  // Component removals first, then objects whose time has come (delayed ones wait).
  for (size_t i = 0; i < pendingComponentDestroy_.size(); ++i) {
    GameObject* g = Resolve(pendingComponentDestroy_[i]);
    if (!g) continue;
    uint64_t id = pendingComponentIds_[i];
    auto& list = g->components_;
    for (size_t k = 0; k < list.size(); ++k) {
      if (list[k]->id_ != id) continue;
      if (!list[k]->destroyed_) RetireComponent(list[k].get());
      list.erase(list.begin() + k);
      break;
    }
  }
  pendingComponentDestroy_.clear();
  pendingComponentIds_.clear();
  if (pendingDestroy_.empty()) return;
  std::vector<std::pair<double, ObjRef>> keep;
  std::vector<ObjRef> due;
  for (auto& [t, r] : pendingDestroy_) {
    if (t <= now + 1e-9) due.push_back(r);
    else keep.push_back({t, r});
  }
  pendingDestroy_.swap(keep);
  for (const ObjRef& r : due)
    if (GameObject* g = Resolve(r)) DestroyNow(g);
}

void World::DestroySceneObjects() {
  for (GameObject* r : roots())
    if (!r->persistent_) DestroyNow(r);
  pendingDestroy_.erase(std::remove_if(pendingDestroy_.begin(), pendingDestroy_.end(),
                                       [&](auto& p) { return Resolve(p.second) == nullptr; }),
                        pendingDestroy_.end());
  Compact();
}

void World::DestroyAll() {
  for (GameObject* r : roots()) DestroyNow(r);
  // Objects whose parent chain is broken (should not happen) go too.
  for (auto& s : slots_)
    if (s.obj) DestroyNow(s.obj.get());
  pendingDestroy_.clear();
  pendingComponentDestroy_.clear();
  pendingComponentIds_.clear();
  Compact();
}

}  // namespace engine
