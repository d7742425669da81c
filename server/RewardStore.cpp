/*
 * Keeps the players' balances together with the ledger rows that explain them. A signed operation
 * hands a lambda to InTx, which gives it a Tx for its statements and the account row as text, cash
 * first and coins second; the Status it returns decides between commit and rollback. Settle writes
 * credits while Redeem and Consume write debits, and each of them changes the balance in the same
 * transaction, which is why Audit can rebuild a balance from the rows. The settings are filled in
 * by Open and only read afterwards, so requests share them without a lock.
 */
#include "server/RewardStore.h"

#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/Log.h"

namespace rewards {

using host::BrivoService;

// There is no default case, so a compiler can warn when a new Status has no text; the "?" covers a
// value outside the enum.
const char* StatusText(Status s) {
  switch (s) {
    case Status::kOk: return "ok";
    case Status::kUnavailable: return "store unavailable";
    case Status::kUnknownAccount: return "unknown account";
    case Status::kReplay: return "replayed request";
    case Status::kKeyConflict: return "the sequence number was used for another event";
    case Status::kRefused: return "refused";
  }
  return "?";
}

namespace {

// Run in order at each start, so every statement has to be harmless when its object exists
// already. IF NOT EXISTS does not alter an existing table: a column added here does not reach a
// database created earlier. The credits_paid index serves the limit counts in Settle, seen_ts the
// deletion in ForgetSeen.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS accounts(user_id TEXT PRIMARY KEY, cash BIGINT NOT NULL DEFAULT 0, "
    "coins BIGINT NOT NULL DEFAULT 0, created_ms BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS credits(user_id TEXT NOT NULL, client_seq BIGINT NOT NULL, event INTEGER NOT NULL, "
    "day BIGINT NOT NULL, answer TEXT NOT NULL, reason TEXT NOT NULL, kind INTEGER NOT NULL, amount BIGINT NOT NULL, "
    "created_ms BIGINT NOT NULL, PRIMARY KEY(user_id, client_seq))",
    "CREATE INDEX IF NOT EXISTS credits_paid ON credits(user_id, event, day)",
    "CREATE TABLE IF NOT EXISTS debits(user_id TEXT NOT NULL, order_id TEXT NOT NULL, what TEXT NOT NULL, "
    "goods_id INTEGER NOT NULL DEFAULT 0, cash BIGINT NOT NULL DEFAULT 0, coins BIGINT NOT NULL DEFAULT 0, "
    "created_ms BIGINT NOT NULL, UNIQUE(user_id, order_id))",
    "CREATE INDEX IF NOT EXISTS debits_goods ON debits(goods_id, what)",
    "CREATE TABLE IF NOT EXISTS seen(user_id TEXT NOT NULL, signature TEXT NOT NULL, ts_ms BIGINT NOT NULL, "
    "PRIMARY KEY(user_id, signature))",
    "CREATE INDEX IF NOT EXISTS seen_ts ON seen(ts_ms)",
};

// A duplicate has to show as zero changed rows, not as an error: InTx reads that as a replay, and
// an error would also abort the whole transaction on PostgreSQL.
const char* const kSeen = "INSERT INTO seen(user_id, signature, ts_ms) VALUES($1, $2, $3) ON CONFLICT DO NOTHING";
// The column order matters: the bodies read account[0] as cash and account[1] as coins. SQLite has
// no FOR UPDATE, so its variant relies on the transaction itself for the lock.
const char* const kLockPg = "SELECT cash, coins FROM accounts WHERE user_id = $1 FOR UPDATE";
const char* const kLockLite = "SELECT cash, coins FROM accounts WHERE user_id = $1";

// A transaction's statements: the first failure is kept, and the transaction is then rolled back.
struct Tx {
  explicit Tx(SqlConn& conn) : c(conn) {}
  SqlConn& c;
  bool failed = false, retry = false;
  std::string error;
  SqlResult Run(const char* sql, const SqlParams& p = {}) {
    // After a failure the remaining statements are skipped and give an empty result, whose Int()
    // is 0. A body may therefore run on to its end, but it must not take such a 0 for a real
    // count; InTx discards its Status anyway once failed is set.
    if (failed) return {};
    SqlResult r = c.Run(sql, p);
    if (!r.ok) {
      failed = true;
      retry = r.retry;
      error = r.error;
    }
    return r;
  }
};

// Days count from 1970-01-01 in UTC, so 20000 becomes "2024-10-04". gmtime_r fills the caller's
// own tm, which keeps concurrent callers apart.
std::string DayText(int64_t day) {
  std::time_t t = std::time_t(day * 86400);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

}  // namespace

// Works on the Config before it is given to Open, which takes its own copy. A file that cannot be
// opened is only logged and leaves the payouts as they were.
void RewardStore::Config::LoadLuckyDrawTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    engine::Log::warn("reward store: no lucky-draw table at", path, "- its prizes pay the defaults");
    return;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  BrivoService::ParseLuckyDrawPayouts(ss.str(), payouts);
}

std::unique_ptr<RewardStore> RewardStore::Open(const std::string& url, Config config, int poolSize, std::string* error) {
  std::unique_ptr<RewardStore> s(new RewardStore());
  s->config_ = std::move(config);
  // Written as a negated comparison so that NaN is caught along with zero and negative rates; all
  // of them become 1.
  if (!(s->config_.country.dollarRate > 0)) s->config_.country.dollarRate = 1;
  s->pool_ = SqlPool::Open(url, poolSize, error);
  if (!s->pool_ || !s->CreateSchema(error)) return nullptr;
  return s;
}

bool RewardStore::CreateSchema(std::string* error) {
  auto c = pool_->Acquire();
  for (const char* sql : kSchema) {
    SqlResult r = c->Run(sql);
    if (!r.ok) {
      engine::Log::error("reward store: cannot create its tables:", r.error);
      if (error) *error = "cannot create the tables: " + r.error;
      return false;
    }
  }
  return true;
}

bool RewardStore::Healthy() {
  auto c = pool_->Acquire();
  return c->Alive();
}

// Runs one operation as a transaction, at most ten times. The body can run more than once, so it
// has to overwrite its outputs, not add to them, and must use the Tx it is given: acquiring a
// second connection while this one is leased would wait forever on a pool of one. With a null
// `req` there is no replay check and no account lock, and the account passed to the body is empty,
// so it must not be indexed.
template <class F>
Status RewardStore::InTx(const Signed* req, F&& body) {
  const bool pg = pool_->postgres();
  for (int attempt = 0; attempt < 10; ++attempt) {
    auto c = pool_->Acquire();
    if (!c->Begin()) {
      c->Rollback();
      return Status::kUnavailable;
    }
    Tx tx(*c);
    std::vector<std::string> account;
    if (req) {
      SqlResult seen = tx.Run(kSeen, {req->userId, req->signature, req->tsMs});
      // The failed test comes first because a failed insert also reports zero changed rows and
      // would pass for a replay. Rolling back loses nothing here, as the signature is already
      // stored by the earlier request.
      if (!tx.failed && seen.changed == 0) {
        c->Rollback();
        return Status::kReplay;
      }
      SqlResult a = tx.Run(pg ? kLockPg : kLockLite, {req->userId});
      if (!tx.failed && a.rows.empty()) {
        c->Rollback();
        return Status::kUnknownAccount;
      }
      if (!tx.failed) account = a.rows[0];
    }
    Status st = tx.failed ? Status::kUnavailable : body(tx, account);
    // A refusal is committed too, so its signature stays recorded and the same signed request
    // cannot be tried again later, for instance once the balance has grown. Other results, such as
    // kKeyConflict, roll back and take the signature with them.
    if (!tx.failed && (st == Status::kOk || st == Status::kRefused)) {
      if (c->Commit()) return st;
      // A failed commit leaves tx.retry false, so the body is not run again and the caller gets
      // kUnavailable.
      tx.failed = true;
    }
    c->Rollback();
    // The lease ends with the iteration, so the connection goes back to the pool and the next
    // attempt may get a different one.
    if (tx.failed && tx.retry) continue;
    if (tx.failed) {
      engine::Log::warn("reward store:", tx.error);
      return Status::kUnavailable;
    }
    return st;
  }
  return Status::kUnavailable;
}

Status RewardStore::Register(const std::string& userId, int64_t nowMs) {
  return InTx(nullptr, [&](Tx& tx, const std::vector<std::string>&) {
    SqlResult r = tx.Run("INSERT INTO accounts(user_id, cash, coins, created_ms) VALUES($1, 0, 0, $2) "
                         "ON CONFLICT DO NOTHING",
                         {userId, nowMs});
    // Zero changed rows means the id is taken. A failed insert gives zero as well, but InTx then
    // answers kUnavailable whatever is returned here.
    return r.changed == 1 ? Status::kOk : Status::kKeyConflict;
  });
}

Status RewardStore::AccountExists(const std::string& userId) {
  auto c = pool_->Acquire();
  SqlResult r = c->Run("SELECT 1 FROM accounts WHERE user_id = $1", {userId});
  if (!r.ok) return Status::kUnavailable;
  return r.rows.empty() ? Status::kUnknownAccount : Status::kOk;
}

// Decides and records one event under the account lock: first the lookup of an earlier answer,
// then the limit counts, the decision, the credit row and the balance. The lock keeps two events
// of one account from both counting the same free place under a limit.
SettleOutcome RewardStore::Settle(const Signed& req, int64_t clientSeq, int event, int64_t day, int64_t nowMs) {
  SettleOutcome out;
  out.status = InTx(&req, [&](Tx& tx, const std::vector<std::string>& account) {
    SqlResult prev = tx.Run("SELECT event, answer, kind, amount FROM credits WHERE user_id = $1 AND client_seq = $2",
                            {req.userId, clientSeq});
    if (tx.failed) return Status::kUnavailable;
    // Looked up before the limits, so a repeat gets its first answer even if the limit has been
    // reached since. Refused events have rows too, and repeat their refusal. The same number with
    // another event is a conflict, as the stored answer belongs to something else.
    if (!prev.rows.empty()) {
      if (prev.Int(0, 0) != event) return Status::kKeyConflict;
      out.answer = prev.Text(0, 1);
      out.kind = int(prev.Int(0, 2));
      out.amount = prev.Int(0, 3);
      out.repeat = true;
      return Status::kOk;
    }
    auto it = config_.payouts.find(event);
    const BrivoService::Payout* p = it == config_.payouts.end() ? nullptr : &it->second;
    BrivoService::Paid paid;
    // Counts are queried only for limits that are set. Rows of kind 0 are refusals and use up
    // nothing: three paid rows and two refused ones on a day give paid.day = 3.
    if (p && p->lifeLimit > 0)
      paid.life = int(tx.Run("SELECT COUNT(*) FROM credits WHERE user_id = $1 AND event = $2 AND kind <> 0",
                             {req.userId, int64_t(event)})
                          .Int());
    if (p && p->dayLimit > 0)
      paid.day = int(tx.Run("SELECT COUNT(*) FROM credits WHERE user_id = $1 AND event = $2 AND day = $3 AND kind <> 0",
                            {req.userId, int64_t(event), day})
                         .Int());
    paid.cashMicros = std::strtoll(account[0].c_str(), nullptr, 10);
    if (tx.failed) return Status::kUnavailable;
    BrivoService::Decision d = BrivoService::Decide(p, paid, config_.country.dollarRate, false);
    // The reason is worked out from the decision for the operator's figures, and the order of the
    // tests matters. The day limit is known by its answer text; the lifetime limit by the count,
    // so lifeLimit 1 with one paid row gives "life limit"; a refusal that fits neither is put down
    // to the balance ceiling. A new kind of refusal in Decide would need its own test before the
    // last one.
    std::string reason = "paid";
    if (!p) reason = "unknown event";
    else if (d.kind == 0 && d.answer == "0,10005") reason = "day limit";
    else if (d.kind == 0 && p->lifeLimit > 0 && paid.life >= p->lifeLimit) reason = "life limit";
    else if (d.kind == 0) reason = "balance ceiling";
    tx.Run("INSERT INTO credits(user_id, client_seq, event, day, answer, reason, kind, amount, created_ms) "
           "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9)",
           {req.userId, clientSeq, int64_t(event), day, d.answer, reason, int64_t(d.kind), d.amount, nowMs});
    // Kind 4 pays cash and kind 5 coins, the other column growing by 0: kind 4 with amount 250000
    // adds 250000 micros and no coins. Ops and Audit sum the ledger by the same two numbers, so
    // they have to change together.
    if (d.kind != 0)
      tx.Run("UPDATE accounts SET cash = cash + $2, coins = coins + $3 WHERE user_id = $1",
             {req.userId, d.kind == 4 ? d.amount : int64_t(0), d.kind == 5 ? d.amount : int64_t(0)});
    out.answer = d.answer;
    out.kind = d.kind;
    out.amount = d.amount;
    return Status::kOk;
  });
  return out;
}

// Needs no query of its own, since InTx has already read both columns while locking the account.
Status RewardStore::GetBalance(const Signed& req, Balance& out) {
  return InTx(&req, [&](Tx&, const std::vector<std::string>& account) {
    out.cashMicros = std::strtoll(account[0].c_str(), nullptr, 10);
    out.coins = std::strtoll(account[1].c_str(), nullptr, 10);
    return Status::kOk;
  });
}

Status RewardStore::Credits(const Signed& req, int limit, std::vector<CreditRow>& out, std::optional<int64_t> afterSeq) {
  return InTx(&req, [&](Tx& tx, const std::vector<std::string>&) {
    // Paging goes by key, not by offset, so credits added meanwhile do not shift the pages. With
    // keys 1, 2, 5, 7 and limit 2, afterSeq 0 gives 1 and 2, afterSeq 2 gives 5 and 7, and
    // afterSeq 7 gives an empty page, the end. In the newest-first form client_seq settles the
    // order of equal times.
    SqlResult r = !afterSeq
                      ? tx.Run("SELECT client_seq, event, answer, reason, kind, amount, created_ms FROM credits "
                               "WHERE user_id = $1 ORDER BY created_ms DESC, client_seq DESC LIMIT $2",
                               {req.userId, int64_t(limit)})
                      : tx.Run("SELECT client_seq, event, answer, reason, kind, amount, created_ms FROM credits "
                               "WHERE user_id = $1 AND client_seq > $2 ORDER BY client_seq LIMIT $3",
                               {req.userId, *afterSeq, int64_t(limit)});
    out.clear();
    for (size_t i = 0; i < r.rows.size(); ++i)
      out.push_back({r.Int(i, 0), int(r.Int(i, 1)), r.Text(i, 2), r.Text(i, 3), int(r.Int(i, 4)), r.Int(i, 5),
                     r.Int(i, 6)});
    return Status::kOk;
  });
}

Status RewardStore::GoodsText(const Signed& req, std::string& out, int64_t& withdrawals) {
  return InTx(&req, [&](Tx& tx, const std::vector<std::string>&) {
    // Two different counts: the withdrawals are this account's redeems, while the query below
    // counts those of all players per item, because the stock is common to them. An item without
    // redeems has no group there and counts as 0.
    withdrawals = tx.Run("SELECT COUNT(*) FROM debits WHERE user_id = $1 AND what = 'redeem'", {req.userId}).Int();
    SqlResult r = tx.Run("SELECT goods_id, COUNT(*) FROM debits WHERE what = 'redeem' GROUP BY goods_id");
    std::map<int, int> used;
    for (size_t i = 0; i < r.rows.size(); ++i) used[int(r.Int(i, 0))] = int(r.Int(i, 1));
    out = BrivoService::FormatGoods(
        config_.goods, [&](int id) { return used.count(id) ? used[id] : 0; }, config_.country.dollarRate);
    return Status::kOk;
  });
}

Status RewardStore::Redeem(const Signed& req, int goodId, int costType, const std::string& requestId, int64_t nowMs) {
  const BrivoService::GoodsItem* item = nullptr;
  for (const auto& g : config_.goods)
    if (g.id == goodId) item = &g;
  const bool pg = pool_->postgres();
  return InTx(&req, [&](Tx& tx, const std::vector<std::string>& account) {
    // An unknown item is refused inside the transaction, not before it, so that the signature is
    // still recorded and a replay or unknown account is reported as such first.
    if (!item) return Status::kRefused;
    int64_t cash = 0, coins = 0;
    if (!BrivoService::RedeemCost(*item, costType, config_.country.dollarRate, cash, coins)) return Status::kRefused;
    // The prefix keeps redeem and consume ids apart under the table's one unique key. A resend
    // signed anew but with the same requestId finds its first row and answers kOk without a second
    // charge; without a requestId the signature stands in, so each newly signed request is a
    // separate redeem.
    const std::string order = requestId.empty() ? "redeem:" + req.signature : "redeem:" + requestId;
    SqlResult done = tx.Run("SELECT 1 FROM debits WHERE user_id = $1 AND order_id = $2", {req.userId, order});
    if (!done.rows.empty()) return Status::kOk;  // this redeem was made before
    // The stock is shared by every player: one redeem of an item at a time.
    if (pg) tx.Run("SELECT pg_advisory_xact_lock($1)", {int64_t(goodId)});
    // Counted after the item's lock is held, since the account lock does not stop another player.
    // With a stock of 10 and 9 used, two redeems counting at once would both pass; in turn, the
    // second counts 10 and is refused.
    int64_t used = tx.Run("SELECT COUNT(*) FROM debits WHERE goods_id = $1 AND what = 'redeem'", {int64_t(goodId)}).Int();
    const int64_t haveCash = std::strtoll(account[0].c_str(), nullptr, 10);
    const int64_t haveCoins = std::strtoll(account[1].c_str(), nullptr, 10);
    // A failed statement would read as used = 0, hence the test of tx.failed before the stock. The
    // refusal returned in that case is replaced by InTx with a retry or kUnavailable.
    if (tx.failed || used >= item->stock || haveCash < cash || haveCoins < coins) return Status::kRefused;
    tx.Run("INSERT INTO debits(user_id, order_id, what, goods_id, cash, coins, created_ms) "
           "VALUES($1, $2, 'redeem', $3, $4, $5, $6)",
           {req.userId, order, int64_t(goodId), cash, coins, nowMs});
    tx.Run("UPDATE accounts SET cash = cash - $2, coins = coins - $3 WHERE user_id = $1", {req.userId, cash, coins});
    return Status::kOk;
  });
}

// Takes a price off the balance once per order id and account. Unlike Redeem, a repeated order is
// answered with kRefused, not kOk. An order refused for lack of funds leaves no debit row, so a
// newly signed request may use its id again.
Status RewardStore::Consume(const Signed& req, const std::string& orderId, const std::string& price, int priceType,
                            int64_t nowMs) {
  return InTx(&req, [&](Tx& tx, const std::vector<std::string>& account) {
    int64_t cash = 0, coins = 0;
    if (orderId.empty() || !BrivoService::ConsumeCost(price, priceType, cash, coins)) return Status::kRefused;
    const int64_t haveCash = std::strtoll(account[0].c_str(), nullptr, 10);
    const int64_t haveCoins = std::strtoll(account[1].c_str(), nullptr, 10);
    if (haveCash < cash || haveCoins < coins) return Status::kRefused;
    // The insert is itself the duplicate check, and it comes before the balance update so that a
    // used id ends the operation with nothing charged.
    SqlResult ins = tx.Run("INSERT INTO debits(user_id, order_id, what, cash, coins, created_ms) "
                           "VALUES($1, $2, 'consume', $3, $4, $5) ON CONFLICT DO NOTHING",
                           {req.userId, "consume:" + orderId, cash, coins, nowMs});
    if (tx.failed) return Status::kUnavailable;
    if (ins.changed != 1) return Status::kRefused;  // an order id already used is not charged again
    tx.Run("UPDATE accounts SET cash = cash - $2, coins = coins - $3 WHERE user_id = $1", {req.userId, cash, coins});
    return Status::kOk;
  });
}

// Rows at exactly `beforeMs` stay. The caller must pick a time already outside the accepted
// request window, because a forgotten signature no longer stops a repeat.
void RewardStore::ForgetSeen(int64_t beforeMs) {
  auto c = pool_->Acquire();
  SqlResult r = c->Run("DELETE FROM seen WHERE ts_ms < $1", {beforeMs});
  if (!r.ok) engine::Log::warn("reward store: cannot forget old signatures:", r.error);
}

Status RewardStore::Ops(OpsFigures& out, int64_t dayOffsetMs) {
  return InTx(nullptr, [&](Tx& tx, const std::vector<std::string>&) {
    // Cleared inside the body, since a retry would otherwise append its rows to those of the
    // attempt before.
    out = {};
    out.players = tx.Run("SELECT COUNT(*) FROM accounts").Int();
    // SUM over an empty table is NULL, so COALESCE turns it into 0. The grouped queries below do
    // without it, because a group has at least one row.
    SqlResult t = tx.Run("SELECT COALESCE(SUM(CASE WHEN kind <> 0 THEN 1 ELSE 0 END), 0), "
                         "COALESCE(SUM(CASE WHEN kind = 0 THEN 1 ELSE 0 END), 0), "
                         "COALESCE(SUM(CASE WHEN kind = 4 THEN amount ELSE 0 END), 0), "
                         "COALESCE(SUM(CASE WHEN kind = 5 THEN amount ELSE 0 END), 0) FROM credits");
    out.credits = t.Int(0, 0);
    out.refusals = t.Int(0, 1);
    out.cashPaidMicros = t.Int(0, 2);
    out.coinsPaid = t.Int(0, 3);
    // Expects four columns in the order key, paid count, cash, coins. Stored days include the
    // server's offset, which is taken off in whole days for display: with an offset of 172'800'000
    // ms, two days, stored day 20002 is shown as "2024-10-04".
    auto rows = [&](SqlResult r, bool day) {
      std::vector<OpsFigures::Row> v;
      for (size_t i = 0; i < r.rows.size(); ++i)
        v.push_back({day ? DayText(r.Int(i, 0) - dayOffsetMs / 86'400'000) : r.Text(i, 0), r.Int(i, 1), r.Int(i, 2),
                     r.Int(i, 3)});
      return v;
    };
    out.byDay = rows(tx.Run("SELECT day, SUM(CASE WHEN kind <> 0 THEN 1 ELSE 0 END), "
                            "SUM(CASE WHEN kind = 4 THEN amount ELSE 0 END), SUM(CASE WHEN kind = 5 THEN amount ELSE 0 END) "
                            "FROM credits GROUP BY day ORDER BY day DESC LIMIT 30"),
                     true);
    out.byEvent = rows(tx.Run("SELECT event, SUM(CASE WHEN kind <> 0 THEN 1 ELSE 0 END), "
                              "SUM(CASE WHEN kind = 4 THEN amount ELSE 0 END), SUM(CASE WHEN kind = 5 THEN amount ELSE 0 END) "
                              "FROM credits GROUP BY event ORDER BY event"),
                       false);
    SqlResult why = tx.Run("SELECT reason, COUNT(*) FROM credits WHERE kind = 0 GROUP BY reason ORDER BY reason");
    for (size_t i = 0; i < why.rows.size(); ++i) out.refusalsByReason.push_back({why.Text(i, 0), why.Int(i, 1)});
    SqlResult top = tx.Run("SELECT user_id, cash, coins FROM accounts ORDER BY cash DESC, coins DESC, user_id LIMIT 10");
    for (size_t i = 0; i < top.rows.size(); ++i) out.largest.push_back({top.Text(i, 0), top.Int(i, 1), top.Int(i, 2)});
    return Status::kOk;
  });
}

// Unsigned, so it records no signature. An id without an account gives kOk and an empty list, and
// on failure `out` is left as it was.
Status RewardStore::AllCredits(const std::string& userId, std::vector<CreditRow>& out) {
  auto c = pool_->Acquire();
  SqlResult r = c->Run("SELECT client_seq, event, answer, reason, kind, amount, created_ms FROM credits "
                       "WHERE user_id = $1 ORDER BY client_seq",
                       {userId});
  if (!r.ok) return Status::kUnavailable;
  out.clear();
  for (size_t i = 0; i < r.rows.size(); ++i)
    out.push_back({r.Int(i, 0), int(r.Int(i, 1)), r.Text(i, 2), r.Text(i, 3), int(r.Int(i, 4)), r.Int(i, 5), r.Int(i, 6)});
  return Status::kOk;
}

// Rebuilds each balance as paid credits minus debits of both sorts: cash credits of 500 and 300
// with one debit of 200 sum to 600, which accounts.cash should equal.
Status RewardStore::Audit(const std::string& userId, Balance& stored, Balance& summed) {
  auto c = pool_->Acquire();
  SqlResult a = c->Run("SELECT cash, coins FROM accounts WHERE user_id = $1", {userId});
  SqlResult s = c->Run(
      "SELECT (SELECT COALESCE(SUM(amount), 0) FROM credits WHERE user_id = $1 AND kind = 4) - "
      "(SELECT COALESCE(SUM(cash), 0) FROM debits WHERE user_id = $1), "
      "(SELECT COALESCE(SUM(amount), 0) FROM credits WHERE user_id = $1 AND kind = 5) - "
      "(SELECT COALESCE(SUM(coins), 0) FROM debits WHERE user_id = $1)",
      {userId});
  if (!a.ok || !s.ok) return Status::kUnavailable;
  // The sums come back as a row of zeros even for an id that does not exist, so the account row
  // has to decide this.
  if (a.rows.empty()) return Status::kUnknownAccount;
  stored = {a.Int(0, 0), a.Int(0, 1)};
  summed = {s.Int(0, 0), s.Int(0, 1)};
  return Status::kOk;
}

}  // namespace rewards
