// The ad manager and facade against the ad SDK stand-in, on a real headless engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdCtrl.h"
#include "ads/AdsHelper.h"
#include "ads/AdsManager.h"
#include "ads/MaxSdk.h"
#include "cashout/BrivoSDK.h"
#include "engine/Engine.h"
#include "engine/HostBridge.h"
#include "engine/InputScript.h"
#include "engine/Prefs.h"
#include "engine/Settings.h"
#include "host/MaxSdkHost.h"
#include "host/RegisterAll.h"
#include "services/GameMain.h"
#include "tests/common/EngineFixture.h"

using namespace engine;
using CommonCode::AdsManager;

namespace {

// One call as it crossed the host bridge, with its arguments copied so that a test can inspect
// them after the call has returned.
struct HostCall {
  std::string cls, method;
  HostArgs args;
};

// Records every call on its way to the real stand-in.
class Recorder : public HostClass {
 public:
  // The log is borrowed, not owned, so it has to outlive the recorder.
  Recorder(std::string cls, std::shared_ptr<HostClass> inner, std::vector<HostCall>* log)
      : cls_(std::move(cls)), inner_(std::move(inner)), log_(log) {}
  HostResult Call(const std::string& method, const HostArgs& args) override {
    // Logged before it is forwarded, so calls made from inside this one come after it and the log
    // keeps the order in which calls began.
    log_->push_back(HostCall{cls_, method, args});
    return inner_ ? inner_->Call(method, args) : HostResult{};
  }

 private:
  std::string cls_;
  std::shared_ptr<HostClass> inner_;
  std::vector<HostCall>* log_;
};

// A cash-reward host that is ready and counts slot pages.
class ReadyBrivo : public HostClass {
 public:
  int slots = 0;
  HostResult Call(const std::string& method, const HostArgs&) override {
    HostResult r;
    // Methods other than these two get an empty result.
    if (method == "isSDKReady") r.value = true;
    if (method == "showSlot") {
      ++slots;
      r.value = true;
    }
    return r;
  }
};

// Text and 32-bit integers compare as text; another type becomes "?" and fails the comparison with
// a readable value.
std::string Str(const HostValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  return "?";
}

class AdsTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The waits in the tests are chosen around these times: half a second to load, two seconds of
    // rewarded countdown, one of interstitial.
    eng->settings().Set("ads.load_seconds", "0.5");
    eng->settings().Set("ads.rewarded_seconds", "2");
    eng->settings().Set("ads.interstitial_seconds", "1");
    // Every class registered here is wrapped, so the log mixes SDK calls with those of other host
    // classes. A class that a test registers itself later is not recorded.
    host::RegisterAll(*eng, [this](const std::string& name, std::shared_ptr<HostClass> cls) {
      return std::make_shared<Recorder>(name, std::move(cls), &calls);
    });
    AdsHelper::Reload();
    // This flag is static and one test below leaves it true, so it is reset to keep the tests
    // independent of their order.
    GameMain::IsCommonUser = false;
  }
  // One second covers the 0.5 s load, so ads are ready on return unless the test has set a longer
  // load or a fill rate of 0. Such settings must be made before this call.
  void StartAds() {
    GameObject::Create("adctrl")->AddComponent<AdCtrl>();
    eng->RunSeconds(1.0);  // Start, loads, callbacks
  }
  host::MaxSdkHost* sdk() { return host::MaxSdkHost::Current(); }
  // Statistics events of protocol 105 with this operation code and format, in order.
  std::vector<HostCall> Stats105(const std::string& op, const std::string& format) {
    // The argument count is checked before arguments 1 and 4 are read, because other calls may
    // carry fewer. The tests use format "4" with the rewarded unit and "2" with the interstitial
    // one.
    std::vector<HostCall> out;
    for (auto& c : calls)
      if (c.method == "upload105Statistics" && c.args.size() == 7 && Str(c.args[1]) == op && Str(c.args[4]) == format)
        out.push_back(c);
    return out;
  }
  int SdkCalls(const std::string& method) {
    int n = 0;
    // The condition adds 1 for a match and 0 otherwise; the class is compared too, since the log
    // holds other classes.
    for (auto& c : calls) n += c.cls == MaxSdk::kHostClass && c.method == method;
    return n;
  }
  std::vector<HostCall> calls;
};

TEST_F(AdsTest, StartsTheSdkInOrderWithTheConfiguredIds) {
  StartAds();
  std::vector<std::string> order;
  for (auto& c : calls)
    if (c.cls == MaxSdk::kHostClass) order.push_back(c.method);
  // An assertion rather than an expectation: the range of five below would run past the end of a
  // shorter list.
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ((std::vector<std::string>(order.begin(), order.begin() + 5)),
            (std::vector<std::string>{"SetSdkKey", "InitializeSdk", "CreateBanner", "LoadRewardedAd", "LoadInterstitial"}));
  // The very first recorded call has to carry the key, whose 86 characters are the length
  // IdentifierForms accepts.
  EXPECT_EQ(Str(calls[0].args.at(0)).size(), 86u);
  auto req = Stats105("ad_requst", "4");
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(Str(req[0].args[0]), "544");
  EXPECT_EQ(Str(req[0].args[2]), AdsHelper::ADMOB_REWARDVIDEO_ID());
  EXPECT_EQ(Str(req[0].args[5]), "50");
  EXPECT_EQ(Stats105("ad_requst_re", "4").size(), 1u);
  EXPECT_EQ(Stats105("ad_requst_re", "1").size(), 1u);
}

TEST_F(AdsTest, RewardedAdWatchedToTheEndFinishesOnceAfterTheClose) {
  StartAds();
  // Counting both outcomes shows that the right one ran, that it ran once, and that the other
  // stayed silent.
  int finished = 0, failed = 0;
  AdsManager::instance()->rewardedVideo(AdsHelper::ADMOB_REWARDVIDEO_ID(), [&] { ++finished; }, [&] { ++failed; });
  ASSERT_EQ(sdk()->showing(), host::MaxSdkHost::Kind::Rewarded);
  EXPECT_FALSE(eng->hasFocus());
  eng->RunSeconds(2.2);  // past the countdown: the reward is granted
  ASSERT_TRUE(sdk()->RewardGranted());
  sdk()->CloseAd();
  int64_t closeFrame = Time::frameCount();
  int64_t finishFrame = -1;
  // The predicate notes the first frame on which the finish is visible. The extra second
  // afterwards gives a wrong second finish time to show up in the count.
  eng->RunUntil([&] {
    if (finished && finishFrame < 0) finishFrame = Time::frameCount();
    return finished > 0;
  }, 2.0);
  eng->RunSeconds(1.0);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(failed, 0);
  // Hidden arrives next frame, the close routine waits 0.25 s, the action runs a frame later.
  double after = double(finishFrame - closeFrame) / 60.0;
  // At 60 frames a second the bounds accept 16 to 20 frames: 15 frames is exactly 0.25 s and 21 is
  // exactly 0.35 s, and both fail.
  EXPECT_GT(after, 0.25);
  EXPECT_LT(after, 0.35);
  EXPECT_EQ(Stats105("f000", "4").size(), 1u);
}

TEST_F(AdsTest, RewardedAdClosedEarlyFailsOnceAndReloadsTwice) {
  StartAds();
  int finished = 0, failed = 0;
  // Loads made during start-up are subtracted, so only those caused by the early close are
  // counted.
  int loadsBefore = SdkCalls("LoadRewardedAd");
  AdsManager::instance()->rewardedVideo(AdsHelper::ADMOB_REWARDVIDEO_ID(), [&] { ++finished; }, [&] { ++failed; });
  // Half a second is well short of the two-second countdown, so no reward has been granted at the
  // close.
  eng->RunSeconds(0.5);
  sdk()->CloseAd();
  eng->RunSeconds(2.0);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(failed, 1);
  // Once at the close, once more by the focus repair 0.5 s after the return.
  EXPECT_EQ(SdkCalls("LoadRewardedAd") - loadsBefore, 2);
}

// The events are sent by hand in the unusual order, hidden first and the reward 0.2 s later. That
// still falls inside the 0.25 s the close routine waits, so the ad has to count as watched.
TEST_F(AdsTest, ALateRewardCallbackStillCounts) {
  StartAds();
  int finished = 0, failed = 0;
  AdsManager* m = AdsManager::instance();
  m->rewardedVideo(AdsHelper::ADMOB_REWARDVIDEO_ID(), [&] { ++finished; }, [&] { ++failed; });
  const std::string id = AdsHelper::ADMOB_REWARDVIDEO_ID();
  MaxSdkCallbacks::Forward(R"({"name":"OnRewardedAdHiddenEvent","adUnitId":")" + id + "\"}");
  eng->RunSeconds(0.2);
  MaxSdkCallbacks::Forward(R"({"name":"OnRewardedAdReceivedRewardEvent","adUnitId":")" + id + R"(","label":"x","amount":1})");
  eng->RunSeconds(0.5);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(failed, 0);
}

// Counted from the start, the first load fails at about 0.5 s and is retried at about 6.5 s; that
// one fails at 7 s and is retried at 13 s. The checks at 1, 6, 7.2 and 13.8 s therefore see 1, 1,
// 2 and 3 requests.
TEST_F(AdsTest, FailedLoadsAreRetriedEverySixSeconds) {
  eng->settings().Set("ads.fill_rate", "0");
  StartAds();
  const std::string id = AdsHelper::ADMOB_INTERSTITIAL_ID();
  auto requests = [&] {
    int n = 0;
    for (auto& c : Stats105("ad_requst", "2")) n += Str(c.args[2]) == id;
    return n;
  };
  EXPECT_EQ(requests(), 1);
  EXPECT_EQ(Stats105("ad_requst_re", "2").size(), 1u);
  eng->RunSeconds(5.0);
  EXPECT_EQ(requests(), 1);
  eng->RunSeconds(1.2);
  EXPECT_EQ(requests(), 2);
  eng->RunSeconds(6.6);
  EXPECT_EQ(requests(), 3);
}

TEST_F(AdsTest, BannerRequestsBeforeTheFirstLoadAreDropped) {
  // With a two-second load, the request at 0.2 s comes too early and the one at 2.7 s comes after
  // it.
  eng->settings().Set("ads.load_seconds", "2");
  GameObject::Create("adctrl")->AddComponent<AdCtrl>();
  eng->RunSeconds(0.2);
  AdCtrl::instance()->ShowBannerAd(true);
  EXPECT_FALSE(AdsManager::instance()->bannerVisiable);
  EXPECT_EQ(SdkCalls("ShowBanner"), 0);
  eng->RunSeconds(2.5);
  AdCtrl::instance()->ShowBannerAd(true);
  EXPECT_TRUE(AdsManager::instance()->bannerVisiable);
  EXPECT_TRUE(sdk()->bannerVisible());
}

// With nothing loaded, the continue action must not run as a consolation, and the SDK must not be
// asked to show an ad.
TEST_F(AdsTest, ContinueAdWithNothingLoadedNeverRuns) {
  eng->settings().Set("ads.fill_rate", "0");
  StartAds();
  bool ran = false;
  AdCtrl::instance()->ShowContinueAds([&] { ran = true; });
  eng->RunSeconds(1.0);
  EXPECT_FALSE(ran);
  EXPECT_EQ(SdkCalls("ShowRewardedAd"), 0);
}

// The breaks repeat in threes: numbers 1, 2, 4 and 5 show an interstitial, 3 and 6 the slot page,
// which gives 4 and 2 over six breaks.
TEST_F(AdsTest, BreaksGoInterstitialInterstitialSlotPage) {
  auto brivo = std::make_shared<ReadyBrivo>();
  eng->host().Register("com.korv.companysdk.brivosdk.KorvBrivoSDK", brivo);
  PlayerPrefs::SetString(BrivoSDK::KeyLocalBrivoCash, "1.5");  // the client keeps figures as text
  StartAds();
  AdCtrl* ads = AdCtrl::instance();
  for (int i = 1; i <= 6; ++i) {
    EXPECT_TRUE(ads->HandleAdInWinDialog());
    // A slot page leaves no SDK ad showing, so there is something to close only after an
    // interstitial.
    if (sdk()->showing() != host::MaxSdkHost::Kind::None) sdk()->CloseAd();
    eng->RunSeconds(1.5);  // the interstitial loads again
  }
  EXPECT_EQ(brivo->slots, 2);
  EXPECT_EQ(SdkCalls("ShowInterstitial"), 4);
}

TEST_F(AdsTest, NoSlotPageWithoutMoneyOrInMoneyFreeMode) {
  auto brivo = std::make_shared<ReadyBrivo>();
  eng->host().Register("com.korv.companysdk.brivosdk.KorvBrivoSDK", brivo);
  PlayerPrefs::SetString(BrivoSDK::KeyLocalBrivoCash, "0");
  StartAds();
  // Three breaks are what the cycle in the test above takes to reach its slot page. Here the cash
  // is zero; the second round has cash but is in money-free mode.
  for (int i = 0; i < 3; ++i) AdCtrl::instance()->HandleAdInWinDialog();
  EXPECT_EQ(brivo->slots, 0);
  PlayerPrefs::SetString(BrivoSDK::KeyLocalBrivoCash, "2");
  GameMain::IsCommonUser = true;
  for (int i = 0; i < 3; ++i) AdCtrl::instance()->HandleAdInWinDialog();
  EXPECT_EQ(brivo->slots, 0);
}

// A unit id is 16 lower-case hex digits: capitals fail, and so do 15 digits. The accepted key has
// 80 + 6 = 86 characters; the rejected one is equally long, so it fails for its "!" and not its
// length.
TEST(AdsHelperTest, IdentifierForms) {
  EXPECT_TRUE(AdsHelper::IsUnitIdForm("0123456789abcdef"));
  EXPECT_FALSE(AdsHelper::IsUnitIdForm("0123456789ABCDEF"));
  EXPECT_FALSE(AdsHelper::IsUnitIdForm("0123456789abcde"));
  EXPECT_TRUE(AdsHelper::IsSdkKeyForm(std::string(80, 'a') + "-_0123"));
  EXPECT_FALSE(AdsHelper::IsSdkKeyForm(std::string(85, 'a') + "!"));
}

// The messages cover empty text, cut-off JSON, a wrong root type, a numeric name, a numeric unit
// id and an unknown event. A hidden event that got through would reload the rewarded ad, which is
// why the loads are compared.
TEST_F(AdsTest, MalformedSdkMessagesAreDropped) {
  StartAds();
  int loads = SdkCalls("LoadRewardedAd");
  for (const char* bad : {"", "{", "[]", R"({"name":5})", R"({"name":"OnRewardedAdHiddenEvent","adUnitId":7})",
                          R"({"name":"Nope"})"}) {
    MaxSdkCallbacks::Forward(bad);
  }
  eng->RunSeconds(0.5);
  EXPECT_EQ(SdkCalls("LoadRewardedAd"), loads) << "a hidden event with a bad unit id must not act";
  EXPECT_FALSE(AdsManager::instance()->NeedRunAfterRewardAdClosed);
}

}  // namespace

namespace {
TEST_F(AdsTest, ReplacingTheSdkStandInWhileAnAdIsUpIsSafe) {
  StartAds();
  AdsManager::instance()->rewardedVideo(AdsHelper::ADMOB_REWARDVIDEO_ID(), [] {}, [] {});
  ASSERT_NE(sdk(), nullptr);
  eng->host().Unregister(MaxSdk::kHostClass);  // the stand-in goes; its objects stay a moment
  EXPECT_EQ(sdk(), nullptr);
  ASSERT_TRUE(InputScript::Click(*eng, "adCloseBtn"));
  eng->RunSeconds(1.0);  // its ticker and buttons must not reach the freed stand-in
  // With no host class registered, the facade answers that no ad is ready.
  EXPECT_FALSE(MaxSdk::IsRewardedAdReady(AdsHelper::ADMOB_REWARDVIDEO_ID()));
}
}  // namespace

namespace {
// A break with no interstitial ready, then a rewarded ad closed after a second: the focus repair
// used to run the rewarded ad's kept finish action as if the interstitial had ended, so the
// continue revived the player for an ad that was never watched.
TEST_F(AdsTest, ARewardedAdClosedEarlyPaysNothingAfterABreakWithNoInterstitial) {
  // A slow load keeps the interstitial unavailable for the second break. The first load is
  // finished after the 1 + 3 seconds run below.
  eng->settings().Set("ads.load_seconds", "3");
  StartAds();
  eng->RunSeconds(3.0);
  AdsManager* m = AdsManager::instance();
  const std::string iad = AdsHelper::ADMOB_INTERSTITIAL_ID();
  ASSERT_TRUE(m->isInterstitialValid(iad));
  int breaks = 0;
  m->interstitialAds(iad, [&] { ++breaks; });
  sdk()->CloseAd();
  // Long enough for the break's action to run, but short of the three seconds the reload needs.
  eng->RunSeconds(1.0);
  ASSERT_EQ(breaks, 1);
  // The interstitial is loading again: this break has nothing to show.
  m->interstitialAds(iad, [&] { ++breaks; });
  EXPECT_EQ(sdk()->showing(), host::MaxSdkHost::Kind::None);

  int revived = 0, failed = 0;
  m->rewardedVideo(AdsHelper::ADMOB_REWARDVIDEO_ID(), [&] { ++revived; }, [&] { ++failed; });
  ASSERT_EQ(sdk()->showing(), host::MaxSdkHost::Kind::Rewarded);
  // Half of the two-second countdown, so the close comes before the reward.
  eng->RunSeconds(1.0);
  sdk()->CloseAd();
  eng->RunSeconds(3.0);
  EXPECT_EQ(revived, 0) << "an ad closed early must not pay";
  EXPECT_EQ(failed, 1);
  // Still 1: the action of the break that had nothing to show was never run, neither then nor
  // after the rewarded ad.
  EXPECT_EQ(breaks, 1);

  // The next rewarded ad watched to the end still pays, once.
  eng->RunSeconds(3.0);
  // Six seconds have passed since the early close, so the three-second reload is done.
  m->rewardedVideo(AdsHelper::ADMOB_REWARDVIDEO_ID(), [&] { ++revived; }, [&] { ++failed; });
  ASSERT_EQ(sdk()->showing(), host::MaxSdkHost::Kind::Rewarded);
  eng->RunSeconds(2.2);
  sdk()->CloseAd();
  eng->RunSeconds(2.0);
  EXPECT_EQ(revived, 1);
  EXPECT_EQ(failed, 1);
}
}  // namespace
