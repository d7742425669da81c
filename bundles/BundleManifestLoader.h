#pragma once
// Text manifests listing the assets of each package, and filters over those lists.
//
// Manifest format (UTF-8 lines separated by "\n"): "MD5: <package digest>", a line "Assets:",
// then one "- <asset path>" line per asset. Other lines are ignored.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "bundles/AssetBundle.h"

struct BundleManifestItem {
  std::string name;
  std::vector<std::string> files;
  std::vector<std::string> filteredFiles;
  std::vector<std::string> filteredFileNames;
  std::shared_ptr<AssetBundle> assetBundle;
  int32_t extra1 = 0, extra2 = 0;
  std::any extraObj;
};

namespace BundleManifestLoader {

struct ParseResult {
  std::vector<std::string> files;
  bool md5Mismatch = false;
};

// One item per text entry of the array (package name = the entry's name up to ".bundle"),
// without a digest check. A missing array gives an empty list.
std::vector<BundleManifestItem> LoadBundleManifests(AssetArray* array);
// Parses a manifest; a stated digest that differs from a non-empty `fileMD5` stops with the
// warning "Unmatched md5: ..." and an empty list.
ParseResult ParseManifest(const std::string& name, const std::string& text, const std::string& fileMD5);
// Null for an empty name or a missing file; a manifest whose digest does not match is deleted.
std::unique_ptr<BundleManifestItem> LoadBundleManifestFormFile(const std::string& name, const std::string& path,
                                                               const std::string& fileMD5);
void FilterFiles(std::vector<BundleManifestItem>& items, const std::string& matchRegex, const std::string& unmatchRegex);
std::vector<std::string> FilterFiles(const std::vector<std::string>& list, const std::string& matchRegex,
                                     const std::string& unmatchRegex);
std::vector<std::string> GetFileNames(const std::vector<std::string>& list);

}  // namespace BundleManifestLoader
