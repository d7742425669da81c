/*
 * Keeps pictures by key in counted records and can pack opaque ones into a full-size brightness
 * plane and a half-size colour plane. TextureItem::Create starts the packing, a worker computes
 * the planes, and a routine uploads them and swaps them into the record if it is still in use. A
 * record can be used with its plain texture meanwhile, or awaited through Wait. ReleaseTexture
 * only queues a key whose count reaches zero, and CleanUp later frees the record unless someone
 * has retained it again. A retain count of -1 marks a record already cleared.
 */
#include "promo/TextureManager.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Worker.h"
#include "util/AsyncTaskScheduler.h"

using engine::Texture;
using engine::TextureFormat;

namespace {
// Records created and not yet cleared. Each one leaves the count once, either in Clear or in the
// destructor, and the -1 mark tells which has done it.
int g_itemCount = 0;
}

// ------------------------------------------------------------------------------- MaterialUtil

void MaterialUtil::DestroyTexture(const std::shared_ptr<Texture>& texture, bool readable) {
  // Our textures free their pixels the same way whether the program could read them or not; what
  // matters is that the memory goes now, not when the last holder of the pointer lets go.
  if (texture) texture->FreePixels();
}

std::shared_ptr<Texture> MaterialUtil::CopyTexture(const std::shared_ptr<Texture>& texture, bool dstReadable) {
  if (!texture) return nullptr;
  auto copy = texture->Copy();
  // Dropping readability comes after the copy is made; from then on the program can no longer read
  // the copy's pixels.
  if (!dstReadable) copy->MakeNoLongerReadable();
  return copy;
}

// ------------------------------------------------------------------------------- ChromaPack

struct ChromaPack::Job {
  // The worker's own copy of the source, so it never touches the texture itself. The planes pass
  // the other way and may be read only once the worker's done flag is set.
  std::vector<engine::Color32> pixels;
  int tw = 0, th = 0;  // source width, even height
  int height = 0;      // source height
  Planes planes;
  std::string name;
  std::shared_ptr<engine::Worker> worker;
};

namespace {
struct RGB {
  float r, g, b;
};

// One 1-2-1 pass along lines of `len` values, `count` lines, written transposed; the first and last
// value of every line become white.
std::vector<RGB> SmoothPass(const std::vector<RGB>& in, int len, int count) {
  std::vector<RGB> out(in.size());
  for (int line = 0; line < count; ++line) {
    const RGB* src = &in[size_t(line) * len];
    for (int i = 0; i < len; ++i) {
      // Edge values have no neighbour on one side and stay white. After both passes the picture
      // therefore has a white frame one pixel wide, which reaches the colour plane but not the
      // brightness plane.
      RGB v{1, 1, 1};
      if (i > 0 && i < len - 1) {
        // The weights add up to 1, so flat areas keep their value: 0, 1, 0 gives 0.5 in the
        // middle, and 1, 1, 1 stays 1.
        v.r = (src[i - 1].r + 2 * src[i].r + src[i + 1].r) * 0.25f;
        v.g = (src[i - 1].g + 2 * src[i].g + src[i + 1].g) * 0.25f;
        v.b = (src[i - 1].b + 2 * src[i].b + src[i + 1].b) * 0.25f;
      }
      out[size_t(i) * count + line] = v;
    }
  }
  return out;
}

// Rounds down and limits to a byte: 0.5 becomes 127, and values outside 0 to 1 end at 0 or 255
// instead of wrapping.
uint8_t Cut(float v) { return uint8_t(std::clamp(int(std::floor(v * 255.f)), 0, 255)); }
}  // namespace

ChromaPack::Planes ChromaPack::Pack(const std::vector<engine::Color32>& pixels, int width, int height) {
  Planes p;
  // A buffer that does not match the given size yields empty planes rather than reads past its
  // end.
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return p;
  // An odd last column or row is dropped so that the colour blocks of 2x2 come out whole: a 5x3
  // picture gives 4x2 brightness values and 2x1 colour pairs.
  const int twEven = width & ~1, th = height & ~1;
  p.lumaWidth = twEven;
  p.lumaHeight = th;
  std::vector<RGB> src(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) src[i] = {pixels[i].r / 255.f, pixels[i].g / 255.f, pixels[i].b / 255.f};
  // Rows, then columns; the second pass turns the picture back the right way round.
  std::vector<RGB> smooth = SmoothPass(SmoothPass(src, width, height), height, width);

  p.luma.resize(size_t(twEven) * th);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < twEven; ++x) {
      // Brightness comes from the unsmoothed source, which keeps edges sharp. Source rows are
      // still `width` apart while output rows are twEven apart, so the two indices differ for odd
      // widths.
      const RGB& c = src[size_t(y) * width + x];
      p.luma[size_t(y) * twEven + x] = Cut(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
    }
  const int cw = twEven / 2, ch = th / 2;
  p.chroma.resize(size_t(cw) * ch * 2);
  for (int by = 0; by < ch; ++by)
    for (int bx = 0; bx < cw; ++bx) {
      // One colour pair stands for the average of four smoothed pixels.
      RGB a{0, 0, 0};
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const RGB& c = smooth[size_t(by * 2 + dy) * width + bx * 2 + dx];
          a.r += c.r * 0.25f;
          a.g += c.g * 0.25f;
          a.b += c.b * 0.25f;
        }
      // The 0.5 offset puts grey in the middle of the byte range. Pure red gives 1.0 and 0.331,
      // stored as 255 and 84, while any grey gives about 0.5 for both, stored as 127.
      float cr = 0.5f * a.r - 0.418688f * a.g - 0.081312f * a.b + 0.5f;
      float cb = -0.168736f * a.r - 0.331264f * a.g + 0.5f * a.b + 0.5f;
      p.chroma[(size_t(by) * cw + bx) * 2 + 0] = Cut(cr);
      p.chroma[(size_t(by) * cw + bx) * 2 + 1] = Cut(cb);
    }
  return p;
}

bool ChromaPack::Ready() { return true; }

// False means nothing was started and the callback will not come, so the caller must finish by
// itself. True means Run will deliver both planes later. forceOpaque only lifts the format check.
bool ChromaPack::Compress(const std::shared_ptr<Texture>& texture, bool forceOpaque, Callback callback) {
  if (!texture) return false;
  if (texture->format() != TextureFormat::RGB24 && !forceOpaque) {
    engine::Log::error("ChromaPack does not support transparent texture.");
    return false;
  }
  auto job = std::make_shared<Job>();
  job->pixels = texture->GetPixels32();
  job->tw = texture->width();
  job->height = texture->height();
  job->name = texture->name();
  // A side of 1 would round down to an even size of 0 and leave no planes to upload.
  if (job->pixels.empty() || job->tw < 2 || job->height < 2) {
    engine::Log::warn("ChromaPack: cannot read the pixels of", texture->name());
    return false;
  }
  // The worker gets a bare pointer because the job owns the worker, and a shared one would make
  // the two keep each other alive. The job lives on in Run's frame until the worker is done.
  job->worker = engine::Worker::Run([j = job.get()] {
    j->planes = Pack(j->pixels, j->tw, j->height);
    // Swapping with an empty vector releases the memory, which clear() would keep reserved.
    std::vector<engine::Color32>().swap(j->pixels);
  });
  AsyncTaskScheduler::StartRoutineStatic(Run(job, std::move(callback)));
  return true;
}

engine::Routine ChromaPack::Run(std::shared_ptr<Job> job, Callback callback) {
  // Textures are created here, after the worker has finished, and not on the worker.
  co_await engine::WaitFlag(job->worker->doneFlag());
  const Planes& p = job->planes;
  auto luma = Texture::CreateRaw(p.lumaWidth, p.lumaHeight, TextureFormat::Alpha8);
  // The format is chosen for its two bytes per texel, which hold one colour pair. A 4x2 brightness
  // plane goes with a 2x1 colour plane of 4 bytes, the size Pack produced.
  auto chroma = Texture::CreateRaw(p.lumaWidth / 2, p.lumaHeight / 2, TextureFormat::RGBA4444);
  luma->LoadRawTextureData(p.luma.data(), p.luma.size());
  chroma->LoadRawTextureData(p.chroma.data(), p.chroma.size());
  luma->SetName(job->name);
  chroma->SetName(job->name + "_SecondTex");
  luma->MakeNoLongerReadable();
  chroma->MakeNoLongerReadable();
  // The plane bytes are dropped once uploaded, so they are not held while the callback runs.
  job->planes = {};
  if (callback) callback(luma, chroma);
}

void ChromaPack::SetGreyscale(engine::Material& material, bool on) {
  if (on) material.EnableKeyword("GREYSCALE");
  else material.DisableKeyword("GREYSCALE");
}

// ------------------------------------------------------------------------------- TextureItem

int TextureManager::TextureItem::sItemCount() { return g_itemCount; }

std::shared_ptr<TextureManager::TextureItem> TextureManager::TextureItem::Create(const std::string& key,
                                                                                 std::shared_ptr<Texture> texture,
                                                                                 bool compress, bool forceOpaque,
                                                                                 bool fromResource) {
  if (key.empty()) {
    engine::Log::error("Invalid key.");
    return nullptr;
  }
  if (!texture) {
    engine::Log::error("Invalid texture");
    return nullptr;
  }
  std::shared_ptr<TextureItem> item(new TextureItem());
  ++g_itemCount;
  texture->SetName(key);
  item->mMainTexture = texture;
  item->mKey = key;
  const bool big = texture->width() > 1 && texture->height() > 1;
  item->mCanDestroy = !fromResource || (compress && big);
  if (compress && big) {
    if (texture->format() == TextureFormat::RGB24) {
      // Held weakly so that packing does not keep an abandoned record alive. When the pack is
      // accepted, Create returns with the plain texture in place, and mCompressed is set only when
      // both planes have been swapped in.
      std::weak_ptr<TextureItem> weak = item;
      if (ChromaPack::Compress(texture, forceOpaque, [weak](std::shared_ptr<Texture> luma, std::shared_ptr<Texture> chroma) {
            auto self = weak.lock();
            if (!self || self->cleared()) return;  // let go of while packing: the planes go with it
            self->mMainTexture = std::move(luma);
            self->mSecondTexture = std::move(chroma);
            self->mShaderName = "ChromaPack/Opaque";
            self->mCompressed = true;
          }))
        return item;
    } else {
      // Other formats are not packed. The record takes an unreadable copy instead, so Clear later
      // frees that copy and the passed texture stays with its holder.
      item->mMainTexture = MaterialUtil::CopyTexture(texture, false);
      item->mMainTexture->SetName(key);
    }
  }
  // Reached when there is no packing to wait for, including a refused one, so Wait lets callers
  // through at once.
  item->mCompressed = true;
  return item;
}

TextureManager::TextureItem::~TextureItem() {
  if (mRetainCount >= 0) --g_itemCount;
}

void TextureManager::TextureItem::Retain() {
  // A cleared record ignores this and cannot be brought back; its textures are already gone.
  if (mRetainCount >= 0) ++mRetainCount;
}

void TextureManager::TextureItem::Release() {
  if (mRetainCount > 0) --mRetainCount;
  // Frees at once, unlike ReleaseTexture, which waits for CleanUp. Calling it on a record with a
  // count of zero also clears it, and a second call finds -1 and does nothing.
  if (mRetainCount == 0) Clear();
}

void TextureManager::TextureItem::Clear() {
  if (mRetainCount > 0 || mRetainCount < 0) return;
  --g_itemCount;
  if (mCanDestroy) MaterialUtil::DestroyTexture(mMainTexture, false);
  mMainTexture.reset();
  MaterialUtil::DestroyTexture(mSecondTexture, false);
  mSecondTexture.reset();
  mRetainCount = -1;
  mCompressed = true;  // nobody waits for good on a record that is gone
}

void TextureManager::TextureItem::UpdateMaterial(std::shared_ptr<engine::Material>& material, bool greyscale) const {
  // Without a main texture the caller's material stays untouched. Otherwise it gets a new one
  // holding only the shader and the second plane; the caller puts the main texture on its own
  // graphic.
  if (!mMainTexture) return;
  std::string shader = mShaderName;
  if (shader == "UI/Default" && greyscale) shader = "UI/GreyScale";
  material = std::make_shared<engine::Material>(shader);
  if (shader == "ChromaPack/Opaque") {
    ChromaPack::SetGreyscale(*material, greyscale);
    material->SetTexture("_SecondTex", mSecondTexture);
  }
}

engine::WaitAwaiter TextureManager::TextureItem::Wait(std::shared_ptr<TextureItem> item) {
  // The condition holds the record, so it lives at least until the wait ends. A null record passes
  // immediately.
  return engine::Until([item] { return !item || !item->compressing(); });
}

// ------------------------------------------------------------------------------- TextureManager

TextureManager::TextureManager(std::string name) : mName("TextureManager[" + name + "]") {}
TextureManager::~TextureManager() = default;

std::shared_ptr<TextureManager::TextureItem> TextureManager::GetTexture(const std::string& key) const {
  auto it = mTextures.find(key);
  return it == mTextures.end() ? nullptr : it->second;
}

// True means only that `item` now points to the record already stored under its key. This happens
// when two loads of one picture both finish: the later record is released and the caller shares
// the first. The count of the shared record is not raised here.
bool TextureManager::SetTexture(std::shared_ptr<TextureItem>& item, bool canReplace) {
  if (!item) return false;
  auto it = mTextures.find(item->key());
  if (it == mTextures.end()) {
    mTextures[item->key()] = item;
    return false;
  }
  if (it->second == item) return false;
  if (!canReplace) {
    item->Release();
    item = it->second;
    return true;
  }
  it->second = item;
  return false;
}

void TextureManager::ReplaceTexture(const std::string& key, std::shared_ptr<TextureItem> item) {
  if (key.empty()) return;
  // The former record merely loses the table's pointer; its count is not changed.
  mTextures[key] = std::move(item);
}

void TextureManager::ReleaseTexture(const std::string& key) {
  if (key.empty()) return;
  auto it = mTextures.find(key);
  if (it == mTextures.end() || !it->second) return;
  TextureItem& item = *it->second;
  if (item.mRetainCount > 0) --item.mRetainCount;
  // Still in use, or already cleared at -1. Neither needs queueing.
  if (item.mRetainCount != 0) return;
  mTextureToRemove.push_back(key);
  // One posted clean-up serves all keys queued before it runs.
  if (mGcScheduled) return;
  mGcScheduled = true;
  // The posted task can outlive this manager. mAlive goes away with it, so the lock then fails and
  // `this` is not used.
  std::weak_ptr<bool> alive = mAlive;
  AsyncTaskScheduler::PostDelayed(
      [this, alive] {
        if (alive.lock()) CleanUp();
      },
      0);
}

void TextureManager::CleanUp() {
  for (auto k = mTextureToRemove.rbegin(); k != mTextureToRemove.rend(); ++k) {
    auto it = mTextures.find(*k);
    // A key may be queued twice, and the second time it is no longer in the table.
    if (it == mTextures.end()) continue;
    // Retained again between the release and this run, as when a screen closes and another opens
    // with the same picture. The record then stays in the table.
    if (it->second && it->second->mRetainCount > 0) continue;
    if (it->second) it->second->Clear();
    mTextures.erase(it);
  }
  mTextureToRemove.clear();
  mGcScheduled = false;
}
