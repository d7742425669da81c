// Package tool: packs every file under a folder into one content package (with the name's filler
// bytes in front) and writes its manifest beside it.
//
//   bundletool <input folder> <output package, e.g. out/ui.bundleaz> [--manifest <file>]
//
// Asset names are the files' paths relative to the input folder, with "/" separators. The
// manifest (default: the package path + ".manifest") holds the package's MD5 and the asset list.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/FileUtil.h"
#include "engine/Md5.h"
#include "bundles/BundleFormat.h"
#include "util/FileUtils.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <input folder> <output package> [--manifest <file>]\n", argv[0]);
    return 2;
  }
  std::string input = argv[1], output = argv[2], manifest = output + ".manifest";
  for (int i = 3; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--manifest") manifest = argv[++i];
  if (!engine::FileUtil::IsDirectory(input)) {
    std::fprintf(stderr, "bundletool: %s is not a folder\n", input.c_str());
    return 1;
  }
  std::vector<BundleFormat::Asset> assets;
  std::vector<std::string> names;
  std::string root = input.back() == '/' ? input : input + "/";
  for (const std::string& path : FileUtils::FindFiles(input, false, "", "", -1)) {
    if (!engine::FileUtil::IsFile(path)) continue;
    auto bytes = engine::FileUtil::ReadBytes(path);
    if (!bytes) {
      std::fprintf(stderr, "bundletool: cannot read %s\n", path.c_str());
      return 1;
    }
    std::string name = path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
    names.push_back(name);
    assets.emplace_back(name, std::move(*bytes));
  }
  std::string bundleName = engine::FileUtil::FileName(output);
  if (!BundleFormat::WritePackage(output, bundleName, assets)) {
    std::fprintf(stderr, "bundletool: cannot write %s\n", output.c_str());
    return 1;
  }
  std::string md5 = engine::Md5::FileHex(output);
  if (!engine::FileUtil::WriteText(manifest, BundleFormat::MakeManifest(md5, names))) {
    std::fprintf(stderr, "bundletool: cannot write %s\n", manifest.c_str());
    return 1;
  }
  std::printf("%s: %zu assets, %d filler bytes, md5 %s\n", output.c_str(), assets.size(),
              BundleFormat::CalBundleOffset(bundleName), md5.c_str());
  return 0;
}
