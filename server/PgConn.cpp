// The PostgreSQL side of the reward server's databases, through libpq. Statements are prepared
// once per connection; a connection that broke (the server restarted) is opened again on the next
// use, and until then every statement fails, which the store reports as "store unavailable".
#include <libpq-fe.h>

#include <cstring>
#include <map>

#include "engine/Log.h"
#include "server/Sql.h"

namespace rewards {

namespace {

// One libpq connection with its cache of prepared statements. Run is the path for each statement,
// including BEGIN, COMMIT and the Alive probe, so all of them get the same reconnect and error
// handling. The object owns pg_ and frees it with PQfinish.
class PgConn : public SqlConn {
 public:
  explicit PgConn(std::string url) : url_(std::move(url)) { Connect(); }
  ~PgConn() override {
    if (pg_) PQfinish(pg_);
  }

  SqlResult Run(const char* sql, const SqlParams& params) override {
    SqlResult r;
    if (!Usable()) {
      r.error = "no connection";
      return r;
    }
    // The cache key is the pointer, not the text. Callers must pass statements that stay at one
    // address with unchanged text, such as string literals.
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
      // Names count up with the cache: s0, s1 and so on. A failed prepare adds no entry, so its
      // name is used again by the next attempt.
      std::string name = "s" + std::to_string(prepared_.size());
      PGresult* p = PQprepare(pg_, name.c_str(), sql, 0, nullptr);
      const bool ok = p && PQresultStatus(p) == PGRES_COMMAND_OK;
      if (!ok) Fill(r, p);
      PQclear(p);
      if (!ok) return r;
      it = prepared_.emplace(sql, std::move(name)).first;
    }
    // `text` owns the strings and `values` only points into them. Both get their full size first,
    // because growing `text` later could move the strings and leave the pointers dangling.
    // Integers are sent as decimal text, 42 as "42".
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      if (auto* v = std::get_if<int64_t>(&params[i])) text[i] = std::to_string(*v);
      else text[i] = std::get<std::string>(params[i]);
      values[i] = text[i].c_str();
    }
    PGresult* res = PQexecPrepared(pg_, it->second.c_str(), int(params.size()), values.data(), nullptr, nullptr, 0);
    Fill(r, res);
    PQclear(res);
    return r;
  }
  bool Begin() override { return Run("BEGIN", {}).ok; }
  bool Commit() override { return Run("COMMIT", {}).ok; }
  void Rollback() override { Run("ROLLBACK", {}); }
  bool Alive() override { return Run("SELECT 1", {}).ok; }
  bool postgres() const override { return true; }
  bool connected() const { return pg_ && PQstatus(pg_) == CONNECTION_OK; }
  std::string error() const { return pg_ ? PQerrorMessage(pg_) : "out of memory"; }

 private:
  // Prepared statements live in the server's session, so the cache is emptied with the old
  // connection; a kept name would be unknown to the new session. The new session also has no open
  // transaction. A failed attempt usually leaves pg_ set, and error() reads the reason from it.
  void Connect() {
    if (pg_) PQfinish(pg_);
    prepared_.clear();
    pg_ = PQconnectdb(url_.c_str());
    if (connected()) {
      PGresult* r = PQexec(pg_, "SET client_min_messages = warning");
      PQclear(r);
    }
  }
  bool Usable() {
    if (connected()) return true;
    Connect();
    return connected();
  }
  void Fill(SqlResult& r, PGresult* res) {
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
      r.ok = true;
      const char* n = PQcmdTuples(res);
      // PQcmdTuples gives an empty string for commands without a row count, such as BEGIN, which
      // counts here as 0.
      r.changed = n && *n ? std::atoll(n) : 0;
      const int rows = PQntuples(res), cols = PQnfields(res);
      r.rows.reserve(size_t(rows));
      for (int i = 0; i < rows; ++i) {
        // Cells start as empty strings and a NULL is left that way, so callers cannot tell NULL
        // from empty text.
        std::vector<std::string> row(static_cast<size_t>(cols));
        for (int c = 0; c < cols; ++c)
          if (!PQgetisnull(res, i, c)) row[size_t(c)] = PQgetvalue(res, i, c);
        r.rows.push_back(std::move(row));
      }
      return;
    }
    r.ok = false;
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    // 40001 serialization failure, 40P01 deadlock: the transaction may be run again.
    r.retry = state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0);
    r.error = res ? PQresultErrorMessage(res) : error();
    while (!r.error.empty() && (r.error.back() == '\n' || r.error.back() == ' ')) r.error.pop_back();
  }

  std::string url_;
  PGconn* pg_ = nullptr;
  std::map<const char*, std::string> prepared_;
};

}  // namespace

// Returns null when the first connection fails, with the reason in `error` if the caller passed
// one. Only the first connection is checked here; later breaks are handled by Run.
std::unique_ptr<SqlConn> OpenPgConn(const std::string& url, std::string* error) {
  auto c = std::make_unique<PgConn>(url);
  if (!c->connected()) {
    // The URL may carry a password: it is not repeated in the log.
    std::string why = c->error();
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    engine::Log::error("reward store: cannot connect to PostgreSQL:", why);
    if (error) *error = "cannot connect to PostgreSQL: " + why;
    return nullptr;
  }
  return c;
}

}  // namespace rewards
