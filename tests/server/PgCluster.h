#pragma once
// A throwaway PostgreSQL cluster for tests: initdb into a temporary folder, listening on a Unix
// socket in that folder only (no TCP port), started once per test binary and removed at its end.
// PostgreSQL refuses to run as root, so as root it runs as the `postgres` user.
#include <string>

namespace testutil {

class PgCluster {
 public:
  // The binary's one cluster, started on first use; null (with `why`) when it cannot start.
  static PgCluster* Shared(std::string* why = nullptr);
  ~PgCluster();

  // A new, empty database and its URL ("" when it could not be made).
  std::string NewDatabase();
  bool Stop();
  bool Start();
  const std::string& dir() const { return dir_; }

 private:
  PgCluster() = default;
  int Run(const std::string& command) const;  // as the cluster's owner
  std::string dir_, bin_;
  int port_ = 5432;
  int databases_ = 0;
  bool running_ = false;
};

}  // namespace testutil
