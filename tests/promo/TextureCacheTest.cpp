// The texture cache: user counts and the batched clean-up, record creation (chroma pack, device
// copies), the pack's round trip, and the renderer drawing a packed picture back in colour.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Material.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "engine/UIGraphics.h"
#include "promo/TextureManager.h"
#include "tests/promo/PromoFixture.h"

using engine::Color;
using engine::Color32;
using engine::Texture;
using engine::TextureFormat;
using Item = TextureManager::TextureItem;

namespace {

class TextureCacheTest : public promotest::PromoServerTest {
 protected:
  std::shared_ptr<Item> Plain(const std::string& key) {
    return Item::Create(key, Texture::Create(8, 8, Color::White()), false, false, false);
  }
};

TEST_F(TextureCacheTest, RecordsAreFreedByOneCleanUpAfterTheLastRelease) {
  TextureManager cache("Images");
  EXPECT_EQ(cache.ToString(), "TextureManager[Images]");
  const int live = Item::sItemCount();
  auto a = Plain("a");
  auto tex = a->mainTexture();
  EXPECT_FALSE(cache.SetTexture(a, false));
  a->Retain();
  a->Retain();
  EXPECT_EQ(Item::sItemCount(), live + 1);

  cache.ReleaseTexture("a");
  Frames(2);
  EXPECT_EQ(cache.GetTexture("a"), a);  // one user left
  cache.ReleaseTexture("a");
  cache.ReleaseTexture("a");  // twice in one frame: one clean-up, nothing below zero
  EXPECT_EQ(a->retainCount(), 0);
  EXPECT_EQ(cache.GetTexture("a"), a);  // removal waits for the clean-up
  Frames(2);
  EXPECT_FALSE(cache.GetTexture("a"));
  EXPECT_TRUE(a->cleared());
  EXPECT_EQ(a->retainCount(), -1);
  EXPECT_FALSE(a->mainTexture());
  EXPECT_EQ(tex->memoryBytes(), 0u);  // its pixels went with it
  EXPECT_EQ(Item::sItemCount(), live);

  // A record that gains a user between release and clean-up stays.
  auto b = Plain("b");
  cache.SetTexture(b, false);
  b->Retain();
  cache.ReleaseTexture("b");
  b->Retain();
  Frames(2);
  EXPECT_EQ(cache.GetTexture("b"), b);
  EXPECT_FALSE(b->cleared());
  cache.ReleaseTexture("unknown");
  cache.ReleaseTexture("");
}

TEST_F(TextureCacheTest, StoringASecondRecordForAKeyHandsBackTheCachedOne) {
  TextureManager cache("Images");
  auto first = Plain("k");
  cache.SetTexture(first, false);
  auto offered = Plain("k");
  auto keep = offered;
  EXPECT_TRUE(cache.SetTexture(offered, false));
  EXPECT_EQ(offered, first);
  EXPECT_TRUE(keep->cleared());  // it had no user
  EXPECT_FALSE(cache.SetTexture(first, false));  // the same record again

  auto other = Plain("k");
  EXPECT_FALSE(cache.SetTexture(other, true));
  EXPECT_EQ(cache.GetTexture("k"), other);
  std::shared_ptr<Item> none;
  EXPECT_FALSE(cache.SetTexture(none, false));
  cache.ReplaceTexture("", first);
  EXPECT_EQ(cache.GetTexture("k"), other);
}

TEST_F(TextureCacheTest, RecordCreationPacksRgbCopiesOthersAndLeavesTinyOnesAlone) {
  engine::Log::SetCapture(true);
  engine::Log::TakeCaptured();
  EXPECT_FALSE(Item::Create("", Texture::Create(2, 2), false, false, false));
  EXPECT_FALSE(Item::Create("x", nullptr, false, false, false));
  std::string log = engine::Log::TakeCaptured();
  engine::Log::SetCapture(false);
  EXPECT_NE(log.find("Invalid key."), std::string::npos);
  EXPECT_NE(log.find("Invalid texture"), std::string::npos);

  // 1x1: neither packed nor copied, ready at once.
  auto dot = Texture::Create(1, 1, Color::White());
  auto tiny = Item::Create("dot", dot, true, false, true);
  EXPECT_FALSE(tiny->compressing());
  EXPECT_EQ(tiny->mainTexture(), dot);
  EXPECT_EQ(tiny->shaderName(), "UI/Default");

  // A picture with alpha: a device-only copy, ready at once.
  auto rgba = Texture::Create(6, 4, Color{1, 0, 0, 0.5f});
  auto copied = Item::Create("rgba", rgba, true, false, false);
  EXPECT_FALSE(copied->compressing());
  EXPECT_NE(copied->mainTexture(), rgba);
  EXPECT_FALSE(copied->mainTexture()->readable());
  EXPECT_EQ(copied->mainTexture()->name(), "rgba");

  // An RGB picture: packed on a worker into even planes; a routine can wait for it.
  // An RGB source is a file without alpha (the generated JPEG).
  auto rgb = Texture::LoadFile(KNIFE_BINARY_DIR "/assets/promo/fruit_slash.jpg");
  ASSERT_TRUE(rgb);
  ASSERT_EQ(rgb->format(), TextureFormat::RGB24);
  auto packed = Item::Create("jpg", rgb, true, false, false);
  EXPECT_TRUE(packed->compressing());
  bool waited = false;
  AsyncTaskScheduler::StartRoutineStatic([](std::shared_ptr<Item> r, bool* flag) -> engine::Routine {
    co_await Item::Wait(r);
    *flag = true;
  }(packed, &waited));
  ASSERT_TRUE(Pump([&] { return waited; }));
  EXPECT_FALSE(packed->compressing());
  EXPECT_EQ(packed->shaderName(), "ChromaPack/Opaque");
  EXPECT_EQ(packed->mainTexture()->format(), TextureFormat::Alpha8);
  EXPECT_EQ(packed->secondTexture()->format(), TextureFormat::RGBA4444);
  EXPECT_EQ(packed->mainTexture()->width(), rgb->width() & ~1);
  EXPECT_EQ(packed->secondTexture()->width() * 2, packed->mainTexture()->width());
  // 1.5 bytes a pixel instead of 3.
  EXPECT_EQ(packed->mainTexture()->memoryBytes() + packed->secondTexture()->memoryBytes(),
            size_t(packed->mainTexture()->width()) * packed->mainTexture()->height() * 3 / 2);

  // A transparent picture is refused by the pack itself.
  EXPECT_FALSE(ChromaPack::Compress(rgba, false, [](auto, auto) { ADD_FAILURE(); }));
}

TEST(ChromaPackTest, OddSizesGiveEvenPlanes) {
  std::vector<Color32> px(15, Color32{10, 20, 30, 255});
  auto p = ChromaPack::Pack(px, 5, 3);
  EXPECT_EQ(p.lumaWidth, 4);
  EXPECT_EQ(p.lumaHeight, 2);
  EXPECT_EQ(p.luma.size(), 8u);
  EXPECT_EQ(p.chroma.size(), 2u * 1 * 2);
  EXPECT_TRUE(ChromaPack::Pack({}, 0, 0).luma.empty());
  EXPECT_TRUE(ChromaPack::Pack(px, 4, 4).luma.empty());  // wrong pixel count: nothing
}

TEST(ChromaPackTest, APictureRoundTripsWithinASmallError) {
  const int w = 64, h = 48;
  std::vector<Color32> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y) * w + x] = {uint8_t(30 + 3 * x), uint8_t(220 - 4 * y), uint8_t(128 + int(60 * std::sin(x * 0.2f))), 255};
  auto planes = ChromaPack::Pack(px, w, h);
  auto luma = Texture::CreateRaw(planes.lumaWidth, planes.lumaHeight, TextureFormat::Alpha8);
  auto chroma = Texture::CreateRaw(planes.lumaWidth / 2, planes.lumaHeight / 2, TextureFormat::RGBA4444);
  luma->LoadRawTextureData(planes.luma.data(), planes.luma.size());
  chroma->LoadRawTextureData(planes.chroma.data(), planes.chroma.size());
  auto back = engine::Material::DecodeChromaPack(*luma, *chroma, false);
  ASSERT_TRUE(back);
  auto out = back->GetPixels32();
  // The smoothing gives the chroma a white one-pixel frame, so the outer blocks are left out.
  double sum = 0;
  int worst = 0, n = 0;
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < w - 2; ++x) {
      const Color32 &a = px[size_t(y) * w + x], &b = out[size_t(y) * w + x];
      for (int d : {a.r - b.r, a.g - b.g, a.b - b.b}) {
        sum += std::abs(d);
        worst = std::max(worst, std::abs(d));
        ++n;
      }
    }
  EXPECT_LT(sum / n, 4.0);
  EXPECT_LT(worst, 24);
  // Greyscale shows the luma alone.
  auto grey = engine::Material::DecodeChromaPack(*luma, *chroma, true)->GetPixels32();
  EXPECT_EQ(grey[100].r, grey[100].g);
  EXPECT_EQ(grey[100].r, planes.luma[100]);
  // Planes that do not belong together are refused.
  EXPECT_FALSE(engine::Material::DecodeChromaPack(*chroma, *luma, false));
}

class DrawTest : public testutil::EngineTest {
 protected:
  engine::Backend backend() const override { return engine::Backend::Offscreen; }
};

TEST_F(DrawTest, TheRendererDrawsAPackedPictureBackInColour) {
  auto rgb = Texture::LoadFile(KNIFE_BINARY_DIR "/assets/promo/fruit_slash.jpg");
  ASSERT_TRUE(rgb);
  Color32 centre = rgb->GetPixels32()[size_t(rgb->height() / 2) * rgb->width() + rgb->width() / 2];
  auto record = Item::Create("jpg", rgb->Copy(), true, false, false);
  ASSERT_TRUE(eng->RunUntil([&] { return !record->compressing(); }, 5));
  // The planes are drawn through the record's material on a full-screen raw image.
  engine::GameObject* canvas = engine::UI::CreateCanvas("c");
  engine::GameObject* img = engine::UI::CreateElement("img", canvas, {1080, 1920});
  auto* raw = img->AddComponent<engine::RawImage>();
  raw->texture = record->mainTexture();
  record->UpdateMaterial(raw->material, false);
  ASSERT_TRUE(raw->material);
  EXPECT_EQ(raw->material->shaderName, "ChromaPack/Opaque");
  eng->Step();
  const std::string shot = saveDir + "/shot.png";
  ASSERT_TRUE(eng->renderer().SaveScreenshot(shot));
  auto pic = Texture::LoadFile(shot);
  ASSERT_TRUE(pic);
  Color got = pic->GetPixel(pic->width() / 2, pic->height() / 2);
  EXPECT_NEAR(got.r * 255, centre.r, 24);
  EXPECT_NEAR(got.g * 255, centre.g, 24);
  EXPECT_NEAR(got.b * 255, centre.b, 24);
  // Greyscale through the keyword.
  record->UpdateMaterial(raw->material, true);
  eng->Step();
  ASSERT_TRUE(eng->renderer().SaveScreenshot(shot));
  Color g = Texture::LoadFile(shot)->GetPixel(pic->width() / 2, pic->height() / 2);
  EXPECT_NEAR(g.r, g.g, 0.02);
  EXPECT_NEAR(g.g, g.b, 0.02);
}

}  // namespace
