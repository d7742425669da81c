/*
 * Turns grids of integers into small textures and colours them on the CPU. ConvertDataToImage
 * packs each value into bytes, GetMaterial pairs the resulting texture with a shader name and, in
 * palette mode, the palette, and UIMaterial::Shade, called from DataVisualizerImage::DrawUI, looks
 * the bytes up again. A non-null paletteData selects grey mode in both ConvertDataToImage and
 * GetMaterial, so the image and its material must be made in the same mode. The tables built by
 * the palette constructor encode what Texel decodes; change them together.
 */
#include "util/DataToColorVisualizer.h"

#include <algorithm>

#include "engine/Log.h"
#include "util/BitwiseUtil.h"

namespace {

std::shared_ptr<std::vector<uint8_t>> Identity(int capacity) {
  auto t = std::make_shared<std::vector<uint8_t>>(size_t(std::max(capacity, 0)));
  // The cast wraps above 255, so in a larger table entry 300 holds 44.
  for (size_t i = 0; i < t->size(); ++i) (*t)[i] = uint8_t(i);
  return t;
}

bool IsIdentity(const std::vector<uint8_t>& t) {
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] != uint8_t(i)) return false;
  return true;
}

// Nearest texel at a normalised byte coordinate, clamped at the edges.
int Texel(uint8_t coord, int size) { return std::clamp(int(float(coord) / 255.f * float(size)), 0, size - 1); }

}  // namespace

std::shared_ptr<engine::Texture> UIMaterial::GetTexture(const std::string& name) const {
  auto it = textures.find(name);
  return it == textures.end() ? nullptr : it->second;
}

std::shared_ptr<engine::Texture> UIMaterial::Shade() const {
  std::shared_ptr<engine::Texture> main = GetTexture("_MainTex");
  if (!main) return nullptr;
  std::shared_ptr<engine::Texture> pal = GetTexture("_PaletteTex");
  // Without shading the result is the main texture itself, not a copy, so changes to it reach the
  // material's texture too.
  if (shader == kDefault || !pal) {
    if (shader != kDefault) engine::Log::warn("UIMaterial:", shader, "has no _PaletteTex; drawn as it is");
    return main;
  }
  const int w = main->width(), h = main->height();
  const int pw = pal->width(), ph = pal->height();
  std::vector<engine::Color32> cells = main->GetPixels32();
  std::vector<engine::Color32> colours = pal->GetPixels32();
  const bool rg = shader == kPaletteRG;
  for (auto& c : cells) {
    int x = Texel(c.r, pw);
    // One-row palettes have only row 0; the two-coordinate image carries the row in green.
    int y = rg ? Texel(c.g, ph) : 0;
    c = colours[size_t(x + y * pw)];
  }
  auto out = engine::Texture::Create(w, h);
  out->SetPixels32(cells);
  // Each pixel stands for one data cell, so filtering would blend neighbouring cells into colours
  // the palette doesn't have.
  out->SetFilterLinear(false);
  out->SetName(main->name() + " (" + shader + ")");
  out->Apply();
  return out;
}

void DataVisualizerImage::DrawUI(const engine::UI::DrawContext& ctx, const engine::UI::Frame& frame, float alpha) {
  if (material) {
    std::vector<engine::Texture*> from;
    // The map iterates in key order, so the pointer list is comparable from one draw to the next.
    // Only pointers are compared: new pixels in the same texture, or a new shader name alone, show
    // up after Refresh().
    for (auto& [name, t] : material->textures) from.push_back(t.get());
    // A null texture, as Shade gives without a main texture, makes the next draw try again.
    if (from != shadedFrom_ || !texture) {
      texture = material->Shade();
      shadedFrom_ = std::move(from);
    }
  }
  RawImage::DrawUI(ctx, frame, alpha);
}

// Leaves paletteData null, which is what marks palette mode. A refused palette is never stored, so
// GetMaterial then falls back to the default shader.
DataToColorVisualizer::DataToColorVisualizer(std::shared_ptr<engine::Texture> paletteTexture) {
  if (!paletteTexture) {
    engine::Log::error("DataToColorVisualizer: no palette texture");
    valid_ = false;
    return;
  }
  const int w = paletteTexture->width(), h = paletteTexture->height();
  if (!BitwiseUtil::IsPowerOf2(w) || !BitwiseUtil::IsPowerOf2(h)) {
    engine::Log::error("Not Power of 2: width=" + std::to_string(w) + " height=" + std::to_string(h));
    valid_ = false;
    return;
  }
  if (w > PaletteSizeLimit || h > PaletteSizeLimit) {
    engine::Log::error("Palette is larger than " + std::to_string(PaletteSizeLimit) + ":  width=" + std::to_string(w) +
                       " height=" + std::to_string(h));
    valid_ = false;
    return;
  }
  palette = std::move(paletteTexture);
  // The texture is shared with the caller, who sees its filtering change as well.
  palette->SetFilterLinear(false);
  isPalette2D = h >= 2;
  if (isPalette2D) {
    // A value's low bits choose the column and the bits above them the row. For a 16 x 4 palette
    // the masks are 15 and 3 and the shift is 4, so 37 is column 5, row 2.
    maskForLowByte = w - 1;
    rightShiftForHighByte = BitwiseUtil::GetShift(w);
    maskForHighByte = h - 1;
    const int shiftH = BitwiseUtil::GetShift(h);
    widthLut.resize(size_t(w));
    heightLut.resize(size_t(h));
    // Spreads the columns over 0..255, with 127 added so that the byte falls near the middle of
    // its texel and survives Texel's truncation. With w = 16, column 5 gives (1280 + 127) >> 4 =
    // 87, and Texel computes 87 / 255 * 16 = 5.46, back to 5.
    for (int i = 0; i < w; ++i) widthLut[size_t(i)] = uint8_t((i * 256 + 127) >> rightShiftForHighByte);
    for (int i = 0; i < h; ++i) heightLut[size_t(i)] = uint8_t((i * 256 + 127) >> shiftH);
  }
}

DataToColorVisualizer::DataToColorVisualizer() : DataToColorVisualizer(PaletteDataDefaultCapacity) {}

DataToColorVisualizer::DataToColorVisualizer(int capacity) {
  paletteData = Identity(capacity);
  // The flag lets Grey skip the table, so it may be set only for 256 identity entries. A negative
  // capacity gives an empty table.
  isDefaultPaletteData = capacity == PaletteDataDefaultCapacity;
}

DataToColorVisualizer::DataToColorVisualizer(const std::vector<uint8_t>& table) {
  paletteData = std::make_shared<std::vector<uint8_t>>(table);
  isDefaultPaletteData = table.size() == size_t(PaletteDataDefaultCapacity) && IsIdentity(table);
}

void DataToColorVisualizer::SetPaletteData(int x, int toGrey) {
  if (!paletteData || x < 0 || x >= int(paletteData->size())) {
    engine::Log::error("DataToColorVisualizer: grey table entry " + std::to_string(x) + " is outside the table");
    return;
  }
  (*paletteData)[size_t(x)] = uint8_t(toGrey);
  // The flag is only ever cleared here; writing the identity value back later keeps the table
  // lookup, with its range check, in use.
  if (uint8_t(toGrey) != uint8_t(x)) isDefaultPaletteData = false;
}

// Installing any table, or null, also moves a palette visualizer into grey mode, since paletteData
// is no longer null. With copy false, later single-entry edits write into the caller's table.
void DataToColorVisualizer::SetPaletteData(std::shared_ptr<std::vector<uint8_t>> table, bool copy) {
  if (!table) {
    paletteData = Identity(PaletteDataDefaultCapacity);
    isDefaultPaletteData = true;
    return;
  }
  paletteData = copy ? std::make_shared<std::vector<uint8_t>>(*table) : std::move(table);
  isDefaultPaletteData = paletteData->size() == size_t(PaletteDataDefaultCapacity) && IsIdentity(*paletteData);
}

uint8_t DataToColorVisualizer::Grey(int32_t v) const {
  // The identity table wraps instead of checking the range: 300 gives 44 and -1 gives 255. With
  // any other table, values outside it give 0.
  if (isDefaultPaletteData) return uint8_t(v & 0xFF);
  if (v >= 0 && v < int32_t(paletteData->size())) return (*paletteData)[size_t(v)];
  // Logged once per visualizer, as a single grid could otherwise produce a message for every cell.
  if (!warnedRange_) {
    engine::Log::error("DataToColorVisualizer: value " + std::to_string(v) + " is outside the grey table of " +
                       std::to_string(paletteData->size()));
    warnedRange_ = true;
  }
  return 0;
}

std::shared_ptr<engine::Texture> DataToColorVisualizer::ConvertMappedBytesToImage(const std::vector<uint8_t>& bytes,
                                                                                  int width, int height,
                                                                                  ImageFormat format) {
  const size_t channels = format == ImageFormat::OneChannel ? 1 : 3;
  // Surplus bytes are accepted and ignored; a 4 x 2 image needs 8 bytes with one channel and 24
  // with two coordinates.
  if (width <= 0 || height <= 0 || bytes.size() < size_t(width) * size_t(height) * channels) {
    engine::Log::error("DataToColorVisualizer: " + std::to_string(bytes.size()) + " bytes do not fill " +
                       std::to_string(width) + "x" + std::to_string(height));
    return nullptr;
  }
  std::vector<engine::Color32> px(size_t(width) * size_t(height));
  for (size_t i = 0; i < px.size(); ++i) {
    if (channels == 1) px[i] = {bytes[i], bytes[i], bytes[i], 255};
    else px[i] = {bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2], 255};
  }
  auto tex = engine::Texture::Create(width, height);
  tex->SetPixels32(px);
  tex->SetFilterLinear(false);
  tex->Apply();
  return tex;
}

std::shared_ptr<engine::Texture> DataToColorVisualizer::ConvertDataToImage(const std::vector<int32_t>& data, int width,
                                                                           int height) {
  if (!valid_) {
    engine::Log::error("DataToColorVisualizer: the palette was refused; nothing to convert with");
    return nullptr;
  }
  if (width <= 0 || height <= 0 || data.size() < size_t(width) * size_t(height)) {
    engine::Log::error("DataToColorVisualizer: " + std::to_string(data.size()) + " values do not fill " +
                       std::to_string(width) + "x" + std::to_string(height));
    return nullptr;
  }
  const size_t n = size_t(width) * size_t(height);
  std::vector<uint8_t> bytes;
  // The grey table takes precedence over a palette, and GetMaterial tests in the same order.
  if (paletteData) {
    bytes.resize(n);
    // The mapping functions walk the whole input, so it is cut to the n values that the image
    // shows.
    std::vector<int32_t> cells(data.begin(), data.begin() + long(n));
    MapDataWithPalette(cells, bytes, 0, 1);
    return ConvertMappedBytesToImage(bytes, width, height, ImageFormat::OneChannel);
  }
  if (isPalette2D) {
    // Three bytes per cell, of which the mapping fills the first two; the zero fill leaves blue at
    // 0.
    bytes.assign(n * 3, 0);
    std::vector<int32_t> cells(data.begin(), data.begin() + long(n));
    MapDataToPaletteUV(cells, bytes, 0, 3);
    return ConvertMappedBytesToImage(bytes, width, height, ImageFormat::TwoCoordinates);
  }
  bytes.resize(n);
  // A one-row palette is indexed by the byte alone, so only the value's low 8 bits count.
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(data[i] & 0xFF);
  return ConvertMappedBytesToImage(bytes, width, height, ImageFormat::OneChannel);
}

void DataToColorVisualizer::MapDataWithPalette(const std::vector<int32_t>& data, std::vector<uint8_t>& dst, int offset,
                                               int stride) const {
  if (!paletteData || offset < 0 || stride < 1) return;
  for (size_t i = 0; i < data.size(); ++i) {
    size_t at = size_t(offset) + i * size_t(stride);
    // dst is never resized: mapping stops at its end, leaving the remaining values unwritten.
    if (at >= dst.size()) break;
    dst[at] = Grey(data[i]);
  }
}

void DataToColorVisualizer::MapDataToPaletteUV(const std::vector<int32_t>& data, std::vector<uint8_t>& dst, int offset,
                                               int stride) const {
  if (!isPalette2D || offset < 0 || stride < 1) return;
  for (size_t i = 0; i < data.size(); ++i) {
    size_t at = size_t(offset) + i * size_t(stride);
    // Both coordinate bytes must fit, so a pair is never half written. With offset 0 and stride 3,
    // value 2 goes to bytes 6 and 7.
    if (at + 1 >= dst.size()) break;
    int32_t v = data[i];
    dst[at] = widthLut[size_t(v & maskForLowByte)];
    dst[at + 1] = heightLut[size_t((v >> rightShiftForHighByte) & maskForHighByte)];
  }
}

std::shared_ptr<UIMaterial> DataToColorVisualizer::GetMaterial(std::shared_ptr<engine::Texture> texture) const {
  auto m = std::make_shared<UIMaterial>();
  // A grey image needs no palette lookup, so the default shader shows it unchanged.
  if (paletteData || !palette) {
    m->shader = UIMaterial::kDefault;
  } else {
    m->shader = isPalette2D ? UIMaterial::kPaletteRG : UIMaterial::kPaletteA;
    m->SetTexture("_PaletteTex", palette);
  }
  m->SetTexture("_MainTex", std::move(texture));
  return m;
}
