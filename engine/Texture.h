#pragma once
// Textures, sprites and the art cache.
//
// A Texture keeps its pixels on the CPU (an RGBA32 SDL_Surface) and makes the GPU copy lazily,
// the first time a renderer draws it, so art loads and can be inspected with no window at all.
// Pixel coordinates in this API (sprite rects, GetPixel/SetPixel) have their origin at the
// bottom-left of the image with y up, like the world; DrawTexture converts for SDL.
//
// Everything here is for the main thread (the one that runs the frame).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;
struct SDL_FRect;
struct SDL_FPoint;

namespace engine {

// One pixel as stored: 8-bit red, green, blue, alpha.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color32&) const = default;
};

struct Sprite;
class Texture;
namespace Assets {
std::shared_ptr<Sprite> LoadSpriteTrimmed(const std::string& name, Vec2 pivot);
}

// How a texture's pixels are laid out. Pictures are kept as RGBA32 in memory whatever the file
// had; `RGB24` marks a picture whose file carried no alpha (a JPEG, an RGB PNG), so code that packs
// opaque pictures can tell them apart. `Alpha8` (one byte a pixel) and `RGBA4444` (two bytes a
// pixel) are raw planes: their bytes are kept as given and drawn only through a material that
// knows what they mean (see RawImage's chroma pack drawing).
enum class TextureFormat { RGBA32, RGB24, Alpha8, RGBA4444 };

class Texture {
 public:
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // A blank texture (every pixel `fill`). Sizes below 1 are raised to 1.
  static std::shared_ptr<Texture> Create(int width, int height, Color fill = Color::Clear());
  // Takes ownership of `surface` (any format; converted to RGBA32). Null or unconvertible
  // surfaces give a 1x1 placeholder and a log line.
  static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, std::string name = {});
  // Loads an image file (PNG, ...). Returns null and logs when the file cannot be read.
  static std::shared_ptr<Texture> LoadFile(const std::string& path);
  // A PNG file whose size (and whether it is opaque) is read from its header now and whose pixels
  // are decoded when something first needs them (a draw, a pixel read or write). Null and a log
  // line when the file is no PNG; a file that breaks later decodes to magenta, logged.
  static std::shared_ptr<Texture> LoadFileOnUse(const std::string& path);
  // Decodes an image file held in memory (PNG, JPEG, ...). Null and a log line when it is not one.
  static std::shared_ptr<Texture> LoadFromMemory(const void* data, size_t size, std::string name = {});
  // The shared magenta stand-in for missing art (isPlaceholder() is true).
  static std::shared_ptr<Texture> Placeholder();
  // A raw plane (Alpha8 or RGBA4444) of zero bytes; fill it with LoadRawTextureData. Other formats
  // give an RGBA32 blank.
  static std::shared_ptr<Texture> CreateRaw(int width, int height, TextureFormat format);

  TextureFormat format() const { return format_; }
  // Raw planes: replaces the bytes (width*height*bytes-per-pixel, else logged and ignored).
  void LoadRawTextureData(const uint8_t* data, size_t size);
  const std::vector<uint8_t>& rawData() const { return raw_; }
  // False once the pixels were given to the device only: reads give Clear and writes are ignored.
  bool readable() const { return readable_; }
  void MakeNoLongerReadable() { readable_ = false; }
  // Frees the pixels at once (they shrink to one empty pixel) and any GPU copy; what is left is a
  // 1x1 texture that draws nothing. For pictures dropped while something may still hold them.
  void FreePixels();
  // A new texture with the same size, format and pixels (readable or not), no GPU copy yet.
  std::shared_ptr<Texture> Copy() const;
  // Bytes the pixels take in memory (CPU copy or raw plane); 0 for pixels not decoded yet.
  size_t memoryBytes() const;
  // False for a picture loaded on use whose pixels have not been needed yet.
  bool decoded() const { return lazyPath_.empty(); }
  // Every texture alive in the process, and the bytes their pixels take (what the art costs).
  static size_t LiveCount();
  static size_t LiveBytes();

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  // True for the magenta stand-in given for art that could not be found.
  bool isPlaceholder() const { return placeholder_; }

  // CPU copy, RGBA32 (bytes R,G,B,A in memory), rows top to bottom as SDL stores them.
  SDL_Surface* surface() const {
    DecodeNow();
    return surface_;
  }

  // Pixel access (x right, y up from the bottom-left). Out-of-range reads give Clear, writes are
  // ignored, and so are writes to the shared placeholder. Writes show on screen after Apply().
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  // Replaces every pixel: width*height colours, bottom row first (as GetPixel counts rows).
  // A wrong count is logged and ignored.
  void SetPixels(const std::vector<Color>& pixels);
  // Raw RGBA8 bytes, top row first (as image files store them); size must be width*height*4.
  void SetPixelsRGBA(const uint8_t* rgba, size_t size);
  // Every pixel as bytes, bottom row first (index x + y * width), for code that edits many pixels.
  std::vector<Color32> GetPixels32() const;
  void SetPixels32(const std::vector<Color32>& pixels);
  // Writes the CPU copy as a PNG file; false (and a log line) on failure.
  bool SavePNG(const std::string& path) const;
  // Uploads pending pixel writes to the GPU copy (the next draw re-uploads).
  void Apply() { dirty_ = true; }

  // The GPU copy for `r`, made or refreshed on demand; null if the renderer refuses it.
  SDL_Texture* GetTexture(SDL_Renderer* r);
  // Drops every GPU copy made for `r` (its renderer is about to be destroyed).
  static void ReleaseAllFor(SDL_Renderer* r);

  // Linear (smooth) or nearest-neighbour sampling when scaled; linear by default. SDL's software
  // renderer always samples nearest (smoothing costs it more than a frame's budget).
  void SetFilterLinear(bool linear);
  bool filterLinear() const { return linear_; }

 private:
  Texture();
  void ReleaseGpu();
  // Decodes a picture loaded on use, once (pixels are state the const readers may fill in).
  void DecodeNow() const {
    if (!lazyPath_.empty()) DecodeFile();
  }
  void DecodeFile() const;
  mutable SDL_Surface* surface_ = nullptr;
  mutable std::string lazyPath_;  // the file still to decode
  // A part of the file to keep (bottom-left origin), for a cut picture; w 0 keeps all of it.
  struct Crop {
    int fullW = 0, fullH = 0, x = 0, y = 0, w = 0, h = 0;
  };
  Crop lazyCrop_;
  friend std::shared_ptr<Sprite> Assets::LoadSpriteTrimmed(const std::string&, Vec2);
  SDL_Texture* gpu_ = nullptr;
  SDL_Renderer* gpuOwner_ = nullptr;
  int width_ = 0, height_ = 0;
  bool dirty_ = false;
  bool placeholder_ = false;
  bool linear_ = true;
  bool gpuFailed_ = false;
  bool softwareOwner_ = false;
  bool readable_ = true;
  TextureFormat format_ = TextureFormat::RGBA32;
  std::vector<uint8_t> raw_;
  std::string name_;
};

// A region of a texture drawn as one picture. World size = rect size / pixelsPerUnit.
struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect;               // pixels in the texture, origin bottom-left
  Vec2 pivot{0.5f, 0.5f};  // 0..1 within rect; the point placed at the object's position
  float pixelsPerUnit = 100;
  std::string name;

  Vec2 sizeUnits() const { return {rect.w / pixelsPerUnit, rect.h / pixelsPerUnit}; }
  bool isPlaceholder() const { return texture && texture->isPlaceholder(); }

  // A sprite over the whole texture (or `rect` of it).
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> tex);
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> tex, Rect rectPx,
                                        Vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100);
};

// Anything whose picture an animation can swap frame by frame (sprite renderers, UI images).
class SpriteSwappable {
 public:
  virtual ~SpriteSwappable() = default;
  virtual void SetAnimatedSprite(std::shared_ptr<Sprite> sprite) = 0;
};

// Art by relative name without extension ("knife/knife_0" -> the first asset folder that has
// "knife/knife_0.png"). Cached by name. Missing art is logged once per name and replaced by a
// magenta placeholder: these never return null.
namespace Assets {
std::shared_ptr<Texture> LoadTexture(const std::string& name);
std::shared_ptr<Sprite> LoadSprite(const std::string& name);
// The picture cut down to its visible pixels (alpha above 0), for art that is mostly clear (the
// target's burst pieces and cracks): only the cut is kept. `pivot` is a point of the whole picture
// (0..1 of its size); the sprite puts the same picture point there, so it lands where the whole
// picture would. Missing art gives the placeholder, as LoadSprite does.
std::shared_ptr<Sprite> LoadSpriteTrimmed(const std::string& name, Vec2 pivot = {0.5f, 0.5f});
// Frames "name_0", "name_1", ... until one is missing (at least one entry, maybe a placeholder).
std::vector<std::shared_ptr<Sprite>> LoadSpriteFrames(const std::string& baseName);
// True if the art exists (without logging).
bool Exists(const std::string& name);
// Forgets every cached entry (tests; art replaced on disk).
void ClearCache();
// Forgets the entries nothing outside the cache holds any more (a scene change calls it once the
// old scene is gone, so the art of scenes no longer shown is freed); returns how many went.
size_t ReleaseUnused();
// Pictures the cache holds now.
size_t CachedCount();
}  // namespace Assets

// Draws a texture region on the renderer's current target.
//   srcPx   region in texture pixels (origin bottom-left); w or h <= 0 means the whole texture
//   dstPx   destination in target pixels, SDL style (origin top-left, y down)
//   angleDeg  clockwise on screen, about `center` (relative to dstPx's top-left), as SDL rotates
//   tint    multiplies the texture colour; tint.a is the opacity
//   additive  adds the tinted texture to what is below (a glow or a flash) instead of blending
// Does nothing (no log) for a fully transparent tint or an empty destination.
void DrawTexture(SDL_Renderer* r, Texture& tex, const Rect& srcPx, const SDL_FRect& dstPx,
                 float angleDeg, SDL_FPoint center, Color tint, bool flipX, bool flipY, bool additive = false);

// Pixels DrawTexture has covered (each quad's area within the target's bounds) since the last
// take: what the renderer's frame statistics count as overdraw.
void SetDrawBounds(int width, int height);
double TakeDrawnPixels();

}  // namespace engine
