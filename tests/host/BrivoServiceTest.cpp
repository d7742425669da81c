// The local reward service and its ledger: credits written once, limits and their error codes,
// the stage ceiling, local currency, goods and debits, and a ledger it cannot read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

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
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, ("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'").c_str(), -1, &st, nullptr);
  int64_t page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return page;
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
    sqlite3* db = nullptr;
    sqlite3_open_v2((dir + "/ledger.sqlite3").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "DELETE FROM account", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  auto s = Open();
  EXPECT_FALSE(s->ok());
  EXPECT_EQ(s->userId(), "");
}

}  // namespace
