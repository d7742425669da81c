/*
 * Turns SDK events into work for the frame loop. The handlers subscribed in init send statistics,
 * request the next ad, and raise flags or queue failed ids; Update then consumes those, running
 * the stored finish or fail action and starting the delayed coroutines. Both ad kinds share one
 * finish slot, and finishOwner records which kind it belongs to. init has to come before the
 * methods that take unit ids, because it sets the SDK key and makes the subscriptions.
 */
#include "ads/AdsManager.h"

#include "ads/MaxSdk.h"
#include "engine/Log.h"
#include "rewards/PropCtrl.h"
#include "services/CompanySDKInterfaces.h"
#include "services/GlobalConfig.h"

namespace CommonCode {

namespace {
engine::CompRef<AdsManager> g_instance;
constexpr float kRetrySeconds = 6.f;
}  // namespace

AdsManager* AdsManager::instanceOrNull() { return g_instance.get(); }

AdsManager* AdsManager::instance() {
  if (AdsManager* m = g_instance.get()) return m;
  engine::GameObject* g = engine::GameObject::Create("AdsManager");
  engine::GameObject::DontDestroyOnLoad(g);
  g_instance = g->AddComponent<AdsManager>();
  return g_instance.get();
}

void AdsManager::Awake() { IDForProtocol105 = GlobalConfig::ID_105; }

void AdsManager::OnDestroy() {
  // Subscribers capture this component; a later manager subscribes afresh.
  MaxSdkCallbacks::ClearAll();
}

// In the calls below, format "1" goes with banners, "2" with interstitials and "4" with rewarded
// videos; a load result is "1" for loaded and "-1" for failed.
void AdsManager::Report(const std::string& op, const std::string& adid, const std::string& format,
                        const std::string& result) {
  CompanySDKInterfaces::Statistics::Upload105Statistics(IDForProtocol105, op, adid, format, "", "50", result);
}

void AdsManager::LoadInterstitial(const std::string& id) {
  Report("ad_requst", id, "2", "");
  MaxSdk::LoadInterstitial(id);
}

void AdsManager::LoadRewarded(const std::string& id) {
  Report("ad_requst", id, "4", "");
  MaxSdk::LoadRewardedAd(id);
}

void AdsManager::init(const std::string& appid) {
  MaxSdk::SetSdkKey(appid);
  MaxSdk::InitializeSdk();
  using I = MaxSdkCallbacks::Interstitial;
  using R = MaxSdkCallbacks::Rewarded;
  using B = MaxSdkCallbacks::Banner;
  I::OnAdLoadedEvent += [this](const std::string& id) { Report("ad_requst_re", id, "2", "1"); };
  I::OnAdLoadFailedEvent += [this](const std::string& id, int code) {
    engine::Log::print("interstitial load failed", id, code);
    Report("ad_requst_re", id, "2", "-1");
    // Queued instead of retried here; Update starts the delayed reload.
    FailLoadIADIDs.push_back(id);
  };
  I::OnAdHiddenEvent += [this](const std::string& id) {
    // The closed ad is used up, so the next one is requested at once to be ready for a later
    // break.
    LoadInterstitial(id);
    FinishAd(AdKind::Interstitial);
    Report("f000", id, "2", "");
  };
  I::OnAdDisplayFailedEvent += [this](const std::string& id, int code) {
    engine::Log::print("interstitial failed to display", id, code);
    LoadInterstitial(id);
    FinishAd(AdKind::Interstitial);
  };
  I::OnAdClickedEvent += [this](const std::string& id) { Report("a000", id, "2", ""); };

  R::OnAdLoadedEvent += [this](const std::string& id) { Report("ad_requst_re", id, "4", "1"); };
  R::OnAdLoadFailedEvent += [this](const std::string& id, int code) {
    engine::Log::print("rewarded load failed", id, code);
    Report("ad_requst_re", id, "4", "-1");
    FailLoadRADIDs.push_back(id);
  };
  R::OnAdDisplayedEvent += [this](const std::string& id) { Report("f000", id, "4", ""); };
  R::OnAdClickedEvent += [this](const std::string& id) { Report("a000", id, "4", ""); };
  R::OnAdHiddenEvent += [this](const std::string& id) {
    LoadRewarded(id);
    // The outcome is not decided here, since the reward event may still be on its way; Update
    // starts AfterRewardAdClosed, which decides it.
    NeedRunAfterRewardAdClosed = true;
  };
  // Records that the reward was earned; the finish action still waits until the video has closed.
  R::OnAdReceivedRewardEvent += [this](const std::string&, const std::string&, int) { needRewardWhenVideoClose = true; };
  R::OnAdDisplayFailedEvent += [this](const std::string& id, int code) {
    engine::Log::print("rewarded failed to display", id, code);
    LoadRewarded(id);
    // Takes the same route as a normal close. rewardedVideo cleared the reward flag, so without a
    // reward event this ends in onAdsFail.
    NeedRunAfterRewardAdClosed = true;
  };

  B::OnAdClickedEvent += [this](const std::string& id) { Report("a000", id, "1", ""); };
  B::OnAdLoadFailedEvent += [this](const std::string& id, int code) {
    engine::Log::print("banner load failed", id, code);
    Report("ad_requst_re", id, "1", "-1");
  };
  B::OnAdLoadedEvent += [this](const std::string& id) {
    ++BannerLoadedCount;
    Report("ad_requst_re", id, "1", "1");
  };
}

void AdsManager::initBanner(const std::string& adid) {
  bannerID = adid;
  MaxSdk::CreateBanner(adid, MaxSdk::BannerPosition::BottomCenter);
}

void AdsManager::addRewardedVideoId(const std::string& adid) {
  RADID = adid;
  LoadRewarded(adid);
}

void AdsManager::addInterstitialId(const std::string& adid) {
  IADID = adid;
  LoadInterstitial(adid);
}

void AdsManager::setBannerVisiable(bool visiable) {
  if (BannerLoadedCount <= 0) return;  // nothing to show before the first banner arrives
  bannerVisiable = visiable;
  if (visiable) MaxSdk::ShowBanner(bannerID);
  else MaxSdk::HideBanner(bannerID);
}

bool AdsManager::isRewardedVideoValid(const std::string& adid) { return MaxSdk::IsRewardedAdReady(adid); }

void AdsManager::rewardedVideo(const std::string& adid, Action finish, Action fail) {
  ShowingRAD = true;
  // Cleared for each video, so a reward earned by an earlier one cannot pay for this one.
  needRewardWhenVideoClose = false;
  onAdsFinishDelegate = std::move(finish);
  finishOwner = AdKind::Rewarded;
  onAdsFailDelegate = std::move(fail);
  if (MaxSdk::IsRewardedAdReady(adid)) {
    MaxSdk::ShowRewardedAd(adid);
    PropCtrl::AddPlayAdCounts();
  }
}

bool AdsManager::isInterstitialValid(const std::string& adid) {
  // Only an interstitial that is about to show is "showing": a break with none ready must not
  // leave the flag up for the focus repair to finish later.
  bool ready = MaxSdk::IsInterstitialReady(adid);
  if (ready) ShowingIAD = true;
  return ready;
}

void AdsManager::interstitialAds(const std::string& adid, Action finish) {
  // With no ad ready, finish is neither run nor stored, and an action already in the slot stays
  // there with its owner.
  if (!isInterstitialValid(adid)) return;
  onAdsFinishDelegate = std::move(finish);
  finishOwner = AdKind::Interstitial;
  MaxSdk::ShowInterstitial(adid);
}

void AdsManager::onAdsFinish() {
  ShowingRAD = ShowingIAD = false;
  needRunOnAdsFinish = true;
}

void AdsManager::FinishAd(AdKind kind) {
  ShowingRAD = ShowingIAD = false;
  // Another ad's reward stays stored for that ad; this one has nothing to pay.
  if (finishOwner == kind) needRunOnAdsFinish = true;
}

// Example: a video closes without its reward. The fail flag goes up, the stored finish is erased
// and the owner becomes None, so an interstitial that closes later finds nothing to run. A finish
// already queued for the coming Update is left alone.
void AdsManager::onAdsFail() {
  needRunOnAdsFail = true;
  // A rewarded ad that ended without its reward has no finish left to run.
  if (finishOwner == AdKind::Rewarded && !needRunOnAdsFinish) {
    onAdsFinishDelegate = nullptr;
    finishOwner = AdKind::None;
  }
}

void AdsManager::Update() {
  // Finish is handled before fail, so if both flags are up in one frame the finish action runs
  // first.
  if (needRunOnAdsFinish) {
    needRunOnAdsFinish = false;
    if (onAdsFinishDelegate) {
      // The action is moved out and the slot emptied before the call, so an action that starts
      // another ad can store its own finish without it being wiped afterwards. The explicit
      // nullptr is needed because a moved-from std::function has an unspecified state.
      Action a = std::move(onAdsFinishDelegate);
      onAdsFinishDelegate = nullptr;
      finishOwner = AdKind::None;
      a();
    }
  }
  if (needRunOnAdsFail) {
    needRunOnAdsFail = false;
    if (onAdsFailDelegate) {
      Action a = std::move(onAdsFailDelegate);
      onAdsFailDelegate = nullptr;
      a();
    }
  }
  if (NeedRunAfterRewardAdClosed) {
    NeedRunAfterRewardAdClosed = false;
    StartCoroutine(AfterRewardAdClosed());
  }
  if (!FailLoadIADIDs.empty()) {
    // Each failed id gets its own wait, and the list is emptied so it is retried once per failure.
    // A load failing at 0 s is requested again at about 6 s; if that fails too, its event queues
    // the id for another round, with no limit on attempts.
    for (const auto& id : FailLoadIADIDs) StartCoroutine(DelayLoad(id, true, kRetrySeconds));
    FailLoadIADIDs.clear();
  }
  if (!FailLoadRADIDs.empty()) {
    for (const auto& id : FailLoadRADIDs) StartCoroutine(DelayLoad(id, false, kRetrySeconds));
    FailLoadRADIDs.clear();
  }
}

// id is taken by value because the coroutine outlives the list element it came from, which Update
// clears right after starting it.
engine::Routine AdsManager::DelayLoad(std::string id, bool interstitial, float seconds) {
  co_await engine::Wait(seconds);
  if (interstitial) LoadInterstitial(id);
  else LoadRewarded(id);
}

engine::Routine AdsManager::AfterRewardAdClosed() {
  // A reward callback may arrive just after the hidden callback; give it a moment.
  co_await engine::Wait(0.25f);
  // Without the wait, a reward event arriving just behind the close would find the finish action
  // already erased by onAdsFail.
  if (needRewardWhenVideoClose) FinishAd(AdKind::Rewarded);
  else onAdsFail();
}

void AdsManager::OnApplicationFocus(bool focus) {
  if (focus) StartCoroutine(FixAdsBugIfNecessary());
}

engine::Routine AdsManager::FixAdsBugIfNecessary() {
  // Gives a close event that did arrive time to take effect: an interstitial lowers its flag in
  // the handler, a rewarded video with its reward about 0.25 s after Update sees the close. A flag
  // still up after that is treated as a lost close.
  co_await engine::WaitRealtime(0.5f);
  if (ShowingRAD) {
    ShowingRAD = false;
    // No event supplied an id here, so the one remembered by addRewardedVideoId is used. A lost
    // rewarded close goes the fail way, while a lost interstitial close below still ends through
    // FinishAd.
    LoadRewarded(RADID);
    onAdsFail();
  }
  if (ShowingIAD) {
    ShowingIAD = false;
    LoadInterstitial(IADID);
    FinishAd(AdKind::Interstitial);
  }
}

}  // namespace CommonCode
