// The target and the knives in it, played through the real scene with taps: sticking, counting,
// bursting, bouncing off a knife, cracks, and what bombs, shakes and freezes do to it.
#include "GameFixture.h"

#include "core/EffectTable.h"
#include "core/Items.h"
#include "engine/Audio.h"
#include "engine/Physics.h"
#include "engine/Time.h"

using namespace coretest;
using engine::GameObject;

class TargetTest : public GameTest {
 protected:
  std::vector<Knife*> PlacedKnives() {
    std::vector<Knife*> out;
    for (auto& r : circle()->defaultKnife)
      if (GameObject* o = r.get()) out.push_back(o->GetComponent<Knife>());
    return out;
  }
  template <class T>
  T* Item(const std::vector<engine::ObjRef>& list, size_t i) {
    return i < list.size() && list[i].get() ? list[i].get()->GetComponent<T>() : nullptr;
  }
  // Lets a knife touch an item, as its trigger contact would.
  void Touch(CircleItem* item) {
    GameObject* k = engine::GameObject::Find("Knife1");
    ASSERT_NE(k, nullptr);
    item->OnTriggerEnter2D(k->GetComponent<engine::BoxCollider2D>());
  }
  bool KnockedOff(Knife* k) { return !k->colliders[0]->enabled() && !k->rb->isKinematic(); }
};

TEST_F(TargetTest, FiveKnifeStageBurstsOnTheFifthAndASixthTapFindsNoKnife) {
  LevelData::SetDefault(Levels(Tpl("W", 5, Turning(-120))));
  LoadGame();
  for (int i = 0; i < 4; ++i) ThrowSpaced(50);
  ASSERT_EQ(circle()->hitCount(), 4);
  EXPECT_FALSE(circle()->bursting);
  ThrowSpaced(50);
  EXPECT_EQ(circle()->hitCount(), 5);
  EXPECT_TRUE(circle()->bursting);
  EXPECT_EQ(GameManager::score(), 5);
  // The sixth tap: the fifth knife is the last one made, already thrown, and no other comes.
  Tap();
  RunSeconds(0.5);
  EXPECT_EQ(gm()->totalSpawnKnife, 5);
  EXPECT_EQ(readyKnife(), nullptr);
  EXPECT_EQ(gm()->KnifeSpawnPoint->transform().childCount(), 0);
  EXPECT_EQ(GameObject::Find("Knife6"), nullptr);
  // Money-free mode books no money: the next stage comes a second after the burst.
  ASSERT_TRUE(RunUntil([] { return GameManager::Stage() == 2; }, 1.2));
  ASSERT_TRUE(RunUntil([&] { return circle() != nullptr; }, 0.5));
  EXPECT_EQ(circle()->hitCount(), 0);
}

TEST_F(TargetTest, PlacedKnivesDoNotCountAndKnockingOffKeepsTheCount) {
  LevelVariation lv = Layout();
  lv.KnifeAngles = {0, 180};
  lv.ShakeKnifeAngles = {270};
  LevelData::SetDefault(Levels(Tpl("W", 4, Turning(-120), lv)));
  LoadGame();
  ASSERT_EQ(PlacedKnives().size(), 2u);
  for (Knife* k : PlacedKnives()) {
    EXPECT_TRUE(k->isFire);
    EXPECT_TRUE(k->isHitted);
    EXPECT_TRUE(k->colliders[0]->enabled() && k->colliders[1]->enabled());
  }
  EXPECT_EQ(circle()->hitCount(), 0);
  ThrowSpaced(60);
  ThrowSpaced(60);
  ASSERT_EQ(circle()->hitCount(), 2);
  // The shake item throws every knife off; the stage's count stays where it was.
  Touch(Item<ShakeKnifeItem>(circle()->shakeKnifeItemList, 0));
  RunSeconds(0.1);
  for (Knife* k : PlacedKnives()) EXPECT_TRUE(KnockedOff(k));
  EXPECT_EQ(circle()->hitCount(), 2);
  ThrowSpaced(60);
  EXPECT_FALSE(circle()->bursting);
  ThrowSpaced(60);
  EXPECT_TRUE(circle()->bursting);
}

TEST_F(TargetTest, KnifeOnAKnifeBouncesCostsALifeAfterHalfASecondAndComesBack) {
  // A target that does not turn: the second knife meets the first.
  LevelData::SetDefault(Levels(Tpl("W", 5, {})));
  LoadGame();
  ThrowAndSettle();
  ASSERT_EQ(circle()->hitCount(), 1);
  int vibrations = engine::Platform::vibrateCount();
  ASSERT_TRUE(WaitForKnife());
  engine::CompRef<Knife> second(readyKnife());
  Tap();
  ASSERT_TRUE(RunUntil([&] { return second->isHitted; }, 1));
  double bouncedAt = engine::Time::time();
  EXPECT_EQ(circle()->hitCount(), 1);  // it did not stick
  EXPECT_FALSE(second->colliders[0]->enabled());
  EXPECT_FALSE(second->colliders[1]->enabled());
  EXPECT_EQ(engine::Platform::vibrateCount(), vibrations + 1);
  EXPECT_EQ(gm()->gameLife, 3);
  RunSeconds(0.45);
  EXPECT_EQ(gm()->gameLife, 3);
  EXPECT_EQ(gm()->totalSpawnKnife, 2);
  RunSeconds(0.1);
  EXPECT_EQ(gm()->gameLife, 2);
  EXPECT_EQ(gm()->totalSpawnKnife, 1);  // the lost knife is given back...
  EXPECT_TRUE(second);                  // ...but the bounced one is still fading out
  EXPECT_EQ(readyKnife(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return readyKnife() != nullptr; }, 1));
  EXPECT_FALSE(second);
  EXPECT_GE(engine::Time::time() - bouncedAt, 0.99);
  EXPECT_EQ(readyKnife()->gameObject()->name(), "Knife2");
}

TEST_F(TargetTest, CracksGrowWithTheFillRatio) {
  LevelData::SetDefault(Levels(Tpl("W", 10, Turning(-100))));
  LoadGame();
  std::vector<std::string> names;
  for (int i = 0; i < 9; ++i) {
    ThrowSpaced(36);
    auto& list = circle()->craskList;
    ASSERT_EQ(list.size(), size_t(i + 1));
    names.push_back(list.back()->name());
  }
  // 3/10 is still the first crack, 7/10 the second.
  std::vector<std::string> want = {"crack0", "crack0", "crack0", "crack1", "crack1", "crack1", "crack1", "crack2", "crack2"};
  EXPECT_EQ(names, want);
}

TEST_F(TargetTest, BombKnocksOffOnlyKnivesWithinItsPlainAngleTest) {
  // A bomb at rim angle 80 has local angle 190; the knife at rim 100 (local 350) differs by -340
  // in the plain test and stays, the one at rim 60 (local 30) is within 45 and goes.
  LevelVariation lv = Layout();
  lv.KnifeAngles = {100, 60};
  lv.BombAngles = {80};
  LevelData::SetDefault(Levels(Tpl("W", 5, {}, lv)));
  LoadGame();
  auto placed = PlacedKnives();
  ASSERT_EQ(placed.size(), 2u);
  auto* bomb = Item<BombItem>(circle()->bombItemList, 0);
  ASSERT_NE(bomb, nullptr);
  EXPECT_NEAR(engine::Mathf::Repeat360(bomb->transform().localRotation()), 190, 1e-3);
  EXPECT_NEAR(engine::Mathf::Repeat360(placed[0]->transform().localRotation()), 350, 1e-3);
  ThrowAndSettle();  // Knife1, for the touch
  Touch(bomb);
  EXPECT_TRUE(bomb->bHit);
  EXPECT_FALSE(bomb->Sprite->enabled());
  RunSeconds(0.1);
  EXPECT_FALSE(KnockedOff(placed[0])) << "rim 100 must stay";
  EXPECT_TRUE(KnockedOff(placed[1])) << "rim 60 must go";
}

TEST_F(TargetTest, BombsSetEachOtherOffOnceAfterAFifthOfASecond) {
  LevelVariation lv = Layout();
  lv.BombAngles = {80, 110};   // local 190 and 160: within 45 of each other
  lv.KnifeAngles = {130, 250};  // 130 is near the second bomb only; 250 near neither
  LevelData::SetDefault(Levels(Tpl("W", 5, {}, lv)));
  LoadGame();
  auto placed = PlacedKnives();
  auto* first = Item<BombItem>(circle()->bombItemList, 0);
  auto* second = Item<BombItem>(circle()->bombItemList, 1);
  ASSERT_TRUE(first && second);
  ThrowAndSettle();
  Touch(first);
  RunSeconds(0.1);
  EXPECT_FALSE(second->bHit);
  EXPECT_FALSE(KnockedOff(placed[0]));
  // A knife touching the second bomb during its wait: it goes off now, and not again later.
  Touch(second);
  EXPECT_TRUE(second->bHit);
  RunSeconds(0.3);
  int effects = 0;
  for (auto& r : second->transform().children())
    if (r.get() && r.get()->name() == "bombEffect") ++effects;
  EXPECT_EQ(effects, 1);
  EXPECT_TRUE(KnockedOff(placed[0]));
  EXPECT_FALSE(KnockedOff(placed[1]));
}

TEST_F(TargetTest, ChainedBombGoesOffByItselfAfterTheWait) {
  LevelVariation lv = Layout();
  lv.BombAngles = {80, 110};
  lv.KnifeAngles = {130};
  LevelData::SetDefault(Levels(Tpl("W", 5, {}, lv)));
  LoadGame();
  auto* first = Item<BombItem>(circle()->bombItemList, 0);
  auto* second = Item<BombItem>(circle()->bombItemList, 1);
  Knife* near = PlacedKnives()[0];
  ThrowAndSettle();
  Touch(first);
  RunSeconds(0.15);
  EXPECT_FALSE(second->bHit);
  RunSeconds(0.15);
  EXPECT_TRUE(second->bHit);
  RunSeconds(0.05);
  EXPECT_TRUE(KnockedOff(near));
}

TEST_F(TargetTest, FreezeHalvesTheTurningAndASecondFreezeRestartsItsFiveSeconds) {
  LevelVariation lv = Layout();
  lv.FreezeAngles = {0, 180};
  LevelData::SetDefault(Levels(Tpl("W", 5, Turning(-90), lv)));
  LoadGame();
  RunSeconds(0.5);
  auto speed = [&](double over = 0.5) {
    float a = circle()->currentAngle();
    RunSeconds(over);
    return std::fabs(circle()->currentAngle() - a) / float(over);
  };
  EXPECT_NEAR(speed(), 90, 2);
  ThrowAndSettle();
  Touch(Item<FreezeItem>(circle()->freezeItemList, 0));
  EXPECT_TRUE(circle()->isFrozen());
  EXPECT_TRUE(gm()->frozenBackGroundObj->activeSelf());
  EXPECT_NEAR(speed(), 45, 2);
  RunSeconds(3.5);  // 4 s into the freeze
  Touch(Item<FreezeItem>(circle()->freezeItemList, 1));
  RunSeconds(4.5);  // 8.5 s after the first hit, 4.5 s after the second: still slow
  EXPECT_TRUE(circle()->isFrozen());
  EXPECT_NEAR(speed(0.4), 45, 3);
  RunSeconds(0.2);  // 5.1 s after the second hit
  EXPECT_FALSE(circle()->isFrozen());
  EXPECT_NEAR(speed(), 90, 2);
  EXPECT_FALSE(gm()->frozenBackGroundObj->activeSelf());
}

TEST_F(TargetTest, OneLegTargetPlaysItAgainAndAgain) {
  LevelData::SetDefault(Levels(Tpl("W", 5, {RotationVariation{0.5f, 30.f, engine::AnimationCurve::Linear()}})));
  LoadGame();
  RunSeconds(2.05);
  // Four legs of +30 degrees in 2 s (each leg loses the step in which it ends).
  EXPECT_NEAR(circle()->currentAngle(), 120, 6);
  EXPECT_GT(circle()->currentAngle(), 100);
}

TEST_F(TargetTest, BossStageTakesItsEntrysLayoutAndTurning) {
  auto d = std::make_shared<LevelData>();
  for (int i = 0; i < 55; ++i) {
    LevelVariation lv = Layout();
    if (i == 54) lv.KnifeAngles = {0, 90, 180};
    d->circleTemplates.push_back(Tpl("T" + std::to_string(i), 4 + i % 5, Turning(-60.f - i), lv));
  }
  CircleTemplate boss = Tpl("OakBoss", 3, {}, LevelVariation{});
  boss.isBoss = true;
  boss.woodSprite = "wood/boss_0";
  d->newBossTemplates.push_back(boss);
  LevelData::SetDefault(d);
  LoadGame(56);
  EXPECT_EQ(circle()->templateName, "T50");
  LoadGame(55);
  EXPECT_TRUE(circle()->isBoss);
  EXPECT_EQ(circle()->templateName, "OakBoss");
  EXPECT_EQ(circle()->totalKnife, d->circleTemplates[54].totalKnife);
  EXPECT_EQ(circle()->defaultKnife.size(), 3u);
  EXPECT_EQ(circle()->RandomRotation.size(), 1u);
  EXPECT_EQ(gm()->lbsBossStage->text(), "Oak");
  // A game started on a boss stage begins with its boss at once (no intro).
  EXPECT_FALSE(gm()->bossFightStart->activeSelf());
}

TEST_F(TargetTest, WoodSkinChangesEveryFiveStagesAndBossesKeepTheirLook) {
  LevelData::SetDefault(Levels(Tpl("W", 5, Turning(-90))));
  struct Case { int stage; const char* art; } cases[] = {
      {16, "wood/wood_0"}, {21, "wood/wood_1"}, {26, "wood/wood_2"}, {4, "wood/wood_0"}, {25, "wood/boss_0"}};
  for (const Case& c : cases) {
    LoadGame(c.stage);
    EXPECT_EQ(circle()->woodSpriteName, c.art) << "stage " << c.stage;
    EXPECT_EQ(circle()->spriteRenderer->sprite, engine::Assets::LoadSprite(c.art)) << "stage " << c.stage;
  }
}

TEST_F(TargetTest, ATapWhileTheKnifeSlidesInThrowsItAndATapInFlightDoesNothing) {
  LevelData::SetDefault(Levels(Tpl("W", 5, Turning(-90))));
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return readyKnife() != nullptr; }, 1));
  Knife* k = readyKnife();
  ASSERT_LT(k->transform().localPosition().y, -0.1f);  // still sliding up
  Tap();
  EXPECT_TRUE(k->isFire);
  // In flight: the ready knife is the thrown one, so a second tap finds nothing to throw.
  int made = gm()->totalSpawnKnife;
  Tap();
  EXPECT_EQ(gm()->totalSpawnKnife, made);
  engine::CompRef<Knife> ref(k);
  ASSERT_TRUE(RunUntil([&] { return ref->isHitted; }, 1));
  EXPECT_EQ(circle()->hitCount(), 1);
}
