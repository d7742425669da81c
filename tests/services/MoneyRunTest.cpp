// The money loop end to end, headless: the app's start-up, the bot clearing stage 1 of the real
// game in money mode, and the ledger, the client and the money rules agreeing on what was paid;
// then the same with a service that fails every answer.
#include <gtest/gtest.h>

#include <functional>

#include "cashout/BrivoSDK.h"
#include "core/AutoPlayer.h"
#include "core/Circle.h"
#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "engine/SqlDb.h"
#include "host/BrivoHost.h"
#include "rewards/RewardCtrl.h"
#include "scenes/GameScene.h"
#include "services/GameMain.h"
#include "tests/core/GameFixture.h"
#include "tests/common/LaunchJournal.h"
#include "tests/host/MoneyFixture.h"

using namespace moneytest;

namespace {

using testutil::Journal;
using JournalingHost = testutil::LaunchJournal;

// In front of the cash-reward host: the events the game launched, in order; and `atLaunch`, told
// of each as it goes out, which may answer it itself (returning true).
class LaunchRecorder : public engine::HostClass {
 public:
  LaunchRecorder(std::shared_ptr<engine::HostClass> inner, std::vector<int>* out,
                 std::function<bool(int event, const engine::HostArgs&)>* atLaunch)
      : inner_(std::move(inner)), out_(out), atLaunch_(atLaunch) {}
  engine::HostResult Call(const std::string& method, const engine::HostArgs& args) override {
    if (method == "launchEvent" && !args.empty())
      if (auto* e = std::get_if<int32_t>(&args[0])) {
        out_->push_back(*e);
        if (*atLaunch_ && (*atLaunch_)(*e, args)) return {};
      }
    return inner_->Call(method, args);
  }

 private:
  std::shared_ptr<engine::HostClass> inner_;
  std::vector<int>* out_;
  std::function<bool(int, const engine::HostArgs&)>* atLaunch_;
};

// An integer of the preference store as it is on disk right now (-1: absent).
int OnDisk(const std::string& saveDir, const std::string& key) {
  auto db = engine::SqlDb::Open(saveDir + "/prefs.sqlite3", "test prefs");
  if (!db) return -2;
  engine::SqlStmt st(db.get(), "SELECT value FROM prefs WHERE key = ?");
  return st && st.Bind(1, key).Row() ? int(st.Int(0)) : -1;
}

class MoneyRun : public MoneyTest {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    eng->settings().Set("channel.mode", "money");
    RegisterHosts([this](const std::string& name, std::shared_ptr<engine::HostClass> cls) {
      if (name != host::BrivoHost::kClassName) return cls;
      return std::shared_ptr<engine::HostClass>(std::make_shared<LaunchRecorder>(std::move(cls), &launched, &atLaunch));
    });
  }
  void TearDown() override {
    MoneyTest::TearDown();
    engine::ResetProcessState();  // nothing of this test outlives it
  }
  // As the app starts: the bootstrap on the first scene, then the game scene with the bot.
  core::AutoplayStats Play(int stages) {
    engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
    eng->RunSeconds(0.5);
    scenes::RegisterGameScene();
    core::AutoplayOptions o;
    o.stages = stages;
    auto stats = core::RunAutoplay(*eng, o);
    SettleAnswers();
    return stats;
  }
  // A new game from stage 1 on the running app.
  core::AutoplayStats PlayAgain(int stages) {
    eng->scenes().LoadSceneNow("GameScene");
    core::AutoplayOptions o;
    o.stages = stages;
    auto stats = core::RunAutoplay(*eng, o);
    SettleAnswers();
    return stats;
  }
  std::vector<int> launched;
  std::function<bool(int, const engine::HostArgs&)> atLaunch;
};

TEST_F(MoneyRun, ClearingStageOnePaysExactlyItsPiecesIntoTheLedger) {
  auto stats = Play(1);
  ASSERT_EQ(stats.stagesCleared, 1);
  EXPECT_FALSE(GameMain::IsAppleModel());
  ASSERT_FALSE(launched.empty()) << "the bot cut no money piece in stage 1";
  // A fresh money player's first clear of stage 1: first-clear pieces of the newest tables.
  for (int e : launched) EXPECT_EQ(e, 61);
  auto& service = host::BrivoHost::Current()->service();
  auto rows = service.Credits();
  ASSERT_EQ(rows.size(), launched.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].event, launched[i]);
    EXPECT_EQ(rows[i].status, "answered");
    EXPECT_EQ(rows[i].answer, "1,4,0.1");
    EXPECT_EQ(rows[i].kind, 4);
  }
  EXPECT_NEAR(service.Cash(), 0.1 * double(launched.size()), 1e-9);
  EXPECT_FLOAT_EQ(BrivoSDK::GetCash(), float(service.Cash()));
  EXPECT_FLOAT_EQ(RewardCtrl::GetMyMoneyUS(), float(service.Cash()));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("MaxLevel"), 1);
}

// What decides a first clear is on disk before a piece of it is sent: a stop in the 2.5 s before
// the next stage starts must not leave the stage uncleared and pay its first clear again.
TEST_F(MoneyRun, AStageIsClearedOnDiskBeforeItsFirstClearMoneyIsSent) {
  std::vector<int> maxLevelOnDisk;
  atLaunch = [&](int, const engine::HostArgs&) {
    maxLevelOnDisk.push_back(OnDisk(eng->saveDir(), "MaxLevel"));
    return false;
  };
  auto stats = Play(1);
  ASSERT_EQ(stats.stagesCleared, 1);
  ASSERT_FALSE(launched.empty()) << "the bot cut no money piece in stage 1";
  for (int e : launched) EXPECT_EQ(e, 61);  // first-clear pieces
  ASSERT_EQ(maxLevelOnDisk.size(), launched.size());
  for (int v : maxLevelOnDisk) EXPECT_EQ(v, 1);
  // A stop right then (a normal quit saves the store) and stage 1 again: no first clear now.
  launched.clear();
  PlayAgain(1);
  ASSERT_FALSE(launched.empty());
  for (int e : launched) EXPECT_NE(e, 61);
}

// A first clear whose pieces the host took none of ("no data": the launch never left its queue, or
// the ledger could not be written) is owed: the stage's next clear pays its first-clear pieces.
// One piece taken is enough to count the first clear as paid (nothing is ever paid twice).
TEST_F(MoneyRun, AFirstClearTheHostDidNotTakeIsPaidAtTheNextClear) {
  bool refuse = true;
  atLaunch = [&](int, const engine::HostArgs& args) {
    if (!refuse) return false;
    auto obj = std::get_if<std::string>(&args[1]);
    auto cb = std::get_if<std::string>(&args[2]);
    if (obj && cb) eng->host().SendMessage(*obj, *cb, "0,-10001");
    return true;
  };
  Play(1);
  ASSERT_FALSE(launched.empty()) << "the bot cut no money piece in stage 1";
  for (int e : launched) EXPECT_EQ(e, 61);
  auto& service = host::BrivoHost::Current()->service();
  EXPECT_TRUE(service.Credits().empty());
  EXPECT_EQ(engine::PlayerPrefs::GetInt("MaxLevel"), 1);  // progress is kept
  EXPECT_TRUE(RewardCtrl::IsFirstClearUnpaid(1));
  // The service takes events again: the next clear of stage 1 is a first clear, paid once.
  refuse = false;
  launched.clear();
  PlayAgain(1);
  ASSERT_FALSE(launched.empty());
  for (int e : launched) EXPECT_EQ(e, 61);
  EXPECT_EQ(service.Credits().size(), launched.size());
  EXPECT_GT(service.CashMicros(), 0);
  EXPECT_FALSE(RewardCtrl::IsFirstClearUnpaid(1));
  // And only once: the clear after that pays no first clear.
  launched.clear();
  PlayAgain(1);
  for (int e : launched) EXPECT_NE(e, 61);
}

TEST_F(MoneyRun, AServiceThatFailsEveryAnswerCreditsNothingAndTheGameGoesOn) {
  eng->settings().Set("brivo.failure_rate", "1");
  // Without the account's figures every stage is a near-cap stage, whose layouts may carry no
  // money pieces; a few stages make sure some were cut.
  auto stats = Play(8);
  EXPECT_EQ(stats.stagesCleared, 8);
  EXPECT_FALSE(stats.gameOver);
  EXPECT_GE(GameManager::Stage(), 9);
  EXPECT_FALSE(BrivoSDK::IsUpdateSuccess());
  auto& service = host::BrivoHost::Current()->service();
  EXPECT_EQ(service.Credits().size(), launched.size());
  for (auto& row : service.Credits()) {
    EXPECT_EQ(row.kind, 0);
    EXPECT_EQ(row.answer, "0,-10001");
  }
  // Not updated: every piece was a minimum piece.
  ASSERT_FALSE(launched.empty()) << "the bot cut no money piece in stage 1";
  for (int e : launched) EXPECT_EQ(e, 64);
  EXPECT_EQ(service.CashMicros(), 0);
  EXPECT_EQ(BrivoSDK::GetCash(), 0.f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The real game under SIGKILL: a process plays stages in money mode with the bot and is killed at
// a random moment, again and again; the ledger is then checked against what the runs launched and
// what they were told.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <random>

namespace {

engine::EngineConfig RunConfig(const std::string& dir, uint64_t seed) {
  engine::EngineConfig cfg;
  cfg.backend = engine::Backend::None;
  cfg.saveDir = dir;
  cfg.seed = seed;
  return cfg;
}

[[noreturn]] void PlayUntilKilled(const std::string& dir, const std::string& journalPath, uint64_t seed) {
  engine::Log::SetQuiet(true);
  {
    engine::Engine e(RunConfig(dir, seed));
    e.settings().Set("channel.mode", "money");
    e.settings().Set("brivo.latency_seconds", "0.05");
    Journal journal(journalPath);
    host::RegisterAll(e, [&](const std::string& name, std::shared_ptr<engine::HostClass> cls) {
      if (name != host::BrivoHost::kClassName) return cls;
      return std::shared_ptr<engine::HostClass>(std::make_shared<JournalingHost>(std::move(cls), &journal));
    });
    BrivoSDK::s_EventObserver = [&](int32_t event, bool ok, const CustomEventResult& r) {
      journal.Line("A " + std::to_string(event) + " " +
                   (ok ? "1," + std::to_string(r.Reward.RewardType) + "," + r.Reward.RewardContent
                       : "0," + std::to_string(r.ErrorCode)));
    };
    engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
    scenes::RegisterGameScene();
    testutil::ChildReady();
    core::AutoplayOptions o;
    o.stages = 100000;
    o.maxSimSeconds = 1e9;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      core::RunAutoplay(e, o);
      e.scenes().LoadSceneNow("GameScene");  // after a game over, a new game
    }
  }
  std::_Exit(2);
}

}  // namespace

TEST(MoneyRunCrash, KilledWhileStagesPayOutTheLedgerKeepsEveryConfirmedCredit) {
  const std::string dir = testutil::FreshDir("money-crash");
  const std::string journalPath = dir + "/journal.txt";
  std::mt19937 rng(777);
  const int kKillsARound = 20;
  // On a busy machine a run may not get far in its window, so rounds of kills go on (a few at
  // most) until enough answers were told for the check below to mean something.
  int kills = 0;
  testutil::JournalRead journal;
  for (int round = 0; round < 5 && journal.told.size() <= 10; ++round) {
    std::string why;
    int survived = testutil::KillAtRandomMoments(
        kKillsARound, rng, 150'000, 600'000, [&](int k) { PlayUntilKilled(dir, journalPath, 100 + uint64_t(kills + k)); }, &why,
        /*waitForReady=*/true);
    ASSERT_EQ(survived, kKillsARound) << why;
    kills += kKillsARound;
    journal = testutil::ReadJournal(journalPath);
  }
  auto& [launched, told] = journal;
  ASSERT_GT(told.size(), 10u) << "the runs were killed before any stage paid";

  // The app starts once more and the stand-in sets aside what the killed runs left unanswered.
  engine::Engine e(RunConfig(dir, 1));
  e.settings().Set("channel.mode", "money");
  e.settings().Set("brivo.latency_seconds", "0");
  host::RegisterAll(e);
  auto& service = host::BrivoHost::Current()->service();
  auto rows = service.Credits();
  using Row = host::BrivoService::CreditRow;
  ASSERT_NO_FATAL_FAILURE(testutil::ExpectRowsInLaunchOrder<Row>(
      rows, launched, [](const Row& row) { EXPECT_NE(row.status, "pending") << "ledger row " << row.seq; }));
  EXPECT_LE(launched.size() - rows.size(), size_t(kills));
  size_t ri = 0;
  for (const auto& [event, answer] : told) {
    while (ri < rows.size() && !(rows[ri].event == event && rows[ri].answer == answer)) ++ri;
    ASSERT_LT(ri, rows.size()) << "confirmed answer " << event << " " << answer << " is not in the ledger";
    if (answer[0] == '1') {
      EXPECT_EQ(rows[ri].kind, 4);
    }
    ++ri;
  }
  engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
  e.RunSeconds(0.5);
  EXPECT_FLOAT_EQ(BrivoSDK::GetCash(), float(service.Cash()));
  EXPECT_FLOAT_EQ(RewardCtrl::GetMyMoneyUS(), float(service.Cash()));
  std::cout << "[ kills survived ] " << kills << " while stages paid out; " << rows.size()
            << " events in the ledger, " << told.size() << " answers confirmed to the game" << std::endl;
  RecordProperty("kills_survived", kills);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
