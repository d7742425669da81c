// What the art costs as a player goes between scenes: pictures are decoded when first drawn, and
// a scene change lets go of what the scene left behind used. The image cache used to keep every
// picture of every scene ever shown, so the home menu held the game's art after one stage.
#include "engine/Paths.h"
#include "engine/Render.h"
#include "engine/Texture.h"
#include "tests/e2e/AppFixture.h"

using namespace engine;

namespace {

class ArtMemory : public e2e::AppTest {
 protected:
  // The scene drawn once (so what it shows is decoded), then what all live pictures take.
  size_t Drawn(const std::string& scene) {
    EXPECT_TRUE(eng->scenes().LoadSceneNow(scene));
    eng->RunFrames(3);
    eng->renderer().DrawFrame();
    return Texture::LiveBytes();
  }
};

TEST_F(ArtMemory, ASceneVisitedAgainHoldsNoMoreThanTheFirstTime) {
  Launch("apple");
  const size_t home1 = Drawn("HomeScene");
  const size_t game1 = Drawn("GameScene");
  const size_t home2 = Drawn("HomeScene");
  const size_t game2 = Drawn("GameScene");
  const size_t home3 = Drawn("HomeScene");
  EXPECT_GT(home1, 0u);
  EXPECT_GT(game1, 0u);
  EXPECT_LE(home2, home1) << "the game's art is still held on the home menu";
  EXPECT_LE(home3, home1);
  EXPECT_LE(game2, game1);
}

TEST_F(ArtMemory, PicturesAreDecodedWhenFirstDrawnNotWhenTheSceneIsBuilt) {
  Launch("apple");
  ASSERT_TRUE(eng->scenes().LoadSceneNow("GameScene"));
  auto bg = Assets::LoadTexture("bg/bg_normal");
  ASSERT_FALSE(bg->isPlaceholder());
  EXPECT_FALSE(bg->decoded()) << "built, never drawn";
  const auto eager = Texture::LoadFile(Paths::FindAsset("bg/bg_normal.png"));
  ASSERT_TRUE(eager);
  EXPECT_EQ(bg->width(), eager->width());
  EXPECT_EQ(bg->height(), eager->height());
  EXPECT_EQ(bg->format(), eager->format());
  // Pixel reads decode on the spot and see the file's pixels.
  auto knife = Assets::LoadTexture("knife/knife_0");
  const auto knifeEager = Texture::LoadFile(Paths::FindAsset("knife/knife_0.png"));
  ASSERT_TRUE(knifeEager);
  EXPECT_FALSE(knife->decoded());
  EXPECT_EQ(knife->memoryBytes(), 0u);
  EXPECT_EQ(knife->format(), knifeEager->format());
  EXPECT_EQ(knife->GetPixels32(), knifeEager->GetPixels32());
  EXPECT_TRUE(knife->decoded());
}

}  // namespace
