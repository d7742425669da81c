#pragma once
// A named cache of pictures loaded at run time, keyed by their URL. A record owns its texture (and,
// for a chroma-packed picture, the chroma plane), counts its users and is freed when the last one
// lets go: removal after a release is batched into one clean-up at the next frame, and a record
// that gained a user meanwhile stays.
//
// A record can shrink its picture on creation: an opaque RGB picture is packed on a worker thread
// into a full-size luma plane and a half-size chroma plane (1.5 bytes a pixel instead of 3), any
// other picture is copied into a texture the program no longer reads. A record is a wait object:
//   co_await TextureManager::TextureItem::Wait(record);   // until its packing has finished
//
// Main thread only, except the packer's worker, which hands back through one atomic flag.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/Texture.h"

namespace engine {
class Material;
class Worker;
}  // namespace engine

struct MaterialUtil {
  // Frees the texture's pixels at once and destroys it; a missing texture is ignored.
  static void DestroyTexture(const std::shared_ptr<engine::Texture>& texture, bool readable);
  // A new texture of the same size and format with the source's pixels; with `dstReadable` false
  // the program can no longer read it back (only drawing uses it).
  static std::shared_ptr<engine::Texture> CopyTexture(const std::shared_ptr<engine::Texture>& texture, bool dstReadable);
};

// Packs an opaque picture into a luma plane (Alpha8, even width x even height) and a chroma plane
// (RGBA4444, half of each; its two bytes a pixel are Cr and Cb of a 2x2 block).
class ChromaPack : public engine::WaitCondition {
 public:
  using Callback = std::function<void(std::shared_ptr<engine::Texture> luma, std::shared_ptr<engine::Texture> chroma)>;

  // Packs on a worker and calls back on the main thread with the two planes. False (nothing runs,
  // no callback) for a missing texture or a transparent one without `forceOpaque`
  // ("ChromaPack does not support transparent texture.").
  static bool Compress(const std::shared_ptr<engine::Texture>& texture, bool forceOpaque, Callback callback);
  static void SetGreyscale(engine::Material& material, bool on);

  // The packing itself (what the worker runs), for tests and tools: pixels bottom row first.
  struct Planes {
    int lumaWidth = 0, lumaHeight = 0;
    std::vector<uint8_t> luma;    // lumaWidth * lumaHeight
    std::vector<uint8_t> chroma;  // (lumaWidth/2) * (lumaHeight/2) * 2: Cr, Cb per block
  };
  static Planes Pack(const std::vector<engine::Color32>& pixels, int width, int height);

  bool Ready() override;

 private:
  struct Job;
  static engine::Routine Run(std::shared_ptr<Job> job, Callback callback);
};

class TextureManager {
 public:
  class TextureItem : public engine::WaitCondition {
   public:
    // Null with "Invalid key." / "Invalid texture" for an empty key or a missing texture.
    static std::shared_ptr<TextureItem> Create(const std::string& key, std::shared_ptr<engine::Texture> texture,
                                               bool compress, bool forceOpaque, bool fromResource);
    ~TextureItem() override;

    const std::shared_ptr<engine::Texture>& mainTexture() const { return mMainTexture; }
    const std::shared_ptr<engine::Texture>& secondTexture() const { return mSecondTexture; }
    const std::string& key() const { return mKey; }
    const std::string& shaderName() const { return mShaderName; }
    bool compressing() const { return !mCompressed; }
    int retainCount() const { return mRetainCount; }
    bool cleared() const { return mRetainCount < 0; }

    void Retain();
    void Release();
    // A material that draws this record ("UI/GreyScale" for a plain picture when `greyscale`).
    void UpdateMaterial(std::shared_ptr<engine::Material>& material, bool greyscale) const;

    bool Ready() override { return mCompressed; }
    // For routines: resumes once the record is ready.
    static engine::WaitAwaiter Wait(std::shared_ptr<TextureItem> item);
    // Live records in the process.
    static int sItemCount();

   private:
    friend class TextureManager;
    TextureItem() = default;
    void Clear();

    std::shared_ptr<engine::Texture> mMainTexture, mSecondTexture;
    std::string mKey;
    std::string mShaderName = "UI/Default";
    int mRetainCount = 0;
    bool mCompressed = false;
    bool mCanDestroy = false;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
  };

  explicit TextureManager(std::string name);
  ~TextureManager();

  std::shared_ptr<TextureItem> GetTexture(const std::string& key) const;
  // Stores `item` under its key. With another record already there and no `canReplace`, the offered
  // record loses a user (cleared if none is left), `item` becomes the stored one and the result is
  // true; every other case answers false.
  bool SetTexture(std::shared_ptr<TextureItem>& item, bool canReplace);
  void ReleaseTexture(const std::string& key);
  void ReplaceTexture(const std::string& key, std::shared_ptr<TextureItem> item);
  const std::string& ToString() const { return mName; }
  size_t size() const { return mTextures.size(); }

 private:
  void CleanUp();

  std::map<std::string, std::shared_ptr<TextureItem>> mTextures;
  std::vector<std::string> mTextureToRemove;
  std::string mName;
  bool mGcScheduled = false;
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
