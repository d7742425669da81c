// The data-to-colour encoder: coordinate tables, grey tables, refused palettes, the CPU-side
// palette shaders, and what the UI actually shows.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "tests/common/EngineFixture.h"
#include "util/BitwiseUtil.h"
#include "util/DataToColorVisualizer.h"

using engine::Color32;

namespace {

// A w x h palette whose texel (x, y) is (40x+1, 60y+2, 7, 255).
std::shared_ptr<engine::Texture> Palette(int w, int h) {
  // Red grows with the column and green with the row, so within the small palettes used here a
  // colour tells which texel it came from. On wide ones the values wrap at 256, which does not
  // matter for palettes that are refused.
  auto t = engine::Texture::Create(w, h);
  std::vector<Color32> px(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(x + y * w)] = {uint8_t(40 * x + 1), uint8_t(60 * y + 2), 7, 255};
  t->SetPixels32(px);
  return t;
}
// Must use the same formula as Palette, since the tests take it as the expected colour of texel
// (x, y).
Color32 PaletteColour(int x, int y) { return {uint8_t(40 * x + 1), uint8_t(60 * y + 2), 7, 255}; }

class DataToColorTest : public testutil::EngineTest {};

TEST(BitwiseUtilTest, PowersShiftsAndFlags) {
  EXPECT_EQ(BitwiseUtil::UpperPowerOf2(5), 8);
  EXPECT_EQ(BitwiseUtil::UpperPowerOf2(8), 8);
  EXPECT_EQ(BitwiseUtil::UpperPowerOf2(1), 1);
  // Zero is no power of two and neither is a negative number, so the smallest result is 1.
  EXPECT_EQ(BitwiseUtil::UpperPowerOf2(-3), 1);
  EXPECT_EQ(BitwiseUtil::UpperPowerOf2((int64_t(1) << 40)), int64_t(1) << 31) << "doubling stops after 31 steps";
  // 12 is 0b1100, whose lowest set bit is bit 2. Zero has no set bit and gives 0.
  EXPECT_EQ(BitwiseUtil::GetShift(12), 2);
  EXPECT_EQ(BitwiseUtil::GetShift(0), 0);
  EXPECT_TRUE(BitwiseUtil::IsPowerOf2(256));
  EXPECT_FALSE(BitwiseUtil::IsPowerOf2(300));
  EXPECT_FALSE(BitwiseUtil::IsPowerOf2(0));
  int32_t flags = 0b0100;
  // SetFlag returns whether the value changed, not whether the bit is set.
  EXPECT_FALSE(BitwiseUtil::SetFlag(flags, 0b0100, true)) << "already set";
  EXPECT_TRUE(BitwiseUtil::SetFlag(flags, 0b0001, true));
  // flags is 0b0101 here and shares only bit 0 with the mask, so one common bit is enough for
  // true.
  EXPECT_TRUE(BitwiseUtil::GetFlag(flags, 0b0011));
  EXPECT_TRUE(BitwiseUtil::SetFlag(flags, 0b0100, false));
  EXPECT_EQ(flags, 0b0001);
}

TEST_F(DataToColorTest, FourByTwoPaletteCoordinates) {
  DataToColorVisualizer v(Palette(4, 2));
  ASSERT_TRUE(v.valid());
  EXPECT_TRUE(v.isPalette2D);
  // Each entry points at the middle of a texel, scaled to a byte and cut down: column 1 of 4 is
  // 1.5 / 4 * 255 = 95.6, so 95. Aiming at the middle keeps byte rounding from slipping into the
  // next texel.
  EXPECT_EQ(v.widthLut, (std::vector<uint8_t>{31, 95, 159, 223}));
  EXPECT_EQ(v.heightLut, (std::vector<uint8_t>{63, 191}));
  std::vector<uint8_t> uv(6, 0xAA);
  // Offset 0 and stride 3 write two bytes per value and skip the third, which keeps its 0xAA.
  // Value 6 is column 6 & 3 = 2 and row 6 >> 2 = 1, giving 159 and 191.
  v.MapDataToPaletteUV({6, 13}, uv, 0, 3);
  EXPECT_EQ(uv, (std::vector<uint8_t>{159, 191, 0xAA, 95, 191, 0xAA})) << "13 wraps to column 1, row 1";

  auto img = v.ConvertDataToImage({6, 13}, 2, 1);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->GetPixels32(), (std::vector<Color32>{{159, 191, 0, 255}, {95, 191, 0, 255}}));
  // The texels hold coordinates and not colours, so blending two neighbours would point at an
  // unrelated palette texel.
  EXPECT_FALSE(img->filterLinear());
  auto m = v.GetMaterial(img);
  EXPECT_EQ(m->shader, UIMaterial::kPaletteRG);
  EXPECT_EQ(m->GetTexture("_MainTex"), img);
  EXPECT_EQ(m->GetTexture("_PaletteTex"), v.palette);
}

TEST_F(DataToColorTest, PaletteShadersColourEveryCellFromItsValue) {
  // Every value of a 4 x 2 palette (and beyond, wrapping) lands on its own texel.
  DataToColorVisualizer v(Palette(4, 2));
  std::vector<int32_t> data;
  for (int i = 0; i < 16; ++i) data.push_back(i);
  auto shaded = v.GetMaterial(v.ConvertDataToImage(data, 4, 4))->Shade();
  ASSERT_TRUE(shaded);
  auto px = shaded->GetPixels32();
  // The low two bits select the column and the next bit the row. Value 9, for example, has column
  // 1 and row 2 & 1 = 0, the same texel as value 1.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px[size_t(i)], PaletteColour(i & 3, (i >> 2) & 1)) << "value " << i;

  // A one-row palette is read at the single channel.
  DataToColorVisualizer row(Palette(4, 1));
  EXPECT_FALSE(row.isPalette2D);
  // With four columns each covers 64 byte values: 63 is still column 0 and 64 is column 1. The
  // last value, 326, keeps only its low byte, 70, and so lands in column 1.
  auto img = row.ConvertDataToImage({0, 63, 64, 200, 255, 256 + 70}, 6, 1);
  auto m = row.GetMaterial(img);
  EXPECT_EQ(m->shader, UIMaterial::kPaletteA);
  auto rowPx = m->Shade()->GetPixels32();
  const int expectColumn[] = {0, 0, 1, 3, 3, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rowPx[size_t(i)], PaletteColour(expectColumn[i], 0)) << i;
}

TEST_F(DataToColorTest, RefusedPalettesConvertNothing) {
  engine::Log::SetCapture(true);
  DataToColorVisualizer odd(Palette(300, 1));
  EXPECT_NE(engine::Log::TakeCaptured().find("Not Power of 2: width=300 height=1"), std::string::npos);
  // 512 passes the power-of-two check, so this reaches the separate size check. One byte per axis
  // can tell at most 256 columns apart.
  DataToColorVisualizer big(Palette(512, 1));
  EXPECT_NE(engine::Log::TakeCaptured().find("Palette is larger than 256:  width=512 height=1"), std::string::npos);
  EXPECT_FALSE(odd.valid());
  EXPECT_FALSE(big.valid());
  EXPECT_EQ(big.ConvertDataToImage({1}, 1, 1), nullptr);
  DataToColorVisualizer ok(Palette(2, 2));
  // The grid needs 2 * 2 = 4 values and gets 2. The palette itself is fine, so the null comes from
  // the data.
  EXPECT_EQ(ok.ConvertDataToImage({1, 2}, 2, 2), nullptr) << "too few values for the grid";
  engine::Log::SetCapture(false);
}

TEST_F(DataToColorTest, GreyTables) {
  DataToColorVisualizer identity;
  EXPECT_EQ(identity.PaletteDataCapacity(), 256);
  EXPECT_TRUE(identity.isDefaultPaletteData);
  auto img = identity.ConvertDataToImage({0, 7, 255 + 3}, 3, 1);
  EXPECT_EQ(img->GetPixels32(), (std::vector<Color32>{{0, 0, 0, 255}, {7, 7, 7, 255}, {2, 2, 2, 255}}))
      << "the identity table keeps each value's low byte";
  EXPECT_EQ(identity.GetMaterial(img)->shader, UIMaterial::kDefault);
  EXPECT_EQ(identity.GetMaterial(img)->Shade(), img) << "the default shader shows the grey image as it is";

  // A table of four also starts with each entry equal to its index, which is why the untouched
  // entry 2 still gives 2 below.
  DataToColorVisualizer kinds(4);
  kinds.SetPaletteData(1, 200);
  kinds.SetPaletteData(3, 90);
  EXPECT_FALSE(kinds.isDefaultPaletteData);
  std::vector<uint8_t> grey(8, 0xEE);
  // Offset 1 and stride 2 write one byte per value to the odd positions; the even ones keep 0xEE.
  kinds.MapDataWithPalette({0, 1, 2, 3}, grey, 1, 2);
  EXPECT_EQ(grey, (std::vector<uint8_t>{0xEE, 0, 0xEE, 200, 0xEE, 2, 0xEE, 90}));

  auto shared = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{9, 8});
  // The table is kept by reference here, so the write on the next line reaches the visualizer
  // without another call.
  kinds.SetPaletteData(shared, false);
  (*shared)[0] = 50;
  std::vector<uint8_t> out(1);
  kinds.MapDataWithPalette({0}, out);
  EXPECT_EQ(out[0], 50) << "a shared table follows its owner's changes";
  // Null restores the 256-entry identity table and does not leave the visualizer without one.
  kinds.SetPaletteData(nullptr);
  EXPECT_EQ(kinds.PaletteDataCapacity(), 256);
  EXPECT_TRUE(kinds.isDefaultPaletteData);
}

class DataToColorScreenTest : public testutil::EngineTest {
 protected:
  // The screenshot needs a frame that was really drawn, so this fixture asks for the offscreen
  // backend.
  engine::Backend backend() const override { return engine::Backend::Offscreen; }
};

TEST_F(DataToColorScreenTest, TheScreenShowsThePaletteColours) {
  DataToColorVisualizer v(Palette(4, 2));
  std::vector<int32_t> data = {0, 1, 2, 3, 4, 5, 6, 7};  // 4 x 2 cells, row 0 at the bottom
  auto material = v.GetMaterial(v.ConvertDataToImage(data, 4, 2));
  engine::GameObject* canvas = engine::UI::CreateCanvas("Canvas");
  // 800 x 400 canvas units = 400 x 200 screen pixels at the centre of the 540 x 960 screen.
  engine::GameObject* g = engine::UI::CreateElement("map", canvas, {800, 400});
  auto* image = g->AddComponent<DataVisualizerImage>();
  image->material = material;
  // A frame has to be drawn before there is something to save.
  eng->Step();
  std::string path = saveDir + "/shot.png";
  ASSERT_TRUE(eng->renderer().SaveScreenshot(path));
  auto shot = engine::Texture::LoadFile(path);
  ASSERT_TRUE(shot);
  for (int cy = 0; cy < 2; ++cy)
    for (int cx = 0; cx < 4; ++cx) {
      // The map's left edge is at (540 - 400) / 2 = 70 and its lower edge at (960 - 200) / 2 =
      // 380. Cells are 100 pixels wide and high, and 50 more gives the middle, away from the
      // borders: cell (3, 1) is read at (420, 530).
      engine::Color seen = shot->GetPixel(70 + 50 + 100 * cx, 380 + 50 + 100 * cy);
      Color32 want = PaletteColour(cx, cy);
      // The tolerance allows one step of 255 for rounding on the way through drawing and the saved
      // image. Neighbouring palette colours differ by at least 40, so a wrong texel still fails.
      EXPECT_NEAR(seen.r * 255, want.r, 1.5) << cx << "," << cy;
      EXPECT_NEAR(seen.g * 255, want.g, 1.5) << cx << "," << cy;
      EXPECT_NEAR(seen.b * 255, want.b, 1.5) << cx << "," << cy;
    }
}

}  // namespace
