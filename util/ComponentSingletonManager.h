#pragma once
// Base of components that exist once per process: GetInstance() gives the registered instance
// or finds the first live one in the loaded scenes and registers it. Destroying it clears the
// registration.
//
//   class Hud : public ComponentSingletonManager<Hud> { ... };
#include "engine/Engine.h"
#include "engine/Object.h"

template <class T>
class ComponentSingletonManager : public engine::Component {
 public:
  inline static T* instance = nullptr;

  static T* GetInstance() {
    if (instance) return instance;
    engine::Engine* e = engine::Engine::currentOrNull();
    if (!e) return nullptr;
    for (engine::GameObject* root : e->world().roots()) {
      if (T* found = root->GetComponentInChildren<T>()) {
        instance = found;
        return found;
      }
    }
    return nullptr;
  }

 protected:
  void OnDestroy() override {
    if (instance == static_cast<T*>(this)) instance = nullptr;
  }
};
