#pragma once
// Text resources by name under data/: "JsonFile/Money" finds data/JsonFile/Money.json (or .txt,
// or the bare name). Missing resources are logged and read as nullopt.
#include <optional>
#include <string>
#include <nlohmann/json.hpp>

namespace engine::Resources {
std::optional<std::string> LoadText(const std::string& name);
// Parses a resource as JSON; a missing or malformed resource is logged and gives nullopt.
std::optional<nlohmann::json> LoadJson(const std::string& name);
// Parses outside text as JSON without throwing; `what` names it in the log line.
std::optional<nlohmann::json> ParseJson(const std::string& text, const std::string& what);
// A table field through its text form, so that 12, 12.5 and "12" read alike: integers as written,
// floats as their shortest decimal text, strings as they are; nullopt when absent, null or of
// another type.
std::optional<std::string> FieldText(const nlohmann::json& row, const char* key);
}  // namespace engine::Resources
