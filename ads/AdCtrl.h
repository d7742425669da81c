#pragma once
// The ad facade that game screens use: starts the ad manager with the build's identifiers, shows
// and hides the banner, runs the rewarded-ad flow, and decides what a natural break of the game
// shows (an interstitial, or on every third break the cash-reward service's slot page).
#include <functional>

#include "engine/Object.h"
#include "shell/Link.h"

// Break logic shared by ad facades.
class AdsControllerInGame : public engine::Component {
 public:
  using Action = std::function<void()>;
  int iHandAdCount = 0;

  virtual bool IsStaticAdValid() = 0;
  virtual void ShowStaticAd() = 0;
  virtual bool IsDynamicAdValid() = 0;
  virtual void ShowDynamicAd(Action finish) = 0;

  // Called at the game's natural breaks; true when something was shown.
  bool HandleAdInWinDialog(Action finish = nullptr);
};

class AdCtrl : public AdsControllerInGame {
 public:
  static AdCtrl* instance();
  static void SetInstance(AdCtrl* c);
  static bool m_isInited;

  // Calls up to the game above the ads, registered by the game-scene controller.
  struct Links {
    Link<void()> cancleAdsShow{"GamePlayManager.CancleAdsShow"};  // a rewarded ad that failed to show
  };
  static Links& links();

  bool bNoAds = false;
  bool bVip = false;

  bool IsStaticAdValid() override { return !bNoAds && !bVip; }
  void ShowStaticAd() override {}
  bool IsDynamicAdValid() override { return true; }
  void ShowDynamicAd(Action finish) override;

  void ShowBannerAd(bool bShow);
  // Shows a rewarded ad; `finish` runs once, on the main loop, only if the ad granted its reward.
  void ShowContinueAds(Action finish);
  void OnFailed();

 protected:
  void Start() override;
  void OnDestroy() override;
};
