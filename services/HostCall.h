#pragma once
// One static call into a host class of the running engine's host bridge. Without a running engine
// (or with no such host class) the answer is "not available".
#include <string>

#include "engine/Engine.h"
#include "engine/HostBridge.h"

namespace HostCall {

inline engine::HostResult Static(const std::string& cls, const std::string& method, engine::HostArgs args = {}) {
  engine::Engine* e = engine::Engine::currentOrNull();
  if (!e) return engine::HostResult::Failed();
  return e->host().CallStatic(cls, method, std::move(args));
}

}  // namespace HostCall
