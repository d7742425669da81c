#pragma once
// A content package opened from a file at a byte offset (see BundleFormat.h), and the data
// assets it can hold: texts and images by name, and AssetArray lists of objects.
//
// Opening reads only the index; asset bytes are read when asked for. A file that is missing or
// is not a package at that offset gives null and a log line. Main thread, except that the open
// of LoadFromFileAsync runs on a worker.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/Object.h"

namespace engine {
class Texture;
struct Sprite;
class Worker;
}  // namespace engine

struct TextAsset {
  std::string name;  // the asset's file name without extension
  std::string text;
};

// A list of objects with cached typed views (each made on first use).
class AssetArray {
 public:
  using Object = std::variant<std::shared_ptr<TextAsset>, std::shared_ptr<engine::Texture>,
                              std::shared_ptr<engine::Sprite>, engine::ObjRef>;
  std::vector<Object> m_Objects;

  const std::vector<std::shared_ptr<TextAsset>>& texts();
  const std::vector<std::shared_ptr<engine::Texture>>& textures();
  // Our renderer has one texture kind: the same list as textures().
  const std::vector<std::shared_ptr<engine::Texture>>& texture2ds() { return textures(); }
  const std::vector<std::shared_ptr<engine::Sprite>>& sprites();
  // Object templates (live ones only).
  std::vector<engine::GameObject*> gameObjects();
  const std::vector<Object>& objects() { return m_Objects; }

 private:
  bool mTextsMade = false, mTexturesMade = false, mSpritesMade = false;
  std::vector<std::shared_ptr<TextAsset>> mTexts;
  std::vector<std::shared_ptr<engine::Texture>> mTextures;
  std::vector<std::shared_ptr<engine::Sprite>> mSprites;
};

class AssetBundle {
 public:
  struct Entry {
    std::string name;
    uint64_t offset = 0, size = 0;  // in the archive
  };

  // Null (logged) when the file is missing or holds no package at `offset`.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, uint64_t offset);

  // The asynchronous open: the file is read on a worker; bundle() is null until isDone(), and
  // stays null when the open failed.
  class CreateRequest {
   public:
    bool isDone() const;
    const std::shared_ptr<std::atomic<bool>>& doneFlag() const;
    std::shared_ptr<AssetBundle> bundle() const;

   private:
    friend class AssetBundle;
    std::shared_ptr<std::shared_ptr<AssetBundle>> result_;
    std::shared_ptr<engine::Worker> worker_;
  };
  static std::shared_ptr<CreateRequest> LoadFromFileAsync(const std::string& path, uint64_t offset);

  // Packages opened successfully so far in this process (tests count opens).
  static int openCount();

  const std::string& name() const { return mName; }
  const std::string& hash() const { return mHash; }
  const std::string& path() const { return mPath; }
  bool unloaded() const { return mUnloaded; }
  std::vector<std::string> GetAllAssetNames() const;
  bool Contains(const std::string& assetName) const;
  // The raw bytes of an asset; nullopt (logged) when absent or unreadable.
  std::optional<std::vector<uint8_t>> LoadAssetBytes(const std::string& assetName);
  std::shared_ptr<TextAsset> LoadTextAsset(const std::string& assetName);
  // PNG (or any image the engine reads) as a texture; null when it is not one.
  std::shared_ptr<engine::Texture> LoadTexture(const std::string& assetName);
  // An ".assetarray" asset: a JSON array of asset names in this package, each loaded by its
  // kind (text for .txt/.json/.manifest/.bytes, texture for images). Null for a bad list.
  std::shared_ptr<AssetArray> LoadAssetArray(const std::string& assetName);
  // Lets go of the package (no more loads from it); with `unloadAllLoadedObjects` the texts it
  // handed out are emptied as well. Textures belong to whoever holds them.
  void Unload(bool unloadAllLoadedObjects);

 private:
  AssetBundle() = default;
  static std::shared_ptr<AssetBundle> Open(const std::string& path, uint64_t offset);
  const Entry* Find(const std::string& assetName) const;

  std::string mName, mHash, mPath;
  uint64_t mArchiveStart = 0;
  std::vector<Entry> mEntries;
  bool mUnloaded = false;
  std::vector<std::weak_ptr<TextAsset>> mLoadedTexts;
  std::vector<std::weak_ptr<engine::Texture>> mLoadedTextures;
};
