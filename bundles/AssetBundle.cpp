/*
 * Opens asset packages and loads texts, textures and lists of assets from them by name. Open
 * checks the header and index and keeps just each asset's name, offset and size; the contents are
 * read on request, with the file opened again by path for each load, so it must stay in place
 * while the bundle is in use. The typed loaders get their bytes through LoadAssetBytes, which is
 * also where an unloaded bundle refuses. Failures are reported as null or an empty optional, not
 * by throwing.
 */
#include "bundles/AssetBundle.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "engine/Worker.h"
#include "bundles/BundleFormat.h"

namespace {
// Raised once for each package that passes all of Open's checks. It is atomic because
// LoadFromFileAsync runs Open on a worker.
std::atomic<int> g_openCount{0};

// Builds the value from little-endian bytes one by one, so neither alignment nor the machine's
// byte order matters: 01 02 00 00 gives 513. The 64-bit result keeps later sums of sizes from
// wrapping at 32 bits.
uint64_t U32(const uint8_t* p) { return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24; }
uint64_t U64(const uint8_t* p) { return U32(p) | U32(p + 4) << 32; }

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// ------------------------------------------------------------------------------------ AssetArray

const std::vector<std::shared_ptr<TextAsset>>& AssetArray::texts() {
  // The list is gathered on the first call and then kept, so objects added to m_Objects later do
  // not show up in it. The flag, unlike a test for an empty list, also spares an array without
  // texts a second scan. The textures and sprites below work the same way.
  if (!mTextsMade) {
    for (auto& o : m_Objects)
      if (auto* t = std::get_if<std::shared_ptr<TextAsset>>(&o); t && *t) mTexts.push_back(*t);
    mTextsMade = true;
  }
  return mTexts;
}

const std::vector<std::shared_ptr<engine::Texture>>& AssetArray::textures() {
  if (!mTexturesMade) {
    for (auto& o : m_Objects)
      if (auto* t = std::get_if<std::shared_ptr<engine::Texture>>(&o); t && *t) mTextures.push_back(*t);
    mTexturesMade = true;
  }
  return mTextures;
}

const std::vector<std::shared_ptr<engine::Sprite>>& AssetArray::sprites() {
  if (!mSpritesMade) {
    for (auto& o : m_Objects)
      if (auto* s = std::get_if<std::shared_ptr<engine::Sprite>>(&o); s && *s) mSprites.push_back(*s);
    mSpritesMade = true;
  }
  return mSprites;
}

// Built anew on each call, unlike the lists above, so a reference that now gives null is left out.
std::vector<engine::GameObject*> AssetArray::gameObjects() {
  std::vector<engine::GameObject*> out;
  for (auto& o : m_Objects)
    if (auto* r = std::get_if<engine::ObjRef>(&o))
      if (engine::GameObject* g = r->get()) out.push_back(g);
  return out;
}

// ----------------------------------------------------------------------------------- AssetBundle

int AssetBundle::openCount() { return g_openCount.load(); }

// The archive may start anywhere in the file, and the offsets in its index count from that start.
// The header holds an 8-byte mark, a 32-byte hash, the asset count at byte 40 and the index size
// at byte 44.
std::shared_ptr<AssetBundle> AssetBundle::Open(const std::string& path, uint64_t offset) {
  engine::File f;
  if (!f.Open(path, engine::File::Mode::Read, true)) {
    engine::Log::warn("AssetBundle: no package file", path);
    return nullptr;
  }
  const int64_t length = f.Length();
  auto bad = [&](const std::string& why) {
    engine::Log::error("AssetBundle: " + path + " is not a package at offset " + std::to_string(offset) + ": " + why);
    return nullptr;
  };
  // The subtractions below are unsigned, so a file too short for the offset and header has to be
  // turned away first.
  if (length < 0 || uint64_t(length) < offset + BundleFormat::kFixedHeader) return bad("too short");
  uint8_t head[BundleFormat::kFixedHeader];
  if (f.ReadAt(int64_t(offset), head, sizeof head) != int64_t(sizeof head)) return bad("unreadable header");
  if (std::string(reinterpret_cast<char*>(head), 8) != BundleFormat::kMagic) return bad("no package mark");
  uint64_t count = U32(head + 40), indexSize = U32(head + 44);
  const uint64_t archiveSize = uint64_t(length) - offset;
  if (count > BundleFormat::kMaxAssets) return bad("too many assets");
  // Checked before the buffer is allocated, so a damaged size cannot ask for more memory than the
  // archive has bytes.
  if (indexSize > archiveSize - BundleFormat::kFixedHeader) return bad("index runs past the end");
  std::vector<uint8_t> index(indexSize);
  if (indexSize && f.ReadAt(int64_t(offset + BundleFormat::kFixedHeader), index.data(), index.size()) != int64_t(indexSize))
    return bad("unreadable index");

  std::shared_ptr<AssetBundle> b(new AssetBundle());
  b->mHash.assign(reinterpret_cast<char*>(head + 8), 32);
  b->mPath = path;
  b->mArchiveStart = offset;
  b->mName = BundleFormat::RemoveBundleType(engine::FileUtil::FileName(path));
  size_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // An entry is a 4-byte name length, the name, an 8-byte offset and an 8-byte size: 25 bytes
    // for a five-letter name. The checks keep at within the index, so size() - at does not wrap.
    if (index.size() - at < 4) return bad("index cut short");
    uint64_t nameLen = U32(index.data() + at);
    at += 4;
    if (nameLen == 0 || nameLen > BundleFormat::kMaxNameLength || index.size() - at < nameLen + 16)
      return bad("bad asset entry " + std::to_string(i));
    Entry e;
    e.name.assign(reinterpret_cast<char*>(index.data() + at), nameLen);
    at += nameLen;
    e.offset = U64(index.data() + at);
    e.size = U64(index.data() + at + 8);
    at += 16;
    // Compares without adding offset and size, whose sum could wrap. In an archive of 1000 bytes,
    // offset 900 with size 100 passes and size 101 fails.
    if (e.offset > archiveSize || e.size > archiveSize - e.offset) return bad("asset " + e.name + " runs past the end");
    b->mEntries.push_back(std::move(e));
  }
  ++g_openCount;
  return b;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, uint64_t offset) {
  return Open(path, offset);
}

// The request and the worker share the result slot, so it outlives a request that is dropped
// early.
std::shared_ptr<AssetBundle::CreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path, uint64_t offset) {
  auto req = std::make_shared<CreateRequest>();
  req->result_ = std::make_shared<std::shared_ptr<AssetBundle>>();
  auto result = req->result_;
  // The worker writes only `result`, before its flag is set; readers look only after the flag.
  req->worker_ = engine::Worker::Run([result, path, offset] { *result = Open(path, offset); });
  return req;
}

bool AssetBundle::CreateRequest::isDone() const { return worker_->done(); }
const std::shared_ptr<std::atomic<bool>>& AssetBundle::CreateRequest::doneFlag() const { return worker_->doneFlag(); }
// Null means either still running or failed; isDone() tells the two apart.
std::shared_ptr<AssetBundle> AssetBundle::CreateRequest::bundle() const { return isDone() ? *result_ : nullptr; }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  for (auto& e : mEntries) out.push_back(e.name);
  return out;
}

// An exact match wins over the whole index before case is ignored, so names that differ only in
// case can each be reached. Otherwise the first match in index order is taken.
const AssetBundle::Entry* AssetBundle::Find(const std::string& assetName) const {
  for (auto& e : mEntries)
    if (e.name == assetName) return &e;
  // Asset names are matched without regard to case, as the packages are built on any system.
  std::string lower = Lower(assetName);
  for (auto& e : mEntries)
    if (Lower(e.name) == lower) return &e;
  return nullptr;
}

bool AssetBundle::Contains(const std::string& assetName) const { return Find(assetName) != nullptr; }

// An asset of zero bytes gives an empty vector, which is a success; nullopt means unloaded, not
// found or unreadable.
std::optional<std::vector<uint8_t>> AssetBundle::LoadAssetBytes(const std::string& assetName) {
  if (mUnloaded) {
    engine::Log::warn("AssetBundle:", mName, "is unloaded; cannot load", assetName);
    return std::nullopt;
  }
  const Entry* e = Find(assetName);
  if (!e) {
    engine::Log::warn("AssetBundle:", mName, "has no asset", assetName);
    return std::nullopt;
  }
  engine::File f;
  if (!f.Open(mPath, engine::File::Mode::Read)) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(e->size));
  // Stored offsets count from the archive's start: with the archive at 4096, an asset at 200 is
  // read from 4296.
  int64_t got = bytes.empty() ? 0 : f.ReadAt(int64_t(mArchiveStart + e->offset), bytes.data(), bytes.size());
  if (got != int64_t(bytes.size())) {
    engine::Log::warn("AssetBundle: cannot read", assetName, "from", mPath);
    return std::nullopt;
  }
  return bytes;
}

std::shared_ptr<TextAsset> AssetBundle::LoadTextAsset(const std::string& assetName) {
  auto bytes = LoadAssetBytes(assetName);
  if (!bytes) return nullptr;
  auto t = std::make_shared<TextAsset>();
  t->name = engine::FileUtil::FileNameWithoutExtension(assetName);
  t->text.assign(bytes->begin(), bytes->end());
  mLoadedTexts.push_back(t);
  return t;
}

std::shared_ptr<engine::Texture> AssetBundle::LoadTexture(const std::string& assetName) {
  auto bytes = LoadAssetBytes(assetName);
  if (!bytes) return nullptr;
  // The engine decodes images from files; the bytes pass through a private temporary one.
  static std::atomic<unsigned> serial{0};
  // The process id separates programs and the serial separates loads within one, so two loads do
  // not share a file. The asset's extension is kept on the name.
  std::string tmp = (std::filesystem::temp_directory_path() /
                     ("knife-asset-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) +
                      engine::FileUtil::Extension(assetName)))
                        .string();
  if (!engine::FileUtil::WriteBytes(tmp, bytes->data(), bytes->size())) return nullptr;
  std::shared_ptr<engine::Texture> tex = engine::Texture::LoadFile(tmp);
  // Deleted before the result is looked at, so a failed decode leaves no file behind.
  engine::FileUtil::Delete(tmp);
  if (!tex) {
    engine::Log::warn("AssetBundle:", assetName, "in", mName, "is not an image");
    return nullptr;
  }
  tex->SetName(engine::FileUtil::FileNameWithoutExtension(assetName));
  mLoadedTextures.push_back(tex);
  return tex;
}

// Members are loaded from this same bundle, and one that fails is left out, so positions may not
// match the list: if the second of three names is missing, the third becomes object 1.
std::shared_ptr<AssetArray> AssetBundle::LoadAssetArray(const std::string& assetName) {
  auto list = LoadAssetBytes(assetName);
  if (!list) return nullptr;
  // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
  // check catches.
  nlohmann::json j = nlohmann::json::parse(list->begin(), list->end(), nullptr, false);
  if (j.is_discarded() || !j.is_array()) {
    engine::Log::warn("AssetBundle:", assetName, "in", mName, "is not a JSON list of asset names");
    return nullptr;
  }
  auto array = std::make_shared<AssetArray>();
  for (auto& item : j) {
    if (!item.is_string()) {
      engine::Log::warn("AssetBundle: skipping a non-name entry in", assetName);
      continue;
    }
    std::string member = item.get<std::string>();
    // Lowercased so that "Icon.PNG" is also loaded as a texture. Any other extension is loaded as
    // text, but an image that fails to decode is not retried that way.
    std::string ext = Lower(engine::FileUtil::Extension(member));
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp") {
      if (auto t = LoadTexture(member)) array->m_Objects.emplace_back(t);
    } else if (auto t = LoadTextAsset(member)) {
      array->m_Objects.emplace_back(t);
    }
  }
  return array;
}

// Later loads fail, though names can still be listed and found. With true, texts that callers
// still hold are emptied in place. Both lists are dropped either way, so Unload(true) after
// Unload(false) no longer reaches the earlier texts.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  mUnloaded = true;
  if (unloadAllLoadedObjects)
    for (auto& w : mLoadedTexts)
      if (auto t = w.lock()) t->text.clear();
  mLoadedTexts.clear();
  mLoadedTextures.clear();
}
