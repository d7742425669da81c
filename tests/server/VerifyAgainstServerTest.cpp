// A money session of the bot recorded against a reward server, then `knife --verify --server`:
// it replays the same, the shown balance is the server's, and a credit the play did not earn is
// found.
#include <cstdio>
#include <sys/wait.h>

#include "ServerFixture.h"
#include "engine/SqlDb.h"

namespace servertest {
namespace {

class VerifyAgainstServer : public ServerTest {
 protected:
  // The program's exit code and its standard output.
  int Knife(const std::string& args, std::string* out, const std::string& env = "") {
    const std::string cmd = env + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KNIFE_REMOTE_IDS_URL= timeout 240 " +
                            std::string(KNIFE_BINARY_DIR) + "/knife --headless " + args + " 2>/dev/null";
    out->clear();
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    const int st = pclose(f);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
};

TEST_P(VerifyAgainstServer, ASessionAgainstTheServerVerifiesAndATamperedLedgerDoesNot) {
  const std::string save = dir_ + "/save", log = dir_ + "/session.log";
  std::string out;
  ASSERT_EQ(Knife("--autoplay --luckydraw --mode money --stages 4 --seed 5 --save-dir " + save + " --record " + log, &out,
                  "KNIFE_BRIVO_SERVER_URL=" + base()),
            0)
      << out;
  // The account the install made, and what the game last showed.
  auto db = engine::SqlDb::Open(save + "/brivo-client.sqlite3", "test");
  engine::SqlStmt acct(db.get(), "SELECT user_id FROM account");
  ASSERT_TRUE(acct.Row());
  const std::string user = acct.Text(0);
  auto prefs = engine::SqlDb::Open(save + "/prefs.sqlite3", "test");
  engine::SqlStmt shown(prefs.get(), "SELECT value FROM prefs WHERE key = 'BrivoSDK.LocalBrivoCash'");
  ASSERT_TRUE(shown.Row());
  rewards::Balance stored, summed;
  ASSERT_EQ(store_->Audit(user, stored, summed), rewards::Status::kOk);
  EXPECT_GT(stored.cashMicros, 0);
  EXPECT_NEAR(std::stod(shown.Text(0)) * 1e6, double(stored.cashMicros), 5000);
  EXPECT_EQ(stored.cashMicros, summed.cashMicros);

  EXPECT_EQ(Knife("--replay " + log, &out), 0) << out;
  EXPECT_NE(out.find("match=1"), std::string::npos) << out;
  ASSERT_EQ(Knife("--verify " + log + " --server " + base() + " --save-dir " + save, &out), 0) << out;
  EXPECT_NE(out.find("mismatches=0"), std::string::npos) << out;

  // One more credit on the account that the session did not earn.
  const int64_t now = rewards::RewardClient::NowMs();
  auto extra = store_->Settle({user, "tampered", now}, 9999, 1, now / 86'400'000, now);
  ASSERT_EQ(extra.status, rewards::Status::kOk);
  EXPECT_EQ(Knife("--verify " + log + " --server " + base() + " --save-dir " + save, &out), 1) << out;
  EXPECT_NE(out.find("credit seq=9999 event=1: the ledger has 0.5 cash, the play earned nothing of it"),
            std::string::npos)
      << out;
}

INSTANTIATE_TEST_SUITE_P(Stores, VerifyAgainstServer, testing::Values("sqlite"),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
}  // namespace servertest
