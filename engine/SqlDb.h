#pragma once
// A small SQLite connection and statement wrapper for code outside the engine that keeps a ledger
// of its own (the cash-reward stand-in's). SQLite itself stays inside the engine: callers see only
// these two classes. Failures are logged with the caller's tag and answer "nothing" (no row, false,
// 0); nothing here throws.
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlDb {
 public:
  // Opens (creating if missing) the database file at `path`; null, with a log line, when it cannot
  // be opened. `tag` prefixes every log line about this database.
  static std::unique_ptr<SqlDb> Open(const std::string& path, std::string tag, int busyTimeoutMs = 2000);
  // Finalises the kept statements and closes (even while a statement is still in scope: it goes
  // quietly with its scope).
  ~SqlDb();
  SqlDb(const SqlDb&) = delete;
  SqlDb& operator=(const SqlDb&) = delete;

  // Runs one or more statements with no results; false (logged) on failure.
  bool Exec(const char* sql) const;
  int64_t LastInsertRowid() const;
  int Changes() const;  // rows changed by the last statement
  std::string ErrorText() const;
  const std::string& tag() const { return tag_; }

  struct Conn;  // the connection and its kept statements

 private:
  SqlDb(std::shared_ptr<Conn> conn, std::string tag) : conn_(std::move(conn)), tag_(std::move(tag)) {}
  friend class SqlStmt;
  std::shared_ptr<Conn> conn_;
  std::string tag_;
};

// One statement. A plain one is prepared now and finalised when it goes out of scope; a kept one
// (for statements run over and over) is prepared once per connection, keyed by the address of its
// literal `sql`, and only reset when it goes out of scope. A statement that failed to prepare (or
// a null database) binds nothing, has no rows and is never done.
class SqlStmt {
 public:
  enum Kind { kOnce, kKeep };
  SqlStmt(const SqlDb* db, const char* sql, Kind kind = kOnce);
  ~SqlStmt();
  SqlStmt(const SqlStmt&) = delete;
  SqlStmt& operator=(const SqlStmt&) = delete;
  explicit operator bool() const { return s_ != nullptr; }

  // Parameters are numbered from 1.
  SqlStmt& Bind(int i, int64_t v);
  SqlStmt& Bind(int i, const std::string& v);
  // Steps once: true while there is a row to read / true once the statement has run to its end.
  bool Row();
  bool Done();
  // True when the last step stopped on an error (not on a row or the end).
  bool Failed() const { return failed_; }
  // Columns are numbered from 0.
  int64_t Int(int c) const;
  std::string Text(int c) const;
  int Columns() const;  // columns of the statement's rows

 private:
  bool Step(int want);
  sqlite3_stmt* s_ = nullptr;
  std::weak_ptr<SqlDb::Conn> kept_;  // set for a kept statement: its connection, while it is open
  bool keep_ = false;
  bool failed_ = false;
};

}  // namespace engine
