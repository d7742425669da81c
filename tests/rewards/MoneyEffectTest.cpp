// Money effects: the gain pop, the flight into the balance (a tenth of the way a frame, then a
// second on the target, then home), the snap when already there, and the game scene's links.
#include "rewards/DailyRewardCtrl.h"
#include "rewards/GameSceneRewards.h"
#include "rewards/MoneyEffect.h"
#include "tests/shell/ShellFixture.h"

using namespace engine;

namespace {

class MoneyEffectTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    target = UI::CreateElement("target", canvas, {40, 40}, {-300, 700});
    effect = MoneyEffect::Create(canvas, "effect", {0, 0}, target);
  }
  Vec2 Pos() const { return effect->GetComponent<RectTransform>()->screenPosition(); }
  Vec2 TargetPos() const { return target->GetComponent<RectTransform>()->screenRect().Center(); }
  float Scale() const { return canvas->GetComponent<Canvas>()->scaleFactor(); }
  GameObject* target = nullptr;
  MoneyEffect* effect = nullptr;
};

TEST_F(MoneyEffectTest, FlightCoversATenthAFrameLingersThenGoesHome) {
  const Vec2 home = Pos();
  effect->ShowFlyEffect(1.5f, 0);
  EXPECT_EQ(effect->moneyText->text(), "$ 1.50");
  Seconds(1.9);
  EXPECT_EQ(Pos(), home) << "waits 2 s before flying";
  Seconds(0.1 + 1.0 / 60);
  // Each frame covers a tenth of what is left.
  float before = (TargetPos() - Pos()).Length();
  for (int i = 0; i < 5; ++i) {
    Steps(1);
    const float now = (TargetPos() - Pos()).Length();
    EXPECT_NEAR(now / before, 0.9f, 0.02f) << "frame " << i;
    before = now;
  }
  eng->RunUntil([&] { return (TargetPos() - Pos()).Length() < 0.01f; }, 3);
  EXPECT_LT((TargetPos() - Pos()).Length(), 0.01f) << "lands exactly";
  Seconds(0.9);
  EXPECT_TRUE(effect->gameObject()->activeSelf()) << "a second on the target";
  Seconds(0.2);
  EXPECT_FALSE(effect->gameObject()->activeSelf());
  EXPECT_EQ(Pos(), home);
}

TEST_F(MoneyEffectTest, AlreadyWithinTwoUnitsSnapsWithoutMoving) {
  effect->gameObject()->SetActive(true);
  Steps(1);
  // One unit away from the target's middle.
  auto* rt = effect->GetComponent<RectTransform>();
  rt->SetCanvasPosition(TargetPos() / Scale() + Vec2{1, 0});
  effect->FlyTarget(0);
  Steps(1);
  EXPECT_LT((TargetPos() - Pos()).Length(), 0.01f);
}

// The pieces the scene builder hands to the game-scene controller, called as it calls them.
TEST_F(MoneyEffectTest, GameScenePiecesDriveTheEffectsAndTheGameOverPanel) {
  GameObject* view = UI::CreateElement("gameOverView", canvas, {1000, 1500});
  GameSceneRewards r = GameSceneRewards::Attach(canvas, view);
  ASSERT_TRUE(r.daily && r.small && r.big);
  EXPECT_FALSE(r.daily->gameObject()->activeSelf());
  r.small->ShowGetMoneyEffect(0.1f);
  EXPECT_TRUE(r.small->gameObject()->activeSelf());
  EXPECT_EQ(r.small->moneyText->text(), "$ 0.10");
  Seconds(1.3);
  EXPECT_FALSE(r.small->gameObject()->activeSelf()) << "the pop puts itself away";
  r.big->ShowFlyEffect(0.35f, 0);
  EXPECT_EQ(r.big->moneyText->text(), "$ 0.35");
  r.daily->gameObject()->SetActive(true);  // the game-over panel shows the card, then refreshes it
  r.daily->UpdateUI();
  EXPECT_EQ(r.daily->m_IdxLevelList.size(), 5u);
}

}  // namespace
