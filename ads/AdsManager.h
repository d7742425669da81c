#pragma once
// The one component that talks to the ad mediation SDK: creates the banner, keeps one
// interstitial and one rewarded unit loaded, turns the SDK's callbacks into one finish or one fail
// action for the caller (run from the per-frame step, never inside a callback), repairs the state
// when the app returns to the foreground without the close callback, retries failed loads every
// 6 s, and reports requests, results, displays and clicks under statistics protocol 105.
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace CommonCode {

class AdsManager : public engine::Component {
 public:
  using Action = std::function<void()>;

  // The one instance, made (on a kept object "AdsManager") on first use.
  static AdsManager* instance();
  static AdsManager* instanceOrNull();

  void init(const std::string& appid);
  void initBanner(const std::string& adid);
  void addRewardedVideoId(const std::string& adid);
  void addInterstitialId(const std::string& adid);
  void setBannerVisiable(bool visiable);
  bool isRewardedVideoValid(const std::string& adid);
  void rewardedVideo(const std::string& adid, Action onAdsFinishDelegate, Action onAdsFailDelegate);
  bool isInterstitialValid(const std::string& adid);
  void interstitialAds(const std::string& adid, Action onAdsFinishDelegate);
  void onAdsFinish();
  void onAdsFail();

  Action onAdsFinishDelegate;
  Action onAdsFailDelegate;
  std::vector<std::string> FailLoadIADIDs;
  std::vector<std::string> FailLoadRADIDs;
  std::vector<std::string> FailLoadBannerIDs;
  int IDForProtocol105 = 0;
  std::string bannerID;
  bool bannerVisiable = false;
  int BannerLoadedCount = 0;
  std::string IADID;
  bool ShowingIAD = false;
  std::string RADID;
  bool ShowingRAD = false;
  bool needRewardWhenVideoClose = false;
  bool NeedRunAfterRewardAdClosed = false;
  bool needRunOnAdsFinish = false;
  bool needRunOnAdsFail = false;

  // Which ad the stored finish action belongs to. A finish action is a reward (a revive, a knife):
  // it may only run for the ad that earned it, never because some other ad's state was repaired.
  enum class AdKind { None, Interstitial, Rewarded };
  AdKind finishOwner = AdKind::None;

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationFocus(bool focus) override;
  void OnDestroy() override;

 private:
  // Ends the current ad of this kind: the stored finish action runs next frame only if it
  // belongs to that kind of ad; any other is dropped.
  void FinishAd(AdKind kind);
  void LoadInterstitial(const std::string& id);
  void LoadRewarded(const std::string& id);
  void Report(const std::string& op, const std::string& adid, const std::string& format, const std::string& result);
  engine::Routine DelayLoad(std::string id, bool interstitial, float seconds);
  engine::Routine AfterRewardAdClosed();
  engine::Routine FixAdsBugIfNecessary();
};

}  // namespace CommonCode
