/*
 * Connects game screens to AdsManager. Start passes it the identifiers from AdsHelper; after that,
 * a break in play picks the slot page or an interstitial, and a continue request runs a rewarded
 * video. The live component is kept in g_adCtrl, which together with m_isInited stops the setup
 * from running twice. A failed rewarded video travels back to the game through links().
 */
#include "ads/AdCtrl.h"

#include "ads/AdsHelper.h"
#include "ads/AdsManager.h"
#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/ProcessState.h"
#include "rewards/RewardCtrl.h"
#include "services/GameMain.h"
#include "shell/Toast.h"

using CommonCode::AdsManager;

namespace {
engine::CompRef<AdCtrl> g_adCtrl;
}

bool AdCtrl::m_isInited = false;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("AdCtrl", [] {
  AdCtrl::m_isInited = false;
});
}  // namespace

AdCtrl* AdCtrl::instance() { return g_adCtrl.get(); }
void AdCtrl::SetInstance(AdCtrl* c) { g_adCtrl = c; }

bool AdsControllerInGame::HandleAdInWinDialog(Action finish) {
  ++iHandAdCount;
  // The count is raised first, so with the other conditions met calls 3, 6 and 9 open the slot
  // page, while 1, 2, 4 and 5 go on to the checks below.
  if (iHandAdCount % 3 == 0 && CompanySDKInterfacesBrivo::IsSDKReady() && RewardCtrl::GetMyMoneyUS() > 0 &&
      !GameMain::IsAppleModel()) {
    if (AdCtrl* c = AdCtrl::instance()) c->ShowBannerAd(false);
    BrivoSDK::Instance()->ShowSlot(1, [] {
      // Looked up again here because the component may be gone by the time this callback runs.
      if (AdCtrl* c = AdCtrl::instance()) c->ShowBannerAd(true);
    });
    return true;
  }
  if (IsDynamicAdValid()) {
    ShowDynamicAd(std::move(finish));
    return true;
  }
  if (IsStaticAdValid()) ShowStaticAd();
  return false;
}

void AdCtrl::ShowDynamicAd(Action finish) {
  AdsManager::instance()->interstitialAds(AdsHelper::ADMOB_INTERSTITIAL_ID(), std::move(finish));
}

void AdCtrl::Start() {
  // A set flag without a live component does not block the setup.
  if (m_isInited && g_adCtrl.get()) return;
  SetInstance(this);
  m_isInited = true;
  engine::GameObject::DontDestroyOnLoad(gameObject());
  AdsManager* m = AdsManager::instance();
  // init comes first: it sets the SDK key and subscribes to the events that the requests below
  // give rise to.
  m->init(AdsHelper::AD_APPLOVIN_SDK_KEY());
  m->initBanner(AdsHelper::ADMOB_BANNER_ID());
  m->addRewardedVideoId(AdsHelper::ADMOB_REWARDVIDEO_ID());
  m->addInterstitialId(AdsHelper::ADMOB_INTERSTITIAL_ID());
}

void AdCtrl::OnDestroy() {
  // A duplicate being destroyed must not clear the state of the registered instance.
  if (g_adCtrl.get() == this) {
    g_adCtrl = {};
    m_isInited = false;  // a new run (or a new engine in a test) starts the ads again
  }
}

void AdCtrl::ShowBannerAd(bool bShow) { AdsManager::instance()->setBannerVisiable(bShow); }

void AdCtrl::ShowContinueAds(Action finish) {
  AdsManager* m = AdsManager::instance();
  if (!m->isRewardedVideoValid(AdsHelper::ADMOB_REWARDVIDEO_ID())) {
    if (Toast* t = Toast::instance) t->ShowMessage("Sorry.no videos.Please try later.", 1.5f);
    return;
  }
  m->rewardedVideo(AdsHelper::ADMOB_REWARDVIDEO_ID(), std::move(finish), [this] { OnFailed(); });
}

void AdCtrl::OnFailed() { links().cancleAdsShow(); }

AdCtrl::Links& AdCtrl::links() {
  static Links l;
  return l;
}
