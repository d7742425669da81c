/*
 * Finds text files by name under data/, reads them and parses JSON without letting a parse error
 * escape as an exception. LoadJson is LoadText followed by ParseJson, which measures the nesting
 * with JsonTextDepth before it builds a tree. Failures in loading and parsing come back as nullopt
 * with a log line; FieldText returns nullopt silently.
 */
#include "engine/Resources.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine::Resources {

namespace fs = std::filesystem;

namespace {

// Resource names are relative, forward-slashed and stay inside data/.
bool SafeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
  // The test goes by whole path parts: "a/../b" is refused while "a..b" passes.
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
  // The order decides which file wins when several share a name: .json, then .txt, then the bare
  // name.
  for (const char* ext : {".json", ".txt", ""}) {
    fs::path p = base;
    // Appended rather than replacing an extension, so the name "v1.2" looks for "v1.2.json" and
    // not "v1.json".
    p += ext;
    if (!fs::exists(p, ec) || fs::is_directory(p, ec)) continue;
    std::string why;
    auto read = FileUtil::ReadText(p.string(), kMaxResourceBytes, &why);
    if (!read) {
      Log::warn("resource", name, "cannot be read from", p.string(), "-", why);
      // A file that exists but cannot be read ends the search; falling through to the next
      // extension would quietly serve different content.
      return std::nullopt;
    }
    std::string text = std::move(*read);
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
    // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, float(it->get<double>()));
    if (ec == std::errc()) return std::string(buf, end);
  }
  return std::nullopt;
}

int JsonTextDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // Stops at limit + 1, which is enough for ParseJson to tell that the text is too deep.
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      // Held at zero so that stray closers cannot hide later nesting: "]][[" counts as 2.
      depth = std::max(0, depth - 1);
    }
  }
  return deepest;
}

std::optional<nlohmann::json> ParseJson(const std::string& text, const std::string& what, int maxDepth,
                                        std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<nlohmann::json> {
    if (error) *error = why;
    Log::warn("malformed JSON in", what + ":", why);
    return std::nullopt;
  };
  if (JsonTextDepth(text, maxDepth) > maxDepth)
    return fail("nests deeper than " + std::to_string(maxDepth) + " levels");
  try {
    // With exceptions off, bad syntax yields a discarded value that carries no reason, which is
    // why the failure path parses again.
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
    return fail(where);
  } catch (const std::exception& e) {
    // Catches what is not a syntax error, such as running out of memory while the tree is built.
    return fail(e.what());
  }
}

}  // namespace engine::Resources
