// The flood check of the game's promo material server: starts the game (headless, paced to the
// wall clock) on a free port of its own, and while it runs sends its server what a hostile or
// broken client would: endless header lines, thousands of idle connections, clients that send a
// byte every few seconds, many whole-body requests for the largest blob at once. A real request
// must still be answered during the flood; at the end the game's exit is timed and its peak
// memory read.
//
//   cdnflood KNIFE WORKDIR [--short]
//
// prints one line
//   cdnflood: header_lines=N idle=N slow=N bodies=N body_mb=N answered=0|1 peak_mb=N exit_s=X
// and exits 0 when the real request was answered, the peak stayed under 150 MB and the exit took
// under a second.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/Loopback.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

using loopback::Connect;
using loopback::FreePort;
using loopback::SendAll;

// Bytes of body read from a whole GET, or -1.
long long GetBody(int port, const std::string& path, int timeoutMs) {
  int fd = Connect(port, timeoutMs);
  if (fd < 0) return -1;
  std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  if (!SendAll(fd, req)) {
    ::close(fd);
    return -1;
  }
  std::vector<char> buf(256 * 1024);
  long long total = 0;
  std::string head;
  bool inBody = false;
  for (;;) {
    ssize_t r = ::recv(fd, buf.data(), buf.size(), 0);
    if (r <= 0) break;
    if (inBody) {
      total += r;
      continue;
    }
    head.append(buf.data(), size_t(r));
    size_t at = head.find("\r\n\r\n");
    if (at != std::string::npos) {
      if (head.rfind("HTTP/1.1 200", 0) != 0) break;
      inBody = true;
      total += (long long)(head.size() - at - 4);
    }
  }
  ::close(fd);
  return inBody ? total : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cdnflood KNIFE WORKDIR [--short]\n");
    return 2;
  }
  const std::string knife = argv[1], work = argv[2];
  const bool shortRun = argc > 3 && std::string(argv[3]) == "--short";
  // The sizes of the flood; the short one keeps to a few seconds of CI.
  const long headerLines = shortRun ? 20000 : 200000;
  const int idleCount = shortRun ? 600 : 3000;
  const int slowCount = shortRun ? 10 : 40;
  const int slowEveryMs = shortRun ? 1000 : 3000;
  const int bodyCount = shortRun ? 8 : 30;
  const long long bodyBytes = shortRun ? 16ll << 20 : 64ll << 20;
  const double runSeconds = shortRun ? 8 : 25;

  // Room for the idle connections.
  rlimit nofile{};
  ::getrlimit(RLIMIT_NOFILE, &nofile);
  nofile.rlim_cur = std::min<rlim_t>(nofile.rlim_max, rlim_t(idleCount + slowCount + bodyCount + 256));
  ::setrlimit(RLIMIT_NOFILE, &nofile);

  const int port = FreePort();
  const std::string save = work + "/flood-save", settings = work + "/flood-settings.json";
  ::mkdir(save.c_str(), 0755);
  {
    std::ofstream s(settings);
    s << "{\"crosspromo.server.port\": " << port << ", \"crosspromo.latency_seconds\": 0}\n";
  }
  int out[2];
  if (::pipe(out) != 0) return 2;
  const std::string seconds = std::to_string(runSeconds);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 2);
    ::execl(knife.c_str(), knife.c_str(), "--headless", "--realtime", "--quiet", "--mode", "money", "--seconds",
            seconds.c_str(), "--save-dir", save.c_str(), "--settings", settings.c_str(), (char*)nullptr);
    _exit(127);
  }
  ::close(out[1]);
  auto started = Clock::now();
  // The server starts with the game's first list request.
  bool up = false;
  while (!up && Since(started) < 15) {
    int fd = Connect(port, 500);
    if (fd >= 0) {
      up = true;
      ::close(fd);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!up) {
    std::fprintf(stderr, "cdnflood: the game's server never listened on port %d\n", port);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return 1;
  }

  std::atomic<bool> stop{false};
  std::atomic<long> linesSent{0};
  std::atomic<long long> bodyRead{0};
  std::vector<std::thread> threads;
  threads.reserve(size_t(2 + slowCount + bodyCount));
  // Endless header lines of 8 KB, connection after connection.
  threads.emplace_back([&] {
    const std::string line = "X-Flood: " + std::string(8190 - 11, 'h') + "\r\n";
    while (!stop && linesSent < headerLines) {
      int fd = Connect(port, 2000);
      if (fd < 0) continue;
      const std::string start = "GET /promo/knife_master.png HTTP/1.1\r\n";
      bool ok = SendAll(fd, start);
      while (ok && !stop && linesSent < headerLines) {
        ok = SendAll(fd, line);
        if (ok) ++linesSent;
      }
      ::close(fd);
    }
  });
  // Idle connections, opened and held.
  std::vector<int> idle;
  threads.emplace_back([&] {
    for (int i = 0; i < idleCount && !stop; ++i) {
      int fd = Connect(port, 2000);
      if (fd >= 0) idle.push_back(fd);
    }
  });
  // Slow clients: a byte of a head every few seconds, reconnecting when cut off.
  for (int i = 0; i < slowCount; ++i)
    threads.emplace_back([&] {
      const std::string head = "GET /promo/knife_master.png HTTP/1.1\r\nX-Slow: " + std::string(4096, 's');
      while (!stop) {
        int fd = Connect(port, 2000);
        if (fd < 0) continue;
        for (size_t k = 0; k < head.size() && !stop; ++k) {
          if (::send(fd, &head[k], 1, MSG_NOSIGNAL) != 1) break;
          for (int w = 0; w < slowEveryMs / 50 && !stop; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::close(fd);
      }
    });
  // Whole bodies of the largest blob, all at once.
  for (int i = 0; i < bodyCount; ++i)
    threads.emplace_back([&] {
      long long n = GetBody(port, "/blob/" + std::to_string(bodyBytes), 10000);
      if (n > 0) bodyRead += n;
    });
  // A real request in the middle of it all.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  bool answered = false;
  for (int tries = 0; tries < 10 && !answered; ++tries) {
    answered = GetBody(port, "/promo/knife_master.png", 3000) > 0;
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  // The game ends its run by itself; its last line comes just before it tears down.
  std::string lines;
  double ranFor = 0;
  auto endSeen = Clock::now();
  char buf[4096];
  for (;;) {
    ssize_t r = ::read(out[0], buf, sizeof buf);
    if (r <= 0) break;
    lines.append(buf, size_t(r));
    if (lines.find("run: frames=") != std::string::npos) {
      endSeen = Clock::now();
      ranFor = Since(started);
      break;
    }
  }
  int status = 0;
  rusage ru{};
  ::wait4(pid, &status, 0, &ru);
  const double exitSeconds = Since(endSeen);
  stop = true;
  for (auto& t : threads) t.join();
  for (int fd : idle) ::close(fd);
  ::close(out[0]);

  const double peakMb = double(ru.ru_maxrss) / 1024.0;
  std::printf("cdnflood: header_lines=%ld idle=%zu slow=%d bodies=%d body_mb=%lld answered=%d peak_mb=%.0f exit_s=%.2f"
              " run_s=%.1f game_exit=%d\n",
              linesSent.load(), idle.size(), slowCount, bodyCount, bodyRead.load() >> 20, answered ? 1 : 0, peakMb,
              exitSeconds, ranFor, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  const bool ok = answered && peakMb < 150 && exitSeconds < 1.0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ok ? 0 : 1;
}
