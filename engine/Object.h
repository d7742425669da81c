#pragma once
// Scene objects, their transforms and components.
//
// The World owns every object. Code that keeps a reference across frames keeps an ObjRef (or a
// CompRef<T>): an index plus a generation that reads as null once the object is destroyed (or its
// engine is gone), so a missing object is one `if` and never a dangling pointer. Raw pointers are fine within a callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Math.h"

namespace engine {

class GameObject;
class Component;
class World;
class Collider2D;
struct Collision2D;
struct Routine;
struct RoutineHandle;

// Handle to a scene object: safe to keep across frames.
struct ObjRef {
  uint32_t index = UINT32_MAX;
  uint32_t generation = 0;
  uint32_t engine = 0;  // serial of the engine whose world made it: never resolves in another
  GameObject* get() const;  // null once the object is destroyed (or never set)
  GameObject* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjRef&) const = default;
};

// Handle to a component of a scene object: null once the object (or component) is gone.
template <class T>
struct CompRef {
  ObjRef obj;
  T* ptr = nullptr;
  uint64_t id = 0;  // the component's id: a freed component is never dereferenced
  CompRef() = default;
  CompRef(T* c);  // NOLINT: implicit from a live component pointer
  T* get() const;
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
};

// Position, rotation (degrees about z) and scale relative to the parent; world pose derived.
class Transform {
 public:
  Vec2 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec2 p) { localPosition_ = p; }
  float localRotation() const { return localRotation_; }  // degrees
  void SetLocalRotation(float deg) { localRotation_ = deg; }
  Vec2 localScale() const { return localScale_; }
  void SetLocalScale(Vec2 s) { localScale_ = s; }

  Vec2 position() const;  // world
  void SetPosition(Vec2 world);
  float rotation() const;  // world, degrees
  void SetRotation(float worldDeg);
  Vec2 lossyScale() const;
  void Rotate(float deg) { localRotation_ += deg; }
  void Translate(Vec2 d) { localPosition_ += d; }

  // Maps between this transform's local space and world space.
  Vec2 TransformPoint(Vec2 local) const;
  Vec2 InverseTransformPoint(Vec2 world) const;
  // Direction of the local +y axis in world space.
  Vec2 up() const { return Vec2{0, 1}.Rotated(rotation()); }

  Transform* parent() const;
  // Reparents; with worldPositionStays the world pose is kept, else the local pose is.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int i) const;
  const std::vector<ObjRef>& children() const { return children_; }
  // Finds a descendant by "a/b/c" path of names (active or not).
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetAsLastSibling();
  void SetAsFirstSibling();
  GameObject* gameObject() const { return owner_; }

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  ObjRef parent_;
  std::vector<ObjRef> children_;
  Vec2 localPosition_{};
  float localRotation_ = 0;
  Vec2 localScale_{1, 1};
};

// Base of every behaviour attached to a scene object. The engine calls, in this order:
//   Awake      once, when the component exists on an object that is active in the hierarchy
//              (at AddComponent, or when the object is first activated).
//   OnEnable   after Awake and whenever the component becomes active and enabled again.
//   Start      once, at the beginning of the first frame in which the component is active and
//              enabled (components made during a frame start on the next frame).
//   Update / LateUpdate   every frame while active and enabled.
//   OnCollisionEnter2D / OnTriggerEnter2D / ...Exit2D   after the physics step of the frame,
//              never inside it, so they may create and destroy objects freely.
//   OnApplicationFocus / OnApplicationPause   when the platform reports them.
//   OnDisable  when the component or its object stops being active and enabled.
//   OnDestroy  once, at the end of the frame in which the object or component was destroyed.
// Routines and tweens of a component end when it is destroyed; routines also end when its object
// is deactivated.
class Component {
 public:
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject* gameObject() const { return owner_; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }

  template <class T>
  T* GetComponent() const;

  // Runs `r` now until its first wait, then each frame as its wait allows.
  RoutineHandle StartCoroutine(Routine r);
  void StopCoroutine(RoutineHandle h);
  void StopAllCoroutines();

  // Invokes a member after `seconds` of game time (a one-step routine).
  void Invoke(std::function<void()> fn, float seconds);

 protected:
  Component() = default;
  friend class World;
  friend class GameObject;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
 public:
  // Contact callbacks are public so the physics module can dispatch them.
  virtual void OnCollisionEnter2D(const Collision2D& c) {}
  virtual void OnCollisionExit2D(const Collision2D& c) {}
  virtual void OnTriggerEnter2D(Collider2D* other) {}
  virtual void OnTriggerExit2D(Collider2D* other) {}
  virtual void OnApplicationFocus(bool focus) {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationQuit() {}
  // Copy for GameObject::Instantiate (template objects); components that can be copied override it.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

 private:
  GameObject* owner_ = nullptr;
  uint64_t id_ = 0;  // creation order, unique for the engine's life
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
  bool destroyed_ = false;
  size_t listIndex_ = 0;  // position in the world's update list
  friend struct RoutineScheduler;
 public:
  uint64_t id() const { return id_; }
};

class GameObject {
 public:
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  // Creates an object in the current scene (next to `parent` if given, local pose zero).
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  // Destroys at the end of this frame, or after `delaySeconds` of game time.
  static void Destroy(GameObject* obj, float delaySeconds = 0);
  static void Destroy(Component* c);
  // First active object with this name, or null.
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  // Keeps a root object (and its children) across scene loads.
  static void DontDestroyOnLoad(GameObject* obj);
  // Copies an object tree: every component that implements Clone() is copied, then awoken.
  static GameObject* Instantiate(GameObject* original, GameObject* parent = nullptr);

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  int layer = 0;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  bool destroyed() const { return destroyed_; }
  bool persistent() const { return persistent_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  ObjRef ref() const { return self_; }
  GameObject* parentObject() const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::unique_ptr<T>(new T(std::forward<Args>(args)...));
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth-first, this object first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitTree([&](const GameObject* o) {
      if (found) return false;
      if (!includeInactive && !o->activeInHierarchy()) return false;
      found = o->GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitTree([&](const GameObject* o) {
      if (!includeInactive && !o->activeInHierarchy()) return false;
      for (auto* t : o->GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Visits this object and its descendants; `fn` returns false to skip an object's children.
  void VisitTree(const std::function<bool(const GameObject*)>& fn) const;

 private:
  friend class World;
  friend class Transform;
  friend struct ObjRef;
  friend class Component;
  GameObject() = default;
  void Attach(std::unique_ptr<Component> c);

  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool persistent_ = false;
  ObjRef self_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  World* world_ = nullptr;
};

template <class T>
T* Component::GetComponent() const {
  return owner_ ? owner_->GetComponent<T>() : nullptr;
}

template <class T>
CompRef<T>::CompRef(T* c) : ptr(c) {
  if (c) {
    obj = c->gameObject()->ref();
    id = static_cast<const Component*>(c)->id();
  }
}
template <class T>
T* CompRef<T>::get() const {
  if (!ptr) return nullptr;
  GameObject* g = obj.get();
  if (!g) return nullptr;
  // The component may have been removed (and freed) while its object lives on: look it up by id.
  for (const auto& c : g->components())
    if (c->id() == id) return c->destroyed() ? nullptr : ptr;
  return nullptr;
}

}  // namespace engine
