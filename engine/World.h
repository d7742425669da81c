#pragma once
// The set of live scene objects of one engine. Objects are owned here and reached through handles
// (index + generation + engine); the frame passes call their components in creation order, and
// destruction is deferred to the end of the frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace engine {

class Engine;

// The set of live scene objects.
class World {
 public:
  explicit World(Engine& e);
  ~World();
  GameObject* Create(std::string name, GameObject* parent);
  GameObject* Resolve(ObjRef r) const;
  void Destroy(GameObject* obj, double atTime);
  void Destroy(Component* c);
  GameObject* Find(std::string_view name) const;
  std::vector<GameObject*> roots() const;  // in creation order
  size_t objectCount() const { return liveCount_; }

  // Frame passes.
  void StartPass();
  void UpdatePass();
  void LateUpdatePass();
  void FlushDestroyed(double now);
  // Destroys every object not kept across scene loads (immediately, with callbacks).
  void DestroySceneObjects();
  void DestroyAll();
  void Broadcast(const std::function<void(Component*)>& fn);

  // Activation bookkeeping, called by GameObject and Component.
  void OnAttached(GameObject* obj, Component* c);
  void RefreshActivation(GameObject* root);
  void OnComponentEnabledChanged(Component* c);
  void MoveRootToEnd(GameObject* obj, bool toEnd);

 private:
  void DestroyNow(GameObject* obj);
  void DestroyTree(GameObject* obj);
  void RetireComponent(Component* c);
  void CallDisable(Component* c);
  void Compact();
  struct Slot { std::unique_ptr<GameObject> obj; uint32_t generation = 1; };
  Engine& engine_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Component*> components_;  // creation order; nulls are compacted each frame
  std::vector<std::pair<double, ObjRef>> pendingDestroy_;
  std::vector<ObjRef> pendingComponentDestroy_;
  std::vector<uint64_t> pendingComponentIds_;
  std::vector<ObjRef> rootOrder_;  // every object in creation order; roots() filters
  bool compactNeeded_ = false;
  size_t liveCount_ = 0;
  uint64_t nextComponentId_ = 1;
};

}  // namespace engine
