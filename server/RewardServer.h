#pragma once
// The reward service over HTTP with JSON bodies, for many players at once (cpp-httplib, a thread
// per connection from a pool). Routes:
//
//   POST /v1/register            a new install: {"user_id", "secret"} (the secret is sent once)
//   POST /v1/events  {"seq","event"}   a reward event; seq is the install's own sequence number,
//                                the idempotency key: a repeat answers the first answer, credits nothing
//   GET  /v1/balance             {"cash", "cash_micros", "coins", and the currency figures}
//   GET  /v1/goods               {"goods" (the client's text format), "withdrawals"}
//   POST /v1/redeem  {"goods_id","cost_type"[,"request_id"]}   {"result": "1" or "0"}
//   POST /v1/consume {"order_id","price","price_type"}         {"result": "1" or "0"}
//   GET  /v1/credits?limit=N     the account's most recent credits; with &after=SEQ those with a
//                                key above SEQ, in key order (a whole ledger, page by page)
//   GET  /healthz                200 when the store answers, 503 when not
//   GET  /ops, /ops.json         the operator's figures, with the operator key
//
// Every /v1 route but register is signed (host/BrivoWire.h); a refused signature, timestamp or
// replay is a 401 and records nothing. Malformed bodies and fields of the wrong type get a 400
// with the reason, a body over the limit a 413; the only 5xx is 503 "store unavailable".
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/RewardStore.h"

namespace httplib { class Server; struct Request; struct Response; }

namespace rewards {

struct ServerSettings {
  std::string accountKey;   // derives each account's secret; never logged
  std::string operatorKey;  // opens /ops; empty = the page is closed; never logged
  int64_t windowMs = 300'000;  // how far a request's time may be from the server's
  size_t bodyLimit = 16 * 1024;
  int threads = 96;            // connections served at once
  int keepAliveSeconds = 5;    // an idle connection is closed after this (and Stop waits for it)
  int64_t dayOffsetMs = 0;     // moves the service's days (soak runs start on a new day)
  std::function<int64_t()> nowMs;  // empty = the system clock
};

class RewardServer {
 public:
  RewardServer(RewardStore& store, ServerSettings settings);
  ~RewardServer();
  RewardServer(const RewardServer&) = delete;

  // Binds `host`:`port` (0 = a free port); the bound port, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop (blocking) / in a thread of its own.
  bool Listen();
  void Start();
  void Stop();
  int port() const { return port_; }

  // The secret of an account (what register hands out).
  std::string SecretFor(const std::string& userId) const;
  // Refusals by the front, by reason (for the operator page).
  std::map<std::string, int64_t> FrontRefusals() const;

 private:
  void Routes();
  int64_t Now() const;
  void Refuse(httplib::Response& res, int status, const std::string& reason);
  // Checks the signature headers; fills `out` or answers the refusal and returns false.
  bool Authenticate(const httplib::Request& req, httplib::Response& res, Signed& out);
  bool OperatorAllowed(const httplib::Request& req, httplib::Response& res);
  void Answer(httplib::Response& res, Status st, const std::string& okBody);

  RewardStore& store_;
  ServerSettings settings_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_, sweeper_;
  std::atomic<bool> stopping_{false};
  int port_ = -1;
  std::mutex stopMutex_;
  mutable std::mutex refusalsMutex_;
  std::map<std::string, int64_t> refusals_;
};

// The operator page from its figures: plain HTML with SVG charts, no script.
std::string OpsHtml(const OpsFigures& f, const std::map<std::string, int64_t>& frontRefusals, bool postgres);
std::string OpsJson(const OpsFigures& f, const std::map<std::string, int64_t>& frontRefusals, bool postgres);

}  // namespace rewards
