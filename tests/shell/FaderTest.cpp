// The screen fader: fades without an action, fades out before a scene change and back in after it,
// and fades in after a load only when it was left black.
#include "engine/SceneManager.h"
#include "shell/CUtils.h"
#include "shell/ScreenFader.h"
#include "tests/shell/ShellFixture.h"

using namespace engine;

namespace {

class FaderTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    eng->scenes().Register("Home", 0, [this] { ++built[0]; });
    eng->scenes().Register("Game", 1, [this] { ++built[1]; });
    eng->scenes().LoadSceneNow("Home");
    fader = ScreenFader::Create();
    Steps(1);
  }
  float Alpha() const { return fader->image->color.a; }
  bool ImageOn() const { return fader->image->enabled(); }
  ScreenFader* fader = nullptr;
  int built[2] = {0, 0};
};

TEST_F(FaderTest, FadeOutWithoutAnActionStillFadesAndFadeInClears) {
  EXPECT_FALSE(ImageOn());
  fader->FadeOut(nullptr);
  EXPECT_TRUE(ImageOn());
  Seconds(0.2);
  EXPECT_GT(Alpha(), 0.2f);
  EXPECT_LT(Alpha(), 0.9f);
  Seconds(0.3);
  EXPECT_TRUE(fader->IsFadedOut());
  EXPECT_FLOAT_EQ(Alpha(), 1);

  int done = 0;
  fader->FadeIn([&] { ++done; });
  Seconds(0.3);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(ImageOn());
  Seconds(0.15);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(ImageOn());
  EXPECT_FALSE(fader->IsFadedOut());
}

TEST_F(FaderTest, SceneChangeBehindTheFade) {
  CUtils::LoadScene(1, true);
  Seconds(0.3);
  EXPECT_EQ(built[1], 0) << "the scene waits for the screen to be black";
  Seconds(0.15);
  EXPECT_EQ(built[1], 1);
  EXPECT_EQ(eng->scenes().activeScene(), "Game");
  EXPECT_EQ(ScreenFader::instance, fader) << "the fader outlives the scene it faded";
  // The new scene opens from black and fades in by itself.
  Seconds(0.5);
  EXPECT_FALSE(fader->IsFadedOut());
  EXPECT_FALSE(ImageOn());
  EXPECT_FLOAT_EQ(Alpha(), 0);
}

TEST_F(FaderTest, LoadWithoutTheFaderLeavesItAlone) {
  CUtils::LoadScene(1, false);
  Steps(2);
  EXPECT_EQ(built[1], 1);
  Seconds(0.5);
  EXPECT_FALSE(ImageOn());
  EXPECT_EQ(fader->animator->GetCurrentState(), "Idle");
}

}  // namespace
