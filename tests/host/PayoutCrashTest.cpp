// Kills a process with SIGKILL at random moments while stage money pays out, restarts it, and
// checks the ledger against what the process launched and what it was told: no credit it was told
// of is ever missing, no launched event is paid twice, and the client's balance is the ledger's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "host/BrivoHost.h"
#include "host/RegisterAll.h"
#include "rewards/DataMgr.h"
#include "rewards/PropCtrl.h"
#include "rewards/RewardCtrl.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/LaunchJournal.h"

namespace {

using testutil::Journal;
using LaunchJournal = testutil::LaunchJournal;

engine::EngineConfig Config(const std::string& dir) {
  engine::EngineConfig cfg;
  cfg.backend = engine::Backend::None;
  cfg.saveDir = dir;
  cfg.seed = 7;
  return cfg;
}

std::string AnswerText(bool ok, const CustomEventResult& r) {
  return ok ? "1," + std::to_string(r.Reward.RewardType) + "," + r.Reward.RewardContent
            : "0," + std::to_string(r.ErrorCode);
}

// The child: starts the money side as the app does and pays a cleared stage every few frames.
[[noreturn]] void PayOutUntilKilled(const std::string& dir, const std::string& journalPath) {
  engine::Log::SetQuiet(true);
  {
    engine::Engine e(Config(dir));
    e.settings().Set("brivo.latency_seconds", "0.03");
    Journal journal(journalPath);
    // Each launch reaches the journal before the host library sees it.
    host::RegisterAll(e, [&](const std::string& name, std::shared_ptr<engine::HostClass> cls) {
      if (name != host::BrivoHost::kClassName) return cls;
      return std::shared_ptr<engine::HostClass>(std::make_shared<LaunchJournal>(std::move(cls), &journal));
    });
    DataMgr::Init();
    PropCtrl::InitData();
    BrivoSDK::s_EventObserver = [&](int32_t event, bool ok, const CustomEventResult& r) {
      journal.Line("A " + std::to_string(event) + " " + AnswerText(ok, r));
    };
    CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int64_t frame = 0; std::chrono::steady_clock::now() < deadline; ++frame) {
      // A cleared stage with three first-clear pieces (events 61, 61 and 62, later 63).
      if (frame % 5 == 0) RewardCtrl::LaunchStageMoney({0, 0, 1}, 3);
      e.Step();
    }
  }
  std::_Exit(2);  // never killed: the parent counts this as a failure
}

}  // namespace

TEST(PayoutCrash, KilledWhilePayingOutNoCreditIsLostOrPaidTwice) {
  const std::string dir = testutil::FreshDir("payout-crash");
  const std::string journalPath = dir + "/journal.txt";
  std::mt19937 rng(20240601);
  const int kKills = 25;
  std::string why;
  int survived = testutil::KillAtRandomMoments(kKills, rng, 40'000, 250'000, [&](int) { PayOutUntilKilled(dir, journalPath); }, &why);
  ASSERT_EQ(survived, kKills) << why;

  // What the killed runs launched and were told.
  auto [launched, told] = testutil::ReadJournal(journalPath);
  ASSERT_GT(told.size(), 50u) << "the runs were killed before paying anything";

  // A restart: the stand-in settles what the killed runs sent but did not live to hear.
  engine::Engine e(Config(dir));
  e.settings().Set("brivo.latency_seconds", "0");
  host::RegisterAll(e);
  auto& service = host::BrivoHost::Current()->service();
  auto rows = service.Credits();

  // Each ledger row is one launch, in launch order; a kill can cost at most the launch it cut.
  ASSERT_NO_FATAL_FAILURE(testutil::ExpectRowsInLaunchOrder(rows, launched));
  EXPECT_LE(launched.size() - rows.size(), size_t(kKills));
  for (const auto& row : rows) EXPECT_EQ(row.status, "answered") << "row " << row.seq << " was never settled";

  // Every answer a run was told is in the ledger, in order, with the same text; every success
  // told of is a credit.
  size_t ri = 0;
  for (const auto& [event, answer] : told) {
    while (ri < rows.size() && !(rows[ri].event == event && rows[ri].answer == answer)) ++ri;
    ASSERT_LT(ri, rows.size()) << "answer " << event << " " << answer << " is not in the ledger";
    if (answer[0] == '1') {
      EXPECT_EQ(rows[ri].kind, 4);
    }
    ++ri;
  }
  // The restarted client refreshes and shows the ledger's balance.
  DataMgr::Init();
  PropCtrl::InitData();
  CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
  e.RunSeconds(0.5);
  EXPECT_FLOAT_EQ(BrivoSDK::GetCash(), float(service.Cash()));
  int64_t credited = 0;
  for (const auto& row : rows) credited += row.kind == 4 ? row.amount : 0;
  EXPECT_EQ(service.CashMicros(), credited) << "the balance is every settled credit, those never heard of included";
  EXPECT_FLOAT_EQ(RewardCtrl::GetMyMoneyUS(), float(service.Cash()));
  std::cout << "[ kills survived ] " << survived << " of " << kKills << ", " << rows.size() << " events in the ledger, "
            << told.size() << " answers confirmed to the game" << std::endl;
  RecordProperty("kills_survived", survived);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
