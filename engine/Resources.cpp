#include "engine/Resources.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine::Resources {

namespace fs = std::filesystem;

namespace {

// Resource names are relative, forward-slashed and stay inside data/.
bool SafeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
  for (const auto& part : fs::path(name))
    if (part == "..") return false;
  return true;
}

}  // namespace

std::optional<std::string> LoadText(const std::string& name) {
  if (!SafeName(name)) {
    Log::warn("resource name", "\"" + name + "\"", "is not a name under data/");
    return std::nullopt;
  }
  const fs::path base = fs::path(Paths::DataDir()) / name;
  std::error_code ec;
  for (const char* ext : {".json", ".txt", ""}) {
    fs::path p = base;
    p += ext;
    if (!fs::is_regular_file(p, ec)) continue;
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    if (in) ss << in.rdbuf();
    if (!in || in.bad()) {
      Log::warn("resource", name, "cannot be read from", p.string());
      return std::nullopt;
    }
    std::string text = ss.str();
    // Editors on some systems start text files with a byte-order mark; it is not part of the text.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
  }
  Log::warn("resource", name, "not found under", Paths::DataDir());
  return std::nullopt;
}

std::optional<nlohmann::json> LoadJson(const std::string& name) {
  auto text = LoadText(name);
  if (!text) return std::nullopt;
  return ParseJson(*text, "resource " + name);
}

std::optional<std::string> FieldText(const nlohmann::json& row, const char* key) {
  if (!row.is_object()) return std::nullopt;
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  if (it->is_number_float()) {
    // As a float, like the tables' values are read in the game: 0.1 reads "0.1", not "0.1000000001".
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, float(it->get<double>()));
    if (ec == std::errc()) return std::string(buf, end);
  }
  return std::nullopt;
}

std::optional<nlohmann::json> ParseJson(const std::string& text, const std::string& what) {
  try {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!j.is_discarded()) return j;
    // Only on the failure path: a second parse that reports where the text goes wrong.
    std::string where = "syntax error";
    try {
      nlohmann::json unused = nlohmann::json::parse(text);
      (void)unused;
    } catch (const nlohmann::json::exception& e) {
      where = e.what();
    }
    Log::warn("malformed JSON in", what + ":", where);
  } catch (const std::exception& e) {
    Log::warn("cannot parse JSON in", what + ":", e.what());
  }
  return std::nullopt;
}

}  // namespace engine::Resources
