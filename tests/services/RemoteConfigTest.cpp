// Remote configuration brought up against its stand-in (available, unavailable, slow, failing),
// the A/B-test manager's stored copy with its defaults, and the recommend dialog's heartbeat.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/Prefs.h"
#include "engine/Settings.h"
#include "services/ABTestManager.h"
#include "services/GameFirebaseRemoteConfig.h"
#include "services/KorvRecommenDialog.h"
#include "tests/host/MoneyFixture.h"

using namespace moneytest;
using nlohmann::json;

namespace {

class RemoteConfig : public MoneyTest {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    // Twenty milliseconds keeps the answer outstanding when init returns, yet fits many times into
    // the 0.3 s the tests wait.
    eng->settings().Set("firebase.latency_seconds", "0.02");
    RegisterHosts();
    engine::Log::SetCapture(true);
    // Drops what start-up logged, so the first text a test takes holds only its own lines.
    engine::Log::TakeCaptured();
  }
  void TearDown() override {
    // Capture is switched through a static call, not through the engine, so it is turned off here
    // and not left to end with the fixture.
    engine::Log::SetCapture(false);
    MoneyTest::TearDown();
  }
  // Steps frames for `seconds` of wall time (the service answers on its own clock).
  void Wait(double seconds) {
    // Game time need not keep pace with the wall clock, so running a number of game seconds could
    // end before the answer is due. The short sleep keeps the loop from spinning.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      eng->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST_F(RemoteConfig, StartsAgainstTheServiceInEachOfItsStates) {
  struct Case {
    const char* name;
    const char* dependency;
    const char* fetch;
    std::vector<std::string> logs;  // in order
    bool activated;
  };
  // The last case pairs missing libraries with a fetch that would succeed, so only the dependency
  // check can explain why nothing is activated.
  for (const Case& c : {
           Case{"ready", "Available", "success",
                {"RemoteConfig configured and ready!", "Fetching data...", "Fetch completed successfully!",
                 "Remote data loaded and ready (last fetch time "},
                true},
           Case{"no network", "Available", "error",
                {"Fetching data...", "Fetch encountered an error.", "Fetch failed for unknown reason"}, false},
           Case{"throttled", "Available", "throttled", {"Fetch throttled until "}, false},
           Case{"pending", "Available", "pending", {"Latest Fetch call still pending."}, false},
           Case{"no libraries", "UnavailableOther", "success",
                {"Could not resolve all Firebase dependencies: UnavailableOther"}, false},
       }) {
    SCOPED_TRACE(c.name);
    eng->settings().Set("firebase.dependency_status", c.dependency);
    eng->settings().Set("firebase.fetch", c.fetch);
    eng->settings().Set("firebase.values", R"({"stage_speed": 3})");
    engine::GameObject* go = engine::GameObject::Create(std::string("rc_") + c.name);
    auto* rc = go->AddComponent<FirebaseRemoteConfig>();  // the base: started by hand here
    // The five cases share one engine and its call record, so activations are counted as a
    // difference. By the second case the total already includes the one from "ready".
    const size_t activations = Calls("activate").size();
    int called = 0;
    rc->init([&] { ++called; });
    EXPECT_FALSE(rc->isFirebaseInitialized);  // the check answers later
    Wait(0.3);
    std::string log = engine::Log::TakeCaptured();
    // Each search starts where the previous line was found, so a line logged too early does not
    // count. A missing line leaves the position alone, and the lines after it are still checked.
    size_t at = 0;
    for (const auto& line : c.logs) {
      size_t found = log.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << "\n" << log;
      if (found != std::string::npos) at = found;
    }
    // Initialised depends on the libraries alone: the error, throttled and pending cases end up
    // true although their fetch brought nothing.
    EXPECT_EQ(rc->isFirebaseInitialized, std::string(c.dependency) == "Available");
    EXPECT_EQ(called, c.activated ? 1 : 0);
    EXPECT_EQ(Calls("activate").size() - activations, c.activated ? 1u : 0u);
    if (c.activated) {
      EXPECT_EQ(FirebaseRemoteConfig::GetValue("stage_speed"), "3");
    }
    // Removed before the next case, so no earlier component is left to act on that case's
    // settings.
    engine::GameObject::Destroy(go);
  }
  // Defaults are registered first, every time.
  auto defaults = Calls("setDefaults");
  // Five cases give five calls, the one without libraries included, so registering defaults does
  // not wait for a good dependency check.
  ASSERT_EQ(defaults.size(), 5u);
  EXPECT_EQ(defaults[0], (json{"{}"}));
}

TEST_F(RemoteConfig, AServiceThatNeverAnswersLeavesTheGameAsItWas) {
  eng->settings().Set("firebase.fetch", "none");
  auto* rc = GameFirebaseRemoteConfig::EnsureInScene();
  EXPECT_EQ(GameFirebaseRemoteConfig::EnsureInScene(), rc);  // one per scene
  Wait(0.3);
  EXPECT_TRUE(rc->isFirebaseInitialized);
  // The component starts itself here, with no init by hand, and the second EnsureInScene call does
  // not send a second fetch.
  EXPECT_EQ(Calls("fetch").size(), 1u);
  EXPECT_TRUE(Calls("activate").empty());
  EXPECT_TRUE(rc->onFetchDataSuccess == nullptr);
}

TEST_F(RemoteConfig, ABManagerFetchesAfterThreeSecondsAndKeepsACopyWithDefaults) {
  eng->settings().Set("abtest.cfg.knife_speed", "7");
  eng->settings().Set("abtest.cfg.theme", "night");
  auto* ab = ABTestManager::Instance();
  EXPECT_EQ(ABTestManager::Instance(), ab);
  std::vector<bool> results;
  // The first two numbers go to the host's init at once. The list is held back and goes out with
  // the delayed fetch.
  ab->Init(3, 19, {101, 102}, {{"knife_speed", 5}, {"theme", "day"}, {"missing", 9}},
           [&](bool ok) { results.push_back(ok); });
  EXPECT_EQ(Calls("init").back(), (json{3, 19}));
  EXPECT_EQ(ab->GetIntValue("knife_speed"), 5);  // defaults before any fetch
  EXPECT_EQ(ab->GetStringValue("theme"), "day");
  // A condition that is never true runs the full 2.9 s, just short of the three-second delay. The
  // next run, of up to 1 s, crosses the mark and leaves room for the answer.
  eng->RunUntil([] { return false; }, 2.9);
  EXPECT_TRUE(Calls("fectch").empty());
  eng->RunUntil([&] { return !results.empty(); }, 1.0);
  ASSERT_EQ(Calls("fectch").size(), 1u);
  EXPECT_EQ(Calls("fectch")[0][0], "ABTestManager");
  EXPECT_EQ(Calls("fectch")[0][1], "OnFetchFinish");
  EXPECT_EQ(Calls("fectch")[0][2], (json{101, 102}));
  // The stored time is in seconds and getTimestamp is in milliseconds, hence the division; five
  // seconds of slack cover a slow run.
  EXPECT_NEAR(engine::PlayerPrefs::GetInt("CompanySDK.LastFectchTime"), ABTestManager::getTimestamp() / 1000, 5);
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(ab->GetIntValue("knife_speed"), 7);
  EXPECT_EQ(ab->GetStringValue("theme"), "night");
  // The host has no value for this key, so even a successful fetch leaves the default in force.
  EXPECT_EQ(ab->GetIntValue("missing"), 9);
  EXPECT_EQ(engine::PlayerPrefs::GetString("GameKorvRemoteConfig.LocalData.theme"), "night");

  // The host no longer has a key: its stored copy goes and reads fall back to the default.
  // A second fetch replaces the first one's callback.
  eng->settings().Set("abtest.cfg.theme", "");
  host::RegisterAll(*eng);  // a host that was told to forget the key
  eng->settings().Set("abtest.cfg.knife_speed", "fast");
  std::vector<bool> second;
  // A direct Fetch has no three-second delay: its answer must arrive within one game second.
  ab->Fetch([&](bool ok) { second.push_back(ok); });
  eng->RunUntil([&] { return !second.empty(); }, 1.0);
  EXPECT_EQ(second, std::vector<bool>{true});
  // Still one entry, from the first fetch: the callback given to Init was not called again.
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(ab->GetIntValue("knife_speed"), 5);  // "fast" is no number: the default, logged
  EXPECT_NE(engine::Log::TakeCaptured().find("is not a whole number"), std::string::npos);

  // A failed fetch leaves the copy and reports false.
  eng->settings().Set("abtest.fetch_status", "0");
  eng->settings().Set("abtest.cfg.knife_speed", "8");
  std::vector<bool> third;
  ab->Fetch([&](bool ok) { third.push_back(ok); });
  eng->RunUntil([&] { return !third.empty(); }, 1.0);
  EXPECT_EQ(third, std::vector<bool>{false});
  // The host now offers 8, but the copy still holds "fast", so a failed fetch wrote nothing. It
  // also shows that the raw text is stored and turned into a number only when read.
  EXPECT_EQ(engine::PlayerPrefs::GetString("GameKorvRemoteConfig.LocalData.knife_speed"), "fast");
  // With neither a stored copy nor a default, a string read gives an empty string.
  EXPECT_EQ(ab->GetStringValue("nokey"), "");
}

TEST_F(RemoteConfig, RecommendDialogHeartbeatGoesEveryTenSeconds) {
  KorvRecommenDialog* d = KorvRecommenDialog::Instance();
  ASSERT_TRUE(d);
  eng->Step();  // first active
  EXPECT_EQ(Calls("HeartBeat").size(), 1u);
  EXPECT_EQ(Calls("OnGameResume").size(), 1u);
  eng->RunUntil([] { return false; }, 9.9);
  EXPECT_EQ(Calls("HeartBeat").size(), 1u);
  // This makes 10.1 s since the first beat, enough for the second. Another 20 s reaches 30.1 s and
  // passes the beats at 20 and 30, which gives four.
  eng->RunUntil([] { return false; }, 0.2);
  EXPECT_EQ(Calls("HeartBeat").size(), 2u);
  eng->RunUntil([] { return false; }, 20.0);
  EXPECT_EQ(Calls("HeartBeat").size(), 4u);
}

}  // namespace
