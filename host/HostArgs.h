#pragma once
// Reading positional host-call arguments defensively: a missing argument or one of another kind
// reads as nullopt, so a stand-in answers a malformed call as a failure instead of crashing.
#include <optional>
#include <string>
#include <variant>

#include "engine/HostBridge.h"

namespace host {

inline std::optional<std::string> ArgString(const engine::HostArgs& a, size_t i) {
  if (i < a.size())
    if (auto* s = std::get_if<std::string>(&a[i])) return *s;
  return std::nullopt;
}
inline std::optional<int32_t> ArgInt(const engine::HostArgs& a, size_t i) {
  if (i < a.size())
    if (auto* v = std::get_if<int32_t>(&a[i])) return *v;
  return std::nullopt;
}
inline std::optional<bool> ArgBool(const engine::HostArgs& a, size_t i) {
  if (i < a.size())
    if (auto* v = std::get_if<bool>(&a[i])) return *v;
  return std::nullopt;
}

inline engine::HostResult Str(std::string s) { return engine::HostResult{std::move(s)}; }
inline engine::HostResult Int(int32_t v) { return engine::HostResult{v}; }
inline engine::HostResult Bool(bool v) { return engine::HostResult{v}; }

}  // namespace host
