/*
 * Builds paths from environment variables, falling back to compiled-in or per-user locations.
 * Asset lookup walks the AssetDirs list in order, and the first folder holding the file wins.
 */
#include "engine/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine::Paths {

namespace fs = std::filesystem;

namespace {
std::string Env(const char* k) {
  const char* v = std::getenv(k);
  // An unset variable reads as empty, so callers treat both cases alike.
  return v ? std::string(v) : std::string();
}
}  // namespace

std::string DataDir() {
  std::string d = Env("KNIFE_DATA_DIR");
  return d.empty() ? std::string(KNIFE_SOURCE_DIR) + "/data" : d;
}

std::vector<std::string> AssetDirs() {
  std::vector<std::string> dirs;
  if (std::string d = Env("KNIFE_ASSET_DIR"); !d.empty()) dirs.push_back(d);
  dirs.push_back(std::string(KNIFE_SOURCE_DIR) + "/assets");
  dirs.push_back(KNIFE_GENERATED_ASSETS);
  return dirs;
}

std::string FindAsset(const std::string& relative) {
  // Built on the first call; later changes to KNIFE_ASSET_DIR do not affect lookups.
  static const std::vector<std::string> dirs = AssetDirs();
  std::error_code ec;
  for (const auto& d : dirs) {
    fs::path p = fs::path(d) / relative;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

std::string DefaultSaveDir() {
  std::string xdg = Env("XDG_DATA_HOME");
  if (!xdg.empty()) return xdg + "/knife";
  std::string home = Env("HOME");
  if (!home.empty()) return home + "/.local/share/knife";
  return (fs::temp_directory_path() / "knife").string();
}

bool MakeDirs(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // create_directories returns false for a folder that already exists, so success is judged by
  // whether the directory is there.
  return fs::is_directory(dir, ec);
}

}  // namespace engine::Paths
