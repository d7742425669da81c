// Apples, the extra-life item and the money panel on the target.
#include "GameFixture.h"

#include "core/GeneralFunction.h"
#include "core/Items.h"
#include "engine/Physics.h"

using namespace coretest;
using engine::GameObject;
using engine::Vec2;

// Each game test builds one-template level data, installs it as the default and only then loads
// the game, so the target under test carries exactly the items its layout names. Items are reached
// either by a real throw or by calling their trigger handler directly, and the results are read
// from the target, the player's counts and the top bar. The money panel tests load no game scene.
class ItemsTest : public GameTest {
 protected:
  // Null stands for an empty list, a first reference that no longer resolves, or an object without
  // the component.
  template <class T>
  T* First(const std::vector<engine::ObjRef>& list) {
    return !list.empty() && list[0].get() ? list[0].get()->GetComponent<T>() : nullptr;
  }
  // Calls the handler with the knife's collider, so no physics contact is needed. An object named
  // "Knife1" must already exist. The assertion ends only this helper, not the calling test.
  void Touch(CircleItem* item) {
    GameObject* k = GameObject::Find("Knife1");
    ASSERT_NE(k, nullptr);
    item->OnTriggerEnter2D(k->GetComponent<engine::BoxCollider2D>());
  }
};

TEST_F(ItemsTest, ApplesAppearAllOrNoneByTheirChance) {
  LevelVariation lv = Layout();
  lv.AppleAngles = {0, 120, 240};
  lv.applePosibility = 0;
  LevelData::SetDefault(Levels(Tpl("W", 5, Turning(-90), lv)));
  // Loaded five times because a single load without apples could be luck if the chance were
  // ignored.
  for (int i = 0; i < 5; ++i) {
    LoadGame();
    EXPECT_TRUE(circle()->appleList.empty());
    EXPECT_EQ(circle()->appleCount, 0);
  }
  lv.applePosibility = 1;
  LevelData::SetDefault(Levels(Tpl("W", 5, Turning(-90), lv)));
  LoadGame();
  EXPECT_EQ(circle()->appleList.size(), 3u);
  EXPECT_EQ(circle()->appleCount, 3);
}

TEST_F(ItemsTest, AnAppleInMoneyFreeModeIsOneAppleAndNoMoney) {
  LevelVariation lv = Layout();
  lv.AppleAngles = {90};
  // With no rotation legs the target stands still, which keeps the apple at 90 in the knife's
  // path.
  LevelData::SetDefault(Levels(Tpl("W", 5, {}, lv)));
  GameManager::SetApple(10);
  LoadGame();
  Apple* apple = First<Apple>(circle()->appleList);
  ASSERT_NE(apple, nullptr);
  // Money-free mode shows the real apple, not a money piece.
  EXPECT_EQ(apple->Sprite->sprite->name, "item/apple");
  // The apple stands at the bottom: the first throw cuts it on its way into the wood.
  engine::CompRef<Apple> ref(apple);
  ThrowAndSettle();
  // Checked through the reference, since the raw pointer must not be used once the apple is
  // destroyed.
  ASSERT_TRUE(ref);
  EXPECT_TRUE(ref->bHit);
  EXPECT_EQ(GameManager::Apple(), 11);
  EXPECT_EQ(GeneralFunction::intance->appleLbl2->text(), "11");
  EXPECT_FLOAT_EQ(gm()->getMoneyValue, 0.f);
  EXPECT_EQ(circle()->hitAppleCount, 0);
  EXPECT_EQ(ref->transform().parent(), nullptr);  // it left the target
  RunSeconds(3.1);
  EXPECT_FALSE(ref);  // and is gone three seconds later
}

TEST_F(ItemsTest, ExtraLifeFliesAHeartToTheSlotItFills) {
  LevelVariation lv = Layout();
  lv.HPAngle = {300};
  LevelData::SetDefault(Levels(Tpl("W", 5, {})));
  LoadGame();
  // Two lives lost first (knives bounce off the first one), so the heart fills the second slot.
  ThrowAndSettle();
  // The target does not turn, so each later knife meets the one already stuck: lives go from 3 to
  // 2, then 1.
  for (int life = 2; life >= 1; --life) {
    ThrowAndSettle();
    ASSERT_TRUE(RunUntil([&] { return gm()->gameLife == life; }, 1));
  }
  // The scene is already running, so its manager is handed the new default before it builds the
  // next target.
  LevelData::SetDefault(Levels(Tpl("W", 5, Turning(-90), lv)));
  gm()->levelData = LevelData::Default();
  gm()->NextLevel();
  ASSERT_TRUE(RunUntil([&] { return circle() && !circle()->hpItemList.empty(); }, 1));
  HPItem* hp = First<HPItem>(circle()->hpItemList);
  ASSERT_TRUE(WaitForKnife());
  Touch(hp);
  EXPECT_EQ(gm()->gameLife, 2);
  // Slots count from zero: the life that makes two fills index 1.
  GameObject* slot = gm()->lifeTargets[1].get();
  ASSERT_NE(slot, nullptr);
  EXPECT_FALSE(slot->activeSelf());
  // The HUD shows the new heart only once the flying one has arrived.
  EXPECT_FALSE(GeneralFunction::intance->lifeImage[1]->gameObject()->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return slot->activeSelf(); }, 2)) << "the heart never reached its slot";
  Vec2 heartGoal = slot->transform().position();
  EXPECT_GT(heartGoal.y, 3.f);  // up in the top bar
  ASSERT_TRUE(RunUntil([&] { return !slot->activeSelf(); }, 1));
  EXPECT_TRUE(GeneralFunction::intance->lifeImage[1]->gameObject()->activeSelf());
  EXPECT_FALSE(GeneralFunction::intance->lifeImage[2]->gameObject()->activeSelf());
}

TEST_F(ItemsTest, AnExtraLifeWithFullLivesStillFliesToTheThirdSlot) {
  LevelVariation lv = Layout();
  lv.HPAngle = {300};
  LevelData::SetDefault(Levels(Tpl("W", 5, Turning(-90), lv)));
  LoadGame();
  ThrowAndSettle();
  Touch(First<HPItem>(circle()->hpItemList));
  EXPECT_EQ(gm()->gameLife, 3);
  GameObject* third = gm()->lifeTargets[2].get();
  ASSERT_TRUE(RunUntil([&] { return third->activeSelf(); }, 2));
}

class MoneyPanelTest : public GameTest {};

TEST_F(MoneyPanelTest, MoneyTextPicksItsDecimalsBySize) {
  // 5.5 is padded to "5.50" while 99.5 gets no extra zero. 50.125 is exact in binary, so "50.13"
  // shows that a half rounds up, not to even.
  struct Case { float v; const char* s; } cases[] = {
      {1000, "1000"}, {999.4f, "999"}, {150.26f, "150.3"}, {99.5f, "99.5"}, {12.345f, "12.35"}, {50.125f, "50.13"},
      {0.005f, "0.005"}, {0.0099f, "0.01"}, {0, "0.00"}, {5.5f, "5.50"}};
  for (const Case& c : cases) EXPECT_EQ(CircleMoney::GetMoneyStr(c.v), c.s) << c.v;
}

TEST_F(MoneyPanelTest, AddMoneyCountsUpInTenStepsWithTheSign) {
  GameObject* o = GameObject::Create("circleMoney");
  auto* t = o->AddComponent<engine::Text>();
  auto* m = o->AddComponent<CircleMoney>();
  m->moneyText = t;
  eng->RunFrames(1);
  m->UpdateUI(0);
  EXPECT_EQ(t->text(), "$0.00");
  m->AddMoney(0.5f);
  // Only changes of text are recorded, so the number of frames per step does not matter. The first
  // sample precedes any frame, so AddMoney itself must show the first step, 0.5 / 10 = 0.05.
  std::vector<std::string> shown;
  for (int f = 0; f < 40; ++f) {
    if (shown.empty() || shown.back() != t->text()) shown.push_back(t->text());
    eng->RunFrames(1);
  }
  ASSERT_GE(shown.size(), 10u);
  EXPECT_EQ(shown[0], "$ 0.05");
  EXPECT_EQ(shown[1], "$ 0.10");
  EXPECT_EQ(shown[9], "$ 0.50");
  // Equal to the tenth entry: the count stops at the sum.
  EXPECT_EQ(shown.back(), "$ 0.50");
  EXPECT_FLOAT_EQ(m->moneyValue, 0.5f);
}
