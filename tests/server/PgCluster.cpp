/*
 * Drives PostgreSQL's own command-line tools to give the test process one private cluster. The
 * first call of Shared finds the tools, makes the folder, runs initdb and starts the server; later
 * calls hand back the same pointer, or null with the same recorded reason. Start, Stop and
 * NewDatabase build shell commands and pass them to Run, so they depend on bin_ and dir_ having
 * been set by Shared.
 */
#include "PgCluster.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace testutil {

namespace {

std::unique_ptr<PgCluster> g_cluster;
std::string g_why;

std::string FindBin() {
  for (const char* d : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/17/bin"})
    if (std::filesystem::exists(std::string(d) + "/initdb")) return d;
  return "";
}

}  // namespace

int PgCluster::Run(const std::string& command) const {
  std::string cmd = command;
  if (geteuid() == 0) {
    std::string quoted;
    // A quote can't be escaped inside single quotes, so each one closes the string, adds an
    // escaped quote and reopens it: a'b goes out as 'a'\''b'.
    for (char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    cmd = "su postgres -s /bin/sh -c '" + quoted + "'";
  }
  // The redirection is added after the su wrapping, so the log is opened by the calling user's
  // shell and not by postgres.
  return std::system((cmd + " >>" + dir_ + "/commands.log 2>&1").c_str());
}

PgCluster* PgCluster::Shared(std::string* why) {
  static std::once_flag once;
  std::call_once(once, [] {
    std::unique_ptr<PgCluster> c(new PgCluster());
    c->bin_ = FindBin();
    if (c->bin_.empty()) {
      g_why = "PostgreSQL is not installed (scripts/setup installs it)";
      return;
    }
    char tmpl[] = "/tmp/knife-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
      g_why = "no temporary folder";
      return;
    }
    c->dir_ = tmpl;
    if (geteuid() == 0) {
      struct passwd* pw = getpwnam("postgres");
      // mkdtemp opens the folder to its creator only, so postgres must own it before initdb can
      // write there.
      if (!pw || chown(tmpl, pw->pw_uid, pw->pw_gid) != 0) {
        g_why = "no postgres user to run the cluster as";
        return;
      }
    }
    if (c->Run(c->bin_ + "/initdb -D " + c->dir_ + "/data -A trust -U knife --no-sync") != 0) {
      g_why = "initdb failed (see " + c->dir_ + "/commands.log)";
      return;
    }
    if (!c->Start()) {
      g_why = "the cluster did not start (see " + c->dir_ + "/log)";
      return;
    }
    g_cluster = std::move(c);
    // Stopped and removed when the test binary ends.
    std::atexit([] { g_cluster.reset(); });
  });
  if (!g_cluster && why) *why = g_why;
  return g_cluster.get();
}

bool PgCluster::Start() {
  running_ = Run(bin_ + "/pg_ctl -D " + dir_ + "/data -o \"-k " + dir_ + " -p " + std::to_string(port_) +
                 " -c listen_addresses= -c fsync=off -c max_connections=300\" -l " + dir_ + "/log -w start") == 0;
  return running_;
}

bool PgCluster::Stop() {
  if (!running_) return true;
  // A failed stop leaves running_ true, so a later Stop tries again.
  running_ = !(Run(bin_ + "/pg_ctl -D " + dir_ + "/data -m fast -w stop") == 0);
  return !running_;
}

std::string PgCluster::NewDatabase() {
  const std::string name = "t" + std::to_string(++databases_);
  if (Run(bin_ + "/createdb -h " + dir_ + " -p " + std::to_string(port_) + " -U knife " + name) != 0) return "";
  return "postgresql:///" + name + "?host=" + dir_ + "&port=" + std::to_string(port_) + "&user=knife";
}

PgCluster::~PgCluster() {
  Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace testutil
