// The company bridges as the host receives them (through the recording stand-ins): argument
// order, the fixed protocol-103 id, joined lists, and the protocol-19 first-launch report.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "host/CompanyHosts.h"
#include "services/CompanySDK.h"
#include "shell/CompanySDKInterfaces.h"
#include "tests/host/MoneyFixture.h"

using namespace moneytest;
using Stats = CompanySDKInterfaces::Statistics;
using nlohmann::json;

namespace {

class Statistics : public MoneyTest {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    RegisterHosts();
  }
  // The app starts again on the same installation.
  void Relaunch() {
    // The save directory is the same, so preferences written by the first run are found by the
    // second.
    engine::EngineConfig cfg;
    cfg.backend = engine::Backend::None;
    cfg.seed = 42;
    cfg.saveDir = saveDir;
    // The old engine must be gone before the new one opens the same directory. Assigning
    // make_unique directly would build the new one while the old still lived.
    eng.reset();
    eng = std::make_unique<engine::Engine>(cfg);
    // The host classes were registered on the engine just destroyed, so the new one needs its own.
    RegisterHosts();
  }
};

TEST_F(Statistics, Protocol103AlwaysCarriesTheConfiguredIdAndPutsTheTabFirst) {
  Stats::Upload103Statistics(Stats::kGameFunId, "knife_enter", "", "", "");
  // The caller's 7 must not reach the host, which gets 2176. The "2" is passed as the entry, ahead
  // of the tab, and so arrives last.
  Stats::Upload103Statistics(7, "lhj_show", "", "2", "");
  Stats::Upload103Statistics(Stats::kGameFunId, "knife_cashout", "obj", "entry", "tab");
  auto calls = Calls("upload103Statistics");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], (json{2176, "knife_enter", "", "", ""}));
  EXPECT_EQ(calls[1], (json{2176, "lhj_show", "", "", "2"}));
  EXPECT_EQ(calls[2], (json{2176, "knife_cashout", "obj", "tab", "entry"}));
}

TEST_F(Statistics, OtherProtocolsKeepTheirHostOrders) {
  // Every text argument differs, so a swap shows up. Protocol 105 puts the tab before the entry,
  // as 103 does, while 101 keeps the caller's order.
  Stats::Upload105Statistics(544, "a000", "obj", "entry", "tab", "rel", "ad1");
  Stats::Upload101Statistics(2175, "op", "obj", "entry", "tab", true);
  // The list reaches the host as one string joined with "#"; a single item gets no separator.
  Stats::Upload59Statistics("9", std::vector<std::string>{"a", "b", "c"}, "op", 3, "e", "p", "x", "r", "o", "t");
  Stats::Upload59Statistics("9", std::vector<std::string>{"only"}, "op", 3, "e", "p", "x", "r", "o", "t");
  EXPECT_EQ(Calls("upload105Statistics")[0], (json{544, "a000", "obj", "tab", "entry", "rel", "ad1"}));
  EXPECT_EQ(Calls("upload101Statistics")[0], (json{2175, "op", "obj", "entry", "tab", true}));
  auto p59 = Calls("upload59Statistics");
  ASSERT_EQ(p59.size(), 2u);
  EXPECT_EQ(p59[0], (json{"9", "a#b#c", "op", 3, "e", "p", "x", "r", "o", "t"}));
  EXPECT_EQ(p59[1][1], "only");
}

TEST_F(Statistics, EachRecordIsOneJsonLineWithKeysRedacted) {
  CompanySDKInterfaces::BuySDK::Init(2174, "468", "SECRETPRODUCTKEY00000001", "SECRETACCESSKEY00000000000000001", false);
  CompanySDKInterfaces::ABTest::Fectch("ABTestManager", "OnFetchFinish", {3, 4}, 1, "organic");
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  // nlohmann::json turns a brace list into an object when every element is a pair that starts with
  // a string, so this is an object with three keys, while the list under "args" stays an array.
  EXPECT_EQ(events[0], (json{{"class", "com.korv.companysdk.buysdk.KorvBuySDKManager"},
                             {"method", "init"},
                             {"args", {2174, "468", "<redacted>", "<redacted>", false}}}));
  EXPECT_EQ(events[1]["args"], (json{"ABTestManager", "OnFetchFinish", {3, 4}, 1, "organic"}));
  // The raw file is searched as well as the parsed records, so a key written anywhere in it would
  // be found. Both test keys begin with the searched word.
  std::ifstream in(host::EventsPath(*eng));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("SECRET"), std::string::npos);
}

// A run killed mid-line leaves the file torn; the next record used to be glued onto it and lost.
TEST_F(Statistics, ARecordAfterATornLineStartsALineOfItsOwn) {
  const std::string path = saveDir + "/torn.jsonl";
  { std::ofstream(path, std::ios::binary) << R"({"class":"a","method":"b","args":[]})" "\n" R"({"class":"x","met)"; }
  {
    // The file now ends in half a record without a newline, so the log has to end that line before
    // its first append. The inner scope closes the log before the file is read back.
    host::EventLog log(path);
    log.Append("c", "first", {int32_t(1)});
    log.Append("c", "second", {});
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // One whole line, the torn one and the two new records.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], R"({"class":"x","met)") << "the torn line is left as it was";
  EXPECT_EQ(json::parse(lines[2])["method"], "first");
  EXPECT_EQ(json::parse(lines[3])["method"], "second");
}

TEST_F(Statistics, AFileThatCannotBeWrittenIsLoggedOnce) {
  engine::Log::SetCapture(true);
  engine::Log::TakeCaptured();
  {
    host::EventLog log("/dev/full");  // every write fails: no space left on device
    for (int i = 0; i < 5; ++i) log.Append("c", "m", {int32_t(i)});
  }
  const std::string logged = engine::Log::TakeCaptured();
  engine::Log::SetCapture(false);
  size_t lines = 0;
  // Counts occurrences: stepping one past each match keeps the search from finding the same one
  // again.
  for (size_t at = 0; (at = logged.find("cannot append to", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 1u) << logged;
}

TEST_F(Statistics, OnlyTheFirstLaunchReportsANewUser) {
  CompanySDK::Instance()->Init(false);
  EXPECT_EQ(Calls("upload19Statistics"), (std::vector<json>{json{true, "200"}}));
  Relaunch();
  CompanySDK::Instance()->Init(false);
  EXPECT_EQ(Calls("upload19Statistics").back(), (json{false, "200"}));
  // The fallback is 1, so reading 0 proves that the flag was really stored.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("CompanySDK.IsNewUser", 1), 0);
}

// The installation is fresh here, so the argument alone decides, not the stored flag.
TEST_F(Statistics, AnOldUserIsNeverNew) {
  CompanySDK::Instance()->Init(true);
  EXPECT_EQ(Calls("upload19Statistics"), (std::vector<json>{json{false, "200"}}));
}

TEST_F(Statistics, Protocol19RepeatsOnlyWhenTheLastReportIsOverEightHoursOld) {
  // The report clock follows game time from a base, so the test can reach eight hours quickly.
  const int64_t base = 1'710'000'000'000;
  CompanySDK::s_TimeSource = [this, base] { return base + int64_t(eng->time().unscaledTime() * 1000 * 60); };
  // A launch 7 h 59 min after the last report still reports at start.
  engine::PlayerPrefs::SetInt("CompanySDK.LastUpload19Time", int32_t(base / 1000 - (8 * 3600 - 60)));
  CompanySDK::Instance()->Init(false);
  EXPECT_EQ(Calls("upload19Statistics").size(), 1u);
  // Game seconds run 60 times faster on this clock: 8 h are 480 game seconds.
  eng->RunSeconds(470);
  // 470 game seconds are 7 h 50 min on this clock. Measured from the old stamp, eight hours would
  // have passed after one game second, so the report at start must have renewed the stamp.
  EXPECT_EQ(Calls("upload19Statistics").size(), 1u);
  eng->RunSeconds(60);
  // At 530 game seconds, 8 h 50 min after the start, exactly one more report has gone out.
  EXPECT_EQ(Calls("upload19Statistics").size(), 2u);
}

}  // namespace
