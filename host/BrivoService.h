#pragma once
// The local reward service behind the cash-reward host stand-in: the player's account kept in its
// own SQLite ledger (ledger.sqlite3 in the save directory, apart from the preference store).
//
// Every launched event is a row of `credits`, written when the event arrives (status 'pending')
// and settled once, in one transaction, with its answer and the amount credited ('answered').
// Balances are sums over the ledger, so a credit can never be paid twice or half-paid: a crash
// before the settling commit leaves the row pending, and the service settles it at its next start
// (credited, or refused by the limits, as if the answer had gone out), since a real service settles
// every request it received whether or not the app lived to hear the answer; a crash after the
// commit keeps the credit. Rows marked 'abandoned' by older builds stay as they are.
//
// A ledger is checked when it is opened; one that is damaged, or that lost its account, is left
// exactly as it is and the service stays unavailable: it never answers a balance it could not
// read and never starts a new account in place of one that existed.
//
//   credits(seq, event, launched_ms, day, status, answer, kind, amount, answered_ms)
//     kind 4 = cash (amount in millionths of the local currency), 5 = coins, 0 = nothing paid
//   debits(seq, what, goods_id, order_id UNIQUE, cash, coins, created_ms)
//   account(id = 1, user_id, created_ms)
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace engine { class SqlDb; }

namespace host {

class BrivoService {
 public:
  struct Payout {
    int kind = 4;         // 4 cash (amount in US dollars), 5 coins
    double amount = 0;
    int dayLimit = 0;     // per service day (UTC); 0 = no limit
    int lifeLimit = 0;    // over the account's life; 0 = no limit
    double capUs = 0;     // cash events: not paid when they would lift the balance above this (US dollars)
  };
  struct Country {
    std::string code = "US";
    std::string flag = "$";
    double dollarRate = 1;     // local currency units per US dollar (cash is kept in local units)
    double scale = 1;
    double localCurrency = 1;  // factor from US values to shown local values
  };
  struct GoodsItem {
    int id = 0, type = 0;
    std::string name, image;
    double priceUs = 0;  // cash price in US dollars (0 = not for cash)
    int pointPrice = 0;  // coin price (0 = not for coins)
    std::string des;
    int stock = 0;
    int redeemWay = 2;   // 0 cash and token, 1 token, 2 cash
  };

  // `nowMs`: the service's clock (milliseconds since 1970 UTC) for its days and records.
  // `makeUserId`: the new account's id when the ledger has none (empty = a random "BV" + 10 digits).
  BrivoService(std::string ledgerPath, Country country, std::function<int64_t()> nowMs,
               std::function<std::string()> makeUserId = {});
  ~BrivoService();
  BrivoService(const BrivoService&) = delete;

  bool ok() const { return db_ != nullptr; }
  const Country& country() const { return country_; }
  std::string userId() const { return userId_; }

  // The payout table: the built-in one, plus the rows of a lucky-draw table (id, reward_type 1 cash
  // else coins, value, day_limit, life_limit) when one is given.
  void SetPayout(int event, Payout p) { payouts_[event] = p; }
  const Payout* GetPayout(int event) const;
  void LoadLuckyDrawPayouts(const std::string& jsonText);

  // Balances from the ledger.
  int64_t CashMicros() const;
  double Cash() const { return double(CashMicros()) / 1e6; }
  int64_t Coins() const;

  // An event arrived: its pending row; -1 when the ledger is unusable.
  int64_t RecordLaunch(int event);
  // Settles a pending row once and returns its answer ("1,4,0.5", "1,5,300", "0,10005"...).
  // `outage` answers with a failure and credits nothing. Settling a row twice returns the first answer.
  std::string Settle(int64_t seq, bool outage);
  // Settles the rows an earlier run received but never answered; returns how many.
  int SettlePending();
  // Both balances, or false when the ledger could not be read.
  bool Balances(int64_t& cashMicros, int64_t& coins) const;

  // Goods text in the client's format, and the operations that debit the account.
  void SetGoods(std::vector<GoodsItem> goods) { goods_ = std::move(goods); }
  const std::vector<GoodsItem>& goods() const { return goods_; }
  std::string GoodsText() const;
  // The goods list in the client's format, each item's stock less `used(id)` redeems.
  static std::string FormatGoods(const std::vector<GoodsItem>& goods, const std::function<int(int)>& used,
                                 double dollarRate);
  // What a redeem costs (costType 1 cash, 2 coins, 0 both), and whether the item may be paid so.
  // What consuming an order costs (priceType 0 coins, 1 cash); false for a price that is no amount.
  static bool ConsumeCost(const std::string& price, int priceType, int64_t& cashMicros, int64_t& coins);
  static bool RedeemCost(const GoodsItem& item, int costType, double dollarRate, int64_t& cashMicros, int64_t& coins);
  // costType 1 cash, 2 coins, 0 both. "1" on success, "0" otherwise.
  std::string Redeem(int goodId, int costType);
  // priceType 0 coins, 1 cash; an order id is consumed once.
  std::string Consume(const std::string& orderId, const std::string& price, int priceType);
  int64_t Withdrawals() const;

  struct CreditRow {
    int64_t seq;
    int event;
    std::string status, answer;
    int kind;
    int64_t amount;
    int64_t launchedMs = 0;
  };
  std::vector<CreditRow> Credits() const;
  // Told of every row settled, after its commit (what a session's digest covers).
  std::function<void(int64_t seq, int event, const std::string& answer)> onSettled;

  static std::string FormatMicros(int64_t micros);  // "12.5", "0.01"

  // How one event is settled, from what the account has been paid so far: the limits, the
  // balance ceiling and the payout table decide the answer and the credit. The reward server
  // settles its players' events with this same rule.
  struct Paid {
    int life = 0;              // credits of this event over the account's life
    int day = 0;               // credits of this event on the event's service day
    int64_t cashMicros = 0;    // the cash balance before this event (local currency)
  };
  struct Decision {
    std::string answer;  // "1,4,0.5", "1,5,300", "0,10005"...
    int kind = 0;        // 4 cash, 5 coins, 0 nothing paid
    int64_t amount = 0;  // millionths of the local currency for cash, coins otherwise
  };
  // `p` null (an event the table does not know) or `outage` answers with a failure.
  static Decision Decide(const Payout* p, const Paid& paid, double dollarRate, bool outage);
  // The lucky-draw table's rows as payouts (ids 19..59); malformed rows are skipped with a log line.
  static void ParseLuckyDrawPayouts(const std::string& jsonText, std::map<int, Payout>& into);

 private:
  int64_t Day() const { return nowMs_() / 86'400'000; }
  int CountPaid(int event, std::optional<int64_t> day) const;
  int64_t Scalar(const char* sql) const;
  // Balances are sums over the ledger, kept once read and moved with each credit this service
  // commits (a debit makes them be read again).
  void ForgetBalances() { cash_.reset(); coins_.reset(); }
  mutable std::optional<int64_t> cash_, coins_;
  std::optional<int64_t> TryScalar(const char* sql) const;
  bool Check();
  bool Exec(const char* sql) const;
  // One write transaction, rolled back when it ends without a commit that went through.
  class Transaction;
  void CloseDb();
  int StockUsed(int goodId) const;

  std::string path_;
  Country country_;
  std::function<int64_t()> nowMs_;
  std::unique_ptr<engine::SqlDb> db_;
  std::string userId_;
  std::map<int, Payout> payouts_;
  std::vector<GoodsItem> goods_;
};

// The built-in payout table of the service (events of stages, daily rewards and the first reward).
std::map<int, BrivoService::Payout> DefaultBrivoPayouts();
std::vector<BrivoService::GoodsItem> DefaultBrivoGoods();

}  // namespace host
