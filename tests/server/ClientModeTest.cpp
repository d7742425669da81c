// The game's cash-reward stand-in pointed at a reward server ("brivo.server_url"): it registers
// once, and its outbox gets every launched event credited exactly once through lost answers, a
// server that is down, and an app killed before it heard back.
#include <chrono>
#include <thread>

#include "ServerFixture.h"
#include "engine/Paths.h"
#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Log.h"
#include "engine/SqlDb.h"
#include "host/BrivoHost.h"
#include "tests/host/MoneyFixture.h"

namespace servertest {
namespace {

using Bridge = CompanySDKInterfacesBrivo;

// Runs the game's cash library against a real reward server in the same process, over loopback,
// and compares what the callbacks heard with what the store credited. The server address must be
// in the settings before StartLibrary, which registers the library and waits until it is ready.
// Tests then break the link from either end, by stopping the server or unregistering the host. The
// store outlives a stopped server and the save folder outlives the library, so both sides can
// resume where they were.
class ClientModeTest : public moneytest::MoneyTest {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    // A writable array, since mkdtemp fills in the X characters in place.
    char tmpl[] = "/tmp/knife-client-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    std::string error;
    rewards::RewardStore::Config config;
    config.LoadLuckyDrawTable(engine::Paths::DataDir() + "/JsonFile/LuckyDrawReward.json");
    store_ = rewards::RewardStore::Open("sqlite:" + dir_ + "/rewards.sqlite3", config, 4, &error);
    ASSERT_TRUE(store_) << error;
    settings_.accountKey = "client-test-account-key-01";
    settings_.keepAliveSeconds = 1;  // the library's connections stay open: a stop waits for them
    // Port 0 lets the system pick a free one; the URL can only be written once the server is
    // bound.
    StartServer(0);
    eng->settings().Set("brivo.server_url", "http://127.0.0.1:" + std::to_string(port_));
    // Keeps the pause between resends short enough for the waits in these tests.
    eng->settings().Set("brivo.retry_cap_seconds", "0.5");
    engine::Log::SetCapture(true);
    engine::Log::TakeCaptured();
  }
  void TearDown() override {
    engine::Log::SetCapture(false);
    // The client goes first so that its open connections do not hold up the server's stop.
    eng->host().Unregister(host::BrivoHost::kClassName);
    // Null when a test has taken the server down or SetUp ended early.
    if (server_) server_->Stop();
    server_.reset();
    // Released after the server, which was built on this store.
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    MoneyTest::TearDown();
  }
  void StartServer(int port) {
    server_ = std::make_unique<rewards::RewardServer>(*store_, settings_);
    ASSERT_GT(server_->Bind("127.0.0.1", port), 0);
    port_ = server_->port();
    server_->Start();
  }
  // A new run of the cash-reward library on this save folder, started and registered.
  void StartLibrary() {
    RegisterHosts();
    // Fetched anew for each run, because unregistering ends the host that the old pointer named.
    brivo = host::BrivoHost::Current();
    sdk = BrivoSDK::Instance();
    Bridge::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
    ASSERT_TRUE(RunReal([] { return Bridge::IsSDKReady(); }, 10));
  }
  // Frames until `pred` holds, in real time (the server answers in real time).
  bool RunReal(const std::function<bool()>& pred, double seconds) {
    // Measured on the steady clock, not in game time, because the server's work does not follow
    // the engine's frames.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      eng->RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    eng->RunFrames(3);  // the answers' messages are delivered
    return true;
  }
  // Asks the store directly, so a credit shows even if the client never heard of it. The library
  // must be registered, as the user id comes from it.
  std::vector<rewards::CreditRow> ServerCredits() {
    std::vector<rewards::CreditRow> rows;
    EXPECT_EQ(store_->AllCredits(Bridge::GetBrivoUserId(), rows), rewards::Status::kOk);
    return rows;
  }
  int64_t Players() {
    rewards::OpsFigures f;
    EXPECT_EQ(store_->Ops(f, 0), rewards::Status::kOk);
    return f.players;
  }

  std::string dir_;
  int port_ = 0;
  rewards::ServerSettings settings_;
  std::unique_ptr<rewards::RewardStore> store_;
  std::unique_ptr<rewards::RewardServer> server_;
  host::BrivoHost* brivo = nullptr;
  BrivoSDK* sdk = nullptr;
};

TEST_F(ClientModeTest, RegistersOnceKeepsItsAccountAndNeverLogsTheSecret) {
  StartLibrary();
  const std::string user = Bridge::GetBrivoUserId();
  ASSERT_EQ(user.rfind("BV", 0), 0u) << user;
  // Acts as an app restart on the same save folder. The server stays up, so a second registration
  // would show as a second player.
  eng->host().Unregister(host::BrivoHost::kClassName);
  StartLibrary();
  EXPECT_EQ(Bridge::GetBrivoUserId(), user);
  EXPECT_EQ(Players(), 1);
  // Kept in the save folder, beside the preference store, readable by this user only.
  const auto perms = std::filesystem::status(saveDir + "/brivo-client.sqlite3").permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);
  auto db = engine::SqlDb::Open(saveDir + "/brivo-client.sqlite3", "test");
  engine::SqlStmt s(db.get(), "SELECT user_id, secret FROM account");
  ASSERT_TRUE(s.Row());
  EXPECT_EQ(s.Text(0), user);
  EXPECT_EQ(s.Text(1), server_->SecretFor(user));
  // Makes the captured log cover a request sent for the account as well as the two starts.
  sdk->LaunchEvent(1);
  ASSERT_TRUE(RunReal([&] { return sdk->PendingEvents() == 0; }, 10));
  EXPECT_EQ(engine::Log::TakeCaptured().find(s.Text(1)), std::string::npos);
}

TEST_F(ClientModeTest, EveryEventIsCreditedOnceWhenHalfTheAnswersAreLost) {
  StartLibrary();
  // Set after the start, so registration is not subject to the losses.
  eng->settings().Set("brivo.failure_rate", "0.5");
  std::vector<std::string> got;
  for (int i = 0; i < 20; ++i)
    sdk->LaunchEvent(i % 2 ? 1 : 2, [&](bool ok, const CustomEventResult& r) {
      // A failure is stored as text too, so it takes a place in the list and breaks the comparison
      // of amounts.
      got.push_back(ok ? r.Reward.RewardContent : "fail " + std::to_string(r.ErrorCode));
    });
  ASSERT_TRUE(RunReal([&] { return got.size() == 20; }, 30)) << got.size();
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i % 2 ? "0.5" : "0.3") << i;  // in launch order
  auto rows = ServerCredits();
  // Resends must not add rows: 20 launches, 20 credits.
  EXPECT_EQ(rows.size(), 20u);
  eng->settings().Set("brivo.failure_rate", "0");
  bool refreshed = false;
  sdk->UpdateUserInfo([&](bool ok) { refreshed = ok; });
  ASSERT_TRUE(RunReal([&] { return refreshed; }, 10));
  // Ten events at 0.5 and ten at 0.3 make 8.0.
  EXPECT_FLOAT_EQ(BrivoSDK::GetCash(), 8.f);
  EXPECT_EQ(brivo->remote()->Unanswered(), 0);
}

TEST_F(ClientModeTest, EventsWaitInTheOutboxWhileTheServerIsDown) {
  StartLibrary();
  server_->Stop();
  server_.reset();
  std::vector<std::string> got;
  for (int i = 0; i < 5; ++i)
    sdk->LaunchEvent(1, [&](bool ok, const CustomEventResult& r) { got.push_back(ok ? r.Reward.RewardContent : "fail"); });
  // The condition never holds, so this simply runs frames for one second and the false result is
  // expected.
  RunReal([] { return false; }, 1.0);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(brivo->remote()->Unanswered(), 5);
  // The same port again, since the client keeps the address it was given.
  StartServer(port_);
  ASSERT_TRUE(RunReal([&] { return got.size() == 5; }, 15)) << got.size();
  EXPECT_EQ(got, std::vector<std::string>(5, "0.5"));
  EXPECT_EQ(ServerCredits().size(), 5u);
}

TEST_F(ClientModeTest, AnAppKilledBeforeItsAnswersResendsAtTheNextStartAndIsPaidOnce) {
  StartLibrary();
  const std::string user = Bridge::GetBrivoUserId();
  // Some sends reach the server, some do not, and no answer is heard: the library goes away.
  for (int i = 0; i < 6; ++i) sdk->LaunchEvent(1);
  // A single frame lets sending begin but leaves little time for answers.
  eng->RunFrames(1);
  eng->host().Unregister(host::BrivoHost::kClassName);
  StartLibrary();
  ASSERT_TRUE(RunReal([&] { return brivo->remote()->Unanswered() == 0; }, 15));
  auto rows = ServerCredits();
  EXPECT_EQ(rows.size(), 6u);
  rewards::Balance stored, summed;
  ASSERT_EQ(store_->Audit(user, stored, summed), rewards::Status::kOk);
  // In millionths: 6 x 0.5 = 3.0. The stored balance and the one summed from credits must both
  // match, so a double payment would show in either.
  EXPECT_EQ(stored.cashMicros, 3'000'000);
  EXPECT_EQ(summed.cashMicros, 3'000'000);
}

}  // namespace
}  // namespace servertest
