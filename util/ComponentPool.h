#pragma once
// A pool of scene-object components made from a template object: Acquire reuses a recycled
// component (reactivating its object) or instantiates the template under a container, named by
// a serial number ("00", "01", ... with the default format).
//
// The template's components must be copyable (Component::Clone) for T to exist on the copies.
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Object.h"

namespace component_pool_detail {
// Formats "{0}" / "{0:Dn}" (zero-padded to n digits) with `value`; other text is kept.
std::string FormatSerial(const std::string& format, int value);
}

template <class T>
class ComponentPool {
 public:
  static constexpr const char* DEFAULT_NAME_FORMAT = "{0:D2}";

  explicit ComponentPool(engine::GameObject* templateObject, std::string nameFormat = {})
      : mNameFormat(nameFormat.empty() ? DEFAULT_NAME_FORMAT : std::move(nameFormat)) {
    if (!templateObject) {
      engine::Log::error("ComponentPool: the template object is missing; the pool gives nothing");
      return;
    }
    mTemplate = templateObject->ref();
  }

  // A component from the pool or a new copy of the template under `container`; null (logged)
  // when there is no template or the copy has no T.
  T* Acquire(engine::GameObject* container) {
    while (!mPool.empty()) {
      engine::CompRef<T> ref = mPool.back();
      mPool.pop_back();
      if (T* c = ref.get()) {  // skip components whose object was destroyed meanwhile
        c->gameObject()->SetActive(true);
        return c;
      }
    }
    engine::GameObject* tmpl = mTemplate.get();
    if (!tmpl) {
      engine::Log::error("ComponentPool: the template object is missing");
      return nullptr;
    }
    engine::GameObject* copy = engine::GameObject::Instantiate(tmpl, container);
    if (!copy) return nullptr;
    copy->SetName(component_pool_detail::FormatSerial(mNameFormat, mId++));
    T* c = copy->GetComponent<T>();
    if (!c) {
      engine::Log::error("ComponentPool: the copy of", tmpl->name(), "has no component of the pooled type");
      engine::GameObject::Destroy(copy);
      return nullptr;
    }
    copy->SetActive(true);
    return c;
  }

  // Refused (false) when the component is already pooled (strict check) or, without the strict
  // check, when its object is already inactive.
  bool Recycle(T* component, bool checkStrictly = false) {
    if (!component || !component->gameObject()) return false;
    engine::GameObject* go = component->gameObject();
    if (checkStrictly) {
      for (auto& r : mPool)
        if (r.get() == component) return false;
    } else if (!go->activeSelf()) {
      return false;
    }
    mPool.push_back(engine::CompRef<T>(component));
    go->SetActive(false);
    return true;
  }

  // Destroys the objects of every pooled component.
  void ClearPool() {
    for (auto& r : mPool)
      if (T* c = r.get()) engine::GameObject::Destroy(c->gameObject());
    mPool.clear();
  }

  size_t pooledCount() const { return mPool.size(); }
  int nextId() const { return mId; }

 private:
  engine::ObjRef mTemplate;
  std::string mNameFormat;
  int mId = 0;
  std::vector<engine::CompRef<T>> mPool;
};
