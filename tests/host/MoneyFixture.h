#pragma once
// Shared set-up of the money tests: a headless engine with a tamper-proof clock the test moves,
// the host stand-ins (or a scripted host class), and readers of what the hosts recorded.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cashout/BrivoSDK.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/HostBridge.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/Settings.h"
#include "host/RegisterAll.h"
#include "services/CompanySDK.h"
#include "services/GameMain.h"
#include "tests/common/EngineFixture.h"

namespace moneytest {

// The device clock and the machine's monotonic clock, both moved by the test.
struct TestClock {
  engine::DateTime device = engine::DateTime::FromCivil(2024, 3, 10, 10, 0, 0);
  double mono = 1000;
  std::shared_ptr<engine::SafeClock> clock;
  void Install() {
    engine::SafeClock::Sources src;
    src.device = [this] { return device; };
    src.monotonic = [this] { return mono; };
    src.bootId = [] { return std::string("test-boot"); };
    clock = std::make_shared<engine::SafeClock>("", src);
    engine::SafeClock::SetGlobal(clock);
    clock->Now();  // anchor now
  }
  // Real time passes: both clocks move.
  void Pass(double seconds) {
    device = device.AddSeconds(seconds);
    mono += seconds;
  }
  engine::DateTime Now() { return clock->Now(); }
};

// A host class that records its calls and answers from a table.
class ScriptedHost : public engine::HostClass {
 public:
  engine::HostResult Call(const std::string& method, const engine::HostArgs& args) override {
    calls.push_back({method, args});
    auto it = answers.find(method);
    return it == answers.end() ? engine::HostResult{} : it->second;
  }
  std::vector<std::string> Methods() const {
    std::vector<std::string> m;
    for (auto& c : calls) m.push_back(c.first);
    return m;
  }
  std::map<std::string, engine::HostResult> answers;
  std::vector<std::pair<std::string, engine::HostArgs>> calls;
};

inline engine::HostResult S(const std::string& s) { return engine::HostResult{s}; }
inline engine::HostResult I(int32_t v) { return engine::HostResult{v}; }
inline engine::HostResult B(bool v) { return engine::HostResult{v}; }

class MoneyTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    testutil::EngineTest::SetUp();
    clock.Install();
    eng->settings().Set("brivo.latency_seconds", "0.05");
  }
  void TearDown() override {
    engine::SafeClock::SetGlobal(nullptr);
    testutil::EngineTest::TearDown();
    engine::ResetProcessState();  // nothing of this test outlives it
  }
  void RegisterHosts(const host::Decorator& wrap = {}) { host::RegisterAll(*eng, wrap); }

  // Every line of events.jsonl, parsed.
  std::vector<nlohmann::json> Events() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(host::EventsPath(*eng));
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  // The recorded calls of one method (e.g. "upload103Statistics"), arguments only.
  std::vector<nlohmann::json> Calls(const std::string& method) const {
    std::vector<nlohmann::json> out;
    for (auto& e : Events())
      if (e["method"] == method) out.push_back(e["args"]);
    return out;
  }

  // Steps until the client has no event waiting for an answer (and the answers' refreshes ran).
  void SettleAnswers(double maxSeconds = 10) {
    eng->RunUntil([] { return !BrivoSDK::Existing() || BrivoSDK::Existing()->PendingEvents() == 0; }, maxSeconds);
    eng->RunSeconds(0.5);
  }

  TestClock clock;
};

}  // namespace moneytest
