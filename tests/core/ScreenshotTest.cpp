// Off-screen pictures of the game scene: a stage in play and the game-over panel. They are written
// to the build folder (screenshots/) for people to look at; the checks only make sure the pictures
// were drawn from real art (no missing-art magenta) and are not blank.
#include "GameFixture.h"

#include <filesystem>
#include <set>

#include "engine/Render.h"
#include "engine/Texture.h"

using namespace coretest;

class ScreenshotTest : public GameTest {
 protected:
  engine::Backend backend() const override { return engine::Backend::Offscreen; }
  std::string Shot(const std::string& name) {
    std::string dir = std::string(KNIFE_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + name;
    EXPECT_TRUE(eng->renderer().SaveScreenshot(path));
    return path;
  }
  // Share of pixels that are the missing-art magenta, and the number of distinct colours (coarse).
  void Check(const std::string& path) {
    auto tex = engine::Texture::LoadFile(path);
    ASSERT_NE(tex, nullptr);
    int magenta = 0, total = 0;
    std::set<int> colours;
    for (const auto& p : tex->GetPixels32()) {
      ++total;
      if (p.r > 240 && p.g < 20 && p.b > 240) ++magenta;
      colours.insert((p.r / 16) << 8 | (p.g / 16) << 4 | (p.b / 16));
    }
    EXPECT_LT(magenta, total / 1000) << path << " shows missing art";
    EXPECT_GT(colours.size(), 200u) << path << " looks blank";
  }
};

TEST_F(ScreenshotTest, StageInPlayAndGameOver) {
  LevelVariation lv = Layout();
  lv.KnifeAngles = {20, 160};
  lv.AppleAngles = {250};
  lv.BombAngles = {330};
  lv.FreezeAngles = {60};
  lv.HPAngle = {200};
  CircleTemplate t = Tpl("Wood", 9, Turning(-70), lv);
  LevelData::SetDefault(Levels(t));
  GameManager::SetApple(128);
  LoadGame(2);
  for (int i = 0; i < 4; ++i) ThrowSpaced(38);
  // The next knife in flight, halfway up.
  ASSERT_TRUE(WaitForKnife());
  Tap();
  eng->RunFrames(3);
  Check(Shot("game_midstage.png"));

  GameManager::SetHighScore(3);
  LevelData::SetDefault(Levels(Tpl("Wood", 9, {})));
  LoadGame(7);
  ThrowAndSettle();
  for (int i = 0; i < 3; ++i) {
    ThrowAndSettle();
    RunSeconds(0.6);
  }
  ASSERT_TRUE(RunUntil([&] { return ActiveUI("noThanksBtn") != nullptr; }, 2));
  RunSeconds(3);
  Check(Shot("game_continue.png"));
  ASSERT_TRUE(Click("noThanksBtn"));
  RunSeconds(0.5);
  Check(Shot("game_over.png"));
}

TEST_F(ScreenshotTest, BossBannerAndMoneyPieces) {
  // Money mode: the apples are money pieces and the target carries its money panel.
  GameMain::IsCommonUser = false;
  LevelVariation lv = Layout();
  lv.AppleAngles = {0, 90, 180, 270};
  LevelData::SetDefault(Levels(Tpl("Wood", 3, Turning(-60), lv), "CheeseBoss"));
  LoadGame(4);
  ASSERT_TRUE(gm()->circleMoney->gameObject()->activeSelf());
  Check(Shot("game_money.png"));
  ClearStage(60);
  RunSeconds(0.6);  // the boss banner has popped in
  Check(Shot("game_boss_intro.png"));
  ASSERT_TRUE(RunUntil([&] { return circle() != nullptr; }, 2));
  RunSeconds(1.0);
  Check(Shot("game_boss.png"));
}
