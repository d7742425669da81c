#pragma once
// Where the program's own files are: data/ (tables, levels, settings) and the art folders.
#include <string>
#include <vector>

namespace engine::Paths {
// data/ of the source tree, or $KNIFE_DATA_DIR.
std::string DataDir();
// Art folders in lookup order: $KNIFE_ASSET_DIR, the source tree's assets/ (real files), then the
// generated assets of the build tree.
std::vector<std::string> AssetDirs();
// Full path of an asset file ("wood/wood_1.png"), or empty when no folder has it.
std::string FindAsset(const std::string& relative);
// Default save directory: $XDG_DATA_HOME/knife or ~/.local/share/knife.
std::string DefaultSaveDir();
bool MakeDirs(const std::string& dir);
}  // namespace engine::Paths
