// Player state: fresh-install values, the switches' stored form, the gift time, the labels the
// setters refresh, and the camera's view in world units.
#include "GameFixture.h"

#include "core/GeneralFunction.h"
#include "core/Items.h"
#include "engine/Clock.h"
#include "engine/Prefs.h"
#include "engine/Sprite.h"

using namespace coretest;
using engine::PlayerPrefs::SetInt;
using engine::PlayerPrefs::SetString;

class GameManagerTest : public GameTest {};

TEST_F(GameManagerTest, FreshInstallReadsTheAbsentKeyValues) {
  EXPECT_EQ(GameManager::HighScore(), 0);
  EXPECT_EQ(GameManager::Apple(), 0);
  EXPECT_EQ(GameManager::SelectedKnifeIndex(), 0);
  EXPECT_FLOAT_EQ(GameManager::Money(), 0.f);
  EXPECT_TRUE(GameManager::Sound());
  EXPECT_TRUE(GameManager::Vibration());
  EXPECT_TRUE(GameManager::GiftAvalible());
  EXPECT_LE(GameManager::RemendingTimeSpanForGift(), 0.0);
}

TEST_F(GameManagerTest, SwitchesReadOnOnlyForAStoredOne) {
  struct Case { int stored; bool on; } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (const Case& c : cases) {
    SetInt(GameManager::kSoundKey, c.stored);
    SetInt(GameManager::kVibrationKey, c.stored);
    EXPECT_EQ(GameManager::Sound(), c.on) << c.stored;
    EXPECT_EQ(GameManager::Vibration(), c.on) << c.stored;
  }
  GameManager::SetSound(true);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(GameManager::kSoundKey), 1);
  GameManager::SetVibration(false);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(GameManager::kVibrationKey), 0);
}

TEST_F(GameManagerTest, GiftTimeIsStoredAsFileTimeText) {
  engine::DateTime later = engine::DateTime::Now().AddSeconds(3600);
  GameManager::SetNextGiftTime(later);
  EXPECT_EQ(engine::PlayerPrefs::GetString(GameManager::kNextGiftKey), std::to_string(later.ToFileTime()));
  EXPECT_FALSE(GameManager::GiftAvalible());
  EXPECT_NEAR(GameManager::RemendingTimeSpanForGift(), 3600, 5);
  // Unreadable text reads as "now": the gift is due, nothing crashes.
  SetString(GameManager::kNextGiftKey, "12abc");
  EXPECT_TRUE(GameManager::GiftAvalible());
}

TEST_F(GameManagerTest, ScoreAndStageWithoutAGameSceneOnlyChangeTheValue) {
  ASSERT_EQ(GamePlayManager::instance, nullptr);
  GameManager::SetScore(12);
  GameManager::SetStage(3);
  EXPECT_EQ(GameManager::score(), 12);
  EXPECT_EQ(GameManager::Stage(), 3);
  // No top bar yet: the apple count goes to the store only.
  ASSERT_EQ(GeneralFunction::intance, nullptr);
  GameManager::SetApple(7);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(GameManager::kAppleKey), 7);
}

TEST_F(GameManagerTest, SettersRefreshTheHudOfARunningGame) {
  LoadGame();
  GameManager::SetScore(42);
  EXPECT_EQ(gm()->lblScore->text(), "42");
  GameManager::SetStage(3);
  EXPECT_EQ(gm()->lblStage->text(), "LEVEL 3");
  ASSERT_NE(GeneralFunction::intance, nullptr);
  GameManager::SetApple(31);
  EXPECT_EQ(GeneralFunction::intance->appleLbl2->text(), "31");
}

TEST_F(GameManagerTest, ScreenSizeInWorldUnitsFollowsTheCamera) {
  EXPECT_FLOAT_EQ(GameManager::ScreenHeight(), 0.f);  // no camera yet
  EXPECT_FLOAT_EQ(GameManager::ScreenWidth(), 0.f);
  auto* cam = engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
  cam->orthographicSize = 5;
  eng->RunFrames(1);
  EXPECT_FLOAT_EQ(GameManager::ScreenHeight(), 10.f);
  // The test engine's screen is 540 x 960, the shape of 1080 x 1920.
  EXPECT_NEAR(GameManager::ScreenWidth(), 10.f / 1920.f * 1080.f, 1e-4f);
}

// A second engine in one process (as each test here makes) starts from what a fresh launch has,
// with no list of fields kept by the tests: a game in progress leaves nothing behind.
TEST_F(GameManagerTest, AGameInProgressLeavesNothingToTheNextEngine) {
  std::shared_ptr<LevelData> levels = Levels(Tpl("W", 6, Turning(-90)));
  LevelData::SetDefault(levels);
  LoadGame(3);
  ThrowAndSettle();
  GameManager::isGameOver = true;
  GamePlayManager::playAmount = 4;
  Circle::s_ForceLevelIndex = 2;
  FreezeItem::s_SnowEffect = engine::GameObject::Create("snow")->ref();
  ASSERT_GT(GameManager::score(), 0);
  ASSERT_NE(GamePlayManager::instance, nullptr);
  ASSERT_NE(GeneralFunction::intance, nullptr);

  Relaunch();
  EXPECT_EQ(GameManager::score(), 0);
  EXPECT_EQ(GameManager::Stage(), 0);
  EXPECT_FALSE(GameManager::isGameOver);
  EXPECT_EQ(GamePlayManager::playAmount, 0);
  EXPECT_EQ(Circle::s_ForceLevelIndex, -1);
  EXPECT_EQ(PropCtrl::s_StartLevel, 1);
  EXPECT_NE(LevelData::Default(), levels);  // the shipped level data again
  EXPECT_EQ(GamePlayManager::instance, nullptr);
  EXPECT_EQ(GeneralFunction::intance, nullptr);
  EXPECT_EQ(FreezeItem::s_SnowEffect, engine::ObjRef{});
}
