// The reward server against both of its stores: exactly-once settling, limits under a race,
// refused signatures, malformed bodies, goods, and the operator page's key.
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "ServerFixture.h"
#include "host/BrivoService.h"
#include "host/BrivoWire.h"

namespace servertest {
namespace {

using rewards::RewardClient;

// The pair of account and seq is the key of an event. Sending the same key and event again is a
// success that repeats the stored answer with repeat set to true, so a client that lost a reply
// can simply ask again. After four identical requests and one conflicting one, the account holds a
// single row and 0.5 dollars, which is 500000 micros.
TEST_P(ServerTest, ARepeatedKeyAnswersTheFirstAnswerAndCreditsOnce) {
  auto p = NewPlayer();
  auto first = p->Event(1, 1);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.body["answer"], "1,4,0.5");
  EXPECT_EQ(first.body["repeat"], false);
  for (int i = 0; i < 3; ++i) {
    auto again = p->Event(1, 1);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again.body["answer"], "1,4,0.5");
    EXPECT_EQ(again.body["repeat"], true);
  }
  // The same key for another event is refused and changes nothing.
  auto other = p->Event(1, 2);
  EXPECT_EQ(other.status, 409) << other.text;
  EXPECT_EQ(CashMicros(*p), 500000);
  EXPECT_EQ(CreditRows(p->userId()), 1u);
  // Another account's key 1 is its own.
  auto q = NewPlayer();
  EXPECT_EQ(q->Event(1, 2).body["answer"], "1,4,0.3");
  EXPECT_EQ(CashMicros(*q), 300000);
}

// Checks that testing the lifetime limit and writing the credit act as one step. With four of the
// five grants used, sixteen requests see the same last one free; if the check and the write could
// interleave between requests, more than one would be paid.
TEST_P(ServerTest, SixteenClientsOfOneAccountRaceForTheLastGrantAndOneWins) {
  auto p = NewPlayer();
  // The first reward pays 2 dollars five times in an account's life: four are paid already.
  for (int seq = 1; seq <= 4; ++seq) ASSERT_EQ(p->Event(seq, 18).body["answer"], "1,4,2");
  std::atomic<int> won{0}, refused{0}, other{0};
  std::vector<std::thread> threads;
  // The threads spin on this flag until all sixteen have been created, so their requests overlap
  // instead of running one after another as the threads start.
  std::atomic<bool> go{false};
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&, i] {
      RewardClient c(base());
      c.SetAccount(p->userId(), p->secret());
      while (!go) std::this_thread::yield();
      // Keys 100 to 115 are all different and unused by the first four events. With a shared key,
      // the losers would get the winner's answer back as a repeat and be counted as wins.
      auto r = c.Event(100 + i, 18);
      if (r.ok() && r.body["answer"] == "1,4,2") ++won;
      else if (r.ok() && r.body["answer"] == "0,10014") ++refused;
      else ++other;
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(won, 1);
  EXPECT_EQ(refused, 15);
  EXPECT_EQ(other, 0);
  // Four grants before the race and one in it: 5 x 2 dollars = 10,000,000 micros.
  EXPECT_EQ(CashMicros(*p), 10'000'000);
  rewards::Balance stored, summed;
  // The two totals must also agree with each other, which would show a race that left the
  // account's balance and its ledger apart.
  ASSERT_EQ(store_->Audit(p->userId(), stored, summed), rewards::Status::kOk);
  EXPECT_EQ(stored.cashMicros, summed.cashMicros);
}

// Uses the in-process service as the reference: each event is settled there first and the server
// must give the same answer string, refusals included. The order of the list matters, because the
// limits and the ceiling depend on what was paid before.
TEST_P(ServerTest, SettlesEventsExactlyAsTheInProcessService) {
  // The same run of events through the game's own service and through the server: the day limit
  // of a minimum piece (40), the lifetime limit of the first reward (5), coins of the lucky draw,
  // an unknown event, and the balance ceiling reached by the daily rewards.
  std::vector<int> events;
  // 45 events against a day limit of 40 and, on the next line, 7 against a lifetime limit of 5, so
  // both limits are passed and the refusals are compared as well as the payments.
  for (int i = 0; i < 45; ++i) events.push_back(7);
  for (int i = 0; i < 7; ++i) events.push_back(18);
  events.insert(events.end(), {19, 19, 23, 27, 999, 8, 9, 10, 11, 12, 13});
  for (int i = 0; i < 70; ++i) events.push_back(1);
  host::BrivoService local(dir_ + "/local-ledger.sqlite3", {}, [] { return RewardClient::NowMs(); });
  ASSERT_TRUE(local.ok());
  {
    std::ifstream in(engine::Paths::DataDir() + "/JsonFile/LuckyDrawReward.json");
    std::stringstream ss;
    ss << in.rdbuf();
    // The server's store loaded its lucky draw table from this same file in SetUp. Both sides need
    // the same table, or the draw events would give different answers.
    local.LoadLuckyDrawPayouts(ss.str());
  }
  auto p = NewPlayer();
  for (size_t i = 0; i < events.size(); ++i) {
    const std::string want = local.Settle(local.RecordLaunch(events[i]), false);
    // The index serves as the seq, so equal events in the list still have keys of their own and
    // none is answered as a repeat. It starts at 0, which the server accepts.
    auto got = p->Event(int64_t(i), events[i]);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got.body["answer"], want) << "event " << events[i] << " at " << i;
  }
  EXPECT_EQ(CashMicros(*p), local.CashMicros());
  EXPECT_GT(local.CashMicros(), 17'000'000);  // the run did reach the ceiling
}

// Sends one valid body under seven sets of headers that must each be refused with their own
// reason. Both the status and the text are compared, so a request refused for the wrong cause
// fails too.
TEST_P(ServerTest, RefusedRequestsAre401AndLeaveTheLedgerUntouched) {
  auto p = NewPlayer();
  ASSERT_TRUE(p->Event(1, 1).ok());
  const std::string body = R"({"seq":2,"event":1})";
  const int64_t now = RewardClient::NowMs();
  auto signedAt = [&](int64_t ts) { return p->SignedHeaders("POST", "/v1/events", body, ts); };
  // Keeps the valid headers and swaps only the signature, so the signature is the one thing that
  // can cause the refusal.
  auto withSig = [&](std::string sig) {
    auto h = signedAt(now);
    for (auto& [k, v] : h)
      if (k == host::wire::kSignatureHeader) v = sig;
    return h;
  };
  RewardClient stranger(base());
  // The right user with a wrong secret: the headers are well formed and name a real account, but
  // are signed with another key.
  stranger.SetAccount(p->userId(), std::string(64, 'a'));
  struct Case {
    const char* what;
    RewardClient::Headers headers;
    std::string reason;
  } cases[] = {
      {"no headers", {}, "unsigned request"},
      {"a bad signature", withSig(std::string(64, '0')), "bad signature"},
      {"a short signature", withSig("abc"), "bad signature"},
      {"another key's signature", stranger.SignedHeaders("POST", "/v1/events", body, now), "bad signature"},
      {"a signature of another body", p->SignedHeaders("POST", "/v1/events", R"({"seq":3,"event":1})", now),
       "bad signature"},
      {"an old timestamp", signedAt(now - 10 * 60'000), "stale timestamp"},
      {"a timestamp from the future", signedAt(now + 10 * 60'000), "stale timestamp"},
  };
  for (const auto& c : cases) {
    auto r = p->Raw("POST", "/v1/events", body, c.headers);
    EXPECT_EQ(r.status, 401) << c.what << ": " << r.text;
    EXPECT_EQ(r.body.value("error", ""), c.reason) << c.what;
  }
  // A signed request sent twice: served once, then refused as a replay.
  auto once = signedAt(RewardClient::NowMs());
  // Both requests carry identical headers, timestamp and signature included. That is what gets the
  // second one refused: the same seq under a newly signed request would be answered 200 as a
  // repeat.
  auto a = p->Raw("POST", "/v1/events", body, once);
  auto b = p->Raw("POST", "/v1/events", body, once);
  EXPECT_EQ(a.status, 200) << a.text;
  EXPECT_EQ(b.status, 401) << b.text;
  EXPECT_EQ(b.body.value("error", ""), "replayed request");
  // One row for seq 1 and one for seq 2, at 0.5 dollars each, make 1,000,000 micros; the seven
  // refusals and the replay added nothing.
  EXPECT_EQ(CreditRows(p->userId()), 2u);
  EXPECT_EQ(CashMicros(*p), 1'000'000);
}

// The secret comes from the server itself, so the signature is valid and the request gets as far
// as the account lookup. That is why the answer is 404 and not 401.
TEST_P(ServerTest, AnAccountTheStoreDoesNotKnowIs404) {
  RewardClient ghost(base());
  ghost.SetAccount("BVNOSUCHPLAYER", server_->SecretFor("BVNOSUCHPLAYER"));
  auto r = ghost.Event(1, 1);
  EXPECT_EQ(r.status, 404) << r.text;
  EXPECT_EQ(r.body.value("error", ""), "unknown account");
  EXPECT_EQ(CreditRows("BVNOSUCHPLAYER"), 0u);
}

// The requests are properly signed, so the refusals come from the body or the route. A few rows
// sit on an edge: {} lacks both fields but only seq is named, 18446744073709551615 is 2^64-1 and
// too large for a signed 64-bit integer, and 5000 spaces exceed the fixture's limit of 4096 bytes,
// giving 413 instead of a JSON error.
TEST_P(ServerTest, MalformedBodiesGet4xxWithAReasonAndRecordNothing) {
  auto p = NewPlayer();
  struct Case {
    std::string target, body;
    int status;
    std::string reason;
  } cases[] = {
      {"/v1/events", "not json", 400, "the body is not JSON"},
      {"/v1/events", "", 400, "the body is not JSON"},
      {"/v1/events", "[1,2]", 400, "the body is not a JSON object"},
      {"/v1/events", "{}", 400, "missing field seq"},
      {"/v1/events", R"({"seq":1})", 400, "missing field event"},
      {"/v1/events", R"({"seq":"1","event":1})", 400, "field seq must be an integer"},
      {"/v1/events", R"({"seq":1.5,"event":1})", 400, "field seq must be an integer"},
      {"/v1/events", R"({"seq":-1,"event":1})", 400, "field seq is out of range"},
      {"/v1/events", R"({"seq":1,"event":99999999999})", 400, "field event is out of range"},
      {"/v1/events", R"({"seq":18446744073709551615,"event":1})", 400, "field seq is out of range"},
      {"/v1/events", R"({"seq":1,"event":null})", 400, "field event must be an integer"},
      {"/v1/events", std::string(5000, ' '), 413, "body too large"},
      {"/v1/redeem", R"({"goods_id":1,"cost_type":7})", 400, "field cost_type is out of range"},
      {"/v1/consume", R"({"order_id":5,"price":"1","price_type":1})", 400, "field order_id must be a string"},
      {"/v1/consume", R"({"order_id":"a","price":1,"price_type":1})", 400, "field price must be a string"},
      {"/v1/nowhere", "{}", 404, "no such route"},
  };
  for (const auto& c : cases) {
    auto r = p->Signed("POST", c.target, c.body);
    EXPECT_EQ(r.status, c.status) << c.target << " " << c.body.substr(0, 60) << ": " << r.text;
    EXPECT_EQ(r.body.value("error", ""), c.reason) << c.target << " " << c.body.substr(0, 60);
  }
  EXPECT_EQ(CreditRows(p->userId()), 0u);
  EXPECT_EQ(CashMicros(*p), 0);
}

// Follows one balance through both kinds of debit: 0, then 3 x 2 = 6 dollars earned, 5 redeemed
// leaves 1, and 0.4 consumed leaves 0.6. The two treat a repeat differently: a redeem with a known
// request_id answers "1" again, while a consume with a known order_id answers "0". Neither takes
// the money twice.
TEST_P(ServerTest, GoodsRedeemAndConsumeDebitOnce) {
  auto p = NewPlayer();
  auto goods = p->Signed("GET", "/v1/goods");
  ASSERT_TRUE(goods.ok());
  EXPECT_NE(goods.body["goods"].get<std::string>().find("1|1|Amazon Gift Card 5|gift_amazon|5|0|"), std::string::npos);
  const std::string redeem = R"({"goods_id":1,"cost_type":1,"request_id":"r1"})";
  // The refusal doesn't use up request_id r1: the same body succeeds below once the account has
  // money.
  EXPECT_EQ(p->Signed("POST", "/v1/redeem", redeem).body["result"], "0");  // no money yet
  for (int seq = 1; seq <= 3; ++seq) ASSERT_TRUE(p->Event(seq, 18).ok());  // 6 dollars
  EXPECT_EQ(p->Signed("POST", "/v1/redeem", redeem).body["result"], "1");
  EXPECT_EQ(p->Signed("POST", "/v1/redeem", redeem).body["result"], "1");  // the same request: no second debit
  EXPECT_EQ(CashMicros(*p), 1'000'000);
  EXPECT_NE(p->Signed("GET", "/v1/goods").body["goods"].get<std::string>().find("|199|2"), std::string::npos);
  const std::string consume = R"({"order_id":"BV-1-ABC","price":"0.4","price_type":1})";
  EXPECT_EQ(p->Signed("POST", "/v1/consume", consume).body["result"], "1");
  EXPECT_EQ(p->Signed("POST", "/v1/consume", consume).body["result"], "0");
  EXPECT_EQ(CashMicros(*p), 600'000);
  rewards::Balance stored, summed;
  ASSERT_EQ(store_->Audit(p->userId(), stored, summed), rewards::Status::kOk);
  EXPECT_EQ(stored.cashMicros, summed.cashMicros);
  auto credits = p->Credits(2);
  ASSERT_TRUE(credits.ok());
  ASSERT_EQ(credits.body["credits"].size(), 2u);
  // Three events were credited and two rows asked for, so the list must start with the newest, seq
  // 3.
  EXPECT_EQ(credits.body["credits"][0]["seq"], 3);
}

// The key is accepted as a query parameter, as a bearer token or in X-Operator-Key. The row with a
// longer key makes sure that the whole value is compared and not just its beginning.
TEST_P(ServerTest, TheOperatorPageWantsItsKey) {
  auto p = NewPlayer();
  ASSERT_TRUE(p->Event(1, 1).ok());
  RewardClient anyone(base());
  struct Case {
    std::string target;
    RewardClient::Headers headers;
    int status;
  } cases[] = {
      {"/ops", {}, 401},
      {"/ops.json", {}, 401},
      {"/ops?key=wrong", {}, 401},
      {"/ops.json", {{"X-Operator-Key", "test-operator-key-but-longer"}}, 401},
      {"/ops?key=test-operator-key", {}, 200},
      {"/ops.json", {{"Authorization", "Bearer test-operator-key"}}, 200},
  };
  for (const auto& c : cases) EXPECT_EQ(anyone.Raw("GET", c.target, "", c.headers).status, c.status) << c.target;
  auto j = anyone.Raw("GET", "/ops.json", "", {{"X-Operator-Key", "test-operator-key"}});
  ASSERT_TRUE(j.ok());
  EXPECT_EQ(j.body["players"], 1);
  EXPECT_EQ(j.body["cash_paid"], "0.5");
  // Counts the four 401 rows of the table above, so adding or removing such a row changes this
  // number.
  EXPECT_EQ(j.body["request_refusals"]["401 operator key required"], 4);
  auto page = anyone.Raw("GET", "/ops?key=test-operator-key", "", {});
  EXPECT_NE(page.text.find("<svg"), std::string::npos);
  EXPECT_NE(page.text.find(p->userId()), std::string::npos);  // among the largest balances
}

TEST_P(ServerTest, HealthAnswers200WhileTheStoreWorks) {
  RewardClient anyone(base());
  auto r = anyone.Raw("GET", "/healthz", "", {});
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(store_->Healthy());
}

// Runs each ServerTest case once per store. The strings are the kinds that FreshStoreUrl tells
// apart, and they also end the test names.
INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

// The operator page in a real browser, scripts off or on: what headless Chromium reads from it.
class OpsPageInBrowser : public ServerTest {};

// Returns the page's DOM as text after loading, or an empty string when Chromium couldn't be run.
// The URL is in single quotes because the shell would treat its ? as a pattern, so it must not
// contain a single quote itself.
std::string ChromiumDom(const std::string& url, const std::string& profile) {
  std::string cmd = "timeout 90 chromium --headless --disable-gpu --no-first-run --disable-background-networking "
                    "--disable-component-update --disable-sync --user-data-dir=" + profile;
  if (geteuid() == 0) cmd += " --no-sandbox";  // Chromium refuses to run as root with its sandbox
  cmd += " --dump-dom '" + url + "' 2>/dev/null";
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

TEST_P(OpsPageInBrowser, ShowsThePlayersAndWhatWasPaid) {
  auto p = NewPlayer();
  auto q = NewPlayer();
  ASSERT_TRUE(p->Event(1, 1).ok());   // 0.5
  ASSERT_TRUE(p->Event(2, 18).ok());  // 2
  // A refused event is still a successful request, so ok() holds; the refusal is in the answer and
  // is counted on the page as "refusals 1".
  ASSERT_TRUE(q->Event(1, 999).ok()); // an event the table does not know: refused
  const std::string base = "http://127.0.0.1:" + std::to_string(server_->port());
  // Each launch gets its own profile folder, so the second one, without the key, starts with
  // nothing kept from the first. Both lie in dir_ and go away in TearDown.
  const std::string dom = ChromiumDom(base + "/ops?key=test-operator-key", dir_ + "/chromium");
  ASSERT_FALSE(dom.empty()) << "chromium gave nothing";
  for (const std::string& want : std::vector<std::string>{"players 2", "credits 2", "cash paid 2.5", "refusals 1",
                                                          "unknown event", "Money paid per day", p->userId()})
    EXPECT_NE(dom.find(want), std::string::npos) << want;
  EXPECT_NE(dom.find("<svg"), std::string::npos);
  // Without its key the browser is shown the refusal, not the figures.
  const std::string closed = ChromiumDom(base + "/ops", dir_ + "/chromium2");
  EXPECT_NE(closed.find("operator key required"), std::string::npos) << closed.substr(0, 300);
  EXPECT_EQ(closed.find("players"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stores, OpsPageInBrowser, testing::Values("sqlite"),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
}  // namespace servertest
