/*
 * Turns manifest text into lists of asset paths and narrows those lists by regular expressions.
 * ParseManifest does the reading for both sources: text assets from an AssetArray, without a
 * digest to compare, and a file on disk, with the caller's digest. Filtering fills separate lists
 * in each item, so the full list stays and can be filtered again.
 */
#include "bundles/BundleManifestLoader.h"

#include <regex>

#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "util/FileUtils.h"

namespace BundleManifestLoader {

namespace {
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
}  // namespace

std::vector<BundleManifestItem> LoadBundleManifests(AssetArray* array) {
  std::vector<BundleManifestItem> items;
  if (!array) return items;
  static const std::regex kBundleSuffix("^(.*)\\.bundle.*$");
  for (auto& text : array->texts()) {
    BundleManifestItem item;
    // The greedy group cuts at the last ".bundle": "ui.bundleaz" gives "ui", but
    // "a.bundle.bundleaz" gives "a.bundle". A name without it stays whole.
    item.name = std::regex_replace(text->name, kBundleSuffix, "$1");
    item.files = ParseManifest(item.name, text->text, "").files;
    items.push_back(std::move(item));
  }
  return items;
}

// Takes "- " lines only once "Assets:" has been seen: the lines "- x", "Assets:", "- a/b.png" give
// just "a/b.png". The last line needs no line break after it.
ParseResult ParseManifest(const std::string& name, const std::string& text, const std::string& fileMD5) {
  ParseResult r;
  bool inAssets = false;
  size_t b = 0;
  while (b <= text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(b, e - b);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // written on a system with CR LF
    if (line == "Assets:") {
      inAssets = true;
    } else if (line.rfind("MD5: ", 0) == 0) {
      std::string value = Trim(line.substr(5));
      // Compared exactly, letter case included; an empty digest on either side skips the check.
      if (!value.empty() && !fileMD5.empty() && value != fileMD5) {
        engine::Log::warn("Unmatched md5: name=" + name + " md5=" + value + " fileMD5=" + fileMD5);
        // The digest line may come after some assets, so those already taken are dropped.
        r.files.clear();
        r.md5Mismatch = true;
        return r;
      }
    } else if (inAssets && line.rfind("- ", 0) == 0) {
      r.files.push_back(line.substr(2));
    }
    if (e == text.size()) break;
    b = e + 1;
  }
  return r;
}

std::unique_ptr<BundleManifestItem> LoadBundleManifestFormFile(const std::string& name, const std::string& path,
                                                               const std::string& fileMD5) {
  if (name.empty() || !engine::FileUtil::IsFile(path)) return nullptr;
  auto text = engine::FileUtil::ReadText(path);
  if (!text) return nullptr;
  ParseResult r = ParseManifest(name, *text, fileMD5);
  if (r.md5Mismatch) {
    // With the file gone, the next call returns null at the IsFile test until a new manifest is
    // stored.
    engine::FileUtil::Delete(path);
    return nullptr;
  }
  auto item = std::make_unique<BundleManifestItem>();
  item->name = name;
  item->files = std::move(r.files);
  return item;
}

// Each name in filteredFileNames belongs to the path at the same index in filteredFiles; both
// lists are replaced, not extended.
void FilterFiles(std::vector<BundleManifestItem>& items, const std::string& matchRegex, const std::string& unmatchRegex) {
  for (auto& item : items) {
    item.filteredFiles = FilterFiles(item.files, matchRegex, unmatchRegex);
    item.filteredFileNames = GetFileNames(item.filteredFiles);
  }
}

std::vector<std::string> FilterFiles(const std::vector<std::string>& list, const std::string& matchRegex,
                                     const std::string& unmatchRegex) {
  std::vector<std::string> out;
  for (auto& p : list)
    if (FileUtils::IsMatch(p, matchRegex, unmatchRegex)) out.push_back(p);
  return out;
}

std::vector<std::string> GetFileNames(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (auto& p : list) out.push_back(FileUtils::GetFileNameWithoutExtension(p));
  return out;
}

}  // namespace BundleManifestLoader
