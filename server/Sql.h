#pragma once
// The reward server's two databases behind one small interface: SQLite (one file in WAL mode, the
// default) and PostgreSQL (through libpq). The store writes its statements once, with $1, $2 ...
// placeholders, and runs them on either; only the account lock differs (PostgreSQL locks the
// account's row, SQLite the whole file for the transaction).
//
// A connection is used by one thread at a time: the pool hands it out and takes it back. Nothing
// here throws; a failed statement answers ok = false with the database's error text.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace rewards {

using SqlParam = std::variant<int64_t, std::string>;
using SqlParams = std::vector<SqlParam>;

struct SqlResult {
  bool ok = false;
  // The database refused the transaction because of another one (PostgreSQL's serialization
  // failure or deadlock): the whole transaction may be tried again.
  bool retry = false;
  std::vector<std::vector<std::string>> rows;  // every value as text; NULL as ""
  int64_t changed = 0;                         // rows changed by an INSERT/UPDATE/DELETE
  std::string error;
  // The first column of the first row as a number (0 when there is none).
  int64_t Int(size_t row = 0, size_t col = 0) const;
  const std::string& Text(size_t row = 0, size_t col = 0) const;
};

class SqlConn {
 public:
  virtual ~SqlConn() = default;
  // `sql` must be a literal: its address keys the connection's prepared statement.
  virtual SqlResult Run(const char* sql, const SqlParams& params = {}) = 0;
  // Starts a transaction that may write.
  virtual bool Begin() = 0;
  virtual bool Commit() = 0;
  virtual void Rollback() = 0;
  // True when the connection answers a trivial query; a broken one is opened again first.
  virtual bool Alive() = 0;
  virtual bool postgres() const = 0;
};

// Opens one connection of the database named by `url` ("sqlite:FILE" or "postgresql://...");
// null, with a log line, when it cannot be opened.
std::unique_ptr<SqlConn> OpenSqlConn(const std::string& url, std::string* error = nullptr);

// A fixed set of connections to one database.
class SqlPool {
 public:
  // SQLite gets one connection (its writers take turns anyway, and one connection in turn is
  // faster than several waiting on the file lock); PostgreSQL `size`.
  static std::unique_ptr<SqlPool> Open(const std::string& url, int size, std::string* error = nullptr);

  class Lease {
   public:
    Lease(SqlPool* pool, std::unique_ptr<SqlConn> c) : pool_(pool), c_(std::move(c)) {}
    Lease(Lease&& o) noexcept : pool_(o.pool_), c_(std::move(o.c_)) {}
    ~Lease();
    SqlConn* operator->() { return c_.get(); }
    SqlConn& operator*() { return *c_; }

   private:
    SqlPool* pool_;
    std::unique_ptr<SqlConn> c_;
  };
  Lease Acquire();
  bool postgres() const { return postgres_; }
  const std::string& url() const { return url_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<SqlConn>> free_;
  bool postgres_ = false;
  std::string url_;
};

// The kind of a database URL: "sqlite", "postgresql" or "" when it is neither.
std::string SqlKind(const std::string& url);

}  // namespace rewards
