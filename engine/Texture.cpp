/*
 * Holds pictures in memory, gives each a GPU copy on demand, caches them by name and draws them. A
 * picture's pixels live in an SDL surface, top row first, while most of the pixel calls and all
 * rectangles count from the bottom-left, so rows are flipped at that border. The Assets functions
 * often read just a PNG's header; the pixels are decoded when DrawTexture reaches GetTexture or a
 * pixel method needs them. Static sets track the live textures and those holding a GPU copy, and
 * ReleaseAllFor must run before its renderer is destroyed. Loads that fail mostly end in one
 * shared magenta placeholder.
 */
#include "engine/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine {

namespace {

// Textures that currently hold a GPU copy, so a renderer going away can drop them first (SDL frees
// a renderer's textures with it, and a stale pointer must never be destroyed twice).
std::unordered_set<Texture*>& GpuHolders() {
  static std::unordered_set<Texture*> set;
  return set;
}

void EnsureImageLib() {
  static bool done = false;
  if (done) return;
  done = true;
  // PNG is linked in directly on our targets; the init only preloads it, so a failure is no reason
  // to stop (IMG_Load still reports per file).
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) Log::warn("SDL_image PNG support:", IMG_GetError());
}

// Clamps first, then rounds to nearest: 0.5 becomes 127.5 and so 128, and 1.7 becomes 255.
uint8_t ToByte(float v) { return uint8_t(std::lround(Mathf::Clamp01(v) * 255.f)); }

SDL_Surface* NewRGBASurface(int w, int h) {
  // RGBA32 names the byte order in memory on either endianness, which is why pixel code here can
  // index red, green, blue and alpha as bytes 0 to 3.
  return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
}

}  // namespace

// Every live texture (for the art's memory figures). Main thread only, as is everything here.
static std::unordered_set<const Texture*>& LiveTextures() {
  static std::unordered_set<const Texture*> set;
  return set;
}

Texture::Texture() { LiveTextures().insert(this); }

Texture::~Texture() {
  // The GPU copy goes while the object is still whole, since ReleaseGpu also takes this pointer
  // out of the holder set; a pointer left there would dangle in ReleaseAllFor.
  ReleaseGpu();
  if (surface_) SDL_FreeSurface(surface_);
  LiveTextures().erase(this);
}

size_t Texture::LiveCount() { return LiveTextures().size(); }

size_t Texture::LiveBytes() {
  size_t n = 0;
  for (const Texture* t : LiveTextures()) n += t->memoryBytes();
  return n;
}

void Texture::ReleaseGpu() {
  if (gpu_) {
    SDL_DestroyTexture(gpu_);
    GpuHolders().erase(this);
  }
  gpu_ = nullptr;
  gpuOwner_ = nullptr;
}

void Texture::ReleaseAllFor(SDL_Renderer* r) {
  auto& set = GpuHolders();
  for (auto it = set.begin(); it != set.end();) {
    Texture* t = *it;
    if (t->gpuOwner_ == r) {
      // The fields are cleared by hand because ReleaseGpu would erase this entry from the set by
      // key and invalidate the iterator in use.
      SDL_DestroyTexture(t->gpu_);
      t->gpu_ = nullptr;
      t->gpuOwner_ = nullptr;
      it = set.erase(it);
    } else {
      ++it;
    }
  }
}

std::shared_ptr<Texture> Texture::Create(int width, int height, Color fill) {
  // Sizes below 1 are raised to 1, so a caller asking for 0 x 5 gets 1 x 5. If the surface cannot
  // be made, the caller gets the shared placeholder, which has its own size and ignores painting.
  width = std::max(1, width);
  height = std::max(1, height);
  SDL_Surface* s = NewRGBASurface(width, height);
  if (!s) {
    Log::error("cannot make a", width, "x", height, "texture:", SDL_GetError());
    return Placeholder();
  }
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)));
  std::shared_ptr<Texture> t(new Texture());
  t->surface_ = s;
  t->width_ = width;
  t->height_ = height;
  return t;
}

// Takes ownership of the surface: it is kept as it is when already RGBA32, otherwise converted and
// freed, also when the conversion fails. The caller must not touch it afterwards.
std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface, std::string name) {
  if (!surface) {
    Log::warn("texture", name, "made from no picture; using a placeholder");
    return Placeholder();
  }
  SDL_Surface* rgba = surface;
  // Worked out before the conversion, which adds an alpha channel and may free the source. Indexed
  // pictures do not count as opaque, since a palette can carry transparency that the pixel format
  // does not show.
  const bool opaqueSource = !SDL_ISPIXELFORMAT_ALPHA(surface->format->format) && surface->format->Amask == 0 &&
                            !SDL_ISPIXELFORMAT_INDEXED(surface->format->format);
  if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
    rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) {
      Log::warn("texture", name, "could not be converted:", SDL_GetError());
      return Placeholder();
    }
  }
  std::shared_ptr<Texture> t(new Texture());
  t->surface_ = rgba;
  t->width_ = rgba->w;
  t->height_ = rgba->h;
  t->name_ = std::move(name);
  if (opaqueSource) t->format_ = TextureFormat::RGB24;
  return t;
}

std::shared_ptr<Texture> Texture::CreateRaw(int width, int height, TextureFormat format) {
  if (format != TextureFormat::Alpha8 && format != TextureFormat::RGBA4444) return Create(width, height);
  std::shared_ptr<Texture> t(new Texture());
  t->width_ = std::max(1, width);
  t->height_ = std::max(1, height);
  t->format_ = format;
  // One byte a pixel for Alpha8 and two for RGBA4444, zeroed: 4 x 4 takes 16 or 32 bytes. These
  // textures have raw_ but no surface, so GetTexture has nothing to upload for them.
  t->raw_.assign(size_t(t->width_) * size_t(t->height_) * (format == TextureFormat::Alpha8 ? 1 : 2), 0);
  return t;
}

void Texture::LoadRawTextureData(const uint8_t* data, size_t size) {
  // The size must match exactly; a shorter or longer buffer leaves the old bytes untouched.
  if (raw_.empty() || !data || size != raw_.size()) {
    Log::warn("texture", name_, ": raw data of", size, "bytes does not fit", raw_.size());
    return;
  }
  std::memcpy(raw_.data(), data, size);
}

void Texture::FreePixels() {
  if (placeholder_) return;
  lazyPath_.clear();  // never decoded: nothing to decode any more
  ReleaseGpu();
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = nullptr;
  // Swapping with an empty vector gives the memory back, which clear() would not promise to do.
  std::vector<uint8_t>().swap(raw_);
  width_ = height_ = 1;
  readable_ = false;
}

std::shared_ptr<Texture> Texture::Copy() const {
  // Decoding first means the copy gets real pixels and need not carry the pending path or cut. The
  // placeholder flag is not copied either, so a copy of the placeholder can be painted on.
  DecodeNow();
  std::shared_ptr<Texture> t(new Texture());
  t->width_ = width_;
  t->height_ = height_;
  t->format_ = format_;
  t->raw_ = raw_;
  t->linear_ = linear_;
  t->name_ = name_;
  if (surface_) {
    // Converting to the same format still allocates a new surface, so the two textures share no
    // pixels.
    t->surface_ = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0);
    if (!t->surface_) Log::warn("cannot copy texture", name_, ":", SDL_GetError());
  }
  return t;
}

// Counts main memory, not the GPU copy, and does not trigger decoding: a texture still waiting for
// its file counts as 0. A decoded 64 x 64 picture is 256 bytes a row times 64, or 16384.
size_t Texture::memoryBytes() const {
  if (surface_) return size_t(surface_->pitch) * size_t(surface_->h);
  return raw_.size();
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path) {
  EnsureImageLib();
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) {
    Log::warn("cannot read image", path, ":", IMG_GetError());
    return nullptr;
  }
  return FromSurface(s, path);
}

namespace {
// Reads a PNG's size and colour type from its header, and whether a transparency chunk comes
// before its pixel data. False for anything that is not a PNG.
bool ReadPngHeader(const std::string& path, int* w, int* h, bool* opaque) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) return false;
  auto be32 = [](const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; };
  // The 33 bytes are the 8-byte signature and the whole IHDR chunk (4 length, 4 type, 13 data, 4
  // checksum), so the stream then stands at the next chunk.
  uint8_t head[33];
  bool ok = SDL_RWread(rw, head, 1, sizeof head) == sizeof head &&
            std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0;
  if (ok) {
    *w = int(be32(head + 16));
    *h = int(be32(head + 20));
    // A size with its top bit set turns negative in the cast and is refused here too.
    ok = *w > 0 && *h > 0 && *w <= 16384 && *h <= 16384;
    // Colour type 2 (RGB) without a transparency chunk is what SDL_image hands over without alpha.
    *opaque = head[25] == 2;
    // Walks the chunks up to the pixel data, at most 64 of them, so an odd file cannot hold the
    // loop. Each step skips the chunk's data and its 4-byte checksum.
    for (int guard = 0; ok && *opaque && guard < 64; ++guard) {
      uint8_t chunk[8];
      if (SDL_RWread(rw, chunk, 1, 8) != 8) break;
      const uint32_t len = be32(chunk);
      if (std::memcmp(chunk + 4, "IDAT", 4) == 0) break;
      if (std::memcmp(chunk + 4, "tRNS", 4) == 0) *opaque = false;
      if (SDL_RWseek(rw, int64_t(len) + 4, RW_SEEK_CUR) < 0) break;
    }
  }
  SDL_RWclose(rw);
  return ok;
}
}  // namespace

// The size is known at once without decoding, so sprites can be laid out. Keeping lazyPath_ is
// what marks the pixels as still to be read. The fallback can return null, as LoadFile does.
std::shared_ptr<Texture> Texture::LoadFileOnUse(const std::string& path) {
  int w = 0, h = 0;
  bool opaque = false;
  if (!ReadPngHeader(path, &w, &h, &opaque)) return LoadFile(path);  // not a PNG: read it now
  std::shared_ptr<Texture> t(new Texture());
  t->width_ = w;
  t->height_ = h;
  t->name_ = path;
  t->lazyPath_ = path;
  if (opaque) t->format_ = TextureFormat::RGB24;
  return t;
}

void Texture::DecodeFile() const {
  // The path is taken out before any work, so a file that fails is not tried again on the next
  // use.
  const std::string path = std::move(lazyPath_);
  lazyPath_.clear();
  EnsureImageLib();
  SDL_Surface* s = IMG_Load(path.c_str());
  SDL_Surface* rgba = s && s->format->format != SDL_PIXELFORMAT_RGBA32 ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : s;
  if (rgba != s && s) SDL_FreeSurface(s);
  const bool crop = lazyCrop_.w > 0;
  // With a cut, width_ and height_ already describe the cut, so the file is compared with the full
  // size recorded beside it.
  const int fileW = crop ? lazyCrop_.fullW : width_, fileH = crop ? lazyCrop_.fullH : height_;
  if (rgba && crop && rgba->w == fileW && rgba->h == fileH) {
    // Only the cut is kept: its rows, top row first as SDL stores them.
    SDL_Surface* cut = NewRGBASurface(width_, height_);
    if (cut) {
      // The cut's y counts from the bottom and SDL's rows from the top: in a picture 100 high, a
      // cut 30 high at y 10 starts at row 100 - (10 + 30) = 60.
      const int top = fileH - (lazyCrop_.y + height_);
      for (int row = 0; row < height_; ++row)
        std::memcpy(static_cast<uint8_t*>(cut->pixels) + size_t(row) * size_t(cut->pitch),
                    static_cast<const uint8_t*>(rgba->pixels) + size_t(top + row) * size_t(rgba->pitch) + size_t(lazyCrop_.x) * 4,
                    size_t(width_) * 4);
    }
    SDL_FreeSurface(rgba);
    rgba = cut;
  } else if (rgba && (rgba->w != fileW || rgba->h != fileH)) {
    SDL_FreeSurface(rgba);
    rgba = nullptr;
    Log::warn("image", path, "changed size since its header was read");
  } else if (!rgba) {
    Log::warn("cannot read image", path, ":", IMG_GetError());
  }
  if (!rgba) {
    // A failed decode becomes a magenta surface of the announced size, so sprite rectangles
    // already built on width_ and height_ still fit.
    rgba = NewRGBASurface(width_, height_);
    if (rgba) SDL_FillRect(rgba, nullptr, SDL_MapRGBA(rgba->format, 255, 0, 255, 255));
  }
  surface_ = rgba;
}

std::shared_ptr<Texture> Texture::LoadFromMemory(const void* data, size_t size, std::string name) {
  EnsureImageLib();
  // SDL takes the length as an int, hence the upper limit.
  if (!data || size == 0 || size > size_t(INT32_MAX)) {
    Log::warn("cannot read image", name, ": no data");
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
  // The 1 hands rw to SDL_image, which closes it on success and on failure. Decoding finishes in
  // this call, so data need not outlive it.
  SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!s) {
    Log::warn("cannot read image", name, ":", IMG_GetError());
    return nullptr;
  }
  return FromSurface(s, std::move(name));
}

std::shared_ptr<Texture> Texture::Placeholder() {
  // Built once, on first use, and shared from then on; the painting methods check placeholder_ so
  // that one caller cannot change it for the rest.
  static std::shared_ptr<Texture> p = [] {
    const int n = 64;
    std::shared_ptr<Texture> t(new Texture());
    t->surface_ = NewRGBASurface(n, n);
    t->width_ = t->height_ = n;
    t->placeholder_ = true;
    t->name_ = "placeholder";
    if (t->surface_) SDL_FillRect(t->surface_, nullptr, SDL_MapRGBA(t->surface_->format, 255, 0, 255, 255));
    return t;
  }();
  return p;
}

Color Texture::GetPixel(int x, int y) const {
  DecodeNow();
  if (!surface_ || !readable_ || x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
  // y counts from the bottom: in a 64 x 64 picture with 256-byte rows, pixel (2, 0) is in row 63,
  // at byte 63 * 256 + 8 = 16136.
  const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + (height_ - 1 - y) * surface_->pitch + x * 4;
  return Color::RGB(p[0], p[1], p[2], p[3]);
}

void Texture::SetPixel(int x, int y, Color c) {
  DecodeNow();
  if (placeholder_) return;  // shared by every missing picture: never painted on
  if (!surface_ || !readable_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = static_cast<uint8_t*>(surface_->pixels) + (height_ - 1 - y) * surface_->pitch + x * 4;
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

void Texture::SetPixels(const std::vector<Color>& pixels) {
  DecodeNow();
  if (placeholder_) return;  // shared by every missing picture: never painted on
  if (!surface_ || pixels.size() != size_t(width_) * size_t(height_)) {
    Log::warn("texture", name_, ": SetPixels got", pixels.size(), "pixels for", width_, "x", height_);
    return;
  }
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = static_cast<uint8_t*>(surface_->pixels) + (height_ - 1 - y) * surface_->pitch;
    const Color* src = &pixels[size_t(y) * width_];
    for (int x = 0; x < width_; ++x) {
      row[x * 4 + 0] = ToByte(src[x].r);
      row[x * 4 + 1] = ToByte(src[x].g);
      row[x * 4 + 2] = ToByte(src[x].b);
      row[x * 4 + 3] = ToByte(src[x].a);
    }
  }
}

// Unlike SetPixels and SetPixels32, this takes the top row first, as the surface stores it, so the
// rows are not flipped.
void Texture::SetPixelsRGBA(const uint8_t* rgba, size_t size) {
  DecodeNow();
  if (placeholder_) return;  // shared by every missing picture: never painted on
  if (!surface_ || !rgba || size != size_t(width_) * size_t(height_) * 4) {
    Log::warn("texture", name_, ": SetPixelsRGBA got", size, "bytes for", width_, "x", height_);
    return;
  }
  for (int y = 0; y < height_; ++y)
    std::memcpy(static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch, rgba + size_t(y) * width_ * 4,
                size_t(width_) * 4);
}

std::vector<Color32> Texture::GetPixels32() const {
  DecodeNow();
  std::vector<Color32> out;
  // An empty result means the pixels cannot be read; callers must check before indexing. Otherwise
  // the bottom row comes first, matching SetPixels32.
  if (!surface_ || !readable_) return out;
  out.resize(size_t(width_) * height_);
  for (int y = 0; y < height_; ++y)
    std::memcpy(&out[size_t(y) * width_],
                static_cast<const uint8_t*>(surface_->pixels) + (height_ - 1 - y) * surface_->pitch,
                size_t(width_) * 4);
  return out;
}

void Texture::SetPixels32(const std::vector<Color32>& pixels) {
  DecodeNow();
  if (placeholder_) return;  // shared by every missing picture: never painted on
  static_assert(sizeof(Color32) == 4);
  if (!surface_ || pixels.size() != size_t(width_) * size_t(height_)) {
    Log::warn("texture", name_, ": SetPixels32 got", pixels.size(), "pixels for", width_, "x", height_);
    return;
  }
  for (int y = 0; y < height_; ++y)
    std::memcpy(static_cast<uint8_t*>(surface_->pixels) + (height_ - 1 - y) * surface_->pitch,
                &pixels[size_t(y) * width_], size_t(width_) * 4);
}

bool Texture::SavePNG(const std::string& path) const {
  DecodeNow();
  EnsureImageLib();
  if (!surface_ || IMG_SavePNG(surface_, path.c_str()) != 0) {
    Log::warn("cannot write", path, ":", surface_ ? IMG_GetError() : "texture has no pixels");
    return false;
  }
  return true;
}

void Texture::SetFilterLinear(bool linear) {
  if (linear_ == linear) return;
  linear_ = linear;
  if (gpu_) SDL_SetTextureScaleMode(gpu_, linear && !softwareOwner_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

// A texture keeps one GPU copy, for one renderer. Asking with another renderer destroys it and
// uploads again, so alternating between two renderers costs an upload each time. The result stays
// owned by the texture.
SDL_Texture* Texture::GetTexture(SDL_Renderer* r) {
  if (!r) return nullptr;
  DecodeNow();  // first drawn: the pixels are needed now
  if (!surface_) return nullptr;
  if (gpu_ && gpuOwner_ == r) {
    // An existing copy is refreshed only when dirty_ is set; otherwise the pixels uploaded earlier
    // are drawn.
    if (dirty_) {
      SDL_UpdateTexture(gpu_, nullptr, surface_->pixels, surface_->pitch);
      dirty_ = false;
    }
    return gpu_;
  }
  ReleaseGpu();
  gpu_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width_, height_);
  if (!gpu_) {
    // Logged once per texture: the next draws would only repeat it.
    if (!gpuFailed_) Log::warn("renderer refused texture", name_, ":", SDL_GetError());
    gpuFailed_ = true;
    return nullptr;
  }
  gpuOwner_ = r;
  GpuHolders().insert(this);
  SDL_UpdateTexture(gpu_, nullptr, surface_->pixels, surface_->pitch);
  // This is the resting blend mode, which DrawTexture puts back after an additive draw.
  SDL_SetTextureBlendMode(gpu_, SDL_BLENDMODE_BLEND);
  // SDL's software renderer turns and scales about 3.5x slower with smoothing (200 turning
  // sprites: ~23 ms against ~6 ms a frame), so the fallback renderer samples nearest pixels.
  SDL_RendererInfo info;
  softwareOwner_ = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  SDL_SetTextureScaleMode(gpu_, linear_ && !softwareOwner_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  dirty_ = false;
  return gpu_;
}

// ---------------------------------------------------------------- sprites

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> tex) {
  if (!tex) tex = Texture::Placeholder();
  // The rectangle is measured before the move below empties tex.
  Rect r{0, 0, float(tex->width()), float(tex->height())};
  return Create(std::move(tex), r);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> tex, Rect rectPx, Vec2 pivot, float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  if (!tex) tex = Texture::Placeholder();
  s->name = tex->name();
  s->texture = std::move(tex);
  s->rect = rectPx;
  s->pivot = pivot;
  // Zero or a negative scale would break later divisions by it, so it falls back to 100.
  s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
  return s;
}

// ---------------------------------------------------------------- art cache

namespace Assets {
namespace {
struct Trim {
  std::shared_ptr<Texture> texture;  // the visible pixels only
  int fullW = 1, fullH = 1;          // the whole picture
  int x = 0, y = 0, w = 1, h = 1;    // the cut in it (bottom-left origin)
};
struct Cache {
  std::unordered_map<std::string, std::shared_ptr<Texture>> textures;
  std::unordered_map<std::string, std::shared_ptr<Sprite>> sprites;
  std::unordered_map<std::string, Trim> trims;
};
Cache& TheCache() {
  static Cache c;
  return c;
}
// Adds .png unless the name already ends in it. The caches are keyed by the name as given, so
// "hero" and "hero.png" become two entries for one file.
std::string FileFor(const std::string& name) {
  bool hasExt = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
  return Paths::FindAsset(hasExt ? name : name + ".png");
}
}  // namespace

std::shared_ptr<Texture> LoadTexture(const std::string& name) {
  Cache& c = TheCache();
  if (auto it = c.textures.find(name); it != c.textures.end()) return it->second;
  std::shared_ptr<Texture> t;
  std::string path = FileFor(name);
  if (path.empty()) {
    Log::warn("missing art", "'" + name + "'", "- drawing a magenta placeholder");
  } else {
    t = Texture::LoadFileOnUse(path);  // logs an unreadable file; decoded when first drawn
    if (t) t->SetName(name);
  }
  if (!t) t = Texture::Placeholder();
  // Failures are cached as well, so the warning appears once per name. A file added later is not
  // noticed until ClearCache.
  c.textures.emplace(name, t);
  return t;
}

// Callers asking for the same name share one Sprite object, so a change to its fields shows in all
// of them.
std::shared_ptr<Sprite> LoadSprite(const std::string& name) {
  Cache& c = TheCache();
  if (auto it = c.sprites.find(name); it != c.sprites.end()) return it->second;
  auto s = Sprite::Create(LoadTexture(name));
  s->name = name;
  c.sprites.emplace(name, s);
  return s;
}

// Where each cut picture's visible part lies, found once per process (a few numbers a picture):
// after the cache let go of a cut, it comes back without decoding the whole picture again.
static std::unordered_map<std::string, Trim>& TrimBoxes() {
  static std::unordered_map<std::string, Trim> boxes;
  return boxes;
}

// Keeps just the box around a picture's visible pixels and moves the pivot so it draws where the
// whole picture would. The cut texture is cached, but each call builds a new Sprite, since the
// pivot may differ. When the file cannot be found or read, LoadSprite answers instead and pivot is
// not used.
std::shared_ptr<Sprite> LoadSpriteTrimmed(const std::string& name, Vec2 pivot) {
  Cache& c = TheCache();
  auto it = c.trims.find(name);
  if (it == c.trims.end()) {
    std::string path = FileFor(name);
    if (path.empty()) return LoadSprite(name);  // logs and gives the placeholder
    Trim t;
    auto known = TrimBoxes().find(name);
    if (known != TrimBoxes().end()) {
      t = known->second;
      // Its header only, now; the cut is decoded when first drawn.
      t.texture = Texture::LoadFileOnUse(path);
      // decoded() is true when LoadFileOnUse fell back to reading the file at once; a pending cut
      // would then come too late. The size test catches a replaced file whose old box no longer
      // fits.
      if (t.texture && !t.texture->decoded() && t.texture->width() == t.fullW && t.texture->height() == t.fullH) {
        t.texture->lazyCrop_ = {t.fullW, t.fullH, t.x, t.y, t.w, t.h};
        // From here the texture reports the cut's size, and DecodeFile must produce exactly that
        // many pixels.
        t.texture->width_ = t.w;
        t.texture->height_ = t.h;
      } else {
        t.texture.reset();  // changed on disk: found again below
      }
    }
    if (!t.texture) {
      std::shared_ptr<Texture> whole = Texture::LoadFile(path);
      if (!whole) return LoadSprite(name);
      const int w = whole->width(), h = whole->height();
      const std::vector<Color32> px = whole->GetPixels32();  // bottom row first
      // Starts as an inside-out box that the first visible pixel replaces; x1 still at -1
      // afterwards means none was found.
      int x0 = w, y0 = h, x1 = -1, y1 = -1;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (px[size_t(y) * size_t(w) + size_t(x)].a != 0) {
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
          }
      if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // nothing visible: one clear pixel
      t.fullW = w;
      t.fullH = h;
      t.x = x0;
      t.y = y0;
      // Both edges are inclusive, hence the + 1: visible columns 3 to 7 give a width of 5.
      t.w = x1 - x0 + 1;
      t.h = y1 - y0 + 1;
      std::vector<Color32> cut(size_t(t.w) * size_t(t.h));
      for (int y = 0; y < t.h; ++y)
        std::memcpy(&cut[size_t(y) * size_t(t.w)], &px[size_t(y0 + y) * size_t(w) + size_t(x0)], size_t(t.w) * sizeof(Color32));
      t.texture = Texture::Create(t.w, t.h);
      t.texture->SetPixels32(cut);
      Trim box = t;
      // The remembered box must not hold the texture, or its pixels would outlive the cache and
      // ReleaseUnused could not see it as unused.
      box.texture.reset();
      TrimBoxes()[name] = box;
    }
    t.texture->SetName(name);
    it = c.trims.emplace(name, std::move(t)).first;
  }
  const Trim& t = it->second;
  // The pivot is turned into pixels of the whole picture, shifted by the cut and scaled to it. For
  // a 100 x 80 picture cut to 50 x 40 at (20, 10), a pivot of (0.5, 0.5) becomes (30 / 50, 30 /
  // 40) = (0.6, 0.75). It may fall outside 0 to 1.
  const float cw = float(t.w), ch = float(t.h);
  auto s = Sprite::Create(t.texture, Rect{0, 0, cw, ch},
                          {(pivot.x * float(t.fullW) - float(t.x)) / cw, (pivot.y * float(t.fullH) - float(t.y)) / ch});
  s->name = name;
  return s;
}

std::vector<std::shared_ptr<Sprite>> LoadSpriteFrames(const std::string& baseName) {
  std::vector<std::shared_ptr<Sprite>> out;
  for (int i = 0;; ++i) {
    std::string n = baseName + "_" + std::to_string(i);
    // Frames must be numbered from 0 without gaps: with _0, _1 and _3 present, the result has two
    // frames. The list is never empty, because the plain name fills in below.
    if (!Exists(n)) break;
    out.push_back(LoadSprite(n));
  }
  if (out.empty()) out.push_back(LoadSprite(baseName));
  return out;
}

bool Exists(const std::string& name) {
  Cache& c = TheCache();
  // A cached name is answered without a disk lookup, and a cached placeholder counts as not
  // existing.
  if (auto it = c.textures.find(name); it != c.textures.end()) return !it->second->isPlaceholder();
  return !FileFor(name).empty();
}

// Objects still holding a sprite or texture keep it alive; a later load of that name makes a
// separate one. The remembered trim boxes stay.
void ClearCache() {
  TheCache().textures.clear();
  TheCache().sprites.clear();
  TheCache().trims.clear();
}

size_t ReleaseUnused() {
  Cache& c = TheCache();
  size_t gone = 0;
  // Sprites first: a sprite only the cache holds still holds its texture.
  for (auto it = c.sprites.begin(); it != c.sprites.end();) {
    // A count of 1 means the cache is the last holder. The result counts entries, so a sprite and
    // its texture released together add 2.
    if (it->second.use_count() == 1) {
      it = c.sprites.erase(it);
      ++gone;
    } else {
      ++it;
    }
  }
  for (auto it = c.trims.begin(); it != c.trims.end();) {
    if (it->second.texture.use_count() == 1) {
      it = c.trims.erase(it);
      ++gone;
    } else {
      ++it;
    }
  }
  for (auto it = c.textures.begin(); it != c.textures.end();) {
    // The placeholder is shared process-wide; forgetting its entry would only log the miss again.
    if (it->second.use_count() == 1 && !it->second->isPlaceholder()) {
      it = c.textures.erase(it);
      ++gone;
    } else {
      ++it;
    }
  }
  return gone;
}

size_t CachedCount() { return TheCache().textures.size(); }
}  // namespace Assets

// ---------------------------------------------------------------- drawing

namespace {
// Both are 0 until SetDrawBounds is called; drawing still works then, but no pixels are counted.
int g_boundsW = 0, g_boundsH = 0;
double g_drawnPixels = 0;
}  // namespace

void SetDrawBounds(int width, int height) {
  g_boundsW = width;
  g_boundsH = height;
}

double TakeDrawnPixels() {
  // Reading resets the total, so each call gives the pixels drawn since the one before.
  double n = g_drawnPixels;
  g_drawnPixels = 0;
  return n;
}

void DrawTexture(SDL_Renderer* r, Texture& tex, const Rect& srcPx, const SDL_FRect& dstPx, float angleDeg,
                 SDL_FPoint center, Color tint, bool flipX, bool flipY, bool additive) {
  // Invisible draws stop before GetTexture, so they do not cause a picture to be decoded or
  // uploaded.
  if (!r || tint.a <= 0.f || dstPx.w == 0.f || dstPx.h == 0.f) return;
  SDL_Texture* t = tex.GetTexture(r);
  if (!t) return;
  // An empty source rectangle means the whole texture. Otherwise y is flipped: in a texture 64
  // high, a 16-high part at y 0 starts at SDL row 64 - 0 - 16 = 48.
  SDL_Rect src{0, 0, tex.width(), tex.height()};
  if (srcPx.w > 0 && srcPx.h > 0) {
    src.x = int(std::lround(srcPx.x));
    src.w = int(std::lround(srcPx.w));
    src.h = int(std::lround(srcPx.h));
    src.y = tex.height() - int(std::lround(srcPx.y)) - src.h;  // bottom-left origin -> SDL rows
  }
  SDL_FRect dst = dstPx;
  // A negative size is a mirror: SDL wants positive sizes and a flip flag.
  if (dst.w < 0) {
    // The turning point has to stay put on screen. With x 100, width -40 and centre 10, the box
    // becomes x 60, width 40 and centre 30, which is still at 90. Toggling the flag lets a mirror
    // and flipX cancel out.
    dst.x += dst.w;
    dst.w = -dst.w;
    center.x = dst.w - center.x;
    flipX = !flipX;
  }
  if (dst.h < 0) {
    dst.y += dst.h;
    dst.h = -dst.h;
    center.y = dst.h - center.y;
    flipY = !flipY;
  }
  // Tint and opacity stay on the shared SDL texture, so they are set for each draw, even a plain
  // white one.
  SDL_SetTextureColorMod(t, ToByte(tint.r), ToByte(tint.g), ToByte(tint.b));
  SDL_SetTextureAlphaMod(t, ToByte(tint.a));
  int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  if (additive) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_ADD);
  SDL_RenderCopyExF(r, t, &src, &dst, angleDeg, &center, SDL_RendererFlip(flip));
  if (additive) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  // A turned quad keeps its area; its clipping is counted by its unturned box.
  const float cx0 = std::max(0.f, dst.x), cy0 = std::max(0.f, dst.y);
  const float cx1 = std::min(float(g_boundsW), dst.x + dst.w), cy1 = std::min(float(g_boundsH), dst.y + dst.h);
  // Overlapping draws add up, so the total can exceed the screen's area. With bounds of 800 x 600,
  // a 100 x 50 box at x -20, y 0 adds 80 * 50 = 4000.
  if (cx1 > cx0 && cy1 > cy0) g_drawnPixels += double(cx1 - cx0) * double(cy1 - cy0);
}

}  // namespace engine
