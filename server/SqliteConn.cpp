// The SQLite side of the reward server's databases, through the engine's SQLite helper.
#include <map>

#include "engine/Log.h"
#include "engine/SqlDb.h"
#include "server/Sql.h"

namespace rewards {

namespace {

// Begin, Commit, Rollback and Alive are fixed statements sent through Run, so they meet errors the
// same way as the store's own statements.
class SqliteConn : public SqlConn {
 public:
  explicit SqliteConn(std::unique_ptr<engine::SqlDb> db) : db_(std::move(db)) {}

  SqlResult Run(const char* sql, const SqlParams& params) override {
    SqlResult r;
    engine::SqlStmt s(db_.get(), Translate(sql), engine::SqlStmt::kKeep);
    if (!s) {
      r.error = db_->ErrorText();
      return r;
    }
    // Placeholders count from 1 while params counts from 0, so params[0] is bound to ?1.
    for (size_t i = 0; i < params.size(); ++i) {
      if (auto* v = std::get_if<int64_t>(&params[i])) s.Bind(int(i + 1), *v);
      else s.Bind(int(i + 1), std::get<std::string>(params[i]));
    }
    const int cols = s.Columns();
    while (s.Row()) {
      std::vector<std::string> row(static_cast<size_t>(cols));
      for (int c = 0; c < cols; ++c) row[size_t(c)] = s.Text(c);
      r.rows.push_back(std::move(row));
    }
    // Row() gives false both at the end and on an error, so only this check tells them apart.
    // After an error the rows already read stay in the result, but ok is not set.
    if (s.Failed()) {
      r.error = db_->ErrorText();
      return r;
    }
    r.ok = true;
    r.changed = db_->Changes();
    return r;
  }
  // IMMEDIATE takes SQLite's write lock at the start, so a clash with another writer shows up here
  // and not halfway through the transaction.
  bool Begin() override { return Plain("BEGIN IMMEDIATE"); }
  bool Commit() override { return Plain("COMMIT"); }
  void Rollback() override { Plain("ROLLBACK"); }
  bool Alive() override { return Run("SELECT 1", {}).ok; }
  bool postgres() const override { return false; }

 private:
  bool Plain(const char* sql) { return Run(sql, {}).ok; }
  // SQLite numbers its placeholders ?1, ?2 ...; the store writes $1, $2 ... for both databases.
  const char* Translate(const char* sql) {
    // The cache is keyed by the pointer, not by the characters. Callers must pass text that keeps
    // its address and content for the connection's life, such as a string literal.
    auto it = translated_.find(sql);
    if (it == translated_.end()) {
      std::string t = sql;
      for (char& ch : t)
        if (ch == '$') ch = '?';
      it = translated_.emplace(sql, std::move(t)).first;
    }
    // Map nodes do not move when others are added, so this pointer stays good for as long as the
    // connection lives.
    return it->second.c_str();
  }
  std::unique_ptr<engine::SqlDb> db_;
  std::map<const char*, std::string> translated_;
};

}  // namespace

std::unique_ptr<SqlConn> OpenSqliteConn(const std::string& path, std::string* error) {
  auto db = engine::SqlDb::Open(path, "reward store", 5000);
  if (!db) {
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  // Every credit is on disk before its answer goes out: FULL, in WAL mode.
  if (!db->Exec("PRAGMA journal_mode=WAL") || !db->Exec("PRAGMA synchronous=FULL")) {
    if (error) *error = "cannot use " + path + ": " + db->ErrorText();
    return nullptr;
  }
  return std::make_unique<SqliteConn>(std::move(db));
}

}  // namespace rewards
