// The host bridge: static calls with positional values, and host messages back to scene objects.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/HostBridge.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "tests/common/EngineFixture.h"

using namespace engine;

namespace {

// A host class that keeps what it was called with and answers by method name.
class RecordingHost : public HostClass {
 public:
  HostResult Call(const std::string& method, const HostArgs& args) override {
    calls.push_back({method, args});
    if (method == "isReady") return {true};
    if (method == "getLevel") return {int32_t(17)};
    if (method == "getCash") return {std::string("12.50")};
    if (method == "explode") throw std::runtime_error("host blew up");
    return {};  // a method this host does not have
  }
  struct Call_ { std::string method; HostArgs args; };
  std::vector<Call_> calls;
};

class HostBridgeTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Log::SetCapture(true);
    Log::TakeCaptured();
  }
  void TearDown() override {
    Log::SetCapture(false);
    EngineTest::TearDown();
  }
  HostBridge& host() { return eng->host(); }
};

TEST_F(HostBridgeTest, ArgumentsArriveInOrderWithTheirKinds) {
  auto h = std::make_shared<RecordingHost>();
  host().Register("com.korv.sdk.Brivo", h);
  const HostArgs args = {int32_t(-7), true, std::string("user 1"), NullString{}, std::string(""),
                         std::vector<int32_t>{3, 1, 2}, false, int32_t(0)};
  EXPECT_TRUE(host().CallBool("com.korv.sdk.Brivo", "isReady", args));
  EXPECT_EQ(host().CallInt("com.korv.sdk.Brivo", "getLevel"), 17);
  EXPECT_EQ(host().CallString("com.korv.sdk.Brivo", "getCash", {NullString{}}), "12.50");
  ASSERT_EQ(h->calls.size(), 3u);
  EXPECT_EQ(h->calls[0].method, "isReady");
  EXPECT_EQ(h->calls[0].args, args);  // variant equality: same kinds, same values, same order
  EXPECT_EQ(h->calls[0].args[3].index(), 3u);  // a null string stays distinct from ""
  EXPECT_EQ(h->calls[0].args[4].index(), 2u);
  EXPECT_TRUE(h->calls[1].args.empty());
  EXPECT_EQ(h->calls[2].args.size(), 1u);
  EXPECT_EQ(Log::TakeCaptured(), "");
}

TEST_F(HostBridgeTest, MissingHostAnswersNotAvailableAndLogsOncePerClass) {
  EXPECT_EQ(host().CallString("com.nobody.Stats", "getChannel"), "-1");
  EXPECT_EQ(host().CallInt("com.nobody.Stats", "getDays"), -1);
  EXPECT_FALSE(host().CallBool("com.nobody.Stats", "isVip"));
  EXPECT_FALSE(host().CallStatic("com.nobody.Stats", "x").available());
  std::string log = Log::TakeCaptured();
  EXPECT_NE(log.find("com.nobody.Stats"), std::string::npos);
  EXPECT_EQ(log.find("com.nobody.Stats"), log.rfind("com.nobody.Stats")) << log;
  host().CallString("com.nobody.Other", "x");
  EXPECT_NE(Log::TakeCaptured().find("com.nobody.Other"), std::string::npos);

  // Registered later it answers; unregistered again it is missing again.
  auto h = std::make_shared<RecordingHost>();
  host().Register("com.nobody.Stats", h);
  EXPECT_EQ(host().CallInt("com.nobody.Stats", "getLevel"), 17);
  // A method the host lacks and a host that fails both read as not available, never a throw.
  EXPECT_EQ(host().CallString("com.nobody.Stats", "noSuchMethod"), "-1");
  EXPECT_EQ(host().CallString("com.nobody.Stats", "explode"), "-1");
  EXPECT_NE(Log::TakeCaptured().find("host blew up"), std::string::npos);
  host().Unregister("com.nobody.Stats");
  EXPECT_FALSE(host().IsRegistered("com.nobody.Stats"));
  EXPECT_EQ(host().CallInt("com.nobody.Stats", "getLevel"), -1);
}

TEST(HostResultTest, ReadsConvertWherePlainOtherwiseDefault) {
  struct Case { HostResult r; bool asBool; int32_t asInt; std::string asString; };
  const Case cases[] = {
      {{}, false, -1, "-1"},
      {{true}, true, 1, "true"},
      {{int32_t(0)}, false, 0, "0"},
      {{int32_t(42)}, true, 42, "42"},
      {{std::string("17")}, false, 17, "17"},
      {{std::string("true")}, true, -1, "true"},
      {{std::string("12.50")}, false, -1, "12.50"},
      {{std::string("")}, false, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asString);
    EXPECT_EQ(c.r.AsBool(false), c.asBool);
    EXPECT_EQ(c.r.AsInt(-1), c.asInt);
    EXPECT_EQ(c.r.AsString("-1"), c.asString);
  }
}

// Receives host messages and notes the frame each one arrived in.
struct Receiver : Component {
  std::vector<std::pair<int64_t, std::string>> got;
  std::string method = "OnInitSuccess";
  void Awake() override {
    Engine::current().host().RegisterHandler(this, method, [this](const std::string& s) {
      got.push_back({Time::frameCount(), s});
    });
  }
};

// Sends one message to "BrivoSDK" in the Update of a chosen frame.
struct Sender : Component {
  int64_t sendInFrame = -1;
  void Update() override {
    if (Time::frameCount() == sendInFrame) Engine::current().host().SendMessage("BrivoSDK", "OnInitSuccess", "sent");
  }
};

TEST_F(HostBridgeTest, MessageReachesTheNamedObjectOneFrameAfterItWasSent) {
  auto* r = GameObject::Create("BrivoSDK")->AddComponent<Receiver>();
  auto* s = GameObject::Create("sender")->AddComponent<Sender>();
  s->sendInFrame = 3;
  eng->RunFrames(3);  // frames 0..2
  eng->Step();        // frame 3: sent here, after delivery would have been too early anyway
  EXPECT_TRUE(r->got.empty());
  eng->Step();  // frame 4
  ASSERT_EQ(r->got.size(), 1u);
  EXPECT_EQ(r->got[0], (std::pair<int64_t, std::string>{4, "sent"}));

  // From the test between frames and from another thread: delivered in the next frame.
  host().SendMessage("BrivoSDK", "OnInitSuccess", "between");
  std::thread([this] { host().SendMessage("BrivoSDK", "OnInitSuccess", "{\"thread\":1}"); }).join();
  eng->Step();  // frame 5
  ASSERT_EQ(r->got.size(), 3u);
  EXPECT_EQ(r->got[1], (std::pair<int64_t, std::string>{5, "between"}));
  EXPECT_EQ(r->got[2], (std::pair<int64_t, std::string>{5, "{\"thread\":1}"}));
}

TEST_F(HostBridgeTest, MessageSentDuringDeliveryWaitsForTheNextFrame) {
  GameObject* g = GameObject::Create("adctrl");
  std::vector<std::pair<int64_t, std::string>> got;
  struct Relay : Component {};
  auto* c = g->AddComponent<Relay>();
  host().RegisterHandler(c, "OnAdLoaded", [&](const std::string& s) {
    got.push_back({Time::frameCount(), s});
    if (s == "first") host().SendMessage("adctrl", "OnAdLoaded", "second");
  });
  eng->Step();  // frame 0
  host().SendMessage("adctrl", "OnAdLoaded", "first");
  eng->Step();
  eng->Step();
  EXPECT_EQ(got, (std::vector<std::pair<int64_t, std::string>>{{1, "first"}, {2, "second"}}));
}

TEST_F(HostBridgeTest, MessagesWithNoLiveHandlerAreLoggedAndDropped) {
  // Two objects share the name; the inactive one must not get the message.
  GameObject* hidden = GameObject::Create("CompanySDK");
  auto* hiddenR = hidden->AddComponent<Receiver>();
  hidden->SetActive(false);
  auto* r = GameObject::Create("CompanySDK")->AddComponent<Receiver>();
  GameObject* gone = GameObject::Create("Gone");
  gone->AddComponent<Receiver>();
  GameObject* stripped = GameObject::Create("Stripped");
  auto* strippedR = stripped->AddComponent<Receiver>();
  eng->Step();
  GameObject::Destroy(gone);       // handlers go with the object...
  GameObject::Destroy(strippedR);  // ...and with a component destroyed on a live object
  eng->Step();
  Log::TakeCaptured();

  host().SendMessage("CompanySDK", "OnInitSuccess", "a");
  host().SendMessage("CompanySDK", "NoSuchMethod", "b");
  host().SendMessage("Gone", "OnInitSuccess", "c");
  host().SendMessage("Stripped", "OnInitSuccess", "c2");
  host().SendMessage("Nobody", "OnInitSuccess", "d");
  eng->Step();
  EXPECT_EQ(r->got.size(), 1u);
  EXPECT_TRUE(hiddenR->got.empty());
  std::string log = Log::TakeCaptured();
  for (const char* what : {"NoSuchMethod to CompanySDK", "OnInitSuccess to Gone", "OnInitSuccess to Stripped dropped: the object has no handler",
                           "OnInitSuccess to Nobody"})
    EXPECT_NE(log.find(what), std::string::npos) << what << "\n" << log;
  EXPECT_EQ(host().pendingMessages(), 0u);

  // Once the object is active again its handler answers.
  hidden->SetActive(true);
  r->gameObject()->SetActive(false);
  host().SendMessage("CompanySDK", "OnInitSuccess", "e");
  eng->Step();
  ASSERT_EQ(hiddenR->got.size(), 1u);
  EXPECT_EQ(hiddenR->got[0].second, "e");
}

}  // namespace
