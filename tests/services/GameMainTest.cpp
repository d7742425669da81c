// The bootstrap: the exact order of its start-up host calls, the player's classification and its
// re-checks, the daily refresh routine, focus time, the recommend-dialog entry and the cash-out
// entry points.
#include <gtest/gtest.h>

#include "cashout/BrivoSDK.h"
#include "engine/Prefs.h"
#include "rewards/PropCtrl.h"
#include "services/GameMain.h"
#include "tests/host/MoneyFixture.h"

using namespace moneytest;
using nlohmann::json;

namespace {

struct Entry {
  std::string cls, method;
  engine::HostArgs args;
};

// Sits in front of a stand-in and writes down every call in one shared list.
class Recorder : public engine::HostClass {
 public:
  Recorder(std::string name, std::shared_ptr<engine::HostClass> inner, std::vector<Entry>* log)
      : name_(std::move(name)), inner_(std::move(inner)), log_(log) {}
  // The entry is written before the call is passed on, so the log keeps the order in which calls
  // were made, even if the inner class makes further calls of its own.
  engine::HostResult Call(const std::string& method, const engine::HostArgs& args) override {
    log_->push_back({name_, method, args});
    return inner_->Call(method, args);
  }

 private:
  std::string name_;
  std::shared_ptr<engine::HostClass> inner_;
  std::vector<Entry>* log_;
};

// Cuts a host class name down to a short label for the expected sequences. A name that matches
// nothing comes back unchanged, which is how the "link" entries keep theirs.
std::string Short(const std::string& cls) {
  if (cls.find("statistic") != std::string::npos) return "stats";
  if (cls.find("buysdk") != std::string::npos) return "buy";
  if (cls.find("brivosdk") != std::string::npos) return "brivo";
  if (cls.find("recommenddialog") != std::string::npos) return "dialog";
  if (cls.find("processdaemon") != std::string::npos) return "daemon";
  return cls;
}

class Bootstrap : public MoneyTest {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    RegisterHosts([this](const std::string& name, std::shared_ptr<engine::HostClass> inner) {
      return std::make_shared<Recorder>(name, std::move(inner), &log);
    });
    // Makes a link that logs itself under the class "link" with its label as the method. Links and
    // host calls thus share one sequence, and Count can find a link by its label.
    auto mark = [this](const char* what) { return [this, what] { log.push_back({"link", what, {}}); }; };
    GameMain::links().ldInitData = mark("LDDataCtrl.InitData");
    GameMain::links().ldCheckRefreshDay = mark("LDDataCtrl.CheckRefreshDay");
    GameMain::links().createAdCtrl = mark("adctrl");
    GameMain::links().startCrossPromotion = mark("CrossPromotionSdk");
    GameMain::links().mainMenuUpdateBtns = [this] { ++menuRebuilds; };
  }
  // Changes only what the host will answer. The game keeps its old classification until it asks
  // again, through UpdateChannel or its own re-check.
  void UserType(int t) { eng->settings().Set("buysdk.user_type", std::to_string(t)); }
  GameMain* Start() {
    auto* gm = engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
    return gm;
  }
  // Pass an earlier log.size() as from to see only the calls made since then.
  std::vector<std::string> Sequence(size_t from = 0) const {
    std::vector<std::string> s;
    for (size_t i = from; i < log.size(); ++i) s.push_back(Short(log[i].cls) + "." + log[i].method);
    return s;
  }
  // Matches on the method name alone, so calls of the same name on different host classes are
  // added together.
  int Count(const std::string& method) const {
    int n = 0;
    for (auto& e : log) n += e.method == method;
    return n;
  }
  std::vector<Entry> log;
  int menuRebuilds = 0;
};

// Compares the whole list, so a start-up call that is added, dropped or moved fails the test. The
// log is read directly after Start with no frame run, so the whole sequence has to finish within
// it.
TEST_F(Bootstrap, StartUpCallsTheServicesInTheirFixedOrder) {
  UserType(1);
  Start();
  EXPECT_EQ(Sequence(), (std::vector<std::string>{
                            "link.LDDataCtrl.InitData",
                            "stats.init",
                            "stats.upload19Statistics",
                            "buy.init",
                            "buy.getUserType",
                            "brivo.init",
                            "buy.getChannel",
                            "buy.getUserType",
                            "buy.getUserType",
                            "link.adctrl",
                            "stats.upload103Statistics",
                            "dialog.EnableLog",
                            "dialog.Set103ProtocolFunID",
                            "dialog.SetRecommenDialogShowIntervalTime1",
                            "dialog.SetRecommenDialogShowIntervalTime2",
                            "daemon.SetFunction",
                            "link.CrossPromotionSdk",
                            "link.LDDataCtrl.CheckRefreshDay",
                        }));
  // Finds the first call of that name outside the statistics class. For "init" that is the buy
  // SDK's, which comes before brivo's; brivo's arguments are therefore picked out separately
  // below.
  auto args = [&](const std::string& method) {
    for (auto& e : log)
      if (e.method == method && Short(e.cls) != "stats") return e.args;
    return engine::HostArgs{};
  };
  auto& st = eng->settings();
  EXPECT_EQ(args("init"), (engine::HostArgs{int32_t(2174), std::string("468"), st.GetString("company.pro_key"),
                                            st.GetString("company.access_key"), false}));
  const std::string key = st.GetString("brivo.api_key"), secret = st.GetString("brivo.api_secret");
  engine::HostArgs brivoInit;
  for (auto& e : log)
    if (Short(e.cls) == "brivo" && e.method == "init") brivoInit = e.args;
  EXPECT_EQ(brivoInit, (engine::HostArgs{std::string("468"), std::string("460"), int32_t(544), int32_t(1), key, secret,
                                         false, false, key, secret}));
  EXPECT_EQ(args("Set103ProtocolFunID"), engine::HostArgs{std::string("2176")});
  EXPECT_EQ(args("SetRecommenDialogShowIntervalTime1"), engine::HostArgs{int32_t(1440)});
  EXPECT_EQ(args("SetRecommenDialogShowIntervalTime2"), engine::HostArgs{int32_t(2880)});
  EXPECT_EQ(args("SetFunction"), (engine::HostArgs{std::string("FunctionKeyRecommenDialog"), true}));
  EXPECT_EQ(Calls("upload103Statistics"), (std::vector<json>{json{2176, "knife_enter", "", "", ""}}));
  // Then the client asks for the account, and the dialog gets its resume notice and heartbeat.
  size_t mark = log.size();
  // These calls come from the frames after start-up, so only their presence is checked, not their
  // order.
  eng->RunSeconds(0.5);
  auto later = Sequence(mark);
  for (const char* m : {"dialog.OnGameResume", "dialog.GetEnterGameByRecommenDialogFlagAndConsumeIt",
                        "dialog.HeartBeat", "brivo.UpdateUserInfo", "brivo.updateCurrencyInfo"})
    EXPECT_NE(std::find(later.begin(), later.end(), m), later.end()) << m;
  EXPECT_TRUE(BrivoSDK::IsUpdateSuccess());
  EXPECT_FALSE(GameMain::IsAppleModel());
  EXPECT_EQ(GameMain::s_Instance, engine::GameObject::Find("GameMain")->GetComponent<GameMain>());
}

TEST_F(Bootstrap, UserTypesEightAndMinusOneAreCommonUsers) {
  for (int t : {8, -1, 0, 1, 5}) {
    EXPECT_EQ(GameMain::IsCommonUserType(t), t == 8 || t == -1) << t;
    UserType(t);
    // Set to the opposite of the expected value first, so the check passes only if the start or
    // UpdateChannel really writes the flag.
    GameMain::IsCommonUser = !GameMain::IsCommonUserType(t);
    if (GameMain::s_Instance) GameMain::s_Instance->UpdateChannel();
    else Start();
    EXPECT_EQ(GameMain::IsAppleModel(), t == 8 || t == -1) << t;
  }
  // A player of the first table generation stays in money mode whatever the channel says.
  UserType(8);
  GameMain::s_Instance->UpdateChannel();
  // No UpdateChannel follows these changes, so IsAppleModel has to look at the stored version each
  // time it is called: version 1 overrides the common type 8, and version 2 lets it count again.
  engine::PlayerPrefs::SetInt("game_version", 1);
  EXPECT_FALSE(GameMain::IsAppleModel());
  engine::PlayerPrefs::SetInt("game_version", 2);
  EXPECT_TRUE(GameMain::IsAppleModel());
}

// A common user is checked again at short intervals. Twenty seconds in, the type turns to 3, and
// 0.45 seconds are enough for the next check to see it, switch the mode and rebuild the menu once.
// The routine then ends, so the count of getUserType stays still.
TEST_F(Bootstrap, ACommonUserWhoseChannelTurnsPaidIsNoticedAtTheNextCheck) {
  UserType(8);
  Start();
  EXPECT_TRUE(GameMain::IsAppleModel());
  eng->RunSeconds(20);
  UserType(3);
  eng->RunSeconds(0.45);
  EXPECT_FALSE(GameMain::IsAppleModel());
  EXPECT_EQ(menuRebuilds, 1);
  int checks = Count("getUserType");
  eng->RunSeconds(10);
  EXPECT_EQ(Count("getUserType"), checks);  // the re-check routine has ended
}

// The re-check is bounded: 51 seconds are enough to use up its 101 checks, which at half a second
// each would take 50.5. A type that changes after that goes unnoticed until something calls
// UpdateChannel.
TEST_F(Bootstrap, TheReCheckGivesUpAfter101Checks) {
  UserType(8);
  Start();
  eng->RunSeconds(51);
  UserType(3);
  eng->RunSeconds(5);
  EXPECT_TRUE(GameMain::IsAppleModel());
  EXPECT_EQ(menuRebuilds, 0);
  GameMain::s_Instance->UpdateChannel();  // only a later explicit re-read notices it
  EXPECT_FALSE(GameMain::IsAppleModel());
}

TEST_F(Bootstrap, APaidUserGetsNoReCheck) {
  UserType(1);
  Start();
  int checks = Count("getUserType");
  eng->RunSeconds(5);
  EXPECT_EQ(Count("getUserType"), checks);
}

TEST_F(Bootstrap, TheDayIsRefreshedEveryMinute) {
  Start();
  EXPECT_EQ(PropCtrl::s_LoginDays, 1);
  // Moves the calendar clock without running any frames. The new day is noticed only when the
  // engine's own minute is up, so the count is still 1 after 59 seconds and 2 after 61.
  clock.Pass(22 * 3600);
  eng->RunSeconds(59);
  EXPECT_EQ(PropCtrl::s_LoginDays, 1);
  eng->RunSeconds(2);
  EXPECT_EQ(PropCtrl::s_LoginDays, 2);
  // One call from start-up and one from the minute's refresh.
  EXPECT_EQ(Count("LDDataCtrl.CheckRefreshDay"), 2);
}

TEST_F(Bootstrap, NextDayIsReportedAfterKnifeEnterOnTheSecondDay) {
  // The start time is fixed because the result depends on the calendar day: 36 hours after 10:00
  // on 1 May is 22:00 on 2 May, the second day.
  clock.device = engine::DateTime::FromCivil(2024, 5, 1, 10, 0, 0);
  clock.Install();
  Start();
  EXPECT_TRUE(Calls("afStaitistic").empty());
  // Next launch, the following evening.
  engine::GameObject::Destroy(GameMain::s_Instance->gameObject());
  // Lets the destroyed bootstrap go before the next one starts; a GameMain created beside a live
  // one removes itself and would report nothing.
  eng->RunFrames(1);
  clock.Pass(36 * 3600);
  Start();
  std::vector<std::string> order;
  // The third argument tells the two reports apart: it is empty for knife_enter and "next_day" for
  // the other. The list therefore shows both launches entering, with next_day after the second.
  for (auto& e : Events())
    if (e["method"] == "upload103Statistics" || e["method"] == "afStaitistic") order.push_back(e["args"][2]);
  EXPECT_EQ(order, (std::vector<std::string>{"", "", "next_day"}));  // knife_enter's object, twice, then next_day
  auto enters = Calls("upload103Statistics");
  ASSERT_EQ(enters.size(), 2u);
  EXPECT_EQ(enters[1][1], "knife_enter");
}

// The first instance stays in s_Instance, and the single knife_enter shows that the copy left
// before running the start-up sequence.
TEST_F(Bootstrap, ASecondBootstrapRemovesItself) {
  GameMain* first = Start();
  engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
  eng->RunFrames(2);
  EXPECT_EQ(GameMain::s_Instance, first);
  EXPECT_EQ(Calls("upload103Statistics").size(), 1u);  // one knife_enter: the copy started nothing
}

// Gaining focus sets a mark and losing it reports the time since that mark. Nothing is sent
// without a mark or for less than a second, and the time is cut to whole seconds, so 75.6 is
// reported as "75".
TEST_F(Bootstrap, FocusTimeIsReportedWhenFocusIsLost) {
  Start();
  eng->SetFocus(false);  // no mark yet: nothing to report
  EXPECT_EQ(Calls("upload103Statistics").size(), 1u);
  eng->SetFocus(true);
  clock.Pass(0.5);
  eng->SetFocus(false);  // under a second
  EXPECT_EQ(Calls("upload103Statistics").size(), 1u);
  eng->SetFocus(true);
  clock.Pass(75.6);
  eng->SetFocus(false);
  auto quits = Calls("upload103Statistics");
  ASSERT_EQ(quits.size(), 2u);
  EXPECT_EQ(quits[1], (json{2176, "knife_quit", "75", "0.0", "$"}));
  // A second loss without a gain reports the time since the first loss.
  clock.Pass(3);
  eng->SetFocus(true);
  eng->SetFocus(false);
  EXPECT_EQ(Calls("upload103Statistics").size(), 2u);  // the gain set a fresh mark
  GameMain::ResetGameSecond();
  clock.Pass(4);
  // Each read also restarts the count: the second gives 2, the seconds since the first read, and
  // not 6.
  EXPECT_EQ(GameMain::GetGameSecond(), 4);
  clock.Pass(2);
  EXPECT_EQ(GameMain::GetGameSecond(), 2);
}

// The host's flag is consumed when it is read. Losing and regaining focus makes the game ask
// again, and the count and the knife_push report must both stay at one.
TEST_F(Bootstrap, OpeningFromTheRecommendDialogIsCountedOnce) {
  eng->settings().Set("recommend.entered", "true");
  Start();
  eng->RunFrames(3);
  eng->SetFocus(false);
  eng->SetFocus(true);
  eng->RunFrames(3);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("game_recommand"), 1);
  std::vector<json> pushes;
  for (auto& c : Calls("upload103Statistics"))
    if (c[1] == "knife_push") pushes.push_back(c);
  EXPECT_EQ(pushes, (std::vector<json>{json{2176, "knife_push", "1", "", ""}}));
}

TEST_F(Bootstrap, CashOutEntryOpensThePageWhenTheServiceIsReady) {
  std::vector<bool> banner;
  GameMain::links().showBannerAd = [&](bool on) { banner.push_back(on); };
  Start();
  GameMain::s_Instance->OnShowBrivo2();  // the host library was started by the start-up sequence
  eng->RunSeconds(1.5);
  // The banner is hidden when the page opens and shown again within the 1.5 seconds.
  EXPECT_EQ(banner, (std::vector<bool>{false, true}));
  auto cashouts = Calls("upload103Statistics");
  EXPECT_EQ(cashouts.back(), (json{2176, "knife_cashout", "", "1", ""}));
  // Without the host library nothing opens.
  eng->host().Unregister("com.korv.companysdk.brivosdk.KorvBrivoSDK");
  GameMain::s_Instance->OnShowBrivo();
  eng->RunSeconds(1.5);
  // Still the two entries from before: without the host class the entry point returns without
  // touching the banner.
  EXPECT_EQ(banner.size(), 2u);
}

}  // namespace

namespace {

// The channel.mode setting outranks the type reported by the host. In the second half the type is
// 8, a common user, so a false result can only come from "money".
TEST_F(Bootstrap, TheCommandLineModePicksThePlayerType) {
  eng->settings().Set("channel.mode", "apple");
  Start();
  EXPECT_TRUE(GameMain::IsAppleModel());
  eng->settings().Set("channel.mode", "money");
  UserType(8);
  GameMain::s_Instance->UpdateChannel();
  EXPECT_FALSE(GameMain::IsAppleModel());
}

}  // namespace
