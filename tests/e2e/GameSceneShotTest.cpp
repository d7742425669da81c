// A stage in full swing as a player sees it: knives stuck in the turning target, an apple and the
// power items on its rim, the HUD and the knife counter. Taken off-screen when KNIFE_SHOT_DIR is set.
#include "core/Items.h"
#include "tests/e2e/AppFixture.h"

using namespace engine;

namespace {

class GameSceneShot : public e2e::AppTest {};

TEST_F(GameSceneShot, MidStageWithStuckKnivesAppleAndItems) {
  Launch("apple");
  // Stage 1's own target, with a layout that carries every kind of item for sure.
  auto data = std::make_shared<LevelData>(*LevelData::Default());
  ASSERT_FALSE(data->circleTemplates.empty());
  CircleTemplate& first = data->circleTemplates[0];
  first.totalKnife = std::max(first.totalKnife, 8);
  LevelVariation lv;
  lv.applePosibility = lv.bombPosibility = lv.shakeKnifePosibility = lv.freezePosibility = lv.hpPosibility = 1;
  lv.AppleAngles = {30, 200};
  lv.BombAngles = {110};
  lv.FreezeAngles = {250};
  lv.HPAngle = {320};
  lv.ShakeKnifeAngles = {160};
  lv.KnifeAngles = {70};
  first.RandomLevels = {lv};
  LevelData::SetDefault(data);
  Circle::s_ForceLevelIndex = 0;
  ASSERT_TRUE(WaitVisible("playBtn"));
  ASSERT_TRUE(Click("playBtn"));
  ASSERT_TRUE(InScene("GameScene"));
  ASSERT_TRUE(WaitFor([] { return readyKnife() != nullptr && ScreenClear(); }, 3));
  Circle* c = circle();
  ASSERT_NE(c, nullptr);
  int items = 0, apples = 0;
  for (const ObjRef& r : c->transform().children())
    if (GameObject* o = r.get(); o && o->activeInHierarchy()) {
      items += o->GetComponent<CircleItem>() != nullptr;
      apples += o->tag() == "Apple";
    }
  EXPECT_GE(items, 5) << "the layout's items are not on the target";
  EXPECT_GE(apples, 1);
  int layoutKnives = c->hitCount();
  // Three knives into free gaps (one per throw, never onto an item on purpose).
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(StickOne(35)) << "throw " << i;
  EXPECT_EQ(c->hitCount(), layoutKnives + 3);
  EXPECT_EQ(gm()->gameLife, 3);
  EXPECT_FALSE(GameManager::isGameOver);
  ASSERT_TRUE(WaitFor([] { return readyKnife() != nullptr; }, 2));
  eng->RunSeconds(0.3);
  Shot("game_mid_stage");
}

}  // namespace
