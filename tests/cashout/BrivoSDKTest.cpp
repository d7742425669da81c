// The cash-reward client against a scripted host: local copies, answer handling, the order of
// event completions, goods, order ids, pages, and the bridge's conversions of host answers.
#include <gtest/gtest.h>

#include <regex>
#include <tuple>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Prefs.h"
#include "tests/host/MoneyFixture.h"

using namespace moneytest;
namespace Prefs = engine::PlayerPrefs;

namespace {

// Gives each test a ScriptedHost registered under the bridge's host class name. Requests are
// recorded in host->calls and immediate reads come from host->answers, but the later "finished"
// messages are not produced by the script: a test has to send them itself with Answer().
class BrivoSDKTest : public MoneyTest {
 protected:
  // The base SetUp has to come first because eng is used right after it. The host is registered
  // before the client is fetched, so a host call made from then on finds the script.
  void SetUp() override {
    MoneyTest::SetUp();
    host = std::make_shared<ScriptedHost>();
    eng->host().Register(CompanySDKInterfacesBrivo::kHostClass, host);
    sdk = BrivoSDK::Instance();
    eng->RunFrames(1);
  }
  // Plays the host reporting back: "BrivoSDK" is the same callback object name the client passes
  // in its requests. The two frames let the message be handled before the caller checks anything.
  void Answer(const std::string& method, const std::string& text) {
    eng->host().SendMessage("BrivoSDK", method, text);
    eng->RunFrames(2);
  }
  std::shared_ptr<ScriptedHost> host;
  BrivoSDK* sdk = nullptr;
};

TEST_F(BrivoSDKTest, FreshInstallReadsTheDefaults) {
  EXPECT_EQ(BrivoSDK::GetCash(), 0.f);
  EXPECT_EQ(BrivoSDK::GetCoin(), 0);
  EXPECT_EQ(BrivoSDK::GetCurrencyFlag(), "$");
  EXPECT_EQ(BrivoSDK::GetCountry(), "US");
  EXPECT_EQ(BrivoSDK::GetDollarCurrencyRate(), 1.f);
  EXPECT_EQ(BrivoSDK::GetLocalCurrency(), 1.f);
  EXPECT_FALSE(BrivoSDK::IsUpdateSuccess());
  // A default passed by the caller wins over the built-in 0 when nothing is stored.
  EXPECT_EQ(BrivoSDK::GetCash(3.5f), 3.5f);
}

TEST_F(BrivoSDKTest, UserInfoAnswerStoresTheHostFigures) {
  // Cash travels as text and coins as an integer, so both conversions are covered. The lower-case
  // "de" is deliberate: it has to come back as "DE".
  host->answers = {{"GetCash", S("12.5")}, {"GetCoin", I(300)}, {"getCountry", S("de")}, {"GetCurrencyFlag", S("€")}};
  std::vector<bool> once, standing;
  // Two kinds of listener are compared: the static action stays registered over both answers,
  // while the completion given to UpdateUserInfo belongs to that one request.
  sdk->SetUpdateUserStaticAction([&](bool ok) { standing.push_back(ok); });
  sdk->UpdateUserInfo([&](bool ok) { once.push_back(ok); });
  // An assertion that stops the test, because calls.back() on an empty list is undefined.
  ASSERT_FALSE(host->calls.empty());
  EXPECT_EQ(host->calls.back().first, "UpdateUserInfo");
  EXPECT_EQ(host->calls.back().second, (engine::HostArgs{std::string("BrivoSDK"), std::string("OnUpdateUserInfoFinish")}));
  Answer("OnUpdateUserInfoFinish", "1");
  Answer("OnUpdateUserInfoFinish", "1");  // the one-shot completion is gone; the listener stays
  EXPECT_EQ(once, std::vector<bool>{true});
  EXPECT_EQ(standing, (std::vector<bool>{true, true}));
  EXPECT_EQ(BrivoSDK::GetCash(), 12.5f);
  EXPECT_EQ(BrivoSDK::GetCoin(), 300);
  EXPECT_EQ(BrivoSDK::GetCountry(), "DE");
  EXPECT_EQ(BrivoSDK::GetCurrencyFlag(), "€");
  EXPECT_TRUE(BrivoSDK::IsUpdateSuccess());
}

TEST_F(BrivoSDKTest, FailedOrEmptyUserInfoStoresNothing) {
  // The script holds good figures although the answer will be "0", so defaults afterwards prove
  // that a failed answer keeps the client from storing them.
  host->answers = {{"GetCash", S("12.5")}, {"GetCoin", I(3)}, {"getCountry", S("de")}};
  std::vector<bool> got;
  sdk->UpdateUserInfo([&](bool ok) { got.push_back(ok); });
  Answer("OnUpdateUserInfoFinish", "0");
  EXPECT_EQ(got, std::vector<bool>{false});
  EXPECT_EQ(BrivoSDK::GetCash(), 0.f);
  EXPECT_EQ(BrivoSDK::GetCountry(), "US");

  // A successful answer with values the host does not have ("-1", negative, empty).
  host->answers = {{"GetCash", S("-1")}, {"GetCoin", I(-7)}, {"getCountry", S("")}, {"GetCurrencyFlag", S("-1")}};
  sdk->UpdateUserInfo();
  Answer("OnUpdateUserInfoFinish", "1");
  // The answer was "1", yet without one usable figure the update does not count as a success.
  EXPECT_FALSE(BrivoSDK::IsUpdateSuccess());
  EXPECT_EQ(BrivoSDK::GetCoin(), 0);
  EXPECT_EQ(BrivoSDK::GetCurrencyFlag(), "$");
  // Checks the key itself, because a stored 0 would read the same as the default.
  EXPECT_FALSE(Prefs::HasKey(BrivoSDK::KeyLocalBrivoCash));
}

TEST_F(BrivoSDKTest, CurrencyAnswerStoresOnlyPositiveFigures) {
  // One usable figure among three: 7.1 is stored, while 0 and -1 are turned down and read back as
  // 1. The completion still gets true, since it reports the answer and not each figure.
  host->answers = {{"getDollarCurrencyRate", S("7.1")}, {"getScale", S("0")}, {"getLocalCurrency", S("-1")}};
  bool got = false;
  sdk->UpdateCurrencyInfo([&](bool ok) { got = ok; });
  Answer("OnUpdateCurrencyInfoFinish", "1");
  EXPECT_TRUE(got);
  EXPECT_TRUE(sdk->bUpdateRateSuccess);
  EXPECT_FLOAT_EQ(BrivoSDK::GetDollarCurrencyRate(), 7.1f);
  EXPECT_EQ(BrivoSDK::GetScale(), 1.f);
  EXPECT_EQ(BrivoSDK::GetLocalCurrency(), 1.f);
}

TEST_F(BrivoSDKTest, EachEventAnswerGoesToItsOwnCompletionInOrder) {
  struct Got {
    int who;
    bool ok;
    CustomEventResult r;
  };
  std::vector<Got> got;
  // Launches events 61, 62 and 63 before any answer arrives. The captured i records which
  // completion was run, as the answers themselves do not name their event.
  for (int i = 0; i < 3; ++i)
    sdk->LaunchEvent(61 + i, [&got, i](bool ok, const CustomEventResult& r) { got.push_back({i, ok, r}); });
  // Each launch: the service statistic first, then the event with the client as callback object.
  ASSERT_EQ(host->calls.size(), 6u);
  // Two host calls per launch put launch i at indexes 2i and 2i+1, so the last one is found at 4
  // and 5.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(host->calls[2 * i].first, "uploadBrivoStatistics");
    EXPECT_EQ(host->calls[2 * i].second, (engine::HostArgs{int32_t(1), std::string(), std::string(), std::string(), std::string()}));
    EXPECT_EQ(host->calls[2 * i + 1].first, "launchEvent");
    EXPECT_EQ(host->calls[2 * i + 1].second,
              (engine::HostArgs{int32_t(61 + i), std::string("BrivoSDK"), std::string("OnLaunchEventFinish")}));
  }
  EXPECT_EQ(sdk->PendingEvents(), 3u);
  // A success reads "1,type,content" and a refusal "0,code". Here type 4 comes out as cash and
  // type 5 as coin, and the content stays text. The refusal in the middle must take its own place
  // in the queue without disturbing its neighbours.
  Answer("OnLaunchEventFinish", "1,4,0.1");
  Answer("OnLaunchEventFinish", "0,10005");
  Answer("OnLaunchEventFinish", "1,5,300");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].who, 0);
  EXPECT_TRUE(got[0].ok);
  EXPECT_EQ(got[0].r.Reward.RewardType, RewardInCustomEvent::RewardTypeCash);
  EXPECT_EQ(got[0].r.Reward.RewardContent, "0.1");
  EXPECT_EQ(got[1].who, 1);
  EXPECT_FALSE(got[1].ok);
  EXPECT_EQ(got[1].r.ErrorCode, CustomEventResult::TASK_DAILY_LIMITATION_REACHED);
  EXPECT_EQ(got[2].who, 2);
  EXPECT_EQ(got[2].r.Reward.RewardType, RewardInCustomEvent::RewardTypeCoin);
  EXPECT_EQ(got[2].r.Reward.RewardContent, "300");
  EXPECT_EQ(sdk->PendingEvents(), 0u);
}

TEST_F(BrivoSDKTest, MalformedOrUnexpectedEventAnswersFailWithoutHarm) {
  std::vector<std::pair<bool, int32_t>> got;
  sdk->LaunchEvent(1, [&](bool ok, const CustomEventResult& r) { got.push_back({ok, r.ErrorCode}); });
  sdk->LaunchEvent(2);  // no completion: its answer is still its own
  sdk->LaunchEvent(3, [&](bool ok, const CustomEventResult& r) { got.push_back({ok, r.ErrorCode}); });
  // The unreadable answer still uses up event 1, whose completion gets UNKNOW. "1,4,0.5" then
  // belongs to event 2, which has no listener; if that launch held no place, event 3 would wrongly
  // receive this success instead of the 10007 that follows.
  Answer("OnLaunchEventFinish", "1,abc");
  Answer("OnLaunchEventFinish", "1,4,0.5");
  Answer("OnLaunchEventFinish", "0,10007");
  Answer("OnLaunchEventFinish", "1,4,9");  // nobody waits for this one
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_pair(false, CustomEventResult::UNKNOW));
  EXPECT_EQ(got[1], std::make_pair(false, CustomEventResult::MONEY_NOT_ENOUGH));
}

// Answers carry no id: a launch the host never took must not stay in the queue, or every later
// answer would be handed to the event launched before it.
TEST_F(BrivoSDKTest, ALaunchTheHostNeverTookFailsAtOnceAndLeavesTheQueue) {
  std::vector<std::tuple<int, bool, int32_t>> got;
  // Builds a completion that records its own number, the outcome and the error code, with 0 in
  // place of the code on success so whole tuples can be compared.
  auto track = [&got](int who) {
    return [&got, who](bool ok, const CustomEventResult& r) { got.push_back({who, ok, ok ? 0 : r.ErrorCode}); };
  };
  EXPECT_TRUE(sdk->LaunchEvent(61, track(0)));
  host->answers["launchEvent"] = engine::HostResult::Failed();  // the host refuses the call outright
  EXPECT_FALSE(sdk->LaunchEvent(62, track(1)));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::make_tuple(1, false, CustomEventResult::NO_AVAILABLE_DATA)) << "told at once";
  host->answers.erase("launchEvent");
  EXPECT_TRUE(sdk->LaunchEvent(63, track(2)));
  EXPECT_EQ(sdk->PendingEvents(), 2u);
  // Launches 0 and 2 are the two still waiting, so they take these answers in that order. Had the
  // refused launch 1 stayed queued, the 10005 would have gone to it and launch 2 would wait
  // forever.
  Answer("OnLaunchEventFinish", "1,4,0.1");
  Answer("OnLaunchEventFinish", "0,10005");
  EXPECT_EQ(got, (std::vector<std::tuple<int, bool, int32_t>>{
                     {1, false, CustomEventResult::NO_AVAILABLE_DATA}, {0, true, 0}, {2, false, 10005}}));
  // No host library at all: the same.
  eng->host().Unregister(CompanySDKInterfacesBrivo::kHostClass);
  // Launch 3 is refused for want of a host: its completion makes the fourth entry and nothing is
  // queued.
  EXPECT_FALSE(sdk->LaunchEvent(64, track(3)));
  EXPECT_EQ(sdk->PendingEvents(), 0u);
  EXPECT_EQ(got.size(), 4u);
}

// A failed refresh used to be the last: the balance shown stayed behind the ledger for good.
TEST_F(BrivoSDKTest, AFailedRefreshIsTriedAgainAfterOneTwoFourUpToSixtyFourSeconds) {
  host->answers = {{"GetCash", S("0.23")}};
  auto refreshes = [&] {
    int n = 0;
    for (auto& c : host->calls) n += c.first == "UpdateUserInfo";
    return n;
  };
  sdk->UpdateUserInfo();
  std::vector<double> at;
  int seen = 0;
  const int kFailures = 9;
  // Answers each new refresh as soon as it is seen, noting its time: the first nine with "0", the
  // tenth with "1". The delays between them add up to 255 s, so the bound of 400 leaves room.
  eng->RunUntil([&] {
    while (seen < refreshes()) {
      ++seen;
      at.push_back(eng->time().time());
      eng->host().SendMessage("BrivoSDK", "OnUpdateUserInfoFinish", seen <= kFailures ? "0" : "1");
    }
    return seen > kFailures;
  }, 400);
  ASSERT_EQ(at.size(), size_t(kFailures + 1));
  // The gap doubles from 1 s and stays at 64 s. Three entries at 64 show that the cap holds
  // instead of growing to 128.
  const double expect[kFailures] = {1, 2, 4, 8, 16, 32, 64, 64, 64};
  for (int i = 0; i < kFailures; ++i) EXPECT_NEAR(at[size_t(i) + 1] - at[size_t(i)], expect[i], 0.1) << "retry " << i;
  // The loop ends in the same pass that sends the tenth answer, so a little more time is needed
  // before the new cash figure is stored.
  eng->RunSeconds(0.2);
  EXPECT_FLOAT_EQ(BrivoSDK::GetCash(), 0.23f);
  // Longer than three of the longest delays, so a retry left running would show in the count.
  eng->RunSeconds(200);
  EXPECT_EQ(refreshes(), kFailures + 1) << "no more tries once one succeeded";
}

TEST_F(BrivoSDKTest, EveryConfirmedCreditIsFollowedByOneRefresh) {
  auto refreshes = [&] {
    int n = 0;
    for (auto& c : host->calls) n += c.first == "UpdateUserInfo";
    return n;
  };
  sdk->LaunchEvent(61);
  sdk->LaunchEvent(62);
  Answer("OnLaunchEventFinish", "1,4,0.1");
  EXPECT_EQ(refreshes(), 1);
  Answer("OnLaunchEventFinish", "0,10005");
  EXPECT_EQ(refreshes(), 1) << "a refusal credits nothing";
  // A caller that refreshes in its completion is not doubled.
  sdk->LaunchEvent(63, [&](bool ok, const CustomEventResult&) {
    // The count goes from 1 to 2. A 3 would mean that the client's own refresh was added to the
    // one made here.
    if (ok) sdk->UpdateUserInfo();
  });
  Answer("OnLaunchEventFinish", "1,4,0.01");
  EXPECT_EQ(refreshes(), 2);
}

TEST_F(BrivoSDKTest, GoodsAnswerFillsTheThreeSets) {
  // Commas separate the goods and bars their fields, so a comma inside a description is written
  // "[comma]". In this data the last field matches the set each item lands in: item 1 ends in 2,
  // item 2 in 1 and item 3 in 0.
  host->answers = {{"isGoodsInfoValid", B(true)},
                   {"getGoodsInfo", S("1|1|A|a|5|0|x[comma]y|3|2,2|3|B|b|0|10|z|4|1,3|1|C|c|1|1|w|1|0")}};
  int calls = 0;
  sdk->UpdateGoodsInfo([&](bool ok) { calls += ok; });
  Answer("OnUpdateGoodsInfoFinish", "1");
  Answer("OnUpdateGoodsInfoFinish", "1");  // the goods completion is kept
  EXPECT_EQ(calls, 2);
  // Still one item after two identical answers: the sets are refilled, not appended to.
  ASSERT_EQ(sdk->GetGoodsInfo(2)->size(), 1u);
  EXPECT_EQ(sdk->GetGoodsInfo(2)->at(0).Des, "x,y");
  EXPECT_EQ(sdk->GetGoodsInfo(1)->at(0).Id, 2);
  EXPECT_EQ(sdk->GetGoodsInfo(0)->at(0).Id, 3);
  // A number without a set gives a null pointer, so callers with an unchecked number must test the
  // result.
  EXPECT_EQ(sdk->GetGoodsInfo(5), nullptr);
}

TEST_F(BrivoSDKTest, WithdrawAndRedeemPassTheirArgumentsInHostOrder) {
  // Redeem and withdrawal share one seven-place argument list that starts with the callback object
  // and method. They differ in the fourth place, 2 here and 1 for a withdrawal, and a redeem
  // leaves the account and name places as empty strings.
  sdk->Redeem(4, nullptr);
  EXPECT_EQ(host->calls.back().second,
            (engine::HostArgs{std::string("BrivoSDK"), std::string("OnRedeemFinish"), int32_t(4), int32_t(2),
                              std::string(), int32_t(1), std::string()}));
  bool done = false;
  sdk->WithdrawMoney(3, "player@mail.example", "Kim", [&](bool ok) { done = ok; });
  EXPECT_EQ(host->calls.back().second,
            (engine::HostArgs{std::string("BrivoSDK"), std::string("OnWithdrawMoneyFinish"), int32_t(3), int32_t(1),
                              std::string("player@mail.example"), int32_t(1), std::string("Kim")}));
  Answer("OnWithdrawMoneyFinish", "1");
  EXPECT_TRUE(done);
}

TEST_F(BrivoSDKTest, ConsumeOrderIdsAreUserTimeAndSixLetters) {
  host->answers = {{"getDid", S("BV0012345678")}};
  std::regex letters("^[A-Z]{6}$");
  // The output is random, so one lucky match proves little; twenty tries make a stray character
  // likely to show.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(std::regex_match(BrivoSDK::GenerateRandomString(6), letters));
  std::vector<bool> got;
  sdk->Consume("1.5", 1, "7", 2, [&](bool ok) { got.push_back(ok); });
  auto& c = host->calls.back();
  ASSERT_EQ(c.first, "consume");
  // get_if gives null for another type, which the assertion reports, where std::get would throw.
  auto* order = std::get_if<std::string>(&c.second[0]);
  ASSERT_NE(order, nullptr);
  // The id is the host's user id, ten digits and six capitals, joined by dashes. A Unix time in
  // seconds has ten digits until the year 2286.
  EXPECT_TRUE(std::regex_match(*order, std::regex("^BV0012345678-[0-9]{10}-[A-Z]{6}$"))) << *order;
  // A "2" also counts as success here, not just "1".
  Answer("OnConsumeFinish", "2");
  Answer("OnConsumeFinish", "0");  // the completion was used up by the first answer
  EXPECT_EQ(got, std::vector<bool>{true});
}

TEST_F(BrivoSDKTest, PagesRunTheirExitActionOneSecondLater) {
  int exits = 0;
  sdk->OpenCashOut([&] { ++exits; });
  EXPECT_EQ(host->calls.back().first, "openCashOut");
  // 0.9 s and then 1.1 s bracket the one-second delay from both sides.
  eng->RunSeconds(0.9);
  EXPECT_EQ(exits, 0);
  eng->RunSeconds(0.2);
  EXPECT_EQ(exits, 1);
  // The timed run does not use up the action: the first exit notification runs it again, which
  // makes two, and the second finds nothing left to run.
  Answer("OnReceiveBrivoNotification", "CSGiftExitNotificationName");
  Answer("OnReceiveBrivoNotification", "CSGiftExitNotificationName");  // cleared after the first
  EXPECT_EQ(exits, 2);
}

TEST_F(BrivoSDKTest, StartUpCallPassesTenArgumentsAndStartsTheClient) {
  // The flag is static and outlives a test, so it is cleared to make the later check for true mean
  // something.
  CompanySDKInterfacesBrivo::Android::DidInit = false;
  CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K2", "S2");
  EXPECT_TRUE(CompanySDKInterfacesBrivo::Android::DidInit);
  ASSERT_EQ(host->calls.back().first, "init");
  EXPECT_EQ(host->calls.back().second,
            (engine::HostArgs{std::string("468"), std::string("460"), int32_t(544), int32_t(1), std::string("K"),
                              std::string("S"), false, false, std::string("K2"), std::string("S2")}));
  // The two refreshes follow a moment after Init and not inside it. Host method names are matched
  // exactly, down to the differing case of their first letters.
  eng->RunSeconds(0.2);
  auto m = host->Methods();
  EXPECT_EQ(std::vector<std::string>(m.end() - 2, m.end()), (std::vector<std::string>{"UpdateUserInfo", "updateCurrencyInfo"}));
}

TEST_F(BrivoSDKTest, StoredFiguresThatAreNotNumbersReadAsTheDefault) {
  // A decimal comma makes the whole text invalid. Reading just the leading digits would give 12
  // instead of the default.
  Prefs::SetString(BrivoSDK::KeyLocalBrivoCash, "12,5");
  Prefs::SetString(BrivoSDK::KeyLocalBrivoDollarCurrencyRate, "");
  EXPECT_EQ(BrivoSDK::GetCash(), 0.f);
  EXPECT_EQ(BrivoSDK::GetDollarCurrencyRate(), 1.f);
}

struct BridgeCase {
  engine::HostResult answer;
  float cash;
};

TEST_F(BrivoSDKTest, BridgeTurnsMissingValuesIntoMinusOneOrEmpty) {
  // The literal "-1", no value, letters and an empty text all end as -1, so callers have a single
  // "not available" figure to test for.
  const BridgeCase cases[] = {{S("-1"), -1.f}, {S("12.5"), 12.5f}, {engine::HostResult{}, -1.f}, {S("abc"), -1.f}, {S(""), -1.f}};
  for (const auto& c : cases) {
    host->answers["GetCash"] = c.answer;
    EXPECT_EQ(CompanySDKInterfacesBrivo::GetCash(), c.cash);
  }
  // A negative count is not passed through: -7 becomes the same -1 that marks a missing value.
  host->answers["GetCoin"] = I(-7);
  EXPECT_EQ(CompanySDKInterfacesBrivo::GetCoin(), -1);
  host->answers["GetCoin"] = I(42);
  EXPECT_EQ(CompanySDKInterfacesBrivo::GetCoin(), 42);
  host->answers.erase("getCountry");
  EXPECT_EQ(CompanySDKInterfacesBrivo::getCountry(), "");
  host->answers["GetCurrencyFlag"] = S("-1");
  EXPECT_EQ(CompanySDKInterfacesBrivo::GetCurrencyFlag(), "");
  // No host library at all: not ready, and the client's reads stay on their defaults.
  eng->host().Unregister(CompanySDKInterfacesBrivo::kHostClass);
  EXPECT_FALSE(CompanySDKInterfacesBrivo::IsSDKReady());
  EXPECT_EQ(CompanySDKInterfacesBrivo::GetCash(), -1.f);
}

}  // namespace
