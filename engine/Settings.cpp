#include "engine/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Resources.h"

extern char** environ;

namespace engine {

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Settings nest a few levels at most ("brivo.seed"); a document far deeper than that is not a
// settings file, and walking it recursively would run out of stack.
constexpr int kMaxSettingsDepth = 16;
constexpr int64_t kMaxSettingsBytes = int64_t(1) << 20;

// How deep objects and arrays nest, counted without recursion; stops counting past `limit`.
int Depth(const nlohmann::json& root, int limit) {
  std::vector<std::pair<const nlohmann::json*, int>> todo{{&root, 1}};
  int deepest = 0;
  while (!todo.empty()) {
    auto [j, d] = todo.back();
    todo.pop_back();
    if (!j->is_structured()) continue;
    deepest = std::max(deepest, d);
    if (deepest > limit) return deepest;
    for (const auto& child : *j) todo.push_back({&child, d + 1});
  }
  return deepest;
}

// Nested objects are accepted too and read as dotted keys, so {"ads": {"fill_rate": 1}} works.
void Flatten(const nlohmann::json& j, const std::string& prefix, std::map<std::string, std::string>& out) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
    const auto& v = it.value();
    if (v.is_object()) Flatten(v, key, out);
    else if (v.is_string()) out[key] = v.get<std::string>();
    else if (v.is_null()) out.erase(key);  // null in a later layer takes a value away
    else out[key] = v.dump();               // numbers, booleans, arrays as their JSON text
  }
}

}  // namespace

Settings::Settings(const std::string& extraFile) {
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq == std::string::npos || entry.compare(0, 6, "KNIFE_") != 0) continue;
    env_[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  LoadFile(Paths::DataDir() + "/settings.json", true);
  if (!extraFile.empty()) LoadFile(extraFile, true);
  for (auto& [key, value] : values_) {
    auto it = env_.find(EnvName(key));
    if (it != env_.end()) value = it->second;
  }
}

Settings::Settings(std::map<std::string, std::string> values, std::map<std::string, std::string> env)
    : values_(std::move(values)), env_(std::move(env)) {}

Settings::~Settings() = default;

std::string Settings::EnvName(const std::string& key) {
  std::string name = "KNIFE_";
  for (char c : key) name += c == '.' ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

void Settings::LoadFile(const std::string& path, bool required) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (required) Log::warn("settings file", path, "not found; its values are not used");
    return;
  }
  // A settings file is a small regular file: a device or a pipe named as one is refused, not
  // read until memory runs out or waited on for ever.
  std::string why;
  auto text = FileUtil::ReadText(path, kMaxSettingsBytes, &why);
  if (!text) {
    Log::error("settings file", path, "cannot be read (" + why + "); its values are not used");
    return;
  }
  auto j = Resources::ParseJson(*text, "settings file " + path, kMaxSettingsDepth);
  if (!j) return;  // already logged; the file is ignored as a whole
  if (!j->is_object()) {
    Log::warn("settings file", path, "is not a JSON object; ignored");
    return;
  }
  if (Depth(*j, kMaxSettingsDepth) > kMaxSettingsDepth) {
    Log::error("settings file", path, "nests deeper than", kMaxSettingsDepth, "levels; ignored");
    return;
  }
  Flatten(*j, "", values_);
}

const std::string* Settings::Find(const std::string& key) const {
  if (auto it = values_.find(key); it != values_.end()) return &it->second;
  if (auto it = env_.find(EnvName(key)); it != env_.end()) return &it->second;
  return nullptr;
}

bool Settings::Has(const std::string& key) const { return Find(key) != nullptr; }

std::string Settings::GetString(const std::string& key, const std::string& def) const {
  const std::string* v = Find(key);
  return v ? *v : def;
}

int Settings::GetInt(const std::string& key, int def) const {
  const std::string* v = Find(key);
  if (!v) return def;
  std::string t = Trim(*v);
  int out = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  if (ec == std::errc() && p == t.data() + t.size() && !t.empty()) return out;
  // "3.0" is a fine way to write 3 in JSON.
  double d = 0;
  auto [p2, ec2] = std::from_chars(t.data(), t.data() + t.size(), d);
  if (ec2 == std::errc() && p2 == t.data() + t.size() && !t.empty() && std::isfinite(d) && d >= INT_MIN &&
      d <= INT_MAX && d == std::floor(d))
    return int(d);
  Log::warn("setting", key, "is not a whole number:", *v, "- using", def);
  return def;
}

double Settings::GetDouble(const std::string& key, double def) const {
  const std::string* v = Find(key);
  if (!v) return def;
  std::string t = Trim(*v);
  double out = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  if (ec == std::errc() && p == t.data() + t.size() && !t.empty()) return out;
  Log::warn("setting", key, "is not a number:", *v, "- using", def);
  return def;
}

bool Settings::GetBool(const std::string& key, bool def) const {
  const std::string* v = Find(key);
  if (!v) return def;
  std::string t = Lower(Trim(*v));
  if (t == "true" || t == "1" || t == "yes" || t == "on") return true;
  if (t == "false" || t == "0" || t == "no" || t == "off") return false;
  Log::warn("setting", key, "is not true or false:", *v, "- using", def ? "true" : "false");
  return def;
}

void Settings::Set(const std::string& key, const std::string& value) { values_[key] = value; }

Settings& Settings::Global() {
  if (Engine* e = Engine::currentOrNull()) return e->settings();
  // Tools and unit tests of game classes that run without an engine read the files directly.
  static Settings fallback("");
  static std::once_flag warned;
  std::call_once(warned, [] { Log::warn("Settings used with no engine running: reading data/settings.json only"); });
  return fallback;
}

}  // namespace engine
