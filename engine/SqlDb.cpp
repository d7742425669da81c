#include "engine/SqlDb.h"

#include <sqlite3.h>

#include "engine/Log.h"

namespace engine {

std::unique_ptr<SqlDb> SqlDb::Open(const std::string& path, std::string tag, int busyTimeoutMs) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    Log::error(tag + ": cannot be opened:", path, db ? sqlite3_errmsg(db) : "");
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, busyTimeoutMs);
  return std::unique_ptr<SqlDb>(new SqlDb(db, std::move(tag)));
}

SqlDb::~SqlDb() { sqlite3_close(db_); }

bool SqlDb::Exec(const char* sql) const {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    Log::error(tag_ + ":", err ? err : "?", "in", sql);
    sqlite3_free(err);
    return false;
  }
  return true;
}

int64_t SqlDb::LastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
int SqlDb::Changes() const { return sqlite3_changes(db_); }
std::string SqlDb::ErrorText() const { return sqlite3_errmsg(db_); }

SqlStmt::SqlStmt(const SqlDb* db, const char* sql) {
  if (db && sqlite3_prepare_v2(db->db_, sql, -1, &s_, nullptr) != SQLITE_OK) {
    Log::error(db->tag_ + " statement failed to prepare:", sqlite3_errmsg(db->db_));
    sqlite3_finalize(s_);
    s_ = nullptr;
  }
}

SqlStmt::~SqlStmt() { sqlite3_finalize(s_); }

SqlStmt& SqlStmt::Bind(int i, int64_t v) {
  if (s_) sqlite3_bind_int64(s_, i, v);
  return *this;
}
SqlStmt& SqlStmt::Bind(int i, const std::string& v) {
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
std::string SqlStmt::Text(int c) const {
  const unsigned char* t = s_ ? sqlite3_column_text(s_, c) : nullptr;
  return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace engine
