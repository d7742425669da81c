#pragma once
// The reward server's ledger: its players' accounts, the credits of their reward events and the
// debits of their redeemed goods, in one schema on SQLite or PostgreSQL.
//
//   accounts(user_id PRIMARY KEY, cash, coins, created_ms)       balances kept with every credit
//   credits(user_id, client_seq, event, day, answer, reason, kind, amount, created_ms)
//           PRIMARY KEY (user_id, client_seq): the idempotency key of an event
//   debits(user_id, order_id, what, goods_id, cash, coins, created_ms)  UNIQUE (user_id, order_id)
//   seen(user_id, signature, ts_ms)  PRIMARY KEY (user_id, signature): signed requests already served
//
// Each operation of a signed request is one transaction that first records the request's
// signature (a repeat of the same signed request is a replay and changes nothing), then locks the
// account (PostgreSQL: its row; SQLite: the file) so that the limits and the credit of one
// account are decided and written by one request at a time. A transaction PostgreSQL refuses for
// a conflict is run again.
//
// Events are settled by the cash-reward service's own rule (`host::BrivoService::Decide`): the
// payout table, the day and lifetime limits and the balance ceiling.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/BrivoService.h"
#include "server/Sql.h"

namespace rewards {

enum class Status {
  kOk,
  kUnavailable,    // the database failed: nothing was recorded
  kUnknownAccount,
  kReplay,         // this signed request was served before
  kKeyConflict,    // the idempotency key was used for another event
  kRefused,        // the operation was refused by its rules (answer "0")
};
const char* StatusText(Status s);

// One signed request: who, and its signature (the replay guard).
struct Signed {
  std::string userId, signature;
  int64_t tsMs = 0;
};

struct Balance {
  int64_t cashMicros = 0, coins = 0;
};

struct CreditRow {
  int64_t clientSeq = 0;
  int event = 0;
  std::string answer, reason;
  int kind = 0;
  int64_t amount = 0, createdMs = 0;
};

struct SettleOutcome {
  Status status = Status::kUnavailable;
  std::string answer;   // the answer the event was settled with (the first one for a repeat)
  bool repeat = false;  // the key was settled before: nothing credited now
  int kind = 0;
  int64_t amount = 0;
};

// The operator's figures.
struct OpsFigures {
  int64_t players = 0, credits = 0, refusals = 0, cashPaidMicros = 0, coinsPaid = 0;
  struct Row {
    std::string key;  // the day ("2026-12-26") or the event number
    int64_t credits = 0, cashMicros = 0, coins = 0;
  };
  std::vector<Row> byDay, byEvent;
  std::vector<std::pair<std::string, int64_t>> refusalsByReason;
  struct Top {
    std::string userId;
    int64_t cashMicros = 0, coins = 0;
  };
  std::vector<Top> largest;
};

class RewardStore {
 public:
  struct Config {
    host::BrivoService::Country country;
    std::map<int, host::BrivoService::Payout> payouts = host::DefaultBrivoPayouts();
    std::vector<host::BrivoService::GoodsItem> goods = host::DefaultBrivoGoods();
    // Adds the lucky draw's prizes from the table the game ships (as the in-process service does).
    void LoadLuckyDrawTable(const std::string& path);
  };
  // Opens the database and creates the schema; null (with `error`) when it cannot.
  static std::unique_ptr<RewardStore> Open(const std::string& url, Config config, int poolSize = 8,
                                           std::string* error = nullptr);

  const Config& config() const { return config_; }
  bool postgres() const { return pool_->postgres(); }
  // True when the database answers.
  bool Healthy();

  // A new account; false when the id is taken or the store failed (`status` tells which).
  Status Register(const std::string& userId, int64_t nowMs);
  Status AccountExists(const std::string& userId);

  // `day`: the service day of the event (days since 1970, UTC, with the server's offset).
  SettleOutcome Settle(const Signed& req, int64_t clientSeq, int event, int64_t day, int64_t nowMs);
  Status GetBalance(const Signed& req, Balance& out);
  // The most recent `limit` credits, newest first; with `afterSeq` instead the first `limit` whose
  // key is above it, in key order (to read a whole ledger page by page).
  Status Credits(const Signed& req, int limit, std::vector<CreditRow>& out, std::optional<int64_t> afterSeq = {});
  // The goods list in the client's text format (stock left after every player's redeems), and
  // how many redeems this account made.
  Status GoodsText(const Signed& req, std::string& out, int64_t& withdrawals);
  // costType 1 cash, 2 coins, 0 both. `requestId` (may be empty) makes a resent redeem a repeat.
  Status Redeem(const Signed& req, int goodId, int costType, const std::string& requestId, int64_t nowMs);
  // priceType 0 coins, 1 cash; an order id is consumed once.
  Status Consume(const Signed& req, const std::string& orderId, const std::string& price, int priceType,
                 int64_t nowMs);

  // Forgets request signatures older than `beforeMs` (they are refused by their timestamp anyway).
  void ForgetSeen(int64_t beforeMs);
  Status Ops(OpsFigures& out, int64_t dayOffsetMs);
  // Every credit of one account, oldest first (for reconciling and tests).
  Status AllCredits(const std::string& userId, std::vector<CreditRow>& out);
  // The stored balance and the sums over the account's ledger rows; they agree in a sound ledger.
  Status Audit(const std::string& userId, Balance& stored, Balance& summed);

 private:
  RewardStore() = default;
  bool CreateSchema(std::string* error);
  // Runs `body` in a transaction that records `req` first and locks its account; retried when the
  // database refused it for a conflict.
  template <class F>
  Status InTx(const Signed* req, F&& body);

  Config config_;
  std::unique_ptr<SqlPool> pool_;
};

}  // namespace rewards
