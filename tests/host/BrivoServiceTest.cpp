// The local reward service and its ledger: credits written once, limits and their error codes,
// the stage ceiling, local currency, goods and debits, and a ledger it cannot read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>

#include "engine/Log.h"
#include "engine/SqlDb.h"
#include "host/BrivoService.h"
#include "tests/common/EngineFixture.h"

using host::BrivoService;

namespace {

class Ledger : public ::testing::Test {
 protected:
  void SetUp() override { dir = testutil::FreshDir("ledger"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::unique_ptr<BrivoService> Open(BrivoService::Country c = {}) {
    return std::make_unique<BrivoService>(dir + "/ledger.sqlite3", c, [this] { return nowMs; });
  }
  std::string Pay(BrivoService& s, int event, bool outage = false) { return s.Settle(s.RecordLaunch(event), outage); }
  std::string dir;
  int64_t nowMs = 1'710'000'000'000;
};

TEST_F(Ledger, ACreditIsWrittenOnceWithItsEventAnswerAndAmount) {
  auto s = Open();
  ASSERT_TRUE(s->ok());
  int64_t row = s->RecordLaunch(61);
  EXPECT_EQ(s->Cash(), 0);
  EXPECT_EQ(s->Settle(row, false), "1,4,0.1");
  EXPECT_EQ(s->Settle(row, false), "1,4,0.1");  // settling again pays nothing more
  EXPECT_EQ(s->CashMicros(), 100000);
  auto rows = s->Credits();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].event, 61);
  EXPECT_EQ(rows[0].status, "answered");
  EXPECT_EQ(rows[0].answer, "1,4,0.1");
  EXPECT_EQ(rows[0].amount, 100000);
  // The account outlives the service object.
  std::string user = s->userId();
  s.reset();
  auto again = Open();
  EXPECT_EQ(again->CashMicros(), 100000);
  EXPECT_EQ(again->userId(), user);
}

TEST_F(Ledger, LimitsAnswerWithTheirErrorCodes) {
  auto s = Open();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Pay(*s, 18), "1,4,2");
  EXPECT_EQ(Pay(*s, 18), "0,10014");  // the first reward is paid five times in an account's life
  for (int i = 0; i < 40; ++i) ASSERT_EQ(Pay(*s, 64), "1,4,0.01");
  EXPECT_EQ(Pay(*s, 64), "0,10005");  // the day's minimum pieces are used up
  nowMs += 86'400'000;
  EXPECT_EQ(Pay(*s, 64), "1,4,0.01");
  EXPECT_EQ(Pay(*s, 99), "0,-10001");  // an event the service does not know
  EXPECT_EQ(Pay(*s, 61, true), "0,-10001");  // an outage
  EXPECT_EQ(s->CashMicros(), 10'000'000 + 41 * 10'000);
}

TEST_F(Ledger, StagePiecesStopAtTheCeilingButOtherRewardsDoNot) {
  auto s = Open();
  s->SetPayout(90, {4, 17.75, 0, 0, 0});
  Pay(*s, 90);
  for (int i = 0; i < 5; ++i) Pay(*s, 64);
  EXPECT_NEAR(s->Cash(), 17.8, 1e-9);
  EXPECT_EQ(Pay(*s, 64), "0,10014");
  EXPECT_EQ(Pay(*s, 61), "0,10014");
  EXPECT_EQ(Pay(*s, 70), "1,4,0.05");  // a daily reward
  EXPECT_GT(s->Cash(), 17.8);
}

TEST_F(Ledger, CashIsKeptInTheLocalCurrency) {
  BrivoService::Country c;
  c.code = "BR";
  c.flag = "R$";
  c.dollarRate = 5;
  auto s = Open(c);
  EXPECT_EQ(Pay(*s, 61), "1,4,0.5");
  EXPECT_EQ(Pay(*s, 1), "1,4,2.5");
  EXPECT_NEAR(s->Cash(), 3.0, 1e-9);
}

TEST_F(Ledger, EventsAKilledRunSentAreSettledAtTheNextStartWithTheirLimits) {
  auto s = Open();
  Pay(*s, 61);
  int64_t lost = s->RecordLaunch(61);   // received, the app died before the answer
  for (int i = 0; i < 40; ++i) Pay(*s, 64);
  int64_t overLimit = s->RecordLaunch(64);  // the day's minimum pieces were already used up
  s.reset();
  nowMs += 86'400'000;  // the next start is a day later: the limits of the launch day still hold
  auto next = Open();
  EXPECT_EQ(next->SettlePending(), 2);
  EXPECT_EQ(next->SettlePending(), 0) << "settled once";
  auto rows = next->Credits();
  EXPECT_EQ(rows[1].seq, lost);
  EXPECT_EQ(rows[1].status, "answered");
  EXPECT_EQ(rows[1].answer, "1,4,0.1");
  EXPECT_EQ(rows.back().seq, overLimit);
  EXPECT_EQ(rows.back().answer, "0,10005");
  EXPECT_EQ(next->Settle(lost, false), "1,4,0.1") << "a late answer repeats the settled one";
  EXPECT_EQ(next->CashMicros(), 200000 + 40 * 10000);
}

TEST_F(Ledger, RedeemingAndConsumingDebitTheAccount) {
  auto s = Open();
  s->SetPayout(90, {4, 6.0, 0, 0, 0});
  s->SetPayout(91, {5, 3500, 0, 0, 0});
  Pay(*s, 90);
  Pay(*s, 91);
  EXPECT_EQ(s->Redeem(1, 2), "0");  // good 1 is for cash, not coins
  EXPECT_EQ(s->Redeem(1, 1), "1");
  EXPECT_NEAR(s->Cash(), 1.0, 1e-9);
  EXPECT_EQ(s->Redeem(1, 1), "0");  // not enough cash left
  EXPECT_EQ(s->Redeem(4, 2), "1");
  EXPECT_EQ(s->Coins(), 500);
  EXPECT_EQ(s->Redeem(42, 1), "0");
  EXPECT_EQ(s->Withdrawals(), 2);
  EXPECT_EQ(s->Consume("BV1-1700000000-ABCDEF", "0.5", 1), "1");
  EXPECT_EQ(s->Consume("BV1-1700000000-ABCDEF", "0.5", 1), "0");  // an order is charged once
  EXPECT_EQ(s->Consume("BV1-1700000001-ABCDEF", "abc", 1), "0");
  EXPECT_NEAR(s->Cash(), 0.5, 1e-9);
  EXPECT_NE(s->GoodsText().find("1|1|Amazon Gift Card 5|gift_amazon|5|0|"), std::string::npos);
  EXPECT_NE(s->GoodsText().find("|199|2"), std::string::npos);  // one card fewer in stock
}

TEST_F(Ledger, LuckyDrawRowsBecomePayouts) {
  auto s = Open();
  // A service day can touch three lucky-draw days, so a row's day limit counts three times over.
  s->LoadLuckyDrawPayouts(R"([{"id": 20, "reward_type": 1, "value": "0.05", "day_limit": 1, "life_limit": 9},
                              {"id": 21, "reward_type": 2, "value": 500, "day_limit": 1, "life_limit": 1},
                              {"id": 22, "reward_type": 1, "value": 5, "day_limit": 9, "life_limit": 99},
                              {"id": "x"}, 5])");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Pay(*s, 20), "1,4,0.05");
  EXPECT_EQ(Pay(*s, 20), "0,10005");
  EXPECT_EQ(Pay(*s, 21), "1,5,500");
  EXPECT_EQ(Pay(*s, 21), "0,10014");
  // Cash prizes stop at the stage-money ceiling of 17.8 dollars: 0.15 + 3 x 5 paid, the fourth not.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Pay(*s, 22), "1,4,5");
  EXPECT_EQ(Pay(*s, 22), "0,10014");
  s->LoadLuckyDrawPayouts("{not json");
  EXPECT_EQ(s->GetPayout(20)->amount, 0.05);
}

TEST_F(Ledger, AnUnreadableLedgerIsLeftAloneAndPaysNothing) {
  const std::string path = dir + "/ledger.sqlite3";
  const std::string garbage(4096, '\x5a');
  {
    std::ofstream(path, std::ios::binary) << garbage;
  }
  auto s = Open();
  EXPECT_FALSE(s->ok());
  EXPECT_EQ(Pay(*s, 61), "0,-10001");
  EXPECT_EQ(s->Cash(), 0);
  std::ifstream in(path, std::ios::binary);
  std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, garbage);
}

// Overwrites one page of a closed ledger with garbage, as a bad sector or a torn copy would.
void DamagePage(const std::string& path, int64_t page) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(std::streamoff((page - 1) * 4096));
  const std::string junk(4096, '\x5a');
  f.write(junk.data(), std::streamsize(junk.size()));
}

int64_t RootPage(const std::string& path, const std::string& table) {
  auto db = engine::SqlDb::Open(path, "test ledger");
  engine::SqlStmt st(db.get(), "SELECT rootpage FROM sqlite_master WHERE name = ?");
  st.Bind(1, table);
  return st.Row() ? st.Int(0) : -1;
}

// A ledger with sound header and schema but a damaged table used to open as a new account with
// cash 0: the player saw $0 while the ledger held their money.
TEST_F(Ledger, APartlyDamagedLedgerIsLeftAloneAndNeverReplacedByANewAccount) {
  const std::string path = dir + "/ledger.sqlite3";
  for (const char* table : {"account", "credits"}) {
    SCOPED_TRACE(table);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string user;
    {
      auto s = Open();
      for (int i = 0; i < 19; ++i) Pay(*s, 61);
      ASSERT_EQ(s->CashMicros(), 1'900'000);
      user = s->userId();
    }
    const int64_t page = RootPage(path, table);
    ASSERT_GT(page, 1);
    std::filesystem::remove(path + ".good");  // no copy to go back to
    DamagePage(path, page);
    std::ifstream in(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto s = Open();
    EXPECT_FALSE(s->ok());
    EXPECT_EQ(s->userId(), "") << "no account was made";
    int64_t cash = -1, coins = -1;
    EXPECT_FALSE(s->Balances(cash, coins)) << "no balance from a ledger it could not read";
    EXPECT_EQ(Pay(*s, 61), "0,-10001");
    s.reset();
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
  }
}

// The account row gone but its money still there: refused, never a fresh account.
TEST_F(Ledger, RecordsWithoutAnAccountAreRefused) {
  {
    auto s = Open();
    Pay(*s, 61);
  }
  {
    auto db = engine::SqlDb::Open(dir + "/ledger.sqlite3", "test ledger");
    ASSERT_TRUE(db && db->Exec("DELETE FROM account"));
  }
  std::filesystem::remove(dir + "/ledger.sqlite3.good");  // no copy to go back to
  auto s = Open();
  EXPECT_FALSE(s->ok());
  EXPECT_EQ(s->userId(), "");
}

// A ledger that once held an account is never replaced by a new one, and a damaged one is put
// back from its last good copy (renewed at every clean stop and soon after every credit), the
// restore is said, and the damaged file is kept beside it. Without a copy the service stays down and the file
// is left exactly as it is.
struct DamageCase {
  const char* name;
  std::function<void(const std::string& path)> damage;
};

class DamagedLedger : public Ledger, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedLedger, IsRestoredFromItsLastGoodCopyOrElseLeftAlone) {
  const std::string path = dir + "/ledger.sqlite3";
  std::string user;
  {
    auto s = Open();
    for (int i = 0; i < 19; ++i) Pay(*s, 61);
    user = s->userId();
  }
  {
    auto s = Open();  // a clean stop renews the copy: it holds all 22 credits
    for (int i = 0; i < 3; ++i) Pay(*s, 61);
  }
  engine::Log::SetCapture(true);
  for (bool withCopy : {false, true}) {
    SCOPED_TRACE(withCopy ? "with its copy" : "without a copy");
    std::filesystem::copy_file(path + ".good", dir + "/kept.good", std::filesystem::copy_options::overwrite_existing);
    if (!withCopy) std::filesystem::remove(path + ".good");
    GetParam().damage(path);
    const bool existed = std::filesystem::exists(path);
    const auto size = existed ? std::filesystem::file_size(path) : 0;
    engine::Log::TakeCaptured();
    auto s = Open();
    const std::string log = engine::Log::TakeCaptured();
    if (!withCopy) {
      EXPECT_FALSE(s->ok());
      EXPECT_EQ(s->userId(), "") << "no new account";
      EXPECT_NE(log.find("the service stays unavailable"), std::string::npos) << log;
      EXPECT_EQ(std::filesystem::exists(path), existed) << "left alone";
      if (existed) {
        EXPECT_EQ(std::filesystem::file_size(path), size);
      }
      s.reset();
      std::filesystem::copy_file(dir + "/kept.good", path + ".good");
      std::filesystem::remove(path);  // as damaged again, for the round with the copy
      {
        std::error_code ec;
        std::filesystem::copy_file(dir + "/kept.good", path, ec);
      }
      continue;
    }
    ASSERT_TRUE(s->ok()) << log;
    EXPECT_EQ(s->userId(), user);
    EXPECT_EQ(s->CashMicros(), 2'200'000) << "what the copy held";
    EXPECT_NE(log.find("restored from its last good copy"), std::string::npos) << log;
    EXPECT_NE(log.find("credits after it are lost"), std::string::npos) << log;
  }
  engine::Log::SetCapture(false);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedLedger,
    ::testing::Values(
        DamageCase{"a_page_of_garbage", [](const std::string& p) { DamagePage(p, RootPage(p, "credits")); }},
        DamageCase{"cut_to_nothing", [](const std::string& p) { std::filesystem::resize_file(p, 0); }},
        DamageCase{"gone", [](const std::string& p) { std::filesystem::remove(p); }},
        DamageCase{"its_account_lost",
                   [](const std::string& p) {
                     auto db = engine::SqlDb::Open(p, "test ledger");
                     ASSERT_TRUE(db && db->Exec("DELETE FROM account"));
                   }},
        DamageCase{"another_accounts_ledger",
                   [](const std::string& p) {
                     auto db = engine::SqlDb::Open(p, "test ledger");
                     ASSERT_TRUE(db && db->Exec("UPDATE account SET user_id = 'BV0000000000'"));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Currency figures outside their range are refused (with a log line) and 1 is used instead; a
// credit the ledger cannot represent, or that rounds to nothing, is refused and never written, so
// the ledger stays readable after the bad figure is gone.
struct FigureCase {
  const char* name;
  double rate;
  bool refused;
};

class CurrencyFigures : public Ledger, public ::testing::WithParamInterface<FigureCase> {};

TEST_P(CurrencyFigures, AreUsedOnlyInsideTheirRange) {
  BrivoService::Country c;
  c.dollarRate = c.scale = c.localCurrency = GetParam().rate;
  auto s = Open(c);
  ASSERT_TRUE(s->ok());
  const double rate = GetParam().refused ? 1 : GetParam().rate;
  EXPECT_EQ(s->country().dollarRate, rate);
  EXPECT_EQ(s->country().scale, rate);
  EXPECT_EQ(s->country().localCurrency, rate);
  s->SetPayout(90, {4, 0.5, 0, 0, 0});
  EXPECT_EQ(Pay(*s, 90), "1,4," + BrivoService::FormatMicros(std::llround(0.5 * rate * 1e6)));
  s.reset();
  auto again = Open();
  int64_t cash = 0, coins = 0;
  EXPECT_TRUE(again->Balances(cash, coins));
  EXPECT_EQ(cash, std::llround(0.5 * rate * 1e6));
}

INSTANTIATE_TEST_SUITE_P(Rates, CurrencyFigures,
                         ::testing::Values(FigureCase{"huge", 1e308, true}, FigureCase{"infinite", INFINITY, true},
                                           FigureCase{"not_a_number", NAN, true}, FigureCase{"tiny", 1e-300, true},
                                           FigureCase{"zero", 0, true}, FigureCase{"negative", -3, true},
                                           FigureCase{"euro", 0.92, false}, FigureCase{"rupiah", 16000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ledger, ACreditThatCannotBeRepresentedIsRefusedAndNeverWritten) {
  auto s = Open();
  ASSERT_TRUE(s->ok());
  const BrivoService::Payout bad[] = {
      {4, 1e300, 0, 0, 0},  // no int64 holds it in millionths
      {5, 1e30, 0, 0, 0},   // coins past any balance
      {4, 1e-12, 0, 0, 0},  // rounds to nothing
      {5, 0.2, 0, 0, 0},
  };
  int event = 90;
  for (const auto& p : bad) {
    SCOPED_TRACE("event " + std::to_string(event));
    s->SetPayout(event, p);
    EXPECT_EQ(Pay(*s, event), "0,10014");
    ++event;
  }
  for (const auto& row : s->Credits()) {
    EXPECT_EQ(row.kind, 0);
    EXPECT_EQ(row.amount, 0);
  }
  // Near the ledger's ceiling, one more credit that would pass it is refused too.
  s->SetPayout(100, {5, 9e11, 0, 0, 0});
  EXPECT_EQ(Pay(*s, 100), "1,5,900000000000");
  s->SetPayout(101, {5, 2e11, 0, 0, 0});
  EXPECT_EQ(Pay(*s, 101), "0,10014");
  int64_t cash = -1, coins = -1;
  ASSERT_TRUE(s->Balances(cash, coins));
  EXPECT_EQ(coins, 900000000000);
  EXPECT_EQ(s->Consume("order-1", "1e300", 1), "0");
  EXPECT_EQ(s->Consume("order-2", "1e300", 0), "0");
}

}  // namespace

namespace {

// The payout table is outside input: one nested 200,000 deep (a row's field) used to crash the
// service as it logged the bad row; it is refused whole and the defaults stay.
TEST_F(Ledger, APayoutTableNestedWithoutEndIsRefusedWhole) {
  auto s = Open();
  const int kDeep = 200'000;
  const std::string deepRow = R"([{"id": )" + std::string(kDeep, '[') + std::string(kDeep, ']') + "}]";
  const auto before = s->GetPayout(27)->amount;
  s->LoadLuckyDrawPayouts(deepRow);
  EXPECT_EQ(s->GetPayout(27)->amount, before);
}

// A pipe where the ledger should be: the service is unavailable at once, the pipe left alone.
TEST_F(Ledger, APipeAtTheLedgerPathLeavesTheServiceDownWithoutWaiting) {
  const std::string path = dir + "/ledger.sqlite3";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto s = Open();
  EXPECT_FALSE(s->ok());
  EXPECT_EQ(s->Settle(s->RecordLaunch(61), false), "0,-10001");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace

namespace {

// One flipped bit in the ledger's write-ahead log used to drop every credit since the last
// checkpoint without a word: it is said, with what is dropped, and the log is kept.
TEST_F(Ledger, ADamagedWriteAheadLogIsReportedWithTheCreditsItDrops) {
  const std::string crash = dir + "/crashed";
  std::filesystem::create_directories(crash);
  {
    auto s = Open();
    for (int i = 0; i < 12; ++i) Pay(*s, 61);
    // The files as a crash right now would leave them.
    for (const char* sfx : {"", "-wal"})
      std::filesystem::copy_file(dir + "/ledger.sqlite3" + sfx, crash + "/ledger.sqlite3" + sfx);
  }
  const std::string wal = crash + "/ledger.sqlite3-wal";
  ASSERT_GT(std::filesystem::file_size(wal), 32u + 8 * (24 + 4096));
  {
    std::fstream f(wal, std::ios::in | std::ios::out | std::ios::binary);
    const std::streamoff at = 32 + 3 * (24 + 4096) + 24 + 300;
    f.seekg(at);
    char c = 0;
    f.get(c);
    f.seekp(at);
    f.put(char(c ^ 0x01));
  }
  engine::Log::SetCapture(true);
  engine::Log::TakeCaptured();
  BrivoService s(crash + "/ledger.sqlite3", {}, [this] { return nowMs; });
  const std::string log = engine::Log::TakeCaptured();
  engine::Log::SetCapture(false);
  EXPECT_NE(log.find("write-ahead log is damaged"), std::string::npos) << log;
  EXPECT_NE(log.find("are dropped"), std::string::npos) << log;
}

}  // namespace
