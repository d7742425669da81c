#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: a free port picked by the system, routes set
// by the test (status, body, headers, a delay before answering, a slow or chunked body, a
// dropped connection), keep-alive connections, and a record of every request it received.
// TCP_NODELAY is set on every connection so small answers are not held back by Nagle.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testutil {

struct HttpRoute {
  int status = 200;
  std::string reason;  // "" = the usual text for the status
  std::string body;
  std::string contentType = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;
  int delayMs = 0;          // wait before sending anything
  bool chunked = false;     // Transfer-Encoding: chunked
  size_t pieceSize = 0;     // send the body in pieces of this many bytes (0 = at once)
  int pieceDelayMs = 0;     // pause between pieces
  bool dropConnection = false;  // close the socket without answering
};

struct HttpRequestRecord {
  std::string method, target, path, query, body;
  std::map<std::string, std::string> headers;  // names lower-cased
};

class TestHttpServer {
 public:
  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  bool ok() const { return listenFd_ >= 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string url(const std::string& path) const;
  // Routes match the path without its query. Unknown paths answer 404 "no route".
  void SetRoute(const std::string& path, HttpRoute route);
  std::vector<HttpRequestRecord> requests() const;
  int requestCount(const std::string& path) const;
  void Stop();

 private:
  void AcceptLoop();
  void Serve(int fd);
  bool Answer(int fd, const HttpRequestRecord& req);
  bool SleepMs(int ms);  // false when the server stops meanwhile

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::condition_variable stopCv_;
  std::map<std::string, HttpRoute> routes_;
  std::vector<HttpRequestRecord> log_;
  std::vector<std::thread> workers_;
  std::vector<int> openFds_;
};

}  // namespace testutil
