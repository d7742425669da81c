// The HTTP request client against a local server: results, failures, the 10 s limit, and
// delivery on the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/TestHttpServer.h"
#include "util/AsyncHttpRequest.h"

namespace {

using Map = AsyncHttpRequest::StringMap;

// A pair is dropped when its key or its value is empty, and the question mark is added only if
// some pair is left. In the fourth case the empty key goes and z stays ahead of a, so arguments
// keep the order given and are not sorted.
TEST(CombineUrlArgsTest, SkipsPairsWithAnEmptySideAndKeepsOrder) {
  struct Case { const char* uri; Map args; const char* out; };
  const Case cases[] = {
      {"http://h/x", {{"a", "1"}, {"b", ""}}, "http://h/x?a=1"},
      {"http://h/x", {{"a", ""}, {"b", ""}}, "http://h/x"},
      {"http://h/x", {}, "http://h/x"},
      {"http://h/x", {{"", "v"}, {"z", "26"}, {"a", "1"}}, "http://h/x?z=26&a=1"},
      {"http://h/x", {{"q", "a b&c"}}, "http://h/x?q=a b&c"},  // no escaping
  };
  for (const Case& c : cases) EXPECT_EQ(AsyncHttpRequest::CombineUrlArgs(c.uri, c.args), c.out);
}

// SetHeader takes the key spelt Content-type out of the headers and keeps it as the content type.
// With another spelling, such as Content-Type, the pair stays an ordinary header and the content
// type stays empty.
TEST(BuilderTest, OnlyTheExactContentTypeSpellingSetsTheContentType) {
  auto exact = AsyncHttpRequest::Builder("http://h/x").SetHeader({{"Content-type", "text/json"}, {"X-A", "1"}}).Build();
  EXPECT_EQ(exact->contentType(), "text/json");
  EXPECT_EQ(exact->headers(), (Map{{"X-A", "1"}}));
  auto other = AsyncHttpRequest::Builder("http://h/x").SetHeader({{"Content-Type", "text/json"}}).Build();
  EXPECT_EQ(other->contentType(), "");
  EXPECT_EQ(other->headers(), (Map{{"Content-Type", "text/json"}}));
  auto withArgs = AsyncHttpRequest::Builder("http://h/x").SetQueryArgs({{"a", "1"}}).Build();
  EXPECT_EQ(withArgs->GetUrl(), "http://h/x?a=1");
}

class HttpClientTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(server.ok());
  }
  // Runs frames (in real time, since the server answers in real time) until `pred` holds.
  bool Pump(const std::function<bool()>& pred, double seconds) {
    // A steady clock does not jump when the system time is changed, so the limit holds.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred() && std::chrono::steady_clock::now() < end) {
      eng->Step();
      // The short sleep leaves the processor to the threads that serve and answer the request.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more after the loop, so a condition met by the last frame counts even if the time
    // has just run out.
    return pred();
  }
  testutil::TestHttpServer server;
};

TEST_F(HttpClientTest, NotFoundWithABodyKeepsCodeAndBodyAndArrivesOnTheMainThread) {
  testutil::HttpRoute r;
  r.status = 404;
  r.body = "no such page";
  server.SetRoute("/gone", r);
  // Results are delivered while this thread steps the engine, so comparing thread ids in the
  // callback would show a delivery from a worker thread.
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::string> order;
  RequestResult got;
  auto req = AsyncHttpRequest::Builder(server.url("/gone"))
                 .AddCallback([&](const RequestResult& res) {
                   got = res;
                   order.push_back(std::this_thread::get_id() == mainThread ? "first:main" : "first:other");
                 })
                 .AddCallback([&](const RequestResult&) { order.push_back("second"); })
                 .Build();
  req->Start();
  // Start must not call back by itself; delivery waits for a frame, however quick the answer.
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(Pump([&] { return !order.empty(); }, 10));
  EXPECT_EQ(order, (std::vector<std::string>{"first:main", "second"}));
  EXPECT_EQ(got.statusCode, 404);
  EXPECT_EQ(got.data, "no such page");
  // A 404 is still an answer, so its code and body reach the caller although it is no success. The
  // code -1 is for requests that got no answer.
  EXPECT_FALSE(got.IsSuccess());
  // A few more frames give a wrong second delivery the chance to show up.
  eng->RunFrames(3);
  EXPECT_EQ(order.size(), 2u) << "a request finishes exactly once";
  EXPECT_EQ(RequestHandler::Instance()->runningCount(), 0u);
}

TEST_F(HttpClientTest, PostSendsBodyHeadersAndArgs) {
  testutil::HttpRoute r;
  r.status = 201;
  r.body = "{\"ok\":true}";
  server.SetRoute("/api", r);
  RequestResult got;
  bool done = false;
  std::string body = "{\"score\":5}";
  // The pointer returned by Build is dropped at the end of this statement, so the request must be
  // kept alive elsewhere until its callback has run.
  AsyncHttpRequest::Builder(server.url("/api"))
      .SetMethod(AsyncHttpRequest::POST)
      .SetQueryArgs({{"v", "2"}})
      .SetHeader({{"Content-type", "application/json"}, {"X-Token", "t1"}})
      .SetBody(std::vector<uint8_t>(body.begin(), body.end()))
      .AddCallback([&](const RequestResult& res) {
        got = res;
        done = true;
      })
      .Build()
      ->Start();
  engine::Log::SetCapture(true);
  ASSERT_TRUE(Pump([&] { return done; }, 10));
  std::string logged = engine::Log::TakeCaptured();
  engine::Log::SetCapture(false);
  EXPECT_NE(logged.find("[AsyncHttpRequest]\nAsyncHttpRequest :\nurl = " + server.url("/api?v=2")), std::string::npos);
  // Only the log is masked: the value is replaced by asterisks there, while the server must still
  // receive the real t1, as checked below.
  EXPECT_NE(logged.find("X-Token: ***"), std::string::npos) << "credentials stay out of the log";
  EXPECT_EQ(logged.find("t1"), std::string::npos);
  EXPECT_TRUE(got.IsSuccess()) << "any 2xx answer is a success";
  EXPECT_EQ(got.data, r.body);
  auto recs = server.requests();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].method, "POST");
  EXPECT_EQ(recs[0].query, "v=2");
  EXPECT_EQ(recs[0].body, body);
  // The server's records are looked up by lower-case header names, whatever spelling was sent.
  EXPECT_EQ(recs[0].headers["content-type"], "application/json");
  EXPECT_EQ(recs[0].headers["x-token"], "t1");
}

// Covers a refused connection, an unusable address, an empty method and a cancelled request. Each
// must still call back, or the map never reaches four entries and the pump runs out.
TEST_F(HttpClientTest, FailuresWithoutAnAnswerGiveMinusOneAndNothingHangs) {
  testutil::HttpRoute slow;
  // Five seconds is far longer than the single frame before Cancel, so the cancelled request
  // cannot have been answered first.
  slow.delayMs = 5000;
  server.SetRoute("/slow", slow);
  std::map<std::string, RequestResult> got;
  auto start = [&](const std::string& name, AsyncHttpRequest::Builder b) {
    // The name is copied into the callback because the string behind the reference is gone once
    // start returns; the map is held by reference as it lasts for the whole test.
    auto r = b.AddCallback([&got, name](const RequestResult& res) { got[name] = res; }).Build();
    r->Start();
    return r;
  };
  engine::Log::SetCapture(true);
  // Nothing is expected to listen on this local port, so the connection fails without an answer.
  start("refused", AsyncHttpRequest::Builder("http://127.0.0.1:1/x"));
  // A body that has nowhere to go: the request still finishes.
  start("no stream", AsyncHttpRequest::Builder("not-an-address").SetMethod("POST").SetBody({1, 2, 3}));
  start("no method", AsyncHttpRequest::Builder(server.url("/slow")).SetMethod(""));
  auto cancelled = start("cancelled", AsyncHttpRequest::Builder(server.url("/slow")));
  // One frame passes between Start and Cancel, so a request already under way is what gets
  // cancelled.
  eng->Step();
  cancelled->Cancel();
  ASSERT_TRUE(Pump([&] { return got.size() == 4; }, 10)) << got.size();
  std::string logged = engine::Log::TakeCaptured();
  engine::Log::SetCapture(false);
  for (auto& [name, res] : got) {
    EXPECT_EQ(res.statusCode, -1) << name;
    EXPECT_EQ(res.data, "") << name;
  }
  EXPECT_NE(logged.find("Got an exception :"), std::string::npos);
  EXPECT_NE(logged.find("\nurl :not-an-address"), std::string::npos);
  EXPECT_NE(logged.find("Http method not set"), std::string::npos);
}

TEST_F(HttpClientTest, TheLimitIsTenSeconds) {
  testutil::HttpRoute late, tooLate;
  late.body = "made it";
  // The delays lie 1.5 s below and 2 s above the limit, which leaves room for a slow machine
  // without changing either result.
  late.delayMs = 8500;
  tooLate.body = "never seen";
  tooLate.delayMs = 12000;
  server.SetRoute("/late", late);
  server.SetRoute("/too-late", tooLate);
  std::map<std::string, RequestResult> got;
  for (const char* path : {"/late", "/too-late"})
    AsyncHttpRequest::Builder(server.url(path))
        .AddCallback([&got, path](const RequestResult& res) { got[path] = res; })
        .Build()
        ->Start();
  // Both requests run side by side: one ends after about 8.5 s and the other is given up at about
  // 10 s, well within the 20 s allowed here.
  ASSERT_TRUE(Pump([&] { return got.size() == 2; }, 20));
  EXPECT_EQ(got["/late"].statusCode, 200);
  EXPECT_EQ(got["/late"].data, "made it");
  EXPECT_EQ(got["/too-late"].statusCode, -1);
  EXPECT_EQ(got["/too-late"].data, "");
}

}  // namespace
