// Web requests against a local server, file:// loads and MD5 digests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Md5.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Web.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/RunAlone.h"
#include "tests/common/TestHttpServer.h"

using engine::WebRequest;
using testutil::HttpRoute;

namespace {

// Polls like the main thread would, recording every progress value seen on the way.
std::vector<float> PollUntilDone(const std::shared_ptr<WebRequest>& req, double maxSeconds = 20) {
  // Holds only values read while the request was still running. It is empty if the request was
  // already done, and the progress at completion is not in it.
  std::vector<float> seen;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  // Running out of time ends the loop without failing the test, so callers check isDone() or the
  // result themselves. The steady clock keeps the limit unaffected by changes to the system time.
  while (!req->isDone() && std::chrono::steady_clock::now() < end) {
    seen.push_back(req->downloadProgress());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return seen;
}

// Letters step by 7, plus one more every 251 bytes: index 1 gives 'h', and index 251 gives (1757 +
// 1) % 26 = 16, 'q'. The text repeats only after 26 * 251 = 6526 bytes, which divides none of the
// piece sizes used here, so swapping neighbouring pieces would change it.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + i / 251) % 26);
  return s;
}

// Each test gets its own server and directory, so routes, recorded requests and files do not carry
// over. A server that failed to start ends the test in SetUp, before its body runs.
class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    dir = testutil::FreshDir("web");
  }
  void TearDown() override {
    server.Stop();
    std::filesystem::remove_all(dir);
  }
  testutil::TestHttpServer server;
  std::string dir;
};

TEST_F(WebTest, DownloadToFileReportsProgressAndRenamesOnCompletion) {
  const std::string body = Pattern(256 * 1024);
  HttpRoute r;
  r.body = body;
  // 256 KiB in 16 KiB pieces makes 16 pieces. At 10 ms each the body takes about 160 ms, long
  // enough for the 2 ms poll to see progress part of the way.
  r.pieceSize = 16 * 1024;
  r.pieceDelayMs = 10;
  server.SetRoute("/big.bin", r);
  // The test does not create "sub", so the download has to make the parent directory itself.
  const std::string path = dir + "/sub/big.bin";

  auto req = WebRequest::Get(server.url("/big.bin"));
  req->SetDownloadFile(path);
  req->Send();
  auto seen = PollUntilDone(req);

  ASSERT_TRUE(req->isDone());
  EXPECT_TRUE(req->succeeded()) << req->error();
  EXPECT_EQ(req->responseCode(), 200);
  EXPECT_EQ(req->error(), "");
  EXPECT_EQ(req->text(), "") << "a file download keeps nothing in memory";
  EXPECT_EQ(req->downloadProgress(), 1.f);
  // Some value strictly between 0 and 1 was visible while the body trickled in, never a step back.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0.f && p < 1.f; }));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(engine::FileUtil::ReadText(path).value_or(""), body);
  // A finished download must leave just the final name; the ".part" name is gone once the body is
  // complete.
  EXPECT_FALSE(engine::FileUtil::Exists(path + ".part"));
}

TEST_F(WebTest, ChunkedBodyOfUnknownLengthArrivesWhole) {
  HttpRoute r;
  r.body = Pattern(40000);
  r.chunked = true;
  // 40000 bytes make 13 pieces of 3000 and a last one of 1000, so a short final chunk is covered
  // too.
  r.pieceSize = 3000;
  server.SetRoute("/chunked", r);
  auto req = WebRequest::Get(server.url("/chunked"));
  req->Send();
  PollUntilDone(req);
  EXPECT_TRUE(req->succeeded()) << req->error();
  EXPECT_EQ(req->text(), r.body);
}

TEST_F(WebTest, NotFoundKeepsStatusBodyAndStatusLine) {
  HttpRoute r;
  r.status = 404;
  r.body = "{\"error\":\"gone\"}";
  server.SetRoute("/missing", r);
  auto req = WebRequest::Get(server.url("/missing"));
  req->Send();
  PollUntilDone(req);
  EXPECT_EQ(req->responseCode(), 404);
  // A reply with an error status counts as an HTTP error, not a network error: the exchange itself
  // worked, so status and body stay readable. Either kind makes succeeded() false.
  EXPECT_TRUE(req->isHttpError());
  EXPECT_FALSE(req->isNetworkError());
  EXPECT_FALSE(req->succeeded());
  EXPECT_EQ(req->statusText(), "Not Found");
  EXPECT_EQ(req->error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(req->text(), r.body);
}

TEST_F(WebTest, TimeoutIsANetworkErrorAndLeavesNoFile) {
  HttpRoute r;
  r.body = "late";
  r.delayMs = 3000;
  server.SetRoute("/slow", r);
  const std::string path = dir + "/slow.txt";
  auto req = WebRequest::Get(server.url("/slow"));
  // 0.3 s runs out well before the server's 3 s delay, so no part of the reply has come. That is
  // why the response code below is still 0.
  req->SetTimeout(0.3);
  req->SetDownloadFile(path);
  req->Send();
  PollUntilDone(req);
  ASSERT_TRUE(req->isDone());
  EXPECT_TRUE(req->timedOut());
  EXPECT_TRUE(req->isNetworkError());
  EXPECT_EQ(req->responseCode(), 0);
  EXPECT_EQ(req->error(), "Request timeout");
  EXPECT_FALSE(engine::FileUtil::Exists(path));
  EXPECT_FALSE(engine::FileUtil::Exists(path + ".part"));
}

TEST_F(WebTest, PostSendsBodyHeadersAndContentType) {
  HttpRoute r;
  r.body = "ok";
  server.SetRoute("/form", r);
  // The route is registered without the query. The server matches on the path alone and records
  // "x=1" separately.
  auto req = WebRequest::Post(server.url("/form?x=1"), "a=1&b=two");
  req->SetHeader("X-Game", "knife");
  req->Send();
  PollUntilDone(req);
  ASSERT_TRUE(req->succeeded()) << req->error();
  EXPECT_EQ(req->uploadProgress(), 1.f);
  auto recs = server.requests();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].method, "POST");
  EXPECT_EQ(recs[0].query, "x=1");
  EXPECT_EQ(recs[0].body, "a=1&b=two");
  // The recorded header names are lower case, so "X-Game" has to be looked up as "x-game".
  EXPECT_EQ(recs[0].headers["x-game"], "knife");
  // The test sets no content type, so this is the one Post gives a body by default.
  EXPECT_EQ(recs[0].headers["content-type"], "application/x-www-form-urlencoded");
}

TEST_F(WebTest, AbortAndDroppedConnectionEndAsNetworkErrors) {
  HttpRoute slow;
  slow.delayMs = 5000;
  server.SetRoute("/hang", slow);
  HttpRoute drop;
  drop.dropConnection = true;
  server.SetRoute("/drop", drop);

  auto aborted = WebRequest::Get(server.url("/hang"));
  aborted->Send();
  auto dropped = WebRequest::Get(server.url("/drop"));
  dropped->Send();
  // Gives both requests time to get under way, so the abort is meant to hit one that is already
  // waiting for its reply.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  aborted->Abort();
  // The limit of 3 s is shorter than the 5 s delay of the route. An abort that waited for the
  // server would leave isDone() false here.
  PollUntilDone(aborted, 3);
  PollUntilDone(dropped, 3);
  ASSERT_TRUE(aborted->isDone()) << "an abort ends the wait at once, not at the server's pace";
  EXPECT_TRUE(aborted->aborted());
  EXPECT_EQ(aborted->error(), "Request aborted");
  ASSERT_TRUE(dropped->isDone());
  EXPECT_TRUE(dropped->isNetworkError());
  EXPECT_FALSE(dropped->error().empty());
}

TEST_F(WebTest, UnreachableHostAndEmptyUrlFailWithText) {
  // Port 1 on loopback refuses the connection.
  auto refused = WebRequest::Get("http://127.0.0.1:1/x");
  refused->Send();
  // Nothing polls for this one: it has to be done by the time the wait for the refused request
  // ends.
  auto empty = WebRequest::Get("");
  empty->Send();
  PollUntilDone(refused, 10);
  EXPECT_TRUE(refused->isNetworkError());
  EXPECT_FALSE(refused->error().empty());
  EXPECT_TRUE(empty->isDone());
  EXPECT_TRUE(empty->isNetworkError());
}

// libcurl and the libraries it brings are opened by the first request, not at start.
TEST(WebLibraryTest, OpenedByTheFirstRequest) {
  // A library stays mapped once another test has made a request, so the check needs a process of
  // its own. The first pass starts this same test again with the variable set; the variable sends
  // the second pass on to the real checks instead of starting yet another.
  if (!std::getenv("KNIFE_WEB_ALONE")) {
    EXPECT_EQ(testutil::RunAlone("WebLibraryTest.*", {"KNIFE_WEB_ALONE=1"}), 0);
    return;
  }
  ASSERT_FALSE(testutil::LibraryMapped("libcurl")) << "linked in, not opened on demand";
  testutil::TestHttpServer server;
  ASSERT_TRUE(server.ok());
  HttpRoute r;
  r.body = "hello";
  server.SetRoute("/a", r);
  engine::EngineConfig cfg;
  cfg.seed = 3;
  engine::Engine eng(cfg);
  eng.RunFrames(10);
  EXPECT_FALSE(testutil::LibraryMapped("libcurl")) << "nothing was fetched yet";
  auto req = WebRequest::Get(server.url("/a"));
  req->Send();
  PollUntilDone(req);
  EXPECT_TRUE(req->succeeded()) << req->error();
  EXPECT_EQ(req->text(), "hello");
  EXPECT_TRUE(testutil::LibraryMapped("libcurl"));
  server.Stop();
}

TEST_F(WebTest, LoadReadsPlainPathsAndFileUrlsButGetRefusesFiles) {
  const std::string path = dir + "/with space/data.txt";
  ASSERT_TRUE(engine::FileUtil::MakeDirs(dir + "/with space"));
  ASSERT_TRUE(engine::FileUtil::WriteText(path, "hello file"));

  auto byPath = WebRequest::Load(path);
  // The URL form carries the space as %20 and must be decoded to reach the same file as the plain
  // path.
  auto byUrl = WebRequest::Load("file://" + dir + "/with%20space/data.txt");
  auto missing = WebRequest::Load(dir + "/nope.txt");
  auto viaGet = WebRequest::Get("file://" + path);
  // The list copies the shared pointers, not the requests, so the variables checked below see the
  // results.
  for (auto& r : {byPath, byUrl, missing, viaGet}) r->Send();
  for (auto& r : {byPath, byUrl, missing, viaGet}) PollUntilDone(r);

  EXPECT_TRUE(byPath->succeeded()) << byPath->error();
  EXPECT_EQ(byPath->text(), "hello file");
  EXPECT_EQ(byUrl->text(), "hello file");
  EXPECT_TRUE(missing->isNetworkError());
  EXPECT_TRUE(viaGet->isNetworkError()) << "plain requests stay on http(s)";
}

class WebRoutineTest : public testutil::EngineTest {};

// The frame number doubles as the completion flag: -1 means still waiting, and 0 or more means the
// routine got past its co_await.
struct Awaiter : engine::Component {
  std::shared_ptr<WebRequest> req;
  int resumedAtFrame = -1;
  engine::Routine Fetch() {
    co_await req->Wait();
    resumedAtFrame = int(engine::Time::frameCount());
  }
};

TEST_F(WebRoutineTest, RoutineResumesOnTheMainThreadOnceTheRequestIsDone) {
  testutil::TestHttpServer server;
  HttpRoute r;
  r.body = "pong";
  r.delayMs = 100;
  server.SetRoute("/ping", r);
  auto* c = engine::GameObject::Create("fetcher")->AddComponent<Awaiter>();
  // The request must be set before the routine starts, because Fetch() reads it through the
  // component.
  c->req = WebRequest::Get(server.url("/ping"));
  c->req->Send();
  c->StartCoroutine(c->Fetch());
  bool done = false;
  // Stepping the engine is what lets the routine go on, so this loop replaces PollUntilDone. With
  // 1 ms of sleep per round it allows at least 2 s for a reply delayed by 100 ms.
  for (int i = 0; i < 2000 && !done; ++i) {
    eng->Step();
    done = c->resumedAtFrame >= 0;
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(c->req->text(), "pong");
}

TEST(Md5Test, KnownDigests) {
  struct Case { const char* in; const char* hex; };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::Md5::Hex(std::string_view(c.in)), c.hex) << '"' << c.in << '"';
}

TEST(Md5Test, StreamedFileMatchesOneShotDigestAcrossReadChunks) {
  std::string dir = testutil::FreshDir("md5");
  // That is 2097152 + 12345 bytes: two full reads and a short third. The tail past the last
  // 64-byte block is 57 bytes, too long to share that block with MD5's padding and length, so one
  // more block is needed.
  std::string data = Pattern((1 << 20) * 2 + 12345);  // crosses the 1 MiB read size twice
  ASSERT_TRUE(engine::FileUtil::WriteText(dir + "/f.bin", data));
  engine::Md5 pieces;
  // 1000 is 15 blocks of 64 plus 40 bytes, so the second Update must continue a partly filled
  // block.
  pieces.Update(std::string_view(data).substr(0, 1000));
  pieces.Update(std::string_view(data).substr(1000));
  std::string expected = engine::Md5::Hex(data);
  EXPECT_EQ(pieces.FinalHex(), expected);
  EXPECT_EQ(engine::Md5::FileHex(dir + "/f.bin"), expected);
  // An unreadable file gives an empty string, which cannot be mistaken for the digest of empty
  // input, since that has 32 digits.
  EXPECT_EQ(engine::Md5::FileHex(dir + "/absent.bin"), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
