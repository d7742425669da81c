/*
 * Builds content-package files and the offset rule they rest on. Encode checks the assets, then
 * lays filler, header, index and data into one buffer, with the filler length taken from
 * CalBundleOffset, and WritePackage puts that buffer on disk. A reader must compute the same
 * offset from the same name to find the archive. MakeManifest writes the text form that
 * BundleManifestLoader parses.
 */
#include "bundles/BundleFormat.h"

#include <cctype>
#include <set>

#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Md5.h"

namespace BundleFormat {

std::string RemoveBundleType(const std::string& name) {
  size_t at = name.find(".bundle");
  return at == std::string::npos ? name : name.substr(0, at);
}

// The suffix goes first, then a closed leading tag; a "[" with no "]" stays and counts. "ui" folds
// to 117, then (117 * 131 + 105) % 977 = 777, and adding 48 gives 825, the same as for
// "[hd]UI.bundleaz". Results lie between 48 and 1024.
int CalBundleOffset(const std::string& name) {
  std::string base = RemoveBundleType(name);
  if (!base.empty() && base[0] == '[') {
    size_t close = base.find(']');
    if (close != std::string::npos) base = base.substr(close + 1);
  }
  uint32_t h = 0;
  for (unsigned char c : base) h = (h * kMultiplier + uint32_t(std::tolower(c))) % kModulus;
  return int(h + kBase);
}

namespace {
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

// The checks run before `out` is cleared, so a refused call leaves the caller's buffer as it was.
bool Encode(const std::string& bundleName, const std::vector<Asset>& assets, std::vector<uint8_t>& out) {
  std::set<std::string> seen;
  for (auto& [name, data] : assets) {
    if (name.empty() || name.size() > kMaxNameLength || !seen.insert(name).second) {
      engine::Log::error("BundleFormat: bad or repeated asset name '" + name + "'");
      return false;
    }
  }
  if (assets.size() > kMaxAssets) {
    engine::Log::error("BundleFormat: too many assets:", assets.size());
    return false;
  }
  out.clear();
  // Filler: bytes that look like noise, the same for the same name.
  int filler = CalBundleOffset(bundleName);
  uint32_t x = 2166136261u;
  for (unsigned char c : bundleName) x = (x ^ c) * 16777619u;
  for (int i = 0; i < filler; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out.push_back(uint8_t(x));
  }
  size_t archiveStart = out.size();

  // The index size must be known before the first data offset: a single asset "a" takes 4 + 1 + 16
  // = 21 bytes, so its data starts at 48 + 21 = 69.
  size_t indexSize = 0;
  for (auto& [name, data] : assets) indexSize += 4 + name.size() + 16;
  engine::Md5 hash;
  for (auto& [name, data] : assets) hash.Update(data.data(), data.size());

  out.insert(out.end(), kMagic, kMagic + 8);
  std::string hex = hash.FinalHex();
  out.insert(out.end(), hex.begin(), hex.end());
  PutU32(out, uint32_t(assets.size()));
  PutU32(out, uint32_t(indexSize));
  uint64_t dataOffset = kFixedHeader + indexSize;
  for (auto& [name, data] : assets) {
    PutU32(out, uint32_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    PutU64(out, dataOffset);
    PutU64(out, data.size());
    dataOffset += data.size();
  }
  // Same order as the index, or its offsets would point at the wrong asset.
  for (auto& [name, data] : assets) out.insert(out.end(), data.begin(), data.end());
  (void)archiveStart;
  return true;
}

bool WritePackage(const std::string& path, const std::string& bundleName, const std::vector<Asset>& assets) {
  std::vector<uint8_t> bytes;
  if (!Encode(bundleName, assets, bytes)) return false;
  return engine::FileUtil::MakeDirs(engine::FileUtil::DirName(path)) &&
         engine::FileUtil::WriteBytes(path, bytes.data(), bytes.size());
}

std::string MakeManifest(const std::string& packageMd5, const std::vector<std::string>& assetNames) {
  std::string out = "MD5: " + packageMd5 + "\nAssets:\n";
  for (auto& n : assetNames) out += "- " + n + "\n";
  return out;
}

}  // namespace BundleFormat
