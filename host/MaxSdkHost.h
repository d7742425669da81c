#pragma once
// Stand-in for the ad mediation SDK's native side. It keeps its own ad inventory: units load after a
// delay and may fail to fill (settings "ads.fill_rate", "ads.load_seconds"); a shown interstitial or
// rewarded ad is a full-screen overlay with a countdown and a close button; a rewarded ad closed
// before its countdown ends grants no reward; the app loses focus while an ad is up, as on a phone.
// The banner is a strip at the bottom of the window. Everything it tells the game arrives as host
// messages to "MaxSdkCallbacks", one frame or more later.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/HostBridge.h"

namespace engine { class Engine; class GameObject; }

namespace host {

class MaxSdkHost : public engine::HostClass, public std::enable_shared_from_this<MaxSdkHost> {
 public:
  explicit MaxSdkHost(engine::Engine& e);
  ~MaxSdkHost() override;
  engine::HostResult Call(const std::string& method, const engine::HostArgs& args) override;

  enum class Kind { None, Interstitial, Rewarded };
  // The ad on screen, for the overlay, the bot and tests.
  Kind showing() const { return showing_; }
  const std::string& showingUnit() const { return showingUnit_; }
  float SecondsLeft() const;
  bool RewardGranted() const { return rewardGranted_; }
  // The player's actions on the overlay.
  void CloseAd();
  void ClickAd();
  bool bannerVisible() const { return bannerVisible_; }
  // A full-screen page of another host library (the cash-reward pages) lies over the app: the
  // banner is not drawn meanwhile, and comes back as it was when the page goes.
  void SetBannerCovered(bool covered);
  bool bannerShown() const;
  int calls(const std::string& method) const;

  // Called every frame by the stand-in's runtime object.
  void Tick();
  static MaxSdkHost* Current();  // the stand-in registered on the running engine, if any

 private:
  struct Unit { bool loading = false; bool ready = false; double readyAt = 0; bool willFill = false; };
  void Send(const std::string& name, const std::string& unit, int errorCode = 0, bool withCode = false);
  void SendLater(double delay, std::string json);
  void StartLoad(Unit& u, const std::string& id);
  void Show(Kind k, const std::string& id);
  void EnsureRuntime();
  void BuildOverlay();
  void DestroyOverlay();
  void UpdateOverlay();
  void UpdateBanner();
  double Now() const;

  engine::Engine& engine_;
  std::string sdkKey_;
  bool initialized_ = false;
  std::map<std::string, Unit> interstitials_, rewarded_;
  std::string bannerId_;
  bool bannerLoaded_ = false, bannerVisible_ = false, bannerCovered_ = false;
  Kind showing_ = Kind::None;
  std::string showingUnit_;
  double showStart_ = 0, showLength_ = 0;
  bool rewardGranted_ = false;
  struct Pending { double at; std::string json; };
  std::vector<Pending> pending_;
  std::map<std::string, int> calls_;
  engine::ObjRef runtime_, overlay_, banner_;
};

}  // namespace host
