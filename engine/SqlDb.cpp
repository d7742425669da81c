/*
 * Opens SQLite connections and runs statements on them. The connection sits in a Conn that SqlDb
 * owns through a shared pointer and a kept SqlStmt watches through a weak one, so either object
 * may be destroyed first. The usual path is Open, a SqlStmt, Bind, then Row or Done and the column
 * readers; with a null statement handle the binds do nothing, the steps answer false and the
 * readers give 0 or an empty string.
 */
#include "engine/SqlDb.h"

#include <sqlite3.h>

#include <map>
#include <mutex>

#include "engine/Log.h"

namespace engine {

struct SqlDb::Conn {
  sqlite3* db = nullptr;
  std::mutex mutex;  // guards `kept`
  std::map<const char*, sqlite3_stmt*> kept;
  // Kept statements are finalised before the close; sqlite3_close_v2 then puts off the real close
  // while a plain statement is still open.
  ~Conn() {
    for (auto& [sql, s] : kept) sqlite3_finalize(s);
    sqlite3_close_v2(db);
  }
};

std::unique_ptr<SqlDb> SqlDb::Open(const std::string& path, std::string tag, int busyTimeoutMs) {
  auto conn = std::make_shared<Conn>();
  if (sqlite3_open_v2(path.c_str(), &conn->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite usually leaves a handle even when opening fails: it supplies the message here, and
    // ~Conn closes it on return.
    Log::error(tag + " cannot be opened:", path, conn->db ? sqlite3_errmsg(conn->db) : "");
    return nullptr;
  }
  sqlite3_busy_timeout(conn->db, busyTimeoutMs);
  return std::unique_ptr<SqlDb>(new SqlDb(std::move(conn), std::move(tag)));
}

SqlDb::~SqlDb() = default;

bool SqlDb::Exec(const char* sql) const {
  char* err = nullptr;
  if (sqlite3_exec(conn_->db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    Log::error(tag_ + ":", err ? err : "?", "in", sql);
    sqlite3_free(err);
    return false;
  }
  return true;
}

int64_t SqlDb::LastInsertRowid() const { return sqlite3_last_insert_rowid(conn_->db); }
int SqlDb::Changes() const { return sqlite3_changes(conn_->db); }
std::string SqlDb::ErrorText() const { return sqlite3_errmsg(conn_->db); }

SqlStmt::SqlStmt(const SqlDb* db, const char* sql, Kind kind) {
  if (!db) return;
  SqlDb::Conn& c = *db->conn_;
  if (kind == kKeep) {
    std::lock_guard<std::mutex> lock(c.mutex);
    keep_ = true;
    kept_ = db->conn_;
    // The key is the pointer, not the text. Two kept objects made from one literal share a handle,
    // so their lifetimes must not overlap.
    if (auto it = c.kept.find(sql); it != c.kept.end()) {
      s_ = it->second;
      return;
    }
    if (sqlite3_prepare_v3(c.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) != SQLITE_OK) {
      Log::error(db->tag_ + " statement failed to prepare:", sqlite3_errmsg(c.db));
      sqlite3_finalize(s_);
      s_ = nullptr;
      return;
    }
    c.kept[sql] = s_;
    return;
  }
  if (sqlite3_prepare_v2(c.db, sql, -1, &s_, nullptr) != SQLITE_OK) {
    Log::error(db->tag_ + " statement failed to prepare:", sqlite3_errmsg(c.db));
    sqlite3_finalize(s_);
    s_ = nullptr;
  }
}

SqlStmt::~SqlStmt() {
  if (!s_) return;
  if (!keep_) {
    sqlite3_finalize(s_);
    return;
  }
  // A kept statement: reset for its next use, unless its connection has closed (and finalised it).
  if (std::shared_ptr<SqlDb::Conn> c = kept_.lock()) {
    // The lock is declared after c, so the mutex is released before c can drop the last reference
    // and destroy it.
    std::lock_guard<std::mutex> lock(c->mutex);
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
}

SqlStmt& SqlStmt::Bind(int i, int64_t v) {
  if (s_) sqlite3_bind_int64(s_, i, v);
  return *this;
}
SqlStmt& SqlStmt::Bind(int i, const std::string& v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so v may be a temporary.
  if (s_) sqlite3_bind_text(s_, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
  return *this;
}

bool SqlStmt::Step(int want) {
  if (!s_) return false;
  int rc = sqlite3_step(s_);
  failed_ = rc != SQLITE_ROW && rc != SQLITE_DONE;
  return rc == want;
}
bool SqlStmt::Row() { return Step(SQLITE_ROW); }
bool SqlStmt::Done() { return Step(SQLITE_DONE); }
int64_t SqlStmt::Int(int c) const { return s_ ? sqlite3_column_int64(s_, c) : 0; }
int SqlStmt::Columns() const { return s_ ? sqlite3_column_count(s_) : 0; }

std::string SqlStmt::Text(int c) const {
  const unsigned char* t = s_ ? sqlite3_column_text(s_, c) : nullptr;
  return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace engine
