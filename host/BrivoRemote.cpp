/*
 * Speaks to the reward server over HTTP and keeps the account and the events still to be answered
 * in a local SQLite file. Launch writes an event to the outbox table before it is sent, and Tick
 * then sends, retries and takes answers, so an event outlives both a lost connection and a
 * restart. Other calls go through Request, are not stored, and wait for the events launched before
 * them. Callbacks run from Tick, events in launch order. Nothing but the registration goes out
 * before an account is known, and Start has to be called for a missing account to be requested.
 */
#include "host/BrivoRemote.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "engine/Engine.h"
#include "engine/Hmac.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/SqlDb.h"
#include "engine/Web.h"
#include "host/BrivoWire.h"

namespace host {

namespace {

// At most this many events on the wire at once; the rest wait their turn in the outbox.
constexpr size_t kMaxInFlight = 8;
const char* const kNoData = "0,-10001";

// Wall-clock time, for the request signature and the outbox row; retries and give-up times run on
// Now() instead.
int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class Stmt : public engine::SqlStmt {
 public:
  Stmt(const std::unique_ptr<engine::SqlDb>& db, const char* sql) : engine::SqlStmt(db.get(), sql, kKeep) {}
};

}  // namespace

// Without a usable database db_ is left null and no event can be accepted, since an event must be
// stored before it is sent.
BrivoRemote::BrivoRemote(engine::Engine& e, std::string baseUrl, std::function<bool()> dropAnswer)
    : engine_(e), base_(std::move(baseUrl)), dropAnswer_(std::move(dropAnswer)) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
  const std::string path = e.saveDir() + "/brivo-client.sqlite3";
  db_ = engine::SqlDb::Open(path, "cash-reward client");
  if (!db_) return;
  // It holds the account's secret: for this user only (SQLite gives its journal files the same).
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
  if (ec) engine::Log::warn("cash-reward client: cannot make its database private:", ec.message());
  // synchronous=FULL syncs each commit to disk, so a stored event survives a power cut. The CHECK
  // allows a single account row. AUTOINCREMENT keeps SQLite from reusing a seq after its row is
  // deleted; without it a new event could go out under the key of an older, answered one.
  const bool schema =
      db_->Exec("PRAGMA journal_mode=WAL") && db_->Exec("PRAGMA synchronous=FULL") &&
      db_->Exec("CREATE TABLE IF NOT EXISTS account(id INTEGER PRIMARY KEY CHECK(id = 1), user_id TEXT NOT NULL, "
                "secret TEXT NOT NULL)") &&
      db_->Exec("CREATE TABLE IF NOT EXISTS outbox(seq INTEGER PRIMARY KEY AUTOINCREMENT, event INTEGER NOT NULL, "
                "created_ms INTEGER NOT NULL)");
  if (!schema) {
    engine::Log::error("cash-reward client: its database is unreadable; the service stays unavailable:", path);
    db_.reset();
    return;
  }
  {
    Stmt get(db_, "SELECT user_id, secret FROM account WHERE id = 1");
    if (get.Row()) {
      userId_ = get.Text(0);
      secret_ = get.Text(1);
    }
  }
  Stmt rows(db_, "SELECT seq, event FROM outbox ORDER BY seq");
  while (rows.Row()) {
    Row r;
    r.seq = rows.Int(0);
    r.event = int(rows.Int(1));
    // The row gets no entry in order_, because the callback went with the earlier run: it is sent
    // and cleared, but its answer is delivered to nobody.
    rows_[r.seq] = std::move(r);
  }
  if (!rows_.empty())
    engine::Log::warn("cash-reward client:", rows_.size(), "events of an earlier run are sent again");
}

BrivoRemote::~BrivoRemote() = default;

double BrivoRemote::Now() const { return engine_.time().unscaledTime(); }

// The wait doubles with each attempt, from 0.25 s for attempt 0 to 16 s for attempt 6; attempt 7
// would give 32 s and is cut to the default cap of 30. The spread comes after the cap, so that
// wait lies between 22.5 and 37.5 s. Limiting the exponent to 20 keeps the power small however
// long the server is away.
double BrivoRemote::Backoff(int attempts) const {
  const double cap = std::max(0.1, engine_.settings().GetDouble("brivo.retry_cap_seconds", 30));
  const double base = 0.25 * std::pow(2.0, std::min(attempts, 20));
  // A little spread, so that many installs do not all come back in the same instant. Not from the
  // engine's seeded source: how often the network failed must not change what a seed plays.
  return std::min(cap, base) * (0.75 + 0.5 * std::uniform_real_distribution<double>(0, 1)(jitter_));
}

void BrivoRemote::Start() {
  started_ = true;
  if (ok() && userId_.empty() && !registering_) Register();
}

std::shared_ptr<engine::WebRequest> BrivoRemote::Send(const std::string& method, const std::string& target,
                                                      const std::string& body) {
  auto req = engine::WebRequest::Create(base_ + target, method);
  req->SetTimeout(std::max(1.0, engine_.settings().GetDouble("brivo.request_timeout_seconds", 10)));
  if (method != "GET") {
    req->SetBody(body);
    req->SetContentType("application/json");
  }
  // Registration goes out unsigned, as there is no secret yet. A resent event passes here again
  // and gets a fresh time and nonce. The signature covers the body even for a GET, which does not
  // send one, so a GET must come with an empty body, as Request makes from a null json.
  if (!userId_.empty()) {
    const std::string ts = std::to_string(WallMs()), nonce = engine::RandomHex(12);
    req->SetHeader(wire::kUserHeader, userId_);
    req->SetHeader(wire::kTimeHeader, ts);
    req->SetHeader(wire::kNonceHeader, nonce);
    req->SetHeader(wire::kSignatureHeader, wire::Sign(secret_, method, target, userId_, ts, nonce, body));
  }
  req->Send();
  return req;
}

void BrivoRemote::Register() {
  // The wait counts from the sending, not from the failure: a request that takes longer than its
  // backoff to fail is followed by the next one in the same Tick.
  nextRegister_ = Now() + Backoff(registerAttempts_++);
  registering_ = Send("POST", "/v1/register", "{}");
}

// Returns false without calling `answered` when the event could not be stored; the caller then has
// to answer it. The Tick at the end may run callbacks of earlier events before this returns.
bool BrivoRemote::Launch(int event, Answered answered) {
  if (!ok()) return false;
  Stmt put(db_, "INSERT INTO outbox(event, created_ms) VALUES(?, ?)");
  put.Bind(1, event).Bind(2, WallMs());
  if (!put.Done()) {
    engine::Log::error("cash-reward client: cannot write the outbox:", db_->ErrorText());
    return false;
  }
  Row r;
  r.seq = db_->LastInsertRowid();
  r.event = event;
  rows_[r.seq] = r;
  order_.push_back({r.seq, std::move(answered)});
  Tick();  // sent at once when a slot is free
  return true;
}

void BrivoRemote::Request(const std::string& method, const std::string& target, const nlohmann::json& body,
                          std::function<void(int, const nlohmann::json&)> done) {
  Call c;
  c.done = std::move(done);
  c.method = method;
  c.target = target;
  c.body = body.is_null() ? std::string() : body.dump();
  c.giveUp = Now() + std::max(1.0, engine_.settings().GetDouble("brivo.request_timeout_seconds", 10));
  // Remembers the newest event so that a balance read reflects the credits launched before it.
  // With events 5 and 6 waiting, the call is held until both are answered, while a later event 7
  // does not delay it. With no rows the key is 0, which holds nothing back.
  c.afterKey = rows_.empty() ? 0 : rows_.rbegin()->first;
  if (ready() && EventsAnswered(c.afterKey)) c.req = Send(c.method, c.target, c.body);
  calls_.push_back(std::move(c));  // not registered: sent once it is, or answered "no answer"
}

void BrivoRemote::SendRow(Row& row) {
  row.inFlight = Send("POST", "/v1/events", nlohmann::json{{"seq", row.seq}, {"event", row.event}}.dump());
}

// Clears the stored row only; the one in rows_ stays until Tick has delivered its answer. If the
// delete fails, the next run loads the event and sends it again under the same seq.
void BrivoRemote::Forget(int64_t seq) {
  Stmt del(db_, "DELETE FROM outbox WHERE seq = ?");
  del.Bind(1, seq);
  if (!del.Done()) engine::Log::error("cash-reward client: cannot clear an answered event:", db_->ErrorText());
}

void BrivoRemote::TakeAnswer(Row& row) {
  // Moving the request out frees the row's slot and lets Tick send the event again if this answer
  // is no use.
  auto req = std::move(row.inFlight);
  const long status = req->responseCode();
  if (status == 200) {
    auto j = nlohmann::json::parse(req->text(), nullptr, false);
    if (j.is_object() && j.contains("answer") && j["answer"].is_string() && !j["answer"].get<std::string>().empty()) {
      if (dropAnswer_ && dropAnswer_()) {
        row.nextTry = Now() + Backoff(row.attempts++);  // lost on the way back: asked again
        return;
      }
      row.answered = true;
      row.answer = j["answer"].get<std::string>();
      Forget(row.seq);
      return;
    }
    engine::Log::warn("cash-reward client: the server's answer to event", row.event, "is unreadable");
  } else if (status == 400 || status == 404 || status == 409 || status == 413) {
    // The server will never take this one (an account it does not know, a key used for another
    // event): the event fails, and it is not sent again.
    engine::Log::warn("cash-reward client: the server refused event", row.event, "with", status);
    row.answered = true;
    row.answer = kNoData;
    Forget(row.seq);
    return;
  }
  // No answer, 401 (a clock far off), 503: sent again later with the same key.
  row.nextTry = Now() + Backoff(row.attempts++);
}

bool BrivoRemote::EventsAnswered(int64_t upTo) const {
  for (const auto& [seq, r] : rows_) {
    // Rows are sorted by seq, so the first one past `upTo` ends the search. A row already erased
    // counts as answered.
    if (seq > upTo) break;
    if (!r.answered) return false;
  }
  return true;
}

// Counts rows left from an earlier run too.
int BrivoRemote::Unanswered() const {
  int n = 0;
  for (const auto& [seq, r] : rows_) n += !r.answered;
  return n;
}

void BrivoRemote::Tick() {
  if (!ok()) {
    // Nothing can be sent, so what waits is failed now: requests with status 0 and null json,
    // events with the no-data answer.
    for (auto& c : calls_)
      if (c.done) c.done(0, nlohmann::json());
    calls_.clear();
    while (!order_.empty()) {
      auto [seq, cb] = std::move(order_.front());
      order_.pop_front();
      if (cb) cb(seq, kNoData);
    }
    return;
  }
  // Registration.
  if (registering_ && registering_->isDone()) {
    // Emptying registering_ here lets the retry check below start another attempt.
    auto req = std::move(registering_);
    auto j = nlohmann::json::parse(req->text(), nullptr, false);
    if (req->responseCode() == 200 && j.is_object() && j.value("user_id", "").size() && j.value("secret", "").size()) {
      // An account already stored wins over the new one, and reading the row back makes memory
      // match the file.
      Stmt put(db_, "INSERT OR IGNORE INTO account(id, user_id, secret) VALUES(1, ?, ?)");
      put.Bind(1, j["user_id"].get<std::string>()).Bind(2, j["secret"].get<std::string>());
      if (put.Done()) {
        Stmt get(db_, "SELECT user_id, secret FROM account WHERE id = 1");
        if (get.Row()) {
          userId_ = get.Text(0);
          secret_ = get.Text(1);
          engine::Log::print("cash-reward client: registered as", userId_);
        }
      } else {
        engine::Log::error("cash-reward client: cannot keep the new account:", db_->ErrorText());
      }
    } else {
      engine::Log::warn("cash-reward client: registration failed:", req->responseCode() ? std::to_string(req->responseCode())
                                                                                        : req->error());
    }
  }
  if (started_ && userId_.empty() && !registering_ && Now() >= nextRegister_) Register();

  // Events: take answers, send what is due.
  if (ready()) {
    size_t inFlight = 0;
    // Finished requests are taken before counting, so their slots are refilled in this same Tick,
    // lowest seq first: with 8 out and 2 done, 6 are counted and two more can go.
    for (auto& [seq, r] : rows_) {
      if (r.inFlight && r.inFlight->isDone()) TakeAnswer(r);
      inFlight += r.inFlight != nullptr;
    }
    for (auto& [seq, r] : rows_) {
      if (inFlight >= kMaxInFlight) break;
      if (!r.answered && !r.inFlight && Now() >= r.nextTry) {
        SendRow(r);
        ++inFlight;
      }
    }
  }
  // Answers in launch order; rows of an earlier run go to nobody.
  for (auto it = rows_.begin(); it != rows_.end();) {
    const bool mine = std::any_of(order_.begin(), order_.end(), [&](const auto& o) { return o.first == it->first; });
    if (it->second.answered && !mine) it = rows_.erase(it);
    else ++it;
  }
  while (!order_.empty()) {
    auto it = rows_.find(order_.front().first);
    // An event answered early waits for those before it: if 6 is answered before 5, it stays in
    // rows_ until 5 is delivered.
    if (it != rows_.end() && !it->second.answered) break;
    std::string answer = it != rows_.end() ? it->second.answer : kNoData;
    if (it != rows_.end()) rows_.erase(it);
    // Row and queue entry are both gone before the callback runs, so a callback may call Launch,
    // which enters Tick again.
    auto [seq, cb] = std::move(order_.front());
    order_.pop_front();
    if (cb) cb(seq, answer);
  }

  // Other requests.
  std::vector<Call> done;
  for (auto it = calls_.begin(); it != calls_.end();) {
    if (!it->req && ready() && EventsAnswered(it->afterKey)) it->req = Send(it->method, it->target, it->body);
    // The give-up time applies only to a call not yet sent; once sent, the request's own timeout
    // ends it. Before Start an unsent call fails at the next Tick.
    const bool waitedTooLong = !it->req && (!started_ || Now() >= it->giveUp);
    if (waitedTooLong || (it->req && it->req->isDone())) {
      done.push_back(std::move(*it));
      it = calls_.erase(it);
    } else {
      ++it;
    }
  }
  // Finished calls have left calls_ by now, so a callback can make a new Request without
  // disturbing the loop above. A call never sent reports status 0, and an unreadable body becomes
  // null json.
  for (auto& c : done) {
    const int status = c.req ? int(c.req->responseCode()) : 0;
    auto j = c.req ? nlohmann::json::parse(c.req->text(), nullptr, false) : nlohmann::json();
    if (c.done) c.done(status, j.is_discarded() ? nlohmann::json() : j);
  }
}

}  // namespace host
