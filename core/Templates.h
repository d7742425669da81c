#pragma once
// Template objects: what an editor would keep as a prefab and the game copies at run time. Here a
// template is the function that builds one instance (under `parent`, at local zero, or at the root
// when `parent` is null), so the same template serves every scene and every test.
#include <functional>
#include <memory>

#include "engine/Object.h"

using ObjectTemplate = std::function<engine::GameObject*(engine::GameObject* parent)>;

// Makes one instance of `t`, or null (logged by the caller's context) when the template is unset.
inline engine::GameObject* InstantiateTemplate(const ObjectTemplate& t, engine::GameObject* parent) {
  return t ? t(parent) : nullptr;
}
