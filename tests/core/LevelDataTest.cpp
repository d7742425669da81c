// The stage rules (template index, boss stages, wood skins, layout choice) and the level file:
// its authored shape, and how a damaged file is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "../common/EngineFixture.h"
#include "core/LevelData.h"
#include "engine/Random.h"

using nlohmann::json;

TEST(LevelRules, TemplateIndexCyclesPastStageFifty) {
  struct Case { int stage, index; } cases[] = {{1, 0}, {4, 3}, {5, 4}, {49, 48}, {50, 49}, {51, 50}, {53, 52},
                                               {54, 53}, {55, 54}, {56, 50}, {60, 54}, {61, 50}, {99, 53}, {100, 54}};
  for (const Case& c : cases) EXPECT_EQ(LevelRules::TemplateIndex(c.stage), c.index) << "stage " << c.stage;
}

TEST(LevelRules, EveryFifthStageIsABossAndWoodSkinsChangeEveryFive) {
  for (int n = 1; n <= 60; ++n) EXPECT_EQ(LevelRules::IsBossStage(n), n % 5 == 0) << n;
  struct Case { int stage, skin; } cases[] = {{1, 0}, {4, 0}, {6, 1}, {9, 1}, {11, 2}, {14, 2},
                                              {16, 0}, {21, 1}, {26, 2}, {31, 0}, {44, 2}};
  for (const Case& c : cases) EXPECT_EQ(LevelRules::WoodSkin(c.stage), c.skin) << "stage " << c.stage;
}

TEST(LevelRules, BossNameLosesEveryBoss) {
  EXPECT_EQ(LevelRules::BossDisplayName("OakBoss"), "Oak");
  EXPECT_EQ(LevelRules::BossDisplayName("BossCakeBoss"), "Cake");
  EXPECT_EQ(LevelRules::BossDisplayName("Lemon"), "Lemon");
}

class LayoutChoice : public testutil::EngineTest {};

TEST_F(LayoutChoice, RewardTypesPickTheirBands) {
  int t2 = 0;
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(LevelRules::ChooseLevelIndex(3, 1, false, 19, 0, t2), 0);
    int three = LevelRules::ChooseLevelIndex(3, 3, false, 19, 0, t2);
    EXPECT_TRUE(three >= 7 && three <= 9) << three;
    int four = LevelRules::ChooseLevelIndex(3, 4, false, 19, 0, t2);
    EXPECT_TRUE(four >= 10 && four <= 12) << four;
    // An unknown type keeps the index the target had.
    EXPECT_EQ(LevelRules::ChooseLevelIndex(3, 9, false, 19, 5, t2), 5);
  }
}

TEST_F(LayoutChoice, TypeTwoDrawIsSharedByABlockAndRefreshedOnItsFirstStage) {
  struct Case { int draw; int lo, hi; } bands[] = {{1, 1, 6}, {13, 1, 6}, {14, 13, 15}, {25, 13, 15}, {26, 16, 18}, {40, 16, 18}};
  for (const Case& b : bands) {
    int t2 = b.draw;
    for (int i = 0; i < 50; ++i) {
      // Stage 7 is not a block's first stage: the draw stays.
      int idx = LevelRules::ChooseLevelIndex(7, 2, false, 19, 0, t2);
      EXPECT_EQ(t2, b.draw);
      EXPECT_TRUE(idx >= b.lo && idx <= b.hi) << "draw " << b.draw << " gave " << idx;
    }
  }
  std::set<int> draws;
  for (int i = 0; i < 400; ++i) {
    int t2 = 0;
    LevelRules::ChooseLevelIndex(6, 2, false, 19, 0, t2);
    EXPECT_TRUE(t2 >= 1 && t2 <= 40) << t2;
    draws.insert(t2);
  }
  EXPECT_EQ(draws.size(), 40u);  // 1..40 all come up
}

TEST_F(LayoutChoice, MoneyFreeModeIgnoresTheTypeAndShortListsUseTheirLast) {
  std::set<int> seen;
  int t2 = 0;
  for (int i = 0; i < 600; ++i) seen.insert(LevelRules::ChooseLevelIndex(3, 1, true, 19, 0, t2));
  EXPECT_EQ(seen.size(), 19u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 18);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(LevelRules::ChooseLevelIndex(3, 4, false, 7, 0, t2), 6);
}

TEST(LevelFile, AuthoredDataHasTheShapeTheGameNeeds) {
  auto data = LevelData::Default();
  ASSERT_GE(data->circleTemplates.size(), 55u);
  ASSERT_GE(data->newBossTemplates.size(), 5u);
  for (const auto& b : data->newBossTemplates) {
    EXPECT_TRUE(b.isBoss);
    EXPECT_NE(b.name.find("Boss"), std::string::npos) << b.name;
  }
  int prevKnives = 0;
  for (size_t i = 0; i < data->circleTemplates.size(); ++i) {
    const auto& t = data->circleTemplates[i];
    EXPECT_EQ(t.RandomLevels.size(), 19u) << t.name;
    EXPECT_FALSE(t.RandomRotation.empty()) << t.name;
    for (const auto& leg : t.RandomRotation) EXPECT_GT(leg.time, 0) << t.name;
    if (i < 50 && (i + 1) % 5 != 0) {
      EXPECT_GE(t.totalKnife, prevKnives - 1) << "knife counts rise along the stages: " << t.name;
      prevKnives = t.totalKnife;
    }
  }
  // Early stages are gentle, late ones busy: layout knives and turning legs grow.
  auto knives = [&](size_t i) {
    size_t n = 0;
    for (const auto& lv : data->circleTemplates[i].RandomLevels) n += lv.KnifeAngles.size();
    return n;
  };
  EXPECT_EQ(knives(0), 0u);
  EXPECT_GT(knives(45), knives(10));
  EXPECT_EQ(data->circleTemplates[0].RandomRotation.size(), 1u);
  EXPECT_GT(data->circleTemplates[40].RandomRotation.size(), 3u);
  // A boss entry has more knives to throw than the stages around it.
  EXPECT_GT(data->circleTemplates[9].totalKnife, data->circleTemplates[8].totalKnife);
  EXPECT_GT(data->circleTemplates[9].totalKnife, data->circleTemplates[10].totalKnife);
}

// What each ten stages bring, read off the authored data: knives in the wood from the second
// stage, changes of direction from the third, then stops, speed-ups, wobbles and knife walls,
// each in every stage of its ten.
TEST(LevelFile, AimingMattersFromTheSecondStageAndEachTenStagesBringSomethingNew) {
  auto data = LevelData::Default();
  ASSERT_GE(data->circleTemplates.size(), 55u);
  const auto& t = data->circleTemplates;
  auto allLayouts = [&](size_t i, const std::function<bool(const LevelVariation&)>& has) {
    for (const auto& lv : t[i].RandomLevels)
      if (!has(lv)) return false;
    return !t[i].RandomLevels.empty();
  };
  auto anyLeg = [&](size_t i, const std::function<bool(const RotationVariation&, const RotationVariation*)>& is) {
    const auto& legs = t[i].RandomRotation;
    for (size_t k = 0; k < legs.size(); ++k)
      if (is(legs[k], k + 1 < legs.size() ? &legs[k + 1] : nullptr)) return true;
    return false;
  };
  auto reverses = [&](size_t i) {
    float first = 0;
    for (const auto& leg : t[i].RandomRotation) {
      if (leg.z == 0) continue;
      if (first == 0) first = leg.z;
      else if (leg.z * first < 0) return true;
    }
    return false;
  };
  auto stop = [](const RotationVariation& l, const RotationVariation*) { return l.z == 0 && l.time > 0.2f; };
  // A speed-up: a leg a third faster than the slowest plain leg of its target (plain legs differ by
  // a fifth at the most; wobbles and stops are not plain legs).
  auto speedUp = [&](size_t i) {
    float slowest = 1e9f, fastest = 0;
    for (const auto& l : t[i].RandomRotation) {
      if (l.z == 0 || l.time < 0.45f) continue;
      slowest = std::min(slowest, std::fabs(l.z) / l.time);
      fastest = std::max(fastest, std::fabs(l.z) / l.time);
    }
    return fastest > 1.3f * slowest;
  };
  auto wobble = [](const RotationVariation& l, const RotationVariation* next) {
    return next && l.time < 0.45f && next->time < 0.45f && l.z != 0 && next->z == -l.z;
  };
  auto wall = [](const LevelVariation& lv) {
    std::vector<float> a;
    for (float x : lv.KnifeAngles) a.push_back(std::fmod(std::fmod(x, 360.f) + 360.f, 360.f));
    std::sort(a.begin(), a.end());
    for (size_t k = 0, n = a.size(); k < n; ++k) a.push_back(a[k] + 360);  // a wall across 0
    for (size_t k = 0; k + 2 < a.size(); ++k)
      if (a[k + 2] - a[k] <= 23) return true;
    return false;
  };
  // Stage 1: bare wood turning one way.
  EXPECT_TRUE(allLayouts(0, [](const LevelVariation& lv) { return lv.KnifeAngles.empty(); }));
  EXPECT_FALSE(reverses(0));
  // From stage 2 every layout has knives in the wood; from stage 3 every target turns back.
  for (size_t i = 1; i < 55; ++i) {
    EXPECT_TRUE(allLayouts(i, [](const LevelVariation& lv) { return !lv.KnifeAngles.empty(); })) << t[i].name;
    if (i >= 2) {
      EXPECT_TRUE(reverses(i)) << t[i].name;
    }
  }
  // Each element: absent before its first stage, in every template of its ten stages.
  struct Element {
    const char* name;
    int first;
    std::function<bool(size_t)> in;
  } elements[] = {
      {"stop", 11, [&](size_t i) { return anyLeg(i, stop); }},
      {"speed-up", 21, speedUp},
      {"wobble", 31, [&](size_t i) { return anyLeg(i, wobble); }},
      {"knife wall", 41, [&](size_t i) { return allLayouts(i, wall); }},
  };
  for (size_t i = 0; i < 50; ++i) {
    const int stage = int(i) + 1;
    for (const Element& e : elements) {
      if (stage < e.first) {
        EXPECT_FALSE(e.in(i)) << e.name << " already in " << t[i].name;
      } else if (stage < e.first + 10) {
        EXPECT_TRUE(e.in(i)) << e.name << " missing from " << t[i].name;
      }
    }
  }
}

TEST(LevelFile, DamagedRecordsAreSkippedAndReported) {
  json j = json::parse(R"({
    "circleTemplates": [
      {"name": "Good", "totalKnife": 6, "RandomRotation": [{"time": 2, "z": 90, "curve": [[0,0],[1,1]]}],
       "RandomLevels": [{"KnifeAngles": [10, 20]}, {"AppleAngles": "north"}]},
      {"name": "BadKnives", "totalKnife": -3},
      {"name": "BadLeg", "RandomRotation": [{"time": 0, "z": 90}, {"time": 1, "z": "x"}, {"time": 1, "z": 45}]},
      "not an object"
    ],
    "newBossTemplates": [{"name": "OakBoss", "isBoss": true}, {"name": "BadBoss", "totalKnife": -3},
                         {"name": "ElmBoss", "isBoss": true}]
  })");
  LevelData d;
  std::vector<std::string> problems;
  ASSERT_TRUE(LevelData::Parse(j, &d, &problems));
  // A bad template keeps its slot, so every later stage still plays the template authored for it.
  ASSERT_EQ(d.circleTemplates.size(), 4u);
  EXPECT_EQ(d.circleTemplates[0].totalKnife, 6);
  ASSERT_EQ(d.circleTemplates[0].RandomLevels.size(), 2u);
  EXPECT_EQ(d.circleTemplates[0].RandomLevels[0].KnifeAngles.size(), 2u);
  EXPECT_TRUE(d.circleTemplates[0].RandomLevels[1].AppleAngles.empty());  // the bad layout stands empty
  for (size_t i : {size_t(1), size_t(3)}) {
    const CircleTemplate& standIn = d.circleTemplates[i];
    EXPECT_EQ(standIn.name, "StandIn") << i;
    EXPECT_FALSE(standIn.isBoss);
    EXPECT_EQ(standIn.RandomRotation.size(), 1u) << "it turns";
    ASSERT_EQ(standIn.RandomLevels.size(), 1u);
    EXPECT_TRUE(standIn.RandomLevels[0].AppleAngles.empty() && standIn.RandomLevels[0].KnifeAngles.empty());
  }
  EXPECT_EQ(d.circleTemplates[2].name, "BadLeg");
  ASSERT_EQ(d.circleTemplates[2].RandomRotation.size(), 1u);  // only the good leg
  EXPECT_FLOAT_EQ(d.circleTemplates[2].RandomRotation[0].z, 45.f);
  EXPECT_EQ(d.circleTemplates[2].RandomLevels.size(), 1u);  // an empty layout so the target can play
  // A boss look is drawn at random: a bad one is left out, never replaced by a plain target.
  ASSERT_EQ(d.newBossTemplates.size(), 2u);
  EXPECT_EQ(d.newBossTemplates[0].name, "OakBoss");
  EXPECT_EQ(d.newBossTemplates[1].name, "ElmBoss");
  EXPECT_GE(problems.size(), 5u);

  EXPECT_FALSE(LevelData::Parse(json::parse("[1, 2]"), &d, &problems));
  EXPECT_FALSE(LevelData::Parse(json::parse(R"({"circleTemplates": []})"), &d, &problems));
  // Stand-ins alone are no level data.
  EXPECT_FALSE(LevelData::Parse(json::parse(R"({"circleTemplates": [5], "newBossTemplates": [{"name": "B"}]})"), &d,
                                &problems));
}
