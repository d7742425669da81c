// The knife offered after a boss: which skins an offer may hold, the shuffle that ignores taps, and
// the choice.
#include <algorithm>
#include <set>

#include "core/Knife.h"
#include "core/RandomKnife.h"
#include "engine/Texture.h"
#include "tests/home/HomeFixture.h"

using namespace engine;

namespace {

class RandomKnifeTest : public hometest::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    canvas = UI::CreateCanvas("Canvas", 0, 0);
    panel = RandomKnife::Create(canvas);
    eng->RunFrames(2);
  }
  GameObject* canvas = nullptr;
  RandomKnife* panel = nullptr;
};

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

TEST_F(RandomKnifeTest, FirstOfferHasThreeDistinctSkinsAndNeverThePlayersOwn) {
  for (int own : {0, 7, 19}) {
    for (int round = 0; round < 40; ++round) {
      RandomKnife::ResetData();
      RandomKnife::AddUseKnife(own);
      RandomKnife::AddUseKnife(own);  // added once only
      ASSERT_EQ(RandomKnife::useKnifeList.size(), 1u);
      panel->ChooseOffer();
      ASSERT_EQ(panel->resultList.size(), 3u);
      std::set<int> distinct(panel->resultList.begin(), panel->resultList.end());
      EXPECT_EQ(distinct.size(), 3u);
      EXPECT_FALSE(Contains(panel->resultList, own)) << "own skin " << own;
      for (int s : panel->resultList) EXPECT_TRUE(s >= 0 && s < 20);
    }
  }
}

TEST_F(RandomKnifeTest, OffersAvoidEarlierOnesAndRefillAfterSix) {
  RandomKnife::ResetData();
  RandomKnife::AddUseKnife(4);
  std::set<int> offered;
  for (int offer = 1; offer <= 6; ++offer) {
    panel->ChooseOffer();
    // Candidates: 20 minus the own skin minus three for every earlier offer.
    EXPECT_EQ(panel->randomList.size(), size_t(20 - 1 - 3 * (offer - 1))) << "offer " << offer;
    for (int s : panel->resultList) {
      EXPECT_NE(s, 4);
      EXPECT_TRUE(offered.insert(s).second) << "skin " << s << " offered twice";
    }
  }
  EXPECT_EQ(offered.size(), 18u);
  EXPECT_EQ(RandomKnife::lastRandomList.size(), 18u);
  // One candidate would be left: the seventh offer draws from all 20 again, the own skin included.
  panel->ChooseOffer();
  EXPECT_EQ(panel->randomList.size(), 20u);
  EXPECT_TRUE(Contains(panel->randomList, 4));
  std::set<int> distinct(panel->resultList.begin(), panel->resultList.end());
  EXPECT_EQ(distinct.size(), 3u);
}

TEST_F(RandomKnifeTest, TapsDuringTheShuffleDoNothingThenAPictureIsChosen) {
  RandomKnife::AddUseKnife(0);
  panel->ShowView(true);
  panel->StartRandom();
  ASSERT_TRUE(panel->isAni);
  ASSERT_EQ(panel->chooseKnifeBtn.size(), 3u);
  Seconds(0.5);
  ASSERT_TRUE(Click("chooseKnifeBtn1"));
  ASSERT_TRUE(Click("randomClickBtn"));
  EXPECT_TRUE(panel->IsShow());
  EXPECT_EQ(RandomKnife::chooseKnifeIdx, -1);

  // The shuffle ends after about 1.6 s with the offer on the pictures, each fitting 250 x 250.
  Seconds(1.2);
  EXPECT_FALSE(panel->isAni);
  for (size_t i = 0; i < 3; ++i) {
    Image* img = panel->showImageList[i].get();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->sprite, Assets::LoadSprite(KnifeTemplate::Shop(panel->resultList[i])->sprite));
    Vec2 size = img->GetComponent<RectTransform>()->sizeDelta;
    EXPECT_LE(std::max(size.x, size.y), 250.f + 0.01f);
    EXPECT_NEAR(std::max(size.x, size.y), 250.f, 0.01f);  // the 260-unit-tall knife is shrunk, never grown
  }
  ASSERT_TRUE(Click("chooseKnifeBtn1"));
  EXPECT_EQ(RandomKnife::chooseKnifeIdx, panel->resultList[1]);
  EXPECT_FALSE(panel->IsShow());
}

TEST_F(RandomKnifeTest, RandomButtonPicksOneOfTheOffer) {
  panel->ShowView(true);
  panel->StartRandom();
  Seconds(1.8);
  ASSERT_TRUE(Click("randomClickBtn"));
  EXPECT_TRUE(Contains(panel->resultList, RandomKnife::chooseKnifeIdx));
  EXPECT_FALSE(panel->IsShow());
  RandomKnife::ResetData();
  EXPECT_EQ(RandomKnife::chooseKnifeIdx, -1);
  EXPECT_TRUE(RandomKnife::lastRandomList.empty());
}

// A scene that gives the panel only its backdrop still gets a working offer.
TEST_F(RandomKnifeTest, BarePanelLaysOutItsOwnOffer) {
  GameObject* holder = UI::CreateElement("bareRandomKnife", canvas, {1080, 1920});
  GameObject* main = UI::CreateElement("mainPart", holder, {1080, 1920});
  main->SetActive(false);
  auto* bare = holder->AddComponent<RandomKnife>();
  bare->mainPart = main->ref();
  eng->RunFrames(2);
  ASSERT_EQ(bare->showImageList.size(), 3u);
  bare->ShowView(true);
  bare->StartRandom();
  Seconds(1.8);
  bare->OnChooseKnife(2);
  EXPECT_EQ(RandomKnife::chooseKnifeIdx, bare->resultList[2]);
  EXPECT_FALSE(bare->IsShow());
}

}  // namespace
