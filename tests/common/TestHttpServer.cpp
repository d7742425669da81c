/*
 * Runs one accept thread that hands each connection to a worker thread, which reads requests in
 * turn, logs them and sends back whatever the test has set for the path. The test's thread and the
 * workers meet in the routes, the log and the list of open sockets, which mutex_ guards. Pauses
 * wait on stopCv_ rather than sleep, so Stop() can cut them short. Shutdown goes in a fixed order:
 * raise stop_, wake the blocked threads, join the accept thread, then join the workers.
 */
#include "tests/common/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

namespace testutil {

namespace {

// send() may take only part of the data, so this loops until the rest is gone. MSG_NOSIGNAL turns
// a vanished client into a false result instead of a SIGPIPE that would end the test program.
bool SendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}
bool SendAll(int fd, const std::string& s) { return SendAll(fd, s.data(), s.size()); }

std::string Lower(std::string s) {
  // tolower() is undefined for negative values, hence the cast for bytes above 127.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

// When a socket call fails here, listenFd_ stays -1 and no thread starts, so ok() reports false.
TestHttpServer::TestHttpServer() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return;
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Set before the thread starts, because AcceptLoop() reads it.
  listenFd_ = fd;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() { Stop(); }

std::string TestHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::SetRoute(const std::string& path, HttpRoute route) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(route);
}

std::vector<HttpRequestRecord> TestHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

int TestHttpServer::requestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return int(std::count_if(log_.begin(), log_.end(), [&](const HttpRequestRecord& r) { return r.path == path; }));
}

void TestHttpServer::Stop() {
  // Only the first call does the work; the destructor may follow an explicit Stop().
  if (stop_.exchange(true)) return;
  {
    // Shutdown, not close: it wakes a worker blocked in recv(), while the worker still closes its
    // own socket. Taking the mutex after raising stop_ also means that a SleepMs() caller either
    // sees the flag or is already waiting when the notify comes.
    std::lock_guard<std::mutex> lock(mutex_);
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
  }
  stopCv_.notify_all();
  if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
  // Once this thread is gone no worker can be added, so the swap below gets them all.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
  }
  // Joined without the lock, since each worker needs mutex_ to finish.
  for (auto& t : workers) t.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

bool TestHttpServer::SleepMs(int ms) {
  if (ms <= 0) return !stop_.load();
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait releases mutex_, so other connections carry on during a pause.
  return !stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

void TestHttpServer::AcceptLoop() {
  while (!stop_.load()) {
    pollfd p{listenFd_, POLLIN, 0};
    int r = ::poll(&p, 1, 100);
    if (r <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again under the lock: a socket accepted during Stop() is either listed in time to be
    // shut down or closed here.
    if (stop_.load()) {
      ::close(fd);
      break;
    }
    openFds_.push_back(fd);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void TestHttpServer::Serve(int fd) {
  std::string buf;
  char chunk[16384];
  bool keep = true;
  while (keep && !stop_.load()) {
    // Read one request head.
    size_t headEnd;
    // A head may arrive over several reads, or already be in buf behind the previous request.
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        keep = false;
        break;
      }
      buf.append(chunk, size_t(n));
    }
    if (!keep) break;
    HttpRequestRecord req;
    std::string head = buf.substr(0, headEnd);
    buf.erase(0, headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, giving target "/a?b=1", path "/a" and
    // query "b=1". With fewer than two spaces the connection ends unanswered.
    size_t s1 = first.find(' '), s2 = first.rfind(' ');
    if (s1 == std::string::npos || s2 == s1) break;
    req.method = first.substr(0, s1);
    req.target = first.substr(s1 + 1, s2 - s1 - 1);
    size_t q = req.target.find('?');
    req.path = req.target.substr(0, q);
    req.query = q == std::string::npos ? "" : req.target.substr(q + 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(pos, e - pos);
      size_t c = line.find(':');
      if (c != std::string::npos) req.headers[Lower(Trim(line.substr(0, c)))] = Trim(line.substr(c + 1));
      pos = e + 2;
    }
    size_t length = 0;
    if (auto it = req.headers.find("content-length"); it != req.headers.end()) length = std::stoul(it->second);
    while (buf.size() < length) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        keep = false;
        break;
      }
      buf.append(chunk, size_t(n));
    }
    if (!keep) break;
    req.body = buf.substr(0, length);
    // Bytes past the body stay in buf as the start of the next request.
    buf.erase(0, length);
    if (auto it = req.headers.find("connection"); it != req.headers.end() && Lower(it->second) == "close")
      keep = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Logged before answering, so a client holding its answer can count on the request being
      // recorded.
      log_.push_back(req);
    }
    if (!Answer(fd, req)) break;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Unlisted and closed under one lock, so Stop() never shuts down a descriptor number that has
  // since been reused.
  openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
  ::close(fd);
}

// Returns false when the connection must end: a drop, a failed send or a stop.
bool TestHttpServer::Answer(int fd, const HttpRequestRecord& req) {
  HttpRoute route;
  bool found;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = routes_.find(req.path);
    found = it != routes_.end();
    // Copied so the lock is free during the delays (SleepMs() takes it itself) and a later
    // SetRoute() leaves this answer unchanged.
    if (found) route = it->second;
  }
  if (!found) {
    route.status = 404;
    route.body = "no route";
  }
  if (!SleepMs(route.delayMs)) return false;
  if (route.dropConnection) return false;
  std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " +
                     (route.reason.empty() ? std::string(Reason(route.status)) : route.reason) + "\r\n";
  head += "Content-Type: " + route.contentType + "\r\n";
  for (auto& [k, v] : route.headers) head += k + ": " + v + "\r\n";
  bool noBody = req.method == "HEAD";
  if (route.chunked) head += "Transfer-Encoding: chunked\r\n";
  else head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
  head += "\r\n";
  if (!SendAll(fd, head)) return false;
  // HEAD gets the headers of the full answer, length included, but no body.
  if (noBody) return true;
  // A 10-byte body with pieceSize 4 goes out as 4, 4 and 2 bytes, with a pause before the second
  // and third.
  size_t piece = route.pieceSize ? route.pieceSize : std::max<size_t>(route.body.size(), 1);
  for (size_t off = 0; off < route.body.size(); off += piece) {
    if (off > 0 && !SleepMs(route.pieceDelayMs)) return false;
    size_t n = std::min(piece, route.body.size() - off);
    if (route.chunked) {
      char size[32];
      // Chunk sizes are hexadecimal: 26 bytes are announced as "1a".
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      if (!SendAll(fd, size)) return false;
    }
    if (!SendAll(fd, route.body.data() + off, n)) return false;
    if (route.chunked && !SendAll(fd, "\r\n")) return false;
  }
  // The zero-sized chunk marks the end; for an empty body it is all that follows the head.
  if (route.chunked && !SendAll(fd, "0\r\n\r\n")) return false;
  return true;
}

}  // namespace testutil
