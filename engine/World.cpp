// The set of live scene objects: creation, handles, activation, the frame passes over components
// and deferred destruction.
#include "engine/World.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

namespace engine {

// The engine's routines and tweens must still exist here, because destroying objects calls into
// both.
World::~World() { DestroyAll(); }

// Takes the most recently freed slot first. Its generation was already raised by DestroyTree, so
// handles to the former occupant do not match the new object.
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

// A handle must match on engine, index and generation. Once the object behind {index 3, generation
// 1} is destroyed, slot 3 holds generation 2 and the old handle gives null.
GameObject* World::Resolve(ObjRef r) const {
  if (r.index >= slots_.size() || r.engine != uint32_t(engine_.serial())) return nullptr;
  const Slot& s = slots_[r.index];
  if (s.generation != r.generation || !s.obj) return nullptr;
  return s.obj.get();
}

// Only queues; the object stays alive until FlushDestroyed. Queuing it twice is harmless, since
// the second handle no longer resolves.
void World::Destroy(GameObject* obj, double atTime) {
  if (!obj || obj->destroyed_) return;
  pendingDestroy_.push_back({atTime, obj->ref()});
}

// Owner handle and component id go into two parallel lists, paired by index, so no pointer is kept
// that could dangle before the flush.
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

// Returns a fresh list, so DestroySceneObjects and DestroyAll can destroy objects while walking
// it.
std::vector<GameObject*> World::roots() const {
  std::vector<GameObject*> out;
  out.reserve(rootOrder_.size());
  for (const ObjRef& r : rootOrder_) {
    GameObject* g = Resolve(r);
    if (g && !g->parentObject()) out.push_back(g);
  }
  return out;
}

// With toEnd false the object goes to the front. The old entry is erased first so the object stays
// listed once.
void World::MoveRootToEnd(GameObject* obj, bool toEnd) {
  auto it = std::find(rootOrder_.begin(), rootOrder_.end(), obj->ref());
  if (it != rootOrder_.end()) rootOrder_.erase(it);
  if (toEnd) rootOrder_.push_back(obj->ref());
  else rootOrder_.insert(rootOrder_.begin(), obj->ref());
}

// On an inactive object Awake is left to RefreshActivation. listIndex_ lets RetireComponent find
// the entry without a search.
void World::OnAttached(GameObject* obj, Component* c) {
  c->id_ = nextComponentId_++;
  c->listIndex_ = components_.size();
  components_.push_back(c);
  if (obj->activeInHierarchy()) {
    c->awoken_ = true;
    c->Awake();
    // Awake may have disabled or destroyed the component, deactivated the object or already
    // triggered OnEnable, so all of it is checked again.
    if (c->enabled_ && !c->destroyed_ && !c->enabledCalled_ && obj->activeInHierarchy()) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  }
}

// Pairs each OnDisable with an earlier OnEnable. The mark is cleared before the call so a nested
// change cannot repeat it.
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
        // Deactivating the object stops its components' routines; merely disabling a component, in
        // OnComponentEnabledChanged, does not.
        engine_.routines().StopAll(c);
      }
    }
    return true;
  });
}

void World::OnComponentEnabledChanged(Component* c) {
  if (c->destroyed_) return;
  if (c->enabled_) {
    // A component that has not awoken gets its OnEnable later, after Awake, when its object
    // becomes active.
    if (c->awoken_ && !c->enabledCalled_ && c->owner_->activeInHierarchy()) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  } else {
    CallDisable(c);
  }
}

// Closes the gaps while keeping creation order: [A, null, B] becomes [A, B] and B's listIndex_
// drops from 2 to 1.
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
  // The count is fixed up front, so a component added by a Start callback waits for the next pass.
  // Indexing stays valid if the vector grows.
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
    // Entries may be null, because retiring only blanks them until Compact. A component attached
    // after StartPass gets no Update until a later StartPass has started it.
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

// Also reaches disabled and not yet started components; a callback that wants only active ones
// must check for itself.
void World::Broadcast(const std::function<void(Component*)>& fn) {
  size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && !c->destroyed_ && c->awoken_) fn(c);
  }
}

// OnDestroy runs only if Awake did. Routines are stopped after the callbacks, which catches those
// the callbacks start. The list entry is blanked, not erased, so indices held by a running pass
// stay right.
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
  // Children go first, from a copy of the handles, since callbacks may change the original list.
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
  // The generation rises and the object leaves its slot before it is freed, so during the
  // destructors old handles already resolve to null and the slot can be reused.
  ++s.generation;
  std::unique_ptr<GameObject> dying = std::move(s.obj);
  freeSlots_.push_back(obj->self_.index);
  --liveCount_;
  compactNeeded_ = true;
  dying.reset();  // components' destructors run here (bodies, textures)
}

// The size is read again on each turn, so component removals queued by OnDisable or OnDestroy in
// this loop are handled in the same flush.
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
    // The small tolerance absorbs rounding: an object due at 2.0 goes when now is 1.9999999995.
    if (t <= now + 1e-9) due.push_back(r);
    else keep.push_back({t, r});
  }
  // Swapped before anything is destroyed, so Destroy calls from callbacks join the waiting list
  // for a later flush.
  pendingDestroy_.swap(keep);
  for (const ObjRef& r : due)
    if (GameObject* g = Resolve(r)) DestroyNow(g);
}

// persistent_ is read on roots only, so children share their root's fate. Delayed destructions of
// surviving objects stay queued.
void World::DestroySceneObjects() {
  for (GameObject* r : roots())
    if (!r->persistent_) DestroyNow(r);
  pendingDestroy_.erase(std::remove_if(pendingDestroy_.begin(), pendingDestroy_.end(),
                                       [&](auto& p) { return Resolve(p.second) == nullptr; }),
                        pendingDestroy_.end());
  Compact();
}

// Unlike DestroySceneObjects, this takes persistent objects too and drops every queued
// destruction.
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
