#pragma once
// Text resources by name under data/: "JsonFile/Money" finds data/JsonFile/Money.json (or .txt,
// or the bare name). Missing resources are logged and read as nullopt.
#include <optional>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>

namespace engine::Resources {
std::optional<std::string> LoadText(const std::string& name);
// Parses a resource as JSON; a missing or malformed resource is logged and gives nullopt.
std::optional<nlohmann::json> LoadJson(const std::string& name);
// The one reader of JSON from outside (tables, settings, saved state, answers of services,
// session logs): never throws, and refuses a document that nests deeper than `maxDepth` before
// it is parsed, so nothing later walks a tree deep enough to run out of stack. `what` names the
// document in the log line; `*error`, if given, gets the reason.
constexpr int kMaxJsonDepth = 64;
std::optional<nlohmann::json> ParseJson(const std::string& text, const std::string& what, int maxDepth = kMaxJsonDepth,
                                        std::string* error = nullptr);
// How deep objects and arrays nest in a JSON text, read without parsing; stops past `limit`.
int JsonTextDepth(std::string_view text, int limit);
// The largest table or document read whole from data/.
constexpr int64_t kMaxResourceBytes = int64_t(16) << 20;
// A table field through its text form, so that 12, 12.5 and "12" read alike: integers as written,
// floats as their shortest decimal text, strings as they are; nullopt when absent, null or of
// another type.
std::optional<std::string> FieldText(const nlohmann::json& row, const char* key);
}  // namespace engine::Resources
