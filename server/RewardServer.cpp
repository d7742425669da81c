/*
 * Serves the reward store over HTTP: it checks who is asking, validates the input, calls the store
 * and turns the store's status into an HTTP answer. A player route runs Authenticate first, then
 * reads its fields, then passes the signed identity to the store, and Answer or Refuse writes the
 * reply. Handlers run on several worker threads and share the store, the settings and the refusal
 * counts, which have their own mutex. Call Bind before Listen or Start; Stop ends the listener and
 * the sweeper thread, and the destructor calls it.
 */
#include "server/RewardServer.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <regex>

#include <nlohmann/json.hpp>

#include "engine/Hmac.h"
#include "engine/Log.h"
#include "host/BrivoWire.h"

namespace rewards {

using nlohmann::json;

namespace {

int64_t SystemMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Length is checked in bytes, and the cast to unsigned char is needed because isalnum is undefined
// for negative char values.
bool IdChars(const std::string& s, size_t min, size_t max) {
  if (s.size() < min || s.size() > max) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

// A request body as a JSON object; false with the reason when it is none.
bool BodyObject(const httplib::Request& req, json& out, std::string& why) {
  out = json::parse(req.body, nullptr, false);
  if (out.is_discarded()) {
    why = "the body is not JSON";
    return false;
  }
  if (!out.is_object()) {
    why = "the body is not a JSON object";
    return false;
  }
  return true;
}

// An integer field in [lo, hi]; a missing one is `def` when one is given.
bool IntField(const json& j, const char* name, int64_t lo, int64_t hi, int64_t& out, std::string& why,
              std::optional<int64_t> def = std::nullopt) {
  auto it = j.find(name);
  if (it == j.end()) {
    if (def) {
      out = *def;
      return true;
    }
    why = std::string("missing field ") + name;
    return false;
  }
  // Numbers written with a fraction, even 1.0, parse as floating point and are refused here.
  if (!it->is_number_integer()) {
    why = std::string("field ") + name + " must be an integer";
    return false;
  }
  // The parser stores non-negative numbers as unsigned, and these are compared unsigned:
  // 18446744073709551615 would turn into -1 if read as int64_t first. That branch does not test
  // `lo`, which is enough because callers pass a `lo` of zero or less.
  if (it->is_number_unsigned() ? it->get<uint64_t>() > uint64_t(hi) : (it->get<int64_t>() < lo || it->get<int64_t>() > hi)) {
    why = std::string("field ") + name + " is out of range";
    return false;
  }
  out = it->get<int64_t>();
  return true;
}

// The limit is in bytes. A missing optional field succeeds and leaves `out` as the caller set it,
// so callers start with an empty string.
bool TextField(const json& j, const char* name, size_t maxLen, std::string& out, std::string& why, bool required) {
  auto it = j.find(name);
  if (it == j.end()) {
    if (!required) return true;
    why = std::string("missing field ") + name;
    return false;
  }
  if (!it->is_string()) {
    why = std::string("field ") + name + " must be a string";
    return false;
  }
  out = it->get<std::string>();
  if (out.size() > maxLen) {
    why = std::string("field ") + name + " is too long";
    return false;
  }
  return true;
}

}  // namespace

RewardServer::RewardServer(RewardStore& store, ServerSettings settings)
    : store_(store), settings_(std::move(settings)), http_(std::make_unique<httplib::Server>()) {
  if (!settings_.nowMs) settings_.nowMs = SystemMs;
  // A kept-alive connection holds a worker while it is open, so at least two threads run whatever
  // the settings say. The count is copied into the lambda, which the library calls later, when
  // listening begins.
  const int threads = std::max(2, settings_.threads);
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
  http_->set_tcp_nodelay(true);
  http_->set_payload_max_length(settings_.bodyLimit);
  http_->set_keep_alive_max_count(100000);
  http_->set_keep_alive_timeout(std::max(1, settings_.keepAliveSeconds));
  http_->set_read_timeout(10, 0);
  http_->set_write_timeout(10, 0);
  Routes();
}

// The threads use this object, and destroying a std::thread that is still joinable would end the
// program, so both are joined first.
RewardServer::~RewardServer() { Stop(); }

int64_t RewardServer::Now() const { return settings_.nowMs(); }

// The secret is derived from the user id and the account key, so the same id gives the same secret
// on each call and it need not be looked up. Changing accountKey changes the secrets of existing
// accounts, and their signatures stop matching.
std::string RewardServer::SecretFor(const std::string& userId) const {
  return engine::HmacSha256Hex(settings_.accountKey, "brivo-account:" + userId);
}

std::map<std::string, int64_t> RewardServer::FrontRefusals() const {
  std::lock_guard<std::mutex> lock(refusalsMutex_);
  return refusals_;
}

void RewardServer::Refuse(httplib::Response& res, int status, const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(refusalsMutex_);
    // The key is status and reason, such as "400 missing field seq". Reasons must come from a
    // fixed set: text taken from a request would add a new entry each time and let the map grow
    // without bound.
    ++refusals_[std::to_string(status) + " " + reason];
  }
  res.status = status;
  res.set_content(json{{"error", reason}}.dump(), "application/json");
}

// A refusal by the store's own rules is still HTTP 200, with the outcome in the body. The other
// statuses become errors and drop okBody, so handlers can build the body before looking at the
// status, or pass "".
void RewardServer::Answer(httplib::Response& res, Status st, const std::string& okBody) {
  switch (st) {
    case Status::kOk:
    case Status::kRefused: res.set_content(okBody, "application/json"); return;
    case Status::kUnavailable: Refuse(res, 503, StatusText(st)); return;
    case Status::kUnknownAccount: Refuse(res, 404, StatusText(st)); return;
    case Status::kReplay: Refuse(res, 401, StatusText(st)); return;
    case Status::kKeyConflict: Refuse(res, 409, StatusText(st)); return;
  }
}

// Runs the cheap checks before computing the HMAC. It does not ask the store whether the account
// exists or the request was seen before: signature and time go out in `out`, and the store answers
// with kUnknownAccount or kReplay.
bool RewardServer::Authenticate(const httplib::Request& req, httplib::Response& res, Signed& out) {
  const std::string user = req.get_header_value(host::wire::kUserHeader);
  const std::string time = req.get_header_value(host::wire::kTimeHeader);
  const std::string nonce = req.get_header_value(host::wire::kNonceHeader);
  const std::string sig = req.get_header_value(host::wire::kSignatureHeader);
  if (user.empty() || time.empty() || nonce.empty() || sig.empty()) {
    Refuse(res, 401, "unsigned request");
    return false;
  }
  if (!IdChars(user, 1, 64) || !IdChars(nonce, 8, 64) || sig.size() != 64) {
    Refuse(res, 401, "bad signature");
    return false;
  }
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an old value would make a good
  // timestamp look bad.
  errno = 0;
  const long long ts = std::strtoll(time.c_str(), &end, 10);
  // A non-zero *end means text after the number. At most 16 characters keeps the value far below
  // the int64_t limit, so the subtraction in the window check cannot overflow.
  if (!end || *end || errno || time.size() > 16) {
    Refuse(res, 401, "bad timestamp");
    return false;
  }
  // The window reaches both ways: with windowMs at 60000, a clock up to a minute behind or ahead
  // is accepted.
  if (std::llabs(Now() - ts) > settings_.windowMs) {
    Refuse(res, 401, "stale timestamp");
    return false;
  }
  // Signed over the header text as received, not over the parsed number, so "0123" and "123" give
  // different signatures.
  const std::string want = host::wire::Sign(SecretFor(user), req.method, req.target, user, time, nonce, req.body);
  if (want.empty() || !engine::SameSecret(want, sig)) {
    Refuse(res, 401, "bad signature");
    return false;
  }
  out = {user, sig, ts};
  return true;
}

bool RewardServer::OperatorAllowed(const httplib::Request& req, httplib::Response& res) {
  // With no operator key configured the page is closed to everyone, rather than open.
  if (settings_.operatorKey.empty()) {
    Refuse(res, 403, "the operator page is closed (no operator key is set)");
    return false;
  }
  std::string key = req.get_header_value("X-Operator-Key");
  const std::string auth = req.get_header_value("Authorization");
  // The sources are tried in order: X-Operator-Key, a Bearer token (its prefix is 7 characters),
  // then the `key` query parameter, which lets a plain browser open the page.
  if (key.empty() && auth.rfind("Bearer ", 0) == 0) key = auth.substr(7);
  if (key.empty() && req.has_param("key")) key = req.get_param_value("key");
  // Both keys are hashed first, so the comparison works on digests of equal length whatever was
  // sent.
  if (key.empty() || !engine::SameSecret(engine::Sha256Hex(key), engine::Sha256Hex(settings_.operatorKey))) {
    Refuse(res, 401, "operator key required");
    return false;
  }
  return true;
}

void RewardServer::Routes() {
  auto& s = *http_;
  // Anything thrown in a handler ends here, so the client gets a JSON 503 that is also counted as
  // a refusal.
  s.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    engine::Log::error("reward server: a request failed unexpectedly");
    Refuse(res, 503, "store unavailable");
  });

  // Needs no signature and answers in plain text. A failure is written directly instead of through
  // Refuse, so frequent health probes do not add to the refusal counts.
  s.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
    if (store_.Healthy()) {
      res.set_content("ok\n", "text/plain");
    } else {
      res.status = 503;
      res.set_content("store unavailable\n", "text/plain");
    }
  });

  // Unsigned, because the caller has no secret yet. The body may be empty or any JSON object; its
  // content is not used.
  s.Post("/v1/register", [this](const httplib::Request& req, httplib::Response& res) {
    if (!req.body.empty()) {
      json j;
      std::string why;
      if (!BodyObject(req, j, why)) return Refuse(res, 400, why);
    }
    // An id that is already taken gives kKeyConflict and a new one is drawn, up to five times. Any
    // other failure is answered at once.
    for (int tries = 0; tries < 5; ++tries) {
      const std::string hex = engine::RandomHex(8);
      if (hex.empty()) return Refuse(res, 503, "store unavailable");
      std::string id = "BV";
      for (char c : hex) id += char(std::toupper(static_cast<unsigned char>(c)));
      Status st = store_.Register(id, Now());
      if (st == Status::kKeyConflict) continue;
      if (st != Status::kOk) return Answer(res, st, "");
      res.set_content(json{{"user_id", id}, {"secret", SecretFor(id)}}.dump(), "application/json");
      return;
    }
    Refuse(res, 503, "store unavailable");
  });

  s.Post("/v1/events", [this](const httplib::Request& req, httplib::Response& res) {
    Signed who;
    if (!Authenticate(req, res, who)) return;
    json j;
    std::string why;
    int64_t seq = 0, event = 0;
    if (!BodyObject(req, j, why) || !IntField(j, "seq", 0, INT64_MAX, seq, why) ||
        !IntField(j, "event", INT32_MIN, INT32_MAX, event, why))
      return Refuse(res, 400, why);
    // The clock is read once, so the day and the stored time cannot fall on different sides of
    // midnight.
    const int64_t now = Now();
    // Whole days since the epoch, shifted to the configured midnight. With an offset of 3600000
    // (one hour), 946800000 is 23:00 on day 10, becomes 950400000 and divides to day 11.
    const int64_t day = (now + settings_.dayOffsetMs) / 86'400'000;
    SettleOutcome o = store_.Settle(who, seq, int(event), day, now);
    Answer(res, o.status, json{{"answer", o.answer}, {"repeat", o.repeat}}.dump());
  });

  s.Get("/v1/balance", [this](const httplib::Request& req, httplib::Response& res) {
    Signed who;
    if (!Authenticate(req, res, who)) return;
    Balance b;
    Status st = store_.GetBalance(who, b);
    const auto& c = store_.config().country;
    Answer(res, st,
           json{{"cash", host::BrivoService::FormatMicros(b.cashMicros)},
                {"cash_micros", b.cashMicros},
                {"coins", b.coins},
                {"country", c.code},
                {"flag", c.flag},
                {"dollar_rate", c.dollarRate},
                {"scale", c.scale},
                {"local_currency", c.localCurrency}}
               .dump());
  });

  s.Get("/v1/goods", [this](const httplib::Request& req, httplib::Response& res) {
    Signed who;
    if (!Authenticate(req, res, who)) return;
    std::string text;
    int64_t withdrawals = 0;
    Status st = store_.GoodsText(who, text, withdrawals);
    Answer(res, st, json{{"goods", text}, {"withdrawals", withdrawals}}.dump());
  });

  s.Post("/v1/redeem", [this](const httplib::Request& req, httplib::Response& res) {
    // From here the pattern is the same in each signed route: authenticate, read the fields, call
    // the store. The || chain stops at the first bad field, so `why` names that one. Without a
    // request_id the store gets an empty string.
    Signed who;
    if (!Authenticate(req, res, who)) return;
    json j;
    std::string why, requestId;
    int64_t good = 0, cost = 0;
    if (!BodyObject(req, j, why) || !IntField(j, "goods_id", INT32_MIN, INT32_MAX, good, why) ||
        !IntField(j, "cost_type", 0, 2, cost, why) || !TextField(j, "request_id", 64, requestId, why, false))
      return Refuse(res, 400, why);
    Status st = store_.Redeem(who, int(good), int(cost), requestId, Now());
    Answer(res, st, json{{"result", st == Status::kOk ? "1" : "0"}}.dump());
  });

  s.Post("/v1/consume", [this](const httplib::Request& req, httplib::Response& res) {
    Signed who;
    if (!Authenticate(req, res, who)) return;
    json j;
    std::string why, order, price;
    int64_t type = 0;
    // The price stays text all the way to the store; only its length is checked here.
    if (!BodyObject(req, j, why) || !TextField(j, "order_id", 128, order, why, true) ||
        !TextField(j, "price", 32, price, why, true) || !IntField(j, "price_type", 0, 1, type, why))
      return Refuse(res, 400, why);
    Status st = store_.Consume(who, order, price, int(type), Now());
    Answer(res, st, json{{"result", st == Status::kOk ? "1" : "0"}}.dump());
  });

  s.Get("/v1/credits", [this](const httplib::Request& req, httplib::Response& res) {
    Signed who;
    if (!Authenticate(req, res, who)) return;
    int limit = 50;
    if (req.has_param("limit")) {
      const std::string v = req.get_param_value("limit");
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      // The *end test refuses trailing text such as "50x", and the range is checked before
      // narrowing to int.
      if (v.empty() || !end || *end || n < 1 || n > 1000) return Refuse(res, 400, "limit must be 1..1000");
      limit = int(n);
    }
    // Left empty when the parameter is missing, so the store can tell "not given" from -1, which
    // means before the first sequence number, 0.
    std::optional<int64_t> after;
    if (req.has_param("after")) {
      const std::string v = req.get_param_value("after");
      char* end = nullptr;
      long long n = std::strtoll(v.c_str(), &end, 10);
      if (v.empty() || !end || *end || n < -1) return Refuse(res, 400, "after must be a sequence number or -1");
      after = n;
    }
    std::vector<CreditRow> rows;
    Status st = store_.Credits(who, limit, rows, after);
    json list = json::array();
    for (const auto& r : rows)
      list.push_back({{"seq", r.clientSeq}, {"event", r.event}, {"answer", r.answer}, {"reason", r.reason},
                      {"kind", r.kind}, {"amount", r.amount}, {"ms", r.createdMs}});
    Answer(res, st, json{{"credits", list}}.dump());
  });

  // Makes the handler for either format, so the page and the JSON share one key check and one way
  // of collecting figures. `asJson` is copied into the inner lambda, which outlives this call.
  auto ops = [this](bool asJson) {
    return [this, asJson](const httplib::Request& req, httplib::Response& res) {
      if (!OperatorAllowed(req, res)) return;
      OpsFigures f;
      Status st = store_.Ops(f, settings_.dayOffsetMs);
      if (st != Status::kOk) return Answer(res, st, "");
      if (asJson) res.set_content(OpsJson(f, FrontRefusals(), store_.postgres()), "application/json");
      else res.set_content(OpsHtml(f, FrontRefusals(), store_.postgres()), "text/html; charset=utf-8");
    };
  };
  s.Get("/ops", ops(false));
  s.Get("/ops.json", ops(true));

  // Unknown routes and methods: a reason, never an empty page.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // The library also calls this for error answers that a handler wrote, so a filled body is left
    // alone to keep the reason from Refuse. Answers written here are not counted as refusals.
    if (!res.body.empty()) return;
    const char* why = res.status == 404 ? "no such route" : res.status == 413 ? "body too large" : "bad request";
    res.set_content(json{{"error", why}}.dump(), "application/json");
  });
}

// Port 0 lets the system choose a free port. The result is the port in use, or a negative number
// on failure, which makes Listen return false.
int RewardServer::Bind(const std::string& hostName, int port) {
  if (port == 0) port_ = http_->bind_to_any_port(hostName);
  else port_ = http_->bind_to_port(hostName, port) ? port : -1;
  return port_;
}

// Blocks until the server is stopped. The sweeper is started first and runs beside it.
bool RewardServer::Listen() {
  if (port_ < 0) return false;
  sweeper_ = std::thread([this] {
    int64_t next = 0;
    while (!stopping_) {
      if (Now() >= next) {
        // A request stamped one window ahead is accepted now and stays within the window for two
        // windows: with 60 s, until 120 s from now. What the store has seen must be kept that
        // long, or the same request could pass again.
        store_.ForgetSeen(Now() - 2 * settings_.windowMs);
        next = Now() + 30'000;
      }
      // Short sleeps let Stop join this thread within about 100 ms instead of waiting for the next
      // sweep, 30 s apart.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  return http_->listen_after_bind();
}

void RewardServer::Start() {
  thread_ = std::thread([this] { Listen(); });
  // Serving starts once listen is entered; wait so a caller's first request is not refused.
  for (int i = 0; i < 5000 && !http_->is_running() && port_ >= 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// May be called more than once: the mutex and the joinable tests keep two callers from joining the
// same thread. It must not be called from a request handler, because the listener waits for its
// workers to finish.
void RewardServer::Stop() {
  std::lock_guard<std::mutex> lock(stopMutex_);
  stopping_ = true;
  if (http_) http_->stop();
  // Joined before the sweeper because Listen, running on this thread, is what assigns sweeper_;
  // after the join that assignment is complete.
  if (thread_.joinable()) thread_.join();
  if (sweeper_.joinable()) sweeper_.join();
}

}  // namespace rewards
