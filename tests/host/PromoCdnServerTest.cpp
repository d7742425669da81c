// The promo material server under clients that misbehave: oversized heads, floods of idle and
// slow connections, links out of its folder, and a stop while all of that goes on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/FileUtil.h"
#include "host/PromoCdnServer.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/Loopback.h"

namespace {

namespace fu = engine::FileUtil;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

using loopback::Connect;
using loopback::SendAll;

// Everything until the server closes (or the read times out: then `closed` is false).
std::string ReadAll(int fd, bool* closed = nullptr) {
  std::string out;
  char buf[16384];
  for (;;) {
    ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r > 0) {
      out.append(buf, size_t(r));
      continue;
    }
    if (closed) *closed = r == 0 || (r < 0 && errno == ECONNRESET);
    return out;
  }
}

int StatusOf(const std::string& answer) {
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
  return std::atoi(answer.c_str() + 9);
}
std::string BodyOf(const std::string& answer) {
  size_t at = answer.find("\r\n\r\n");
  return at == std::string::npos ? "" : answer.substr(at + 4);
}

// One whole GET on a connection of its own.
std::string Get(int port, const std::string& path) {
  int fd = Connect(port);
  if (fd < 0) return "";
  SendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string a = ReadAll(fd);
  ::close(fd);
  return a;
}

class CdnServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testutil::FreshDir("cdn");
    files = dir + "/promo";
    fu::MakeDirs(files);
  }
  void TearDown() override {
    server.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void StartServer(host::PromoCdnServer::Limits limits = host::PromoCdnServer::Limits()) {
    server = std::make_unique<host::PromoCdnServer>(std::vector<std::string>{files}, limits);
    ASSERT_TRUE(server->Start(0));
  }
  std::string dir, files;
  std::unique_ptr<host::PromoCdnServer> server;
};

TEST_F(CdnServerTest, OversizedHeadsAreRefusedAndTheServerGoesOnServing) {
  ASSERT_TRUE(fu::WriteText(files + "/a.png", "picture"));
  host::PromoCdnServer::Limits lim;
  lim.maxHeadBytes = 4096;
  lim.maxHeaderLines = 20;
  StartServer(lim);
  struct Case {
    const char* name;
    std::string head;
    int status;
  } cases[] = {
      {"one long header", "GET /promo/a.png HTTP/1.1\r\nX-Pad: " + std::string(8192, 'x') + "\r\n\r\n", 431},
      {"too many header lines", [] {
         std::string h = "GET /promo/a.png HTTP/1.1\r\n";
         for (int i = 0; i < 40; ++i) h += "X-" + std::to_string(i) + ": 1\r\n";
         return h + "\r\n";
       }(), 431},
      {"not HTTP", "HELLO THERE\r\n\r\n", 400},
      {"a method it does not serve", "POST /promo/a.png HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405},
      {"within the limits", "GET /promo/a.png?v=2 HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = Connect(server->port());
    ASSERT_GE(fd, 0);
    SendAll(fd, c.head);  // the server may close before it has all of it
    bool closed = false;
    std::string answer = ReadAll(fd, &closed);
    ::close(fd);
    EXPECT_TRUE(closed) << "the connection is closed after the answer";
    if (c.status == 200) {
      EXPECT_EQ(StatusOf(answer), 200);
      EXPECT_EQ(BodyOf(answer), "picture");
    } else if (!answer.empty()) {
      // A refusal may be lost to a reset while the client is still sending; the status, when it
      // came, is the right one.
      EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 80);
    }
  }
  EXPECT_EQ(StatusOf(Get(server->port(), "/promo/a.png")), 200);
}

TEST_F(CdnServerTest, IdleAndSlowClientsAreDroppedAndAFloodOfThemLeavesRoomForARealRequest) {
  ASSERT_TRUE(fu::WriteText(files + "/a.png", "picture"));
  host::PromoCdnServer::Limits lim;
  lim.maxConnections = 16;
  lim.headTimeoutMs = 600;
  StartServer(lim);
  // Idle: connected, never a byte. Slow: a byte of its head every 150 ms, for good.
  std::vector<int> idle;
  for (int i = 0; i < 50; ++i) idle.push_back(Connect(server->port()));
  int slow = Connect(server->port());
  ASSERT_GE(slow, 0);
  std::atomic<bool> slowCut{false};
  std::thread slowThread([&] {
    const std::string head = "GET /promo/a.png HTTP/1.1\r\nX-Slow: " + std::string(200, 's');
    for (char ch : head) {
      if (::send(slow, &ch, 1, MSG_NOSIGNAL) != 1) {
        slowCut = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  });
  // A real request while the flood holds more connections than the cap: answered at once.
  auto t0 = Clock::now();
  std::string answer = Get(server->port(), "/promo/a.png");
  EXPECT_EQ(StatusOf(answer), 200);
  EXPECT_LT(Since(t0), 1.0);
  EXPECT_LE(server->connectionCount(), lim.maxConnections);
  // The head timeout drops the idle ones and the slow one.
  slowThread.join();
  EXPECT_TRUE(slowCut) << "the slow client was never cut off";
  for (int fd : idle) {
    bool closed = false;
    ReadAll(fd, &closed);
    EXPECT_TRUE(closed);
    ::close(fd);
  }
  ::close(slow);
  for (int i = 0; i < 50 && server->connectionCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(server->connectionCount(), 0);
}

TEST_F(CdnServerTest, StopReturnsWithinASecondWhateverTheClientsDo) {
  StartServer();
  // The slowest behaviour the settings may ask for, and an attempt at a slower one.
  server->SetBehaviour({.delayMs = 2147483647, .bytesPerSecond = 1});
  EXPECT_EQ(server->behaviour().delayMs, host::PromoCdnServer::kMaxDelayMs);
  EXPECT_EQ(server->behaviour().bytesPerSecond, host::PromoCdnServer::kMinBytesPerSecond);
  std::vector<int> fds;
  for (int i = 0; i < 20; ++i) {
    int fd = Connect(server->port());
    ASSERT_GE(fd, 0);
    if (i % 2) SendAll(fd, "GET /blob/50000000 HTTP/1.1\r\n\r\n");  // waiting out its delay
    else SendAll(fd, "GET /pro");                                 // half a head, then silence
    fds.push_back(fd);
  }
  server->SetBehaviour({.bytesPerSecond = 4096});
  for (int i = 0; i < 10; ++i) {
    int fd = Connect(server->port());
    SendAll(fd, "GET /blob/50000000 HTTP/1.1\r\n\r\n");  // paced, and never read
    fds.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto t0 = Clock::now();
  server->Stop();
  EXPECT_LT(Since(t0), 1.0);
  EXPECT_FALSE(server->running());
  for (int fd : fds) ::close(fd);
}

TEST_F(CdnServerTest, OnlyRegularFilesInsideTheFolderAreServedAfterLinksAreResolved) {
  const std::string outside = dir + "/secret.txt";
  ASSERT_TRUE(fu::WriteText(outside, "not for the cache"));
  ASSERT_TRUE(fu::WriteText(files + "/real.png", "real picture"));
  namespace fs = std::filesystem;
  fs::create_symlink(outside, files + "/out.png");
  fs::create_symlink("/etc/passwd", files + "/passwd.png");
  fs::create_symlink(files + "/real.png", files + "/alias.png");  // a link that stays inside
  fs::create_directory(files + "/dir.png");
  StartServer();
  struct Case {
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"/promo/real.png", 200, "real picture"}, {"/promo/alias.png", 200, "real picture"},
      {"/promo/out.png", 404, nullptr},         {"/promo/passwd.png", 404, nullptr},
      {"/promo/dir.png", 404, nullptr},         {"/promo/..%2fsecret.txt", 404, nullptr},
      {"/promo/../secret.txt", 404, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string a = Get(server->port(), c.path);
    EXPECT_EQ(StatusOf(a), c.status);
    if (c.body) {
      EXPECT_EQ(BodyOf(a), c.body);
    } else {
      EXPECT_EQ(BodyOf(a).find("root:"), std::string::npos);
    }
  }
}

TEST_F(CdnServerTest, BodiesStreamWholeAndInPieces) {
  // A file larger than any piece the server holds, with bytes that show a misplaced piece.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 2654435761u) >> 13);
  ASSERT_TRUE(fu::WriteBytes(files + "/big.mp4", big.data(), big.size()));
  StartServer();
  std::string a = Get(server->port(), "/promo/big.mp4");
  ASSERT_EQ(StatusOf(a), 200);
  EXPECT_NE(a.find("Content-Length: " + std::to_string(big.size())), std::string::npos);
  EXPECT_TRUE(BodyOf(a) == big);
  // Generated bodies: the length asked for (capped), the same bytes every time.
  std::string b1 = BodyOf(Get(server->port(), "/blob/300000")), b2 = BodyOf(Get(server->port(), "/blob/300000"));
  EXPECT_EQ(b1.size(), 300000u);
  EXPECT_TRUE(b1 == b2);
  // Cut: half of what was announced, then the connection closes.
  server->SetBehaviour({.cutBody = true});
  EXPECT_EQ(BodyOf(Get(server->port(), "/promo/big.mp4")).size(), big.size() / 2);
  // Paced: 40 KB at 100 KB/s go out in 10 KB pieces, the last one due 0.3 s after the first,
  // so the whole takes no less than that (a little slack for the clock's millisecond steps).
  server->SetBehaviour({.bytesPerSecond = 100 * 1024});
  auto t0 = Clock::now();
  EXPECT_EQ(BodyOf(Get(server->port(), "/blob/40960")).size(), 40960u);
  EXPECT_GT(Since(t0), 0.25);
}

TEST_F(CdnServerTest, ATakenPortFallsBackToAFreeOne) {
  StartServer();
  const int taken = server->port();
  host::PromoCdnServer second({files});
  ASSERT_TRUE(second.Start(taken));
  EXPECT_NE(second.port(), taken);
  EXPECT_GT(second.port(), 0);
  // The port is free again once the first stops: the next launch keeps its address.
  server->Stop();
  host::PromoCdnServer third({files});
  ASSERT_TRUE(third.Start(taken));
  EXPECT_EQ(third.port(), taken);
}

}  // namespace
