#pragma once
// Our content-package file: filler bytes, then a small archive of named assets.
//
//   [filler: CalBundleOffset(name) bytes]
//   "KNFPKG01"                      8 bytes
//   content hash                    32 bytes, hex MD5 of the data region
//   asset count                     u32
//   index size                      u32 (bytes of the index below)
//   index, per asset: u32 name length, name (UTF-8), u64 data offset, u64 data size
//                     (offsets count from the start of the archive, after the filler)
//   data region
//
// All integers little-endian. The filler count depends only on the package name, so a reader
// that knows the name finds the archive; the package tool writes with the same rule.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace BundleFormat {

inline constexpr char kMagic[9] = "KNFPKG01";
inline constexpr size_t kFixedHeader = 8 + 32 + 4 + 4;
// The filler-offset rule's numbers: fold the lower-cased name, h = (h * kMultiplier + c) %
// kModulus, then add kBase. They are part of the file format; changing them orphans every
// package written before.
inline constexpr uint32_t kMultiplier = 131;
inline constexpr uint32_t kModulus = 977;
inline constexpr uint32_t kBase = 48;
// Sanity limits for reading packages from outside.
inline constexpr uint32_t kMaxAssets = 1u << 20;
inline constexpr uint32_t kMaxNameLength = 4096;

// Everything before the first ".bundle" ("ui.bundleaz" -> "ui").
std::string RemoveBundleType(const std::string& name);
// Filler byte count for a package name; a leading "[tag]" does not change it.
int CalBundleOffset(const std::string& name);

using Asset = std::pair<std::string, std::vector<uint8_t>>;
// The whole package file for `bundleName` holding `assets` (names must be unique and non-empty).
// False (logged) for bad input.
bool Encode(const std::string& bundleName, const std::vector<Asset>& assets, std::vector<uint8_t>& out);
bool WritePackage(const std::string& path, const std::string& bundleName, const std::vector<Asset>& assets);
// A manifest for a package: "MD5: <digest>", "Assets:", then "- <asset>" per asset.
std::string MakeManifest(const std::string& packageMd5, const std::vector<std::string>& assetNames);

}  // namespace BundleFormat
