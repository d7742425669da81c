/*
 * Does on the CPU what a material's shader name asks for. Resolve either passes the main texture
 * through, greys its pixels or has DecodeChromaPack rebuild colour from two planes. The last
 * picture made is kept with the inputs it came from and reused while they match.
 */
#include "engine/Material.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Texture.h"

namespace engine {

namespace {
// Clamps because the colour conversion can leave 0..1: 1.2 gives 306, stored as 255. Rounds to
// nearest, so 0.5 gives 128.
uint8_t Byte(float v) { return uint8_t(std::clamp(std::lround(v * 255.f), 0L, 255L)); }
}  // namespace

void Material::SetTexture(const std::string& slot, std::shared_ptr<Texture> tex) {
  // A null texture empties the slot, so the map holds no null entries.
  if (tex) textures_[slot] = std::move(tex);
  else textures_.erase(slot);
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& slot) const {
  auto it = textures_.find(slot);
  return it == textures_.end() ? nullptr : it->second;
}

std::shared_ptr<Texture> Material::DecodeChromaPack(const Texture& luma, const Texture& chroma, bool greyscale) {
  const int w = luma.width(), h = luma.height();
  // The raw sizes, one byte a luma pixel and two a chroma pixel, are checked because the loops
  // below index the planes without further tests. An odd luma size fails too, as no chroma size
  // doubles to it.
  if (luma.format() != TextureFormat::Alpha8 || chroma.format() != TextureFormat::RGBA4444 ||
      chroma.width() * 2 != w || chroma.height() * 2 != h ||
      luma.rawData().size() != size_t(w) * size_t(h) ||
      chroma.rawData().size() != size_t(chroma.width()) * size_t(chroma.height()) * 2) {
    Log::warn("ChromaPack: planes", luma.name(), "and", chroma.name(), "do not fit together");
    return nullptr;
  }
  const uint8_t* Y = luma.rawData().data();
  const uint8_t* C = chroma.rawData().data();
  const int cw = chroma.width();
  std::vector<Color32> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float yy = Y[size_t(y) * w + x] / 255.f;
      Color32& o = px[size_t(y) * w + x];
      o.a = 255;
      if (greyscale) {
        o.r = o.g = o.b = Byte(yy);
        continue;
      }
      // One chroma pixel serves a 2x2 block: with cw = 4, pixel (5, 3) reads entry 1 * 4 + 2 = 6,
      // at byte 12.
      const uint8_t* c = C + (size_t(y / 2) * cw + x / 2) * 2;
      // Stored around the middle of the byte range; taking off 0.5 makes them signed, so a byte
      // near 128 adds almost no colour.
      float cr = c[0] / 255.f - 0.5f, cb = c[1] / 255.f - 0.5f;
      o.r = Byte(yy + 1.402f * cr);
      o.g = Byte(yy - 0.344136f * cb - 0.714136f * cr);
      o.b = Byte(yy + 1.772f * cb);
    }
  }
  auto out = Texture::Create(w, h);
  out->SetPixels32(px);
  out->SetName(luma.name());
  return out;
}

std::shared_ptr<Texture> Material::Resolve(const std::shared_ptr<Texture>& main) const {
  if (!main) return nullptr;
  const bool grey = IsKeywordEnabled("GREYSCALE");
  if (shaderName != "ChromaPack/Opaque" && shaderName != "UI/GreyScale") return main;
  auto second = GetTexture("_SecondTex");
  // A null result is no cache hit, so a decode that failed is tried again at the next call.
  if (resolved_ && resolvedMain_ == main.get() && resolvedSecond_ == second.get() && resolvedShader_ == shaderName &&
      resolvedGrey_ == grey)
    return resolved_;
  std::shared_ptr<Texture> made;
  if (shaderName == "ChromaPack/Opaque") {
    if (second) made = DecodeChromaPack(*main, *second, grey);
  } else {
    std::vector<Color32> px = main->GetPixels32();
    if (!px.empty()) {
      // The channels are 0..255 here, so the sum is divided before Byte scales it up again: pure
      // red gives 76. Alpha is kept.
      for (auto& c : px) c.r = c.g = c.b = Byte((0.299f * c.r + 0.587f * c.g + 0.114f * c.b) / 255.f);
      made = Texture::Create(main->width(), main->height());
      made->SetPixels32(px);
    } else {
      made = main;  // a device-only picture cannot be read back: drawn as it is
    }
  }
  resolved_ = made;
  resolvedMain_ = main.get();
  resolvedSecond_ = second.get();
  resolvedShader_ = shaderName;
  resolvedGrey_ = grey;
  return made;
}

}  // namespace engine
