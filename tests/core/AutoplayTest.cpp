// The bot: a hundred stages in a row on the authored levels, its summary line, the continue offer,
// and the level check over every template and layout.
#include "GameFixture.h"

#include <cstdio>
#include <regex>
#include <sstream>

#include "ads/AdCtrl.h"
#include "core/AutoPlayer.h"
#include "host/RegisterAll.h"
#include "engine/Random.h"

using namespace coretest;

class AutoplayTest : public GameTest {};

// A hundred stages in a row on the authored levels, one seed a test (the bot is asked to manage
// nine seeds of ten; it has managed every one so far, without losing a life).
class HundredStages : public GameTest, public ::testing::WithParamInterface<int> {};

TEST_P(HundredStages, ClearedWithoutReachingTheGameOverPanel) {
  engine::Random::Global().Seed(uint64_t(GetParam()));
  LoadGame();
  core::AutoplayOptions o;
  o.stages = 100;
  core::AutoplayStats s = core::RunAutoplay(*eng, o);
  EXPECT_EQ(s.stagesCleared, 100);
  EXPECT_FALSE(s.gameOver);
  EXPECT_GT(s.knives, 100 * 5) << "a stage holds five knives at least";
  std::printf("seed %d: cleared %d, lives lost %d, knives %d, %.0f s of play\n", GetParam(), s.stagesCleared,
              s.livesLost, s.knives, s.simSeconds);
}

INSTANTIATE_TEST_SUITE_P(Seeds, HundredStages, ::testing::Range(1, 11));

TEST_F(AutoplayTest, SummaryLineHasEveryField) {
  LoadGame();
  core::AutoplayOptions o;
  o.stages = 2;
  core::AutoPlayer* bot = core::StartAutoplay(*eng, o);
  ASSERT_TRUE(RunUntil([] { return core::AutoplayFinished(); }, 120));
  EXPECT_EQ(bot->stats.stagesCleared, 2);
  std::string line = core::AutoplaySummary(0.5);
  std::regex want(R"(autoplay: stages_cleared=2 lives_lost=\d+ continues=0 knives=\d+ sim_s=[0-9.]+ wall_s=0\.50 game_over=0)");
  EXPECT_TRUE(std::regex_match(line, want)) << line;
}

TEST_F(AutoplayTest, BotTakesTheContinueOfferOnlyWhenAllowed) {
  struct Case { bool continues; } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    if (&c != cases) Relaunch();
    host::RegisterAll(*eng);
    eng->host().Register("com.korv.companysdk.statistic.KorvStatisticsManager", stats);
    LevelData::SetDefault(Levels(Tpl("W", 4, Turning(-120))));
    LoadGame();
    if (!AdCtrl::instance()) engine::GameObject::Create("adctrl")->AddComponent<AdCtrl>();
    core::AutoplayOptions o;
    o.stages = 3;
    o.continues = c.continues;
    core::AutoPlayer* bot = core::StartAutoplay(*eng, o);
    engine::CompRef<core::AutoPlayer> ref(bot);
    RunSeconds(2);
    // Three knives lost in a row, as three bounces would report them.
    for (int i = 0; i < 3; ++i) gm()->GameOver();
    ASSERT_TRUE(RunUntil([&] { return core::AutoplayFinished(); }, 120)) << "continues " << c.continues;
    EXPECT_EQ(ref->stats.gameOver, !c.continues);
    EXPECT_EQ(ref->stats.continues, c.continues ? 1 : 0);
    EXPECT_EQ(ref->stats.livesLost, 3);
    EXPECT_EQ(ref->stats.stagesCleared >= 3, c.continues);
    engine::GameObject::Destroy(ref->gameObject());
    eng->RunFrames(1);
  }
}

// Playing to lose: a stage the bot is told to lose is lost within seconds, also on bare wood (it
// sticks a knife first and then throws into it) and on wood that holds knives from the start.
TEST_F(AutoplayTest, AStageToLoseIsLostWithinSeconds) {
  LevelVariation stuck = Layout();
  stuck.KnifeAngles = {0.f, 120.f};
  struct Case {
    const char* name;
    CircleTemplate tpl;
    int loseEvery, stages;
    bool continues;
  } cases[] = {
      {"bare wood, slow", Tpl("W", 8, Turning(-60)), 1, 1, false},
      {"bare wood, quick", Tpl("W", 8, Turning(200)), 1, 1, false},
      {"knives in the wood", Tpl("W", 8, Turning(-90), stuck), 1, 1, false},
      {"every second stage, continuing", Tpl("W", 6, Turning(-120)), 2, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) Relaunch();
    host::RegisterAll(*eng);
    LevelData::SetDefault(Levels(c.tpl));
    LoadGame();
    if (!AdCtrl::instance()) engine::GameObject::Create("adctrl")->AddComponent<AdCtrl>();
    const int lives = gm()->gameLife;
    core::AutoplayOptions o;
    o.stages = c.stages;
    o.loseEvery = c.loseEvery;
    o.continues = c.continues;
    o.maxSimSeconds = 40.0 * c.stages;
    core::AutoplayStats s = core::RunAutoplay(*eng, o);
    EXPECT_FALSE(s.timedOut) << s.simSeconds;
    if (c.continues) {
      EXPECT_EQ(s.stagesCleared, c.stages);
      EXPECT_EQ(s.continues, c.stages / c.loseEvery);
      EXPECT_GE(s.livesLost, lives * (c.stages / c.loseEvery));
    } else {
      EXPECT_TRUE(s.gameOver);
      EXPECT_EQ(s.stagesCleared, 0);
      EXPECT_EQ(s.livesLost, lives);
      EXPECT_LT(s.simSeconds, 25.0);
    }
  }
}

// The level check, a few templates at a time.
class LevelCheck : public GameTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelCheck, EveryLayoutOfTheseTemplatesCanBeCleared) {
  LoadGame();
  std::ostringstream out;
  core::LevelCheckResult r = core::RunLevelCheck(*eng, out, GetParam() * 5, 5);
  EXPECT_EQ(r.runs, 5 * 19);
  EXPECT_EQ(r.failures, 0) << out.str();
  // The report is the level check tool's output (tools/levelcheck).
  std::printf("%s", out.str().c_str());
}

INSTANTIATE_TEST_SUITE_P(Templates, LevelCheck, ::testing::Range(0, 11));

// Blind taps: the bot keeps a beat and never looks, so on a still target with a knife in front of
// it every throw is a clash, at the pace of the beat; the aiming bot on the same target never
// throws at all.
TEST_F(AutoplayTest, BlindTapsKeepTheirBeatAndHitWhatTheAimingBotAvoids) {
  LevelVariation front = Layout();
  front.KnifeAngles = {90};
  struct Case {
    const char* name;
    double beat;  // 0: the aiming bot
    int livesLost, knives;
    double minSeconds, maxSeconds;
  } cases[] = {
      // Three clashes; each bounced knife fades for a second before the next one stands ready.
      {"a beat of half a second", 0.5, 3, 3, 3.0, 6.0},
      {"a beat of two seconds", 2.0, 3, 3, 6.0, 10.0},
      {"aiming", 0, 0, 0, 14.9, 15.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) Relaunch();
    LevelData::SetDefault(Levels(Tpl("W", 5, {}, front)));
    LoadGame();
    core::AutoplayOptions o;
    o.blindTapSeconds = c.beat;
    o.maxSimSeconds = 15;
    core::AutoplayStats s = core::RunAutoplay(*eng, o);
    EXPECT_EQ(s.livesLost, c.livesLost);
    EXPECT_EQ(s.knives, c.knives);
    EXPECT_EQ(s.gameOver, c.livesLost == 3);
    EXPECT_GE(s.simSeconds, c.minSeconds);
    EXPECT_LE(s.simSeconds, c.maxSeconds);
  }
}

TEST_F(AutoplayTest, TheDifficultyCurveHasARowForEveryStageAndSeed) {
  LevelData::SetDefault(Levels(Tpl("W", 3, Turning(90))));
  LoadGame();
  std::ostringstream csv;
  core::RunDifficultyCurve(*eng, csv, 3, 2);
  std::istringstream in(csv.str());
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "stage,seed,bot_seconds,bot_cleared,bot_lives_lost,blind_lives_lost,blind_cleared");
  std::vector<std::pair<int, int>> seen;
  while (std::getline(in, line)) {
    int stage, seed, cleared, lost, blindLost, blindCleared;
    double seconds;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%lf,%d,%d,%d,%d", &stage, &seed, &seconds, &cleared, &lost, &blindLost,
                          &blindCleared),
              7)
        << line;
    seen.push_back({stage, seed});
    EXPECT_EQ(cleared, 1) << line;  // bare wood turning steadily: the aiming bot always clears
    EXPECT_GT(seconds, 1.0) << line;
    EXPECT_LT(seconds, 20.0) << line;
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}}));
}
