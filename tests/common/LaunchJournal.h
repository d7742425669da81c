#pragma once
// For crash tests of the money loop: a journal of launched reward events written ahead of the
// host library, so a process killed at any moment leaves a record to check the ledger against.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/HostBridge.h"

namespace testutil {

// Lines appended with one write() each, so a killed process leaves whole lines.
struct Journal {
  int fd = -1;
  explicit Journal(const std::string& path) { fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644); }
  void Line(const std::string& s) {
    std::string l = s + "\n";
    if (::write(fd, l.data(), l.size()) < 0) std::_Exit(3);
  }
};

// In front of the cash-reward host: journals "L <event>" for each launch before passing it on (a
// kill in between leaves a launch with no ledger row, never a row with no launch).
class LaunchJournal : public engine::HostClass {
 public:
  LaunchJournal(std::shared_ptr<engine::HostClass> inner, Journal* j) : inner_(std::move(inner)), journal_(j) {}
  engine::HostResult Call(const std::string& method, const engine::HostArgs& args) override {
    if (method == "launchEvent" && !args.empty())
      if (auto* event = std::get_if<int32_t>(&args[0])) journal_->Line("L " + std::to_string(*event));
    return inner_->Call(method, args);
  }

 private:
  std::shared_ptr<engine::HostClass> inner_;
  Journal* journal_;
};

// What the killed runs launched ("L <event>") and were told ("A <event> <answer>"), in order.
struct JournalRead {
  std::vector<int> launched;
  std::vector<std::pair<int, std::string>> told;
};
inline JournalRead ReadJournal(const std::string& path) {
  JournalRead r;
  std::ifstream in(path);
  std::string kind, answer;
  int event;
  while (in >> kind >> event) {
    if (kind == "L") r.launched.push_back(event);
    else if (in >> answer) r.told.push_back({event, answer});
  }
  return r;
}

// Each ledger row is one launch, in launch order: a kill can cost the launch it cut, never add or
// reorder a row. `each` checks more of every row.
template <class Row>
void ExpectRowsInLaunchOrder(const std::vector<Row>& rows, const std::vector<int>& launched,
                             const std::function<void(const Row&)>& each = {}) {
  size_t li = 0;
  for (const Row& row : rows) {
    while (li < launched.size() && launched[li] != row.event) ++li;
    ASSERT_LT(li, launched.size()) << "ledger row " << row.seq << " matches no launch";
    ++li;
    if (each) each(row);
  }
}

// Write end of the pipe through which a forked crash-test child says it is up (see ChildReady).
inline int& ReadyFd() {
  static int fd = -1;
  return fd;
}

// Called by a crash-test child once it has started and money can flow, so that the random kill
// moment is measured from there: a slow start (a sanitizer build on a busy machine) would
// otherwise use up the whole window before anything was paid.
inline void ChildReady() {
  int& fd = ReadyFd();
  if (fd < 0) return;
  char c = 1;
  if (::write(fd, &c, 1) < 0) {}
  ::close(fd);
  fd = -1;
}

// Runs `child(k)` in a forked process `kills` times and kills it with SIGKILL after a random
// wait of minUs..maxUs microseconds, counted from the child's ChildReady() when waitForReady is
// set (at most 60 s are given for the start), else from the fork. Returns how many runs were
// killed as planned; a run that ended on its own stops the loop and is described in `*why`.
inline int KillAtRandomMoments(int kills, std::mt19937& rng, int minUs, int maxUs,
                               const std::function<void(int k)>& child, std::string* why,
                               bool waitForReady = false) {
  int survived = 0;
  for (int k = 0; k < kills; ++k) {
    int ready[2] = {-1, -1};
    if (waitForReady && ::pipe(ready) != 0) {
      *why = "pipe failed";
      return survived;
    }
    pid_t pid = fork();
    if (pid < 0) {
      *why = "fork failed";
      return survived;
    }
    if (pid == 0) {
      if (waitForReady) {
        ::close(ready[0]);
        ReadyFd() = ready[1];
      }
      child(k);
      std::_Exit(2);  // never killed: counted as a failure
    }
    if (waitForReady) {
      ::close(ready[1]);
      pollfd p{ready[0], POLLIN, 0};
      char c;
      // A byte means the child is up; end of file means it died before saying so, which the
      // status check below reports.
      if (::poll(&p, 1, 60'000) > 0) (void)!::read(ready[0], &c, 1);
      ::close(ready[0]);
    }
    usleep(useconds_t(std::uniform_int_distribution<int>(minUs, maxUs)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
      *why = "run " + std::to_string(k) + " ended on its own: " +
             (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : "signal " + std::to_string(WTERMSIG(status)));
      return survived;
    }
    ++survived;
  }
  return survived;
}

}  // namespace testutil
