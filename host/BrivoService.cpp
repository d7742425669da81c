#include "host/BrivoService.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/SqlDb.h"

namespace host {

namespace {

// Stage pieces (and cash prizes of the lucky draw) are paid up to this balance, in US dollars.
constexpr double kStageCapUs = 17.8;

// Statements on the ledger, through the engine's SQLite helper. They are kept prepared per
// connection and reused (the ledger runs a handful of fixed statements over and over); `sql` is a
// literal, its address the key.
class Stmt : public engine::SqlStmt {
 public:
  Stmt(const std::unique_ptr<engine::SqlDb>& db, const char* sql) : engine::SqlStmt(db.get(), sql, kKeep) {}
};

// Balances are sums over the ledger.
const char* const kCashSql =
    "SELECT COALESCE((SELECT SUM(amount) FROM credits WHERE status = 'answered' AND kind = 4), 0) - "
    "COALESCE((SELECT SUM(cash) FROM debits), 0)";
const char* const kCoinsSql =
    "SELECT COALESCE((SELECT SUM(amount) FROM credits WHERE status = 'answered' AND kind = 5), 0) - "
    "COALESCE((SELECT SUM(coins) FROM debits), 0)";

int64_t ToMicros(double v) { return int64_t(std::llround(v * 1e6)); }

std::string MakeUserId() {
  std::random_device rd;
  std::string id = "BV";
  for (int i = 0; i < 10; ++i) id += char('0' + rd() % 10);
  return id;
}

}  // namespace

std::map<int, BrivoService::Payout> DefaultBrivoPayouts() {
  std::map<int, BrivoService::Payout> t;
  const int cash = 4;
  // Stage pieces are paid up to a balance of 17.8 dollars and no further, so that stage money can
  // never lift a player over the 17.9-dollar ceiling of the daily reward tiers; the minimum pieces
  // have the game's own day limit of 40.
  const double stageCap = kStageCapUs;
  // First generation, money types 0..6.
  const double v1[7] = {0.5, 0.3, 0.2, 0.1, 0.05, 0.02, 0.01};
  for (int i = 0; i < 6; ++i) t[1 + i] = {cash, v1[i], 60, 0, stageCap};
  t[7] = {cash, 0.01, 40, 0, stageCap};
  // First-generation daily rewards: tier 1 (8..12) and tier 2 (13..17), once a day each. A day's
  // claims are drawn at one balance, so without a cap of their own the cells claimed together
  // near the top would carry the balance past the 17.9-dollar ceiling (the economy simulator
  // showed it: up to 18.3); they are paid up to the ceiling and no further.
  const double ceiling = 17.9;
  const double d1[5] = {0.3, 0.3, 0.4, 0.5, 0.5}, d2[5] = {0.05, 0.05, 0.1, 0.1, 0.1};
  for (int i = 0; i < 5; ++i) {
    t[8 + i] = {cash, d1[i], 1, 0, ceiling};
    t[13 + i] = {cash, d2[i], 1, 0, ceiling};
  }
  // The first reward: five payments of 2 dollars, once per account.
  t[18] = {cash, 2.0, 5, 5};
  // Lucky-draw rows 19..59 come from the lucky-draw table; until one is loaded they pay coins.
  for (int id = 19; id <= 59; ++id) t[id] = {5, 100, 10, 0};
  // Version-3 stage pieces: 61 (0.1), 62 (0.01, 26 uses in the account's life, as the game counts
  // them), 63 and 64 (0.01; 64 is the minimum piece).
  t[61] = {cash, 0.1, 60, 0, stageCap};
  t[62] = {cash, 0.01, 0, 26, stageCap};
  t[63] = {cash, 0.01, 60, 0, stageCap};
  t[64] = {cash, 0.01, 40, 0, stageCap};
  // Version-3 daily rewards: tier 1 (65..69) and tier 2 (70..74).
  const double e1[5] = {0.2, 0.3, 0.3, 0.4, 0.5}, e2[5] = {0.05, 0.05, 0.1, 0.1, 0.1};
  for (int i = 0; i < 5; ++i) {
    t[65 + i] = {cash, e1[i], 1, 0, ceiling};
    t[70 + i] = {cash, e2[i], 1, 0, ceiling};
  }
  return t;
}

std::vector<BrivoService::GoodsItem> DefaultBrivoGoods() {
  return {
      {1, 1, "Amazon Gift Card 5", "gift_amazon", 5, 0, "Sent by e-mail[comma] within 3 days", 200, 2},
      {2, 1, "Google Play Card 10", "gift_googleplay", 10, 0, "Sent by e-mail[comma] within 3 days", 100, 2},
      {3, 2, "PayPal 20", "paypal", 20, 0, "Paid to your PayPal account", 999, 2},
      {4, 3, "Knife Pack", "coins_pack", 0, 3000, "Exchange coins for a skin pack", 500, 1},
      {5, 1, "Steam Card 15", "gift_steam", 15, 20000, "Cash plus coins", 50, 0},
  };
}

BrivoService::BrivoService(std::string ledgerPath, Country country, std::function<int64_t()> nowMs,
                           std::function<std::string()> makeUserId)
    : path_(std::move(ledgerPath)), country_(std::move(country)), nowMs_(std::move(nowMs)) {
  payouts_ = DefaultBrivoPayouts();
  goods_ = DefaultBrivoGoods();
  if (!(country_.dollarRate > 0)) country_.dollarRate = 1;
  if (!(country_.localCurrency > 0)) country_.localCurrency = 1;
  if (!(country_.scale > 0)) country_.scale = 1;
  db_ = engine::SqlDb::Open(path_, "cash-reward ledger");
  if (!db_) return;
  if (!Check()) {
    CloseDb();
    return;
  }
  bool schema = Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=FULL") &&
                Exec("CREATE TABLE IF NOT EXISTS account(id INTEGER PRIMARY KEY CHECK(id = 1), "
                     "user_id TEXT NOT NULL, created_ms INTEGER NOT NULL)") &&
                Exec("CREATE TABLE IF NOT EXISTS credits(seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "event INTEGER NOT NULL, launched_ms INTEGER NOT NULL, day INTEGER NOT NULL, "
                     "status TEXT NOT NULL CHECK(status IN ('pending','answered','abandoned')), answer TEXT, "
                     "kind INTEGER NOT NULL DEFAULT 0, amount INTEGER NOT NULL DEFAULT 0, answered_ms INTEGER)") &&
                Exec("CREATE INDEX IF NOT EXISTS credits_event ON credits(event, status, day)") &&
                Exec("CREATE TABLE IF NOT EXISTS debits(seq INTEGER PRIMARY KEY AUTOINCREMENT, what TEXT NOT NULL, "
                     "goods_id INTEGER, order_id TEXT UNIQUE, cash INTEGER NOT NULL DEFAULT 0, "
                     "coins INTEGER NOT NULL DEFAULT 0, created_ms INTEGER NOT NULL)");
  if (!schema) {
    // A ledger we cannot read is left exactly as it is: the service is down, nothing is paid.
    engine::Log::error("cash-reward ledger is unreadable; the service stays unavailable:", path_);
    CloseDb();
    return;
  }
  Stmt get(db_, "SELECT user_id FROM account WHERE id = 1");
  if (get.Row()) {
    userId_ = get.Text(0);
  } else if (TryScalar("SELECT COUNT(*) FROM credits").value_or(1) > 0 ||
             TryScalar("SELECT COUNT(*) FROM debits").value_or(1) > 0) {
    // Money without an account: the account row was lost. A new account here would hide the
    // player's balance behind a new user id.
    engine::Log::error("cash-reward ledger has records but no account; the service stays unavailable:", path_);
    CloseDb();
    return;
  } else {
    engine::Log::warn("cash-reward service: no account in", path_, "- starting a new one");
    userId_ = makeUserId ? makeUserId() : MakeUserId();
    Stmt put(db_, "INSERT OR IGNORE INTO account(id, user_id, created_ms) VALUES(1, ?, ?)");
    put.Bind(1, userId_).Bind(2, nowMs_());
    put.Done();
  }
}

BrivoService::~BrivoService() = default;

// The kept statements go with the connection, even while one is still in scope.
void BrivoService::CloseDb() { db_.reset(); }

bool BrivoService::Check() {
  // Reading every page once is quick for a ledger this size, and is the only way to find damage
  // further in than the header and the schema.
  Stmt s(db_, "PRAGMA quick_check");
  std::string verdict;
  if (s.Row()) verdict = s.Text(0);
  if (verdict == "ok") return true;
  if (verdict.empty())  // not read at all (a full disk, an I/O error): the file is not blamed
    engine::Log::error("cash-reward ledger cannot be read; the service stays unavailable:", path_, db_->ErrorText());
  else
    engine::Log::error("cash-reward ledger failed its check; the service stays unavailable:", path_, verdict);
  return false;
}

bool BrivoService::Exec(const char* sql) const {
  if (!db_) return false;
  // The transaction statements run for every event: kept prepared like the others.
  if (std::strcmp(sql, "BEGIN IMMEDIATE") == 0 || std::strcmp(sql, "COMMIT") == 0 || std::strcmp(sql, "ROLLBACK") == 0) {
    Stmt s(db_, sql);
    if (s && s.Done()) return true;
    engine::Log::error("ledger:", db_->ErrorText(), "in", sql);
    return false;
  }
  return db_->Exec(sql);
}

class BrivoService::Transaction {
 public:
  explicit Transaction(const BrivoService& s) : s_(s), open_(s.Exec("BEGIN IMMEDIATE")) {}
  ~Transaction() {
    if (open_) s_.Exec("ROLLBACK");
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  explicit operator bool() const { return open_; }
  // False when the commit failed; the transaction is then rolled back as it ends.
  bool Commit() {
    if (!open_ || !s_.Exec("COMMIT")) return false;
    open_ = false;
    return true;
  }

 private:
  const BrivoService& s_;
  bool open_;
};

int64_t BrivoService::Scalar(const char* sql) const { return TryScalar(sql).value_or(0); }

std::optional<int64_t> BrivoService::TryScalar(const char* sql) const {
  Stmt s(db_, sql);
  if (!s) return std::nullopt;
  if (s.Row()) return s.Int(0);
  if (s.Failed()) {
    engine::Log::error("ledger: cannot read:", db_->ErrorText());
    return std::nullopt;
  }
  return 0;
}

bool BrivoService::Balances(int64_t& cashMicros, int64_t& coins) const {
  if (!db_) return false;
  if (!cash_) cash_ = TryScalar(kCashSql);
  if (!coins_) coins_ = TryScalar(kCoinsSql);
  if (!cash_ || !coins_) return false;  // a failed read is not kept: the next call reads again
  cashMicros = *cash_;
  coins = *coins_;
  return true;
}

const BrivoService::Payout* BrivoService::GetPayout(int event) const {
  auto it = payouts_.find(event);
  return it == payouts_.end() ? nullptr : &it->second;
}

void BrivoService::ParseLuckyDrawPayouts(const std::string& jsonText, std::map<int, Payout>& into) {
  auto j = nlohmann::json::parse(jsonText, nullptr, false);
  if (j.is_discarded() || !j.is_array()) {
    engine::Log::warn("cash-reward service: lucky-draw table is not a JSON array; keeping its defaults");
    return;
  }
  auto num = [](const nlohmann::json& row, const char* k) -> std::optional<double> {
    auto it = row.find(k);
    if (it == row.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
      char* end = nullptr;
      std::string s = it->get<std::string>();
      double v = std::strtod(s.c_str(), &end);
      if (end && *end == 0 && !s.empty()) return v;
    }
    return std::nullopt;
  };
  for (const auto& row : j) {
    if (!row.is_object()) continue;
    auto id = num(row, "id"), type = num(row, "reward_type"), value = num(row, "value");
    if (!id || !type || !value) {
      engine::Log::warn("cash-reward service: skipping a lucky-draw row:", row.dump());
      continue;
    }
    int event = int(*id);
    if (event < 19 || event > 59) continue;
    Payout p;
    p.kind = int(*type) == 1 ? 4 : 5;
    p.amount = *value;
    // The service counts its days in UTC, the game in lucky-draw days of at least 22 hours: one
    // service day can touch three of the game's days, so it allows three days' worth. A prize the
    // game may still show is therefore never refused for the day; the lifetime limit is the row's.
    p.dayLimit = 3 * std::max(0, int(num(row, "day_limit").value_or(0)));
    p.lifeLimit = std::max(0, int(num(row, "life_limit").value_or(0)));
    // Cash prizes stop at the balance ceiling of stage money.
    if (p.kind == 4) p.capUs = kStageCapUs;
    if (!(p.amount >= 0) || !std::isfinite(p.amount)) {
      engine::Log::warn("cash-reward service: skipping a lucky-draw row with a bad value:", row.dump());
      continue;
    }
    into[event] = p;
  }
}

void BrivoService::LoadLuckyDrawPayouts(const std::string& jsonText) { ParseLuckyDrawPayouts(jsonText, payouts_); }

int64_t BrivoService::CashMicros() const {
  if (!db_) return 0;
  if (!cash_) cash_ = TryScalar(kCashSql);
  return cash_.value_or(0);
}

int64_t BrivoService::Coins() const {
  if (!db_) return 0;
  if (!coins_) coins_ = TryScalar(kCoinsSql);
  return coins_.value_or(0);
}

int64_t BrivoService::Withdrawals() const { return db_ ? Scalar("SELECT COUNT(*) FROM debits WHERE what = 'redeem'") : 0; }

int64_t BrivoService::RecordLaunch(int event) {
  if (!db_) return -1;
  Stmt s(db_, "INSERT INTO credits(event, launched_ms, day, status) VALUES(?, ?, ?, 'pending')");
  s.Bind(1, event).Bind(2, nowMs_()).Bind(3, Day());
  if (!s.Done()) {
    engine::Log::error("ledger: cannot record event", event, db_->ErrorText());
    return -1;
  }
  return db_->LastInsertRowid();
}

int BrivoService::CountPaid(int event, std::optional<int64_t> day) const {
  Stmt s(db_, day ? "SELECT COUNT(*) FROM credits WHERE event = ? AND status = 'answered' AND kind != 0 AND day = ?"
                  : "SELECT COUNT(*) FROM credits WHERE event = ? AND status = 'answered' AND kind != 0");
  s.Bind(1, event);
  if (day) s.Bind(2, *day);
  return s.Row() ? int(s.Int(0)) : 0;
}

std::string BrivoService::Settle(int64_t seq, bool outage) {
  const std::string noData = "0," + std::to_string(-10001);
  if (!db_ || seq < 0) return noData;
  Transaction tx(*this);
  if (!tx) return noData;
  Stmt row(db_, "SELECT event, status, answer, day FROM credits WHERE seq = ?");
  row.Bind(1, seq);
  if (!row.Row()) return noData;
  const int event = int(row.Int(0));
  const std::string status = row.Text(1);
  const int64_t day = row.Int(3);
  if (status != "pending") {
    std::string previous = row.Text(2);
    return previous.empty() ? noData : previous;
  }
  const Payout* p = GetPayout(event);
  Paid paid;
  if (p && !outage) {
    if (p->lifeLimit > 0) paid.life = CountPaid(event, std::nullopt);
    if (p->dayLimit > 0) paid.day = CountPaid(event, day);
    if (p->kind == 4 && p->capUs > 0) paid.cashMicros = CashMicros();
  }
  Decision d = Decide(p, paid, country_.dollarRate, outage);
  const std::string& answer = d.answer;
  const int kind = d.kind;
  const int64_t amount = d.amount;
  Stmt upd(db_, "UPDATE credits SET status = 'answered', answer = ?, kind = ?, amount = ?, answered_ms = ? "
                "WHERE seq = ? AND status = 'pending'");
  upd.Bind(1, answer).Bind(2, kind).Bind(3, amount).Bind(4, nowMs_()).Bind(5, seq);
  if (!upd.Done() || !tx.Commit()) return noData;
  // The kept balances move with the credit just committed.
  if (cash_ && kind == 4) *cash_ += amount;
  if (coins_ && kind == 5) *coins_ += amount;
  if (onSettled) onSettled(seq, event, answer);
  return answer;
}

BrivoService::Decision BrivoService::Decide(const Payout* p, const Paid& paid, double dollarRate, bool outage) {
  Decision d;
  if (!(dollarRate > 0)) dollarRate = 1;
  if (outage || !p) {
    d.answer = "0," + std::to_string(-10001);
  } else if (p->lifeLimit > 0 && paid.life >= p->lifeLimit) {
    d.answer = "0,10014";
  } else if (p->dayLimit > 0 && paid.day >= p->dayLimit) {
    d.answer = "0,10005";
  } else if (p->kind == 4 && p->capUs > 0 && double(paid.cashMicros) / 1e6 / dollarRate + p->amount > p->capUs + 1e-9) {
    d.answer = "0,10014";
  } else if (p->kind == 4) {
    d.kind = 4;
    d.amount = ToMicros(p->amount * dollarRate);
    d.answer = "1,4," + FormatMicros(d.amount);
  } else {
    d.kind = 5;
    d.amount = int64_t(std::llround(p->amount));
    d.answer = "1,5," + std::to_string(d.amount);
  }
  return d;
}

int BrivoService::SettlePending() {
  if (!db_) return 0;
  std::vector<int64_t> rows;
  {
    Stmt s(db_, "SELECT seq FROM credits WHERE status = 'pending' ORDER BY seq");
    while (s.Row()) rows.push_back(s.Int(0));
  }
  int settled = 0;
  for (int64_t seq : rows) {
    Settle(seq, false);
    Stmt s(db_, "SELECT status FROM credits WHERE seq = ?");
    s.Bind(1, seq);
    settled += s.Row() && s.Text(0) == "answered";
  }
  return settled;
}

std::string BrivoService::FormatMicros(int64_t micros) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%lld.%06lld", micros < 0 ? "-" : "", (long long)(std::llabs(micros) / 1000000),
                (long long)(std::llabs(micros) % 1000000));
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

int BrivoService::StockUsed(int goodId) const {
  Stmt s(db_, "SELECT COUNT(*) FROM debits WHERE what = 'redeem' AND goods_id = ?");
  s.Bind(1, goodId);
  return s.Row() ? int(s.Int(0)) : 0;
}

std::string BrivoService::FormatGoods(const std::vector<GoodsItem>& goods, const std::function<int(int)>& used,
                                      double dollarRate) {
  std::string out;
  for (const auto& g : goods) {
    if (!out.empty()) out += ",";
    int stock = std::max(0, g.stock - (used ? used(g.id) : 0));
    out += std::to_string(g.id) + "|" + std::to_string(g.type) + "|" + g.name + "|" + g.image + "|" +
           FormatMicros(ToMicros(g.priceUs * dollarRate)) + "|" + std::to_string(g.pointPrice) + "|" +
           g.des + "|" + std::to_string(stock) + "|" + std::to_string(g.redeemWay);
  }
  return out;
}

std::string BrivoService::GoodsText() const {
  return FormatGoods(goods_, [this](int id) { return db_ ? StockUsed(id) : 0; }, country_.dollarRate);
}

bool BrivoService::RedeemCost(const GoodsItem& item, int costType, double dollarRate, int64_t& cash, int64_t& coins) {
  cash = coins = 0;
  if (costType == 1 || costType == 0) cash = ToMicros(item.priceUs * dollarRate);
  if (costType == 2 || costType == 0) coins = item.pointPrice;
  return (costType == 1 && item.redeemWay == 2) || (costType == 2 && item.redeemWay == 1) ||
         (costType == 0 && item.redeemWay == 0);
}

std::string BrivoService::Redeem(int goodId, int costType) {
  if (!db_) return "0";
  const GoodsItem* item = nullptr;
  for (const auto& g : goods_)
    if (g.id == goodId) item = &g;
  if (!item) return "0";
  Transaction tx(*this);
  if (!tx) return "0";
  int64_t cash = 0, coins = 0;
  const bool wayOk = RedeemCost(*item, costType, country_.dollarRate, cash, coins);
  bool ok = wayOk && StockUsed(goodId) < item->stock && CashMicros() >= cash && Coins() >= coins;
  if (ok) {
    Stmt ins(db_, "INSERT INTO debits(what, goods_id, cash, coins, created_ms) VALUES('redeem', ?, ?, ?, ?)");
    ins.Bind(1, goodId).Bind(2, cash).Bind(3, coins).Bind(4, nowMs_());
    ok = ins.Done();
  }
  if (!ok || !tx.Commit()) return "0";
  ForgetBalances();
  return "1";
}

bool BrivoService::ConsumeCost(const std::string& price, int priceType, int64_t& cash, int64_t& coins) {
  cash = coins = 0;
  char* end = nullptr;
  double v = std::strtod(price.c_str(), &end);
  if (price.empty() || !end || *end != 0 || !(v > 0) || !std::isfinite(v) || v > 1e12) return false;
  if (priceType != 0 && priceType != 1) return false;
  cash = priceType == 1 ? ToMicros(v) : 0;
  coins = priceType == 0 ? int64_t(std::llround(v)) : 0;
  return true;
}

std::string BrivoService::Consume(const std::string& orderId, const std::string& price, int priceType) {
  if (!db_ || orderId.empty()) return "0";
  int64_t cash = 0, coins = 0;
  if (!ConsumeCost(price, priceType, cash, coins)) return "0";
  Transaction tx(*this);
  if (!tx) return "0";
  bool ok = CashMicros() >= cash && Coins() >= coins;
  if (ok) {
    Stmt ins(db_, "INSERT OR IGNORE INTO debits(what, order_id, cash, coins, created_ms) VALUES('consume', ?, ?, ?, ?)");
    ins.Bind(1, orderId).Bind(2, cash).Bind(3, coins).Bind(4, nowMs_());
    ok = ins.Done() && db_->Changes() == 1;  // an order id already used is not charged again
  }
  if (!ok || !tx.Commit()) return "0";
  ForgetBalances();
  return "1";
}

std::vector<BrivoService::CreditRow> BrivoService::Credits() const {
  std::vector<CreditRow> rows;
  if (!db_) return rows;
  Stmt s(db_, "SELECT seq, event, status, COALESCE(answer, ''), kind, amount, launched_ms FROM credits ORDER BY seq");
  while (s.Row())
    rows.push_back({s.Int(0), int(s.Int(1)), s.Text(2), s.Text(3), int(s.Int(4)), s.Int(5), s.Int(6)});
  return rows;
}

}  // namespace host
