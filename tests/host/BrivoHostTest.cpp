// The cash-reward host stand-in through the game's own client: answers after the latency and in
// order, failures from the settings, cached figures, and calls a broken caller might make.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Input.h"
#include "engine/Paths.h"
#include "engine/UI.h"
#include "host/BrivoHost.h"
#include "tests/host/MoneyFixture.h"

using namespace moneytest;
using Bridge = CompanySDKInterfacesBrivo;

namespace {

class BrivoHostTest : public MoneyTest {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    RegisterHosts();
    brivo = host::BrivoHost::Current();
    sdk = BrivoSDK::Instance();
  }
  void Start() {
    Bridge::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
    eng->RunSeconds(0.5);
  }
  host::BrivoHost* brivo = nullptr;
  BrivoSDK* sdk = nullptr;
};

TEST_F(BrivoHostTest, NothingWorksBeforeTheStartUpCall) {
  EXPECT_FALSE(Bridge::IsSDKReady());
  EXPECT_EQ(Bridge::GetCash(), -1.f);
  EXPECT_EQ(Bridge::GetBrivoUserId(), "-1");
  std::vector<bool> got;
  sdk->UpdateUserInfo([&](bool ok) { got.push_back(ok); });
  sdk->LaunchEvent(61, [&](bool ok, const CustomEventResult&) { got.push_back(ok); });
  eng->RunSeconds(0.5);
  EXPECT_EQ(got, (std::vector<bool>{false, false}));
  EXPECT_TRUE(brivo->service().Credits().empty());
}

// The not-ready code used to be lost under a generic "0" for every request.
TEST_F(BrivoHostTest, ALaunchBeforeTheStartUpCallAnswersNotReady) {
  int32_t code = 0;
  sdk->LaunchEvent(61, [&](bool ok, const CustomEventResult& r) { code = ok ? 1 : r.ErrorCode; });
  eng->RunSeconds(0.5);
  EXPECT_EQ(code, CustomEventResult::NO_AVAILABLE_DATA);
}

// A real service settles every request it received; the client's next refresh shows the credit.
TEST_F(BrivoHostTest, AnEventTheAppDidNotLiveToHearIsPaidAndShownAfterTheRestart) {
  Start();
  eng->settings().Set("brivo.latency_seconds", "5");
  sdk->LaunchEvent(61);
  eng->RunSeconds(0.5);
  ASSERT_EQ(brivo->service().Credits().size(), 1u);
  // The app stops before the answer: a new host library starts on the same ledger.
  RegisterHosts();
  brivo = host::BrivoHost::Current();
  auto rows = brivo->service().Credits();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, "answered");
  EXPECT_EQ(rows[0].answer, "1,4,0.1");
  eng->settings().Set("brivo.latency_seconds", "0.05");
  Start();
  sdk->UpdateUserInfo();
  eng->RunSeconds(0.5);
  EXPECT_FLOAT_EQ(BrivoSDK::GetCash(), 0.1f);
}

// A lucky-draw prize still unanswered when the app stops is settled at the next start at its own
// row's payout: the table is in place before anything is settled.
TEST_F(BrivoHostTest, APrizeInFlightAtAStopIsSettledAtItsOwnRowsPayout) {
  auto table = nlohmann::json::parse(std::ifstream(engine::Paths::DataDir() + "/JsonFile/LuckyDrawReward.json"),
                                     nullptr, false);
  ASSERT_TRUE(table.is_array());
  // The first cash row and the first coin row of another amount than the built-in 100 coins,
  // with the answers their rows promise.
  std::map<int, std::string> expected;  // event -> answer
  bool cash = false, coins = false;
  for (const auto& row : table) {
    const int id = row["id"].get<int>();
    const double value = row["value"].get<double>();
    if (id < 19 || id > 59) continue;
    if (row["reward_type"].get<int>() == 1 && !cash) {
      cash = true;
      expected[id] = "1,4," + host::BrivoService::FormatMicros(std::llround(value * 1e6));
    } else if (row["reward_type"].get<int>() != 1 && !coins && value != 100) {
      coins = true;
      expected[id] = "1,5," + std::to_string(std::llround(value));
    }
  }
  ASSERT_TRUE(cash && coins);
  Start();
  eng->settings().Set("brivo.latency_seconds", "1000");
  for (const auto& [event, answer] : expected) sdk->LaunchEvent(event);
  eng->RunSeconds(0.5);
  ASSERT_EQ(brivo->service().Credits().size(), 2u);
  for (const auto& c : brivo->service().Credits()) EXPECT_EQ(c.status, "pending");
  // A plain stop: the next start's library settles both.
  RegisterHosts();
  brivo = host::BrivoHost::Current();
  auto rows = brivo->service().Credits();
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& r : rows) {
    SCOPED_TRACE("event " + std::to_string(r.event));
    EXPECT_EQ(r.status, "answered");
    EXPECT_EQ(r.answer, expected[r.event]);
  }
}

// A damaged ledger: the service is down, and the client keeps showing what it last knew.
TEST_F(BrivoHostTest, ADamagedLedgerNeverOverwritesTheShownBalance) {
  Start();
  brivo->service().SetPayout(90, {4, 1.9, 0, 0, 0});
  sdk->LaunchEvent(90);
  SettleAnswers();
  ASSERT_FLOAT_EQ(BrivoSDK::GetCash(), 1.9f);
  const std::string user = Bridge::GetBrivoUserId();
  eng->host().Unregister(host::BrivoHost::kClassName);  // closes the ledger
  std::filesystem::remove(eng->saveDir() + "/ledger.sqlite3.good");  // no copy to go back to
  {
    std::fstream f(eng->saveDir() + "/ledger.sqlite3", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096 * 2);
    const std::string junk(4096 * 3, '\x5a');
    f.write(junk.data(), std::streamsize(junk.size()));
  }
  RegisterHosts();
  brivo = host::BrivoHost::Current();
  EXPECT_FALSE(brivo->service().ok());
  Start();
  EXPECT_FALSE(Bridge::IsSDKReady());
  std::vector<bool> got;
  sdk->UpdateUserInfo([&](bool ok) { got.push_back(ok); });
  eng->RunSeconds(3);
  EXPECT_EQ(got, std::vector<bool>{false});
  EXPECT_FLOAT_EQ(BrivoSDK::GetCash(), 1.9f);
  EXPECT_EQ(Bridge::GetBrivoUserId(), "-1") << "no new account";
}

TEST_F(BrivoHostTest, AnswersComeAfterTheLatencyAndInTheOrderAsked) {
  Start();
  EXPECT_TRUE(Bridge::IsSDKReady());
  eng->settings().Set("brivo.latency_seconds", "0.5");
  std::vector<std::string> got;
  for (int event : {61, 18, 99})
    sdk->LaunchEvent(event, [&got](bool ok, const CustomEventResult& r) {
      got.push_back(ok ? r.Reward.RewardContent : "fail " + std::to_string(r.ErrorCode));
    });
  eng->RunSeconds(0.4);
  EXPECT_TRUE(got.empty());
  eng->RunSeconds(0.2);
  EXPECT_EQ(got, (std::vector<std::string>{"0.1", "2", "fail -10001"}));
  // The figures the client reads are those of the last refresh.
  EXPECT_EQ(Bridge::GetCash(), 0.f);
  sdk->UpdateUserInfo();
  eng->RunSeconds(0.6);
  EXPECT_FLOAT_EQ(Bridge::GetCash(), 2.1f);
  EXPECT_FLOAT_EQ(BrivoSDK::GetCash(), float(brivo->service().Cash()));
  EXPECT_EQ(BrivoSDK::GetCountry(), "US");
  EXPECT_EQ(Bridge::GetBrivoUserId(), brivo->service().userId());
}

TEST_F(BrivoHostTest, AFailingServiceCreditsNothing) {
  eng->settings().Set("brivo.failure_rate", "1");
  Start();
  EXPECT_FALSE(BrivoSDK::IsUpdateSuccess());
  int failures = 0;
  for (int i = 0; i < 5; ++i)
    sdk->LaunchEvent(61, [&](bool ok, const CustomEventResult& r) { failures += !ok && r.ErrorCode == -10001; });
  SettleAnswers();
  EXPECT_EQ(failures, 5);
  EXPECT_EQ(brivo->service().CashMicros(), 0);
  for (auto& row : brivo->service().Credits()) EXPECT_EQ(row.kind, 0);
}

TEST_F(BrivoHostTest, LocalCurrencyFromTheSettings) {
  eng->settings().Set("brivo.country", "de");
  eng->settings().Set("brivo.currency_flag", "€");
  eng->settings().Set("brivo.dollar_rate", "0.92");
  eng->settings().Set("brivo.local_currency", "0.92");
  RegisterHosts();  // a host library configured for Germany
  brivo = host::BrivoHost::Current();
  Start();
  sdk->LaunchEvent(1);
  SettleAnswers();
  sdk->UpdateUserInfo();
  eng->RunSeconds(0.5);
  EXPECT_EQ(BrivoSDK::GetCountry(), "DE");
  EXPECT_EQ(BrivoSDK::GetCurrencyFlag(), "€");
  EXPECT_FLOAT_EQ(BrivoSDK::GetDollarCurrencyRate(), 0.92f);
  EXPECT_FLOAT_EQ(BrivoSDK::GetCash(), 0.46f);
}

TEST_F(BrivoHostTest, GoodsAndWithdrawalsThroughTheClient) {
  Start();
  brivo->service().SetPayout(90, {4, 6.0, 0, 0, 0});
  sdk->LaunchEvent(90);
  bool goods = false, withdrawn = false;
  sdk->UpdateGoodsInfo([&](bool ok) { goods = ok; });
  SettleAnswers();
  ASSERT_TRUE(goods);
  ASSERT_FALSE(sdk->GetGoodsInfo(2)->empty());
  const Goods& card = sdk->GetGoodsInfo(2)->front();
  sdk->WithdrawMoney(card.Id, "player@mail.example", "Kim", [&](bool ok) { withdrawn = ok; });
  eng->RunSeconds(0.5);
  EXPECT_TRUE(withdrawn);
  EXPECT_NEAR(brivo->service().Cash(), 1.0, 1e-9);
  EXPECT_EQ(sdk->GetGoodsRecovery(), 1);
}

TEST_F(BrivoHostTest, MalformedCallsAreAnsweredAsFailuresWithoutHarm) {
  Start();
  auto& bridge = eng->host();
  const std::string cls = host::BrivoHost::kClassName;
  bridge.CallStatic(cls, "launchEvent", {std::string("61"), std::string("BrivoSDK"), std::string("OnLaunchEventFinish")});
  bridge.CallStatic(cls, "launchEvent", {int32_t(61)});  // nowhere to answer
  bridge.CallStatic(cls, "Redeem", {std::string("BrivoSDK"), std::string("OnRedeemFinish"), true});
  bridge.CallStatic(cls, "consume", {int32_t(1)});
  bridge.CallStatic(cls, "noSuchMethod", {engine::NullString{}, std::vector<int32_t>{1, 2}});
  std::vector<std::string> answers;
  sdk->OnRedeemFinishAction = [&](bool ok) { answers.push_back(ok ? "redeem ok" : "redeem failed"); };
  BrivoSDK::s_EventObserver = [&](int32_t, bool ok, const CustomEventResult& r) {
    answers.push_back(ok ? "event ok" : "event " + std::to_string(r.ErrorCode));
  };
  // An unreadable event call gets no answer, so the client's own event keeps its answer.
  sdk->LaunchEvent(61);
  SettleAnswers();
  EXPECT_EQ(answers, (std::vector<std::string>{"redeem failed", "event ok"}));
  EXPECT_EQ(brivo->service().CashMicros(), 100000);
}

}  // namespace

namespace {

TEST_F(BrivoHostTest, PagesCoverTheGameWithTheBalancesUntilClosed) {
  Start();
  sdk->LaunchEvent(18);
  SettleAnswers();
  int exits = 0;
  sdk->OpenCashOut([&] { ++exits; });
  eng->RunFrames(2);
  EXPECT_EQ(brivo->page(), "cashout");
  engine::GameObject* close = engine::UI::FindActiveByName("brivoCloseBtn");
  ASSERT_NE(close, nullptr);
  auto* cash = engine::UI::FindActiveByName("brivoCash");
  ASSERT_NE(cash, nullptr);
  EXPECT_EQ(cash->GetComponent<engine::Text>()->text(), "$2.00");
  // The player taps the close button.
  engine::Vec2 at;
  ASSERT_TRUE(engine::UI::ScreenCenterOf(close, &at));
  at.y = float(eng->config().height) - at.y;  // the platform reports y down from the top
  eng->input().QueuePointerDown(at);
  eng->RunFrames(1);
  eng->input().QueuePointerUp(at);
  eng->RunFrames(2);
  EXPECT_EQ(brivo->page(), "");
  EXPECT_EQ(engine::UI::FindActiveByName("brivoCloseBtn"), nullptr);
  eng->RunSeconds(1);
  EXPECT_EQ(exits, 1);  // the client's exit action, one second after opening
}

}  // namespace
