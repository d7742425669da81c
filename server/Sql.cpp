/*
 * Picks the database from the URL's prefix and shares its connections between threads. Acquire
 * takes a connection out of the free list and the Lease's destructor puts it back, so the pool
 * must outlive its leases.
 */
#include "server/Sql.h"

#include <cstdlib>

#include "engine/Log.h"

namespace rewards {

std::unique_ptr<SqlConn> OpenSqliteConn(const std::string& path, std::string* error);
std::unique_ptr<SqlConn> OpenPgConn(const std::string& url, std::string* error);

// A missing cell, a NULL or text that is not a number reads as 0.
int64_t SqlResult::Int(size_t row, size_t col) const {
  if (row >= rows.size() || col >= rows[row].size()) return 0;
  return std::strtoll(rows[row][col].c_str(), nullptr, 10);
}

// The reference points into this result and lasts no longer than it does.
const std::string& SqlResult::Text(size_t row, size_t col) const {
  static const std::string none;
  if (row >= rows.size() || col >= rows[row].size()) return none;
  return rows[row][col];
}

std::string SqlKind(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) return "sqlite";
  if (url.rfind("postgresql:", 0) == 0 || url.rfind("postgres:", 0) == 0) return "postgresql";
  return "";
}

std::unique_ptr<SqlConn> OpenSqlConn(const std::string& url, std::string* error) {
  const std::string kind = SqlKind(url);
  // Cuts the seven characters of "sqlite:", so "sqlite:ledger.db" opens "ledger.db".
  if (kind == "sqlite") return OpenSqliteConn(url.substr(7), error);
  if (kind == "postgresql") return OpenPgConn(url, error);
  if (error) *error = "a database URL starts with sqlite: or postgresql://";
  return nullptr;
}

std::unique_ptr<SqlPool> SqlPool::Open(const std::string& url, int size, std::string* error) {
  auto pool = std::make_unique<SqlPool>();
  pool->url_ = url;
  pool->postgres_ = SqlKind(url) == "postgresql";
  const int n = pool->postgres_ ? std::max(1, size) : 1;
  for (int i = 0; i < n; ++i) {
    auto c = OpenSqlConn(url, error);
    if (!c) return nullptr;
    pool->free_.push_back(std::move(c));
  }
  return pool;
}

SqlPool::Lease SqlPool::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits without a time limit. A thread must not acquire again while holding a lease: with
  // SQLite's one connection it would wait for itself.
  cv_.wait(lock, [this] { return !free_.empty(); });
  auto c = std::move(free_.back());
  free_.pop_back();
  return Lease(this, std::move(c));
}

SqlPool::Lease::~Lease() {
  // A lease that was moved from holds no connection and returns nothing.
  if (!pool_ || !c_) return;
  {
    std::lock_guard<std::mutex> lock(pool_->mutex_);
    pool_->free_.push_back(std::move(c_));
  }
  pool_->cv_.notify_one();
}

}  // namespace rewards
