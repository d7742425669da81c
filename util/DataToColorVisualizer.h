#pragma once
// Turns a grid of integers (a map of cell kinds, say) into a small texture that a UI material
// colours: either each value goes through a grey table into a one-channel image, or each value
// becomes two texture coordinates pointing into a palette of up to 256 x 256 colours.
//
// Our renderer has no programmable shaders, so the materials' shaders run on the CPU:
// UIMaterial::Shade() gives the picture the shader would draw, and DataVisualizerImage shows it.
// One-channel images store their byte in red, green and blue (they look grey as they are); the
// coordinate image stores u in red and t in green. Pixel (x, y) holds data[x + y * width],
// row 0 at the bottom, as raw texture data is laid out.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Texture.h"
#include "engine/UIGraphics.h"

// A UI material: a shader name and its named textures ("_MainTex", "_PaletteTex").
struct UIMaterial {
  static constexpr const char* kDefault = "UI/Default";
  static constexpr const char* kPaletteA = "UI/Custom/DataVisualizer-a";
  static constexpr const char* kPaletteRG = "UI/Custom/DataVisualizer-rg";

  std::string shader = kDefault;
  std::map<std::string, std::shared_ptr<engine::Texture>> textures;

  std::shared_ptr<engine::Texture> GetTexture(const std::string& name) const;
  void SetTexture(const std::string& name, std::shared_ptr<engine::Texture> t) { textures[name] = std::move(t); }
  // The picture the shader draws, one pixel per data cell: "UI/Default" shows the main texture
  // as it is; the palette shaders sample the palette without filtering, clamped at its edges, at
  // the single channel (one-row palettes) or at (red, green). Null without a main texture.
  std::shared_ptr<engine::Texture> Shade() const;
};

// A raw image that shows its material's shaded picture (refreshed when the material's textures
// are replaced, or after Refresh()).
class DataVisualizerImage : public engine::RawImage {
 public:
  std::shared_ptr<UIMaterial> material;
  void Refresh() { shadedFrom_.clear(); }
  void DrawUI(const engine::UI::DrawContext& ctx, const engine::UI::Frame& frame, float alpha) override;

 private:
  std::vector<engine::Texture*> shadedFrom_;
};

class DataToColorVisualizer {
 public:
  static constexpr int PaletteSizeLimit = 256;
  static constexpr int PaletteDataDefaultCapacity = 256;
  enum class ImageFormat { OneChannel, TwoCoordinates };

  // Palette mode. A palette that is not a power of two on both sides, or larger than 256, is
  // refused (logged); such a visualizer converts nothing.
  explicit DataToColorVisualizer(std::shared_ptr<engine::Texture> palette);
  // Grey mode with the identity table of 256 entries, of `capacity` entries, or a copy of `palette`.
  DataToColorVisualizer();
  explicit DataToColorVisualizer(int capacity);
  explicit DataToColorVisualizer(const std::vector<uint8_t>& palette);

  void SetPaletteData(int x, int toGrey);
  // Uses `palette` (copied, or shared when `copy` is false); null restores the identity table.
  void SetPaletteData(std::shared_ptr<std::vector<uint8_t>> palette, bool copy = true);
  int PaletteDataCapacity() const { return paletteData ? int(paletteData->size()) : 0; }

  // Null (logged) when the grid is too small for width x height or the palette was refused.
  std::shared_ptr<engine::Texture> ConvertDataToImage(const std::vector<int32_t>& data, int width, int height);
  std::shared_ptr<engine::Texture> ConvertMappedBytesToImage(const std::vector<uint8_t>& bytes, int width, int height,
                                                             ImageFormat format = ImageFormat::OneChannel);
  std::shared_ptr<UIMaterial> GetMaterial(std::shared_ptr<engine::Texture> texture) const;
  // Grey bytes for each value, written at dst[offset + i * stride].
  void MapDataWithPalette(const std::vector<int32_t>& data, std::vector<uint8_t>& dst) const {
    MapDataWithPalette(data, dst, 0, 1);
  }
  void MapDataWithPalette(const std::vector<int32_t>& data, std::vector<uint8_t>& dst, int offset, int stride) const;
  // The two palette coordinates of each value at dst[offset + i * stride] and the byte after it.
  void MapDataToPaletteUV(const std::vector<int32_t>& data, std::vector<uint8_t>& dst, int offset, int stride) const;

  bool valid() const { return valid_; }

  std::shared_ptr<engine::Texture> palette;
  bool isPalette2D = false;
  int32_t maskForLowByte = 0;
  int32_t rightShiftForHighByte = 0;
  int32_t maskForHighByte = 0;
  std::vector<uint8_t> widthLut, heightLut;
  std::shared_ptr<std::vector<uint8_t>> paletteData;
  bool isDefaultPaletteData = false;

 private:
  uint8_t Grey(int32_t v) const;
  bool valid_ = true;
  mutable bool warnedRange_ = false;
};
