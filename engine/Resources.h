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
}  // namespace engine::Resources
