// The art cache: pictures cut to their visible pixels, and what it lets go of.
#include <gtest/gtest.h>

#include "engine/Paths.h"
#include "engine/Texture.h"

using namespace engine;

namespace {

// The target's burst pieces and cracks are whole-target pictures that are mostly clear; cut, they
// must still put every visible pixel where the whole picture would have.
TEST(TrimmedSpriteTest, KeepsOnlyTheVisiblePixelsAndPutsThemWhereTheWholePictureWould) {
  struct Case {
    const char* art;
    Vec2 pivot;
  };
  for (const Case& c : {Case{"wood/piece_1_0", {0.5f, 0.5f}}, Case{"wood/piece_boss_2_2", {0.5f, 0.5f}},
                        Case{"wood/crack_1", {0.5f, 1.6f}}}) {
    SCOPED_TRACE(c.art);
    const std::string path = Paths::FindAsset(std::string(c.art) + ".png");
    ASSERT_FALSE(path.empty());
    auto whole = Texture::LoadFile(path);
    ASSERT_TRUE(whole);
    auto cut = Assets::LoadSpriteTrimmed(c.art, c.pivot);
    ASSERT_TRUE(cut && cut->texture);
    ASSERT_FALSE(cut->isPlaceholder());
    const int W = whole->width(), H = whole->height();
    const int cw = cut->texture->width(), ch = cut->texture->height();
    EXPECT_LT(size_t(cw) * size_t(ch), size_t(W) * size_t(H) * 3 / 4) << "hardly cut at all";
    // The cut's bottom-left in the whole picture, from where the pivot landed.
    const float fx = c.pivot.x * float(W) - cut->pivot.x * float(cw);
    const float fy = c.pivot.y * float(H) - cut->pivot.y * float(ch);
    const int x0 = int(std::lround(fx)), y0 = int(std::lround(fy));
    EXPECT_NEAR(fx, float(x0), 1e-3f);
    EXPECT_NEAR(fy, float(y0), 1e-3f);
    EXPECT_EQ(cut->sizeUnits().x, float(cw) / 100.f);
    int visibleOutside = 0, differing = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        Color p = whole->GetPixel(x, y);
        bool inside = x >= x0 && x < x0 + cw && y >= y0 && y < y0 + ch;
        if (!inside) visibleOutside += p.a > 0;
        else if (!(cut->texture->GetPixel(x - x0, y - y0) == p)) ++differing;
      }
    EXPECT_EQ(visibleOutside, 0);
    EXPECT_EQ(differing, 0);
    // Let go of and asked for again: the same cut, read from the file only when its pixels are needed.
    const std::vector<Color32> first = cut->texture->GetPixels32();
    const Vec2 firstPivot = cut->pivot;
    cut.reset();
    Assets::ReleaseUnused();
    auto again = Assets::LoadSpriteTrimmed(c.art, c.pivot);
    EXPECT_FALSE(again->texture->decoded());
    EXPECT_EQ(again->texture->width(), cw);
    EXPECT_EQ(again->texture->height(), ch);
    EXPECT_EQ(again->pivot.x, firstPivot.x);
    EXPECT_EQ(again->pivot.y, firstPivot.y);
    EXPECT_EQ(again->texture->GetPixels32(), first);
  }
}

TEST(ArtCacheTest, LetsGoOfWhatNothingHoldsAndKeepsWhatIsHeld) {
  Assets::ClearCache();
  auto held = Assets::LoadSprite("wood/wood_1");
  held->texture->GetPixel(0, 0);  // decoded
  {
    auto dropped = Assets::LoadSprite("wood/wood_2");
    dropped->texture->GetPixel(0, 0);
    auto droppedCut = Assets::LoadSpriteTrimmed("wood/piece_1_1");
  }
  const size_t before = Texture::LiveBytes();
  const size_t cached = Assets::CachedCount();
  EXPECT_GE(Assets::ReleaseUnused(), 3u);
  EXPECT_LT(Texture::LiveBytes(), before);
  EXPECT_EQ(Assets::CachedCount(), cached - 1);
  // What is held stays the very same picture; what went comes back as a new one.
  EXPECT_EQ(Assets::LoadSprite("wood/wood_1"), held);
  EXPECT_FALSE(Assets::LoadSprite("wood/wood_2")->texture->decoded());
  Assets::ClearCache();
}

}  // namespace
