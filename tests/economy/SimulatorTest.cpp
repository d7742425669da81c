// The economy simulator: its models file, what a run's rows must add up to, and the simulator
// against the bot playing the real game.
#include <gtest/gtest.h>

#include <map>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "tools/economy/BotCompare.h"
#include "tools/economy/Simulator.h"

namespace {

using economy::DayRow;

std::vector<economy::PlayerModel> ShippedModels() {
  std::vector<economy::PlayerModel> m;
  std::string err;
  EXPECT_TRUE(economy::LoadModels(engine::Paths::DataDir() + "/economy/players.json", &m, &err)) << err;
  return m;
}

TEST(EconomyModels, ShippedFileHasFourPlayerTypesAndTheBot) {
  auto models = ShippedModels();
  std::vector<std::string> names;
  double share = 0;
  for (const auto& m : models) {
    names.push_back(m.name);
    share += m.share;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"casual", "regular", "grinder", "trial", "bot"}));
  EXPECT_NEAR(share, 1.0, 1e-9);
}

TEST(EconomyModels, BadFilesAreRefusedWithAReason) {
  const std::string ok =
      R"({"name": "x", "share": 1, "sessions_a_day": [1, 2], "stages_a_game": [3, 4], "piece_hit": 0.5,)"
      R"( "stage_loss": 0.1, "rewarded_ads": 0.5, "lucky_draw": 0.5, "daily_claim": 1, "first_reward": 1, "quit_chance": 0.1})";
  struct Case { const char* name; std::string text; const char* says; };
  const Case cases[] = {
      {"not JSON", "{models: ", "not JSON"},
      {"no list", R"({"types": []})", "not a models file"},
      {"empty list", R"({"models": []})", "no models"},
      {"field missing", R"({"models": [{"name": "x"}]})", "missing"},
      {"chance above 1", "{\"models\": [" + std::string(ok).replace(ok.find("0.5"), 3, "1.5") + "]}",
       "piece_hit is a chance and must be from 0 to 1"},
      {"range upside down", "{\"models\": [" + std::string(ok).replace(ok.find("[3, 4]"), 6, "[4, 3]") + "]}",
       "stages_a_game [4, 3] must be [low, high]"},
      {"a day without end", "{\"models\": [" + std::string(ok).replace(ok.find("[1, 2]"), 6, "[0, 2147483647]") + "]}",
       "sessions_a_day [0, 2147483647] must be [low, high] within 0..100"},
      {"a comma in a name", "{\"models\": [" + std::string(ok).replace(ok.find("\"x\""), 3, "\"a,b\"") + "]}",
       "model 1 'a,b': the name may not hold a comma"},
      {"a share past any number", "{\"models\": [" + std::string(ok).replace(ok.find("\"share\": 1"), 11, "\"share\": 1e999") + "]}",
       "number overflow"},
      {"nested without end", std::string(100000, '[') + std::string(100000, ']'), "nests deeper than"},
  };
  for (const Case& c : cases) {
    std::vector<economy::PlayerModel> m;
    std::string err;
    EXPECT_FALSE(economy::ParseModels(c.text, &m, &err)) << c.name;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
  }
  std::vector<economy::PlayerModel> m;
  std::string err;
  EXPECT_TRUE(economy::ParseModels("{\"models\": [" + ok + "]}", &m, &err)) << err;
}

class EconomyRun : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetQuiet(true);
    o.models = ShippedModels();
    o.players = 40;
    o.days = 21;
    o.seed = 7;
  }
  economy::Options o;
};

TEST_F(EconomyRun, RowsAddUpToTheLedgerAndStayUnderTheCeiling) {
  std::vector<DayRow> rows;
  std::string err;
  ASSERT_TRUE(economy::Run(o, &rows, &err)) << err;
  ASSERT_EQ(rows.size(), size_t(o.players * o.days));
  std::map<int, int> ofType;
  double last = 0;
  bool quit = false;
  for (const DayRow& r : rows) {
    if (r.day == 1) {
      ++ofType[r.type];
      last = 0;
      quit = false;
    }
    // The balance is the ledger's; the day's pay is what the client was told: they must agree.
    EXPECT_NEAR(r.balance, last + r.pay(), 1e-6) << "player " << r.player << " day " << r.day;
    EXPECT_LE(r.balance, economy::kCeiling + 1e-9) << "player " << r.player << " day " << r.day;
    EXPECT_LE(r.hits, r.pieces);
    EXPECT_LE(r.events62 + r.events63, r.stageEvents);
    // A player who stopped never comes back.
    if (quit) {
      EXPECT_FALSE(r.active);
    }
    if (!r.active) {
      quit = true;
      EXPECT_EQ(r.pay(), 0.0);
    }
    if (r.day > 1) {
      EXPECT_EQ(r.firstPay, 0.0) << "the first reward is paid on the first day only";
    }
    last = r.balance;
  }
  // The shares, spread over 40 players: 18 casual, 12 regular, 6 grinders, 4 trial, no bot.
  EXPECT_EQ(ofType, (std::map<int, int>{{0, 18}, {1, 12}, {2, 6}, {3, 4}}));

  economy::Summary s = economy::Summarize(o, rows);
  EXPECT_GT(s.stage, 0);
  EXPECT_GT(s.daily, 0);
  EXPECT_GT(s.first, 0);
  EXPECT_GT(s.lucky, 0) << "no lucky-draw prize paid";
  EXPECT_LE(s.maxBalance, economy::kCeiling + 1e-9);
  std::string text = economy::FormatSummary(o, s);
  EXPECT_NE(text.find("| grinder | 6 |"), std::string::npos) << text;
  EXPECT_NE(text.find("no player above $17.9"), std::string::npos) << text;
}

TEST_F(EconomyRun, WorkerProcessesGiveTheRowsOfOneProcess) {
  o.players = 9;
  o.days = 8;
  std::vector<DayRow> one, three;
  std::string err;
  ASSERT_TRUE(economy::Run(o, &one, &err)) << err;
  o.jobs = 3;
  ASSERT_TRUE(economy::Run(o, &three, &err)) << err;
  ASSERT_EQ(one.size(), three.size());
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].player, three[i].player);
    EXPECT_EQ(one[i].day, three[i].day);
    EXPECT_EQ(one[i].hits, three[i].hits);
    EXPECT_DOUBLE_EQ(one[i].balance, three[i].balance) << "row " << i;
  }
}

TEST_F(EconomyRun, SimulatorPaysTheBotModelWhatTheRealGamePaysTheBot) {
  // A small version of the comparison the README states (more seeds, days and stages there).
  o.players = 3;
  o.days = 3;
  o.seed = 101;
  economy::BotComparison c;
  std::string err;
  ASSERT_TRUE(economy::CompareWithBot(o, 8, &c, &err)) << err;
  EXPECT_EQ(c.realStages, 3 * 3 * 8);
  EXPECT_EQ(c.simStages, c.realStages);
  EXPECT_GT(c.realPieces, 0);
  EXPECT_GT(c.realStageMoney, 0);
  EXPECT_NEAR(c.simStageMoney, c.realStageMoney, 0.15 * c.realStageMoney)
      << "real $" << c.realStageMoney << ", simulated $" << c.simStageMoney;
}

}  // namespace
