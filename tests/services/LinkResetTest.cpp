// The link tables are filled by each run's wiring and scenes. A new engine starts with them empty,
// as a fresh launch does, so nothing an earlier run registered is called in a later one and no
// fixture has to clear them by hand.
#include <gtest/gtest.h>

#include <functional>

#include "core/GameLinks.h"
#include "engine/Engine.h"
#include "home/HomeLinks.h"
#include "rewards/RewardCtrl.h"
#include "services/GameMain.h"
#include "tests/common/EngineFixture.h"

namespace {

struct Table {
  const char* name;
  std::function<void()> fill;
  std::function<bool()> filled;
};

TEST(LinkTables, AreEmptiedWhenAnEngineStarts) {
  const Table tables[] = {
      {"GameLinks", [] { GameLinks::Get().openShop = [] {}; }, [] { return bool(GameLinks::Get().openShop); }},
      {"HomeLinks", [] { HomeLinks::Get().getRandomGameType = [] { return 1; }; },
       [] { return bool(HomeLinks::Get().getRandomGameType); }},
      {"GameMain::links", [] { GameMain::links().createAdCtrl = [] {}; }, [] { return bool(GameMain::links().createAdCtrl); }},
      {"RewardCtrl::stageMoneyObserver",
       [] { RewardCtrl::stageMoneyObserver = [](bool, const std::vector<int>&, int, const std::vector<int>&) {}; },
       [] { return bool(RewardCtrl::stageMoneyObserver); }},
  };
  for (const Table& t : tables) {
    t.fill();
    ASSERT_TRUE(t.filled()) << t.name;
    engine::EngineConfig cfg;
    cfg.backend = engine::Backend::None;
    cfg.saveDir = testutil::FreshDir("links");
    engine::Engine e(cfg);
    EXPECT_FALSE(t.filled()) << t.name << " still holds what a run before this engine registered";
  }
}

}  // namespace
