#pragma once
// The ad mediation SDK's engine plug-in, as the game sees it: static calls into the SDK's host
// class over the host bridge, and the SDK's callbacks, which arrive as host messages on the
// "MaxSdkCallbacks" object and are fanned out to subscribers here, on the main thread.
#include <functional>
#include <string>
#include <vector>

namespace MaxSdk {

// Host class of the SDK's native plug-in.
inline constexpr const char* kHostClass = "com.applovin.mediation.unity.MaxUnityPlugin";
// Object that receives the SDK's callbacks.
inline constexpr const char* kCallbackObject = "MaxSdkCallbacks";

enum class BannerPosition { TopCenter, BottomCenter };

void SetSdkKey(const std::string& key);
void InitializeSdk();
void CreateBanner(const std::string& adUnitId, BannerPosition position);
void ShowBanner(const std::string& adUnitId);
void HideBanner(const std::string& adUnitId);
void LoadInterstitial(const std::string& adUnitId);
bool IsInterstitialReady(const std::string& adUnitId);
void ShowInterstitial(const std::string& adUnitId);
void LoadRewardedAd(const std::string& adUnitId);
bool IsRewardedAdReady(const std::string& adUnitId);
void ShowRewardedAd(const std::string& adUnitId);

}  // namespace MaxSdk

// One callback event: subscribers run in subscription order.
template <class... A>
class MaxSdkEvent {
 public:
  void operator+=(std::function<void(A...)> fn) { subs_.push_back(std::move(fn)); }
  void Invoke(A... a) const {
    auto copy = subs_;  // a subscriber may subscribe
    for (auto& f : copy) f(a...);
  }
  void Clear() { subs_.clear(); }

 private:
  std::vector<std::function<void(A...)>> subs_;
};

// Callback events; every one carries the ad unit id, failures an error code too.
struct MaxSdkCallbacks {
  struct Interstitial {
    static inline MaxSdkEvent<std::string> OnAdLoadedEvent;
    static inline MaxSdkEvent<std::string, int> OnAdLoadFailedEvent;
    static inline MaxSdkEvent<std::string> OnAdHiddenEvent;
    static inline MaxSdkEvent<std::string, int> OnAdDisplayFailedEvent;
    static inline MaxSdkEvent<std::string> OnAdClickedEvent;
    static inline MaxSdkEvent<std::string> OnAdDisplayedEvent;
  };
  struct Rewarded {
    static inline MaxSdkEvent<std::string> OnAdLoadedEvent;
    static inline MaxSdkEvent<std::string, int> OnAdLoadFailedEvent;
    static inline MaxSdkEvent<std::string> OnAdDisplayedEvent;
    static inline MaxSdkEvent<std::string> OnAdClickedEvent;
    static inline MaxSdkEvent<std::string> OnAdHiddenEvent;
    // Reward label and amount are passed but the game ignores them.
    static inline MaxSdkEvent<std::string, std::string, int> OnAdReceivedRewardEvent;
    static inline MaxSdkEvent<std::string, int> OnAdDisplayFailedEvent;
  };
  struct Banner {
    static inline MaxSdkEvent<std::string> OnAdLoadedEvent;
    static inline MaxSdkEvent<std::string, int> OnAdLoadFailedEvent;
    static inline MaxSdkEvent<std::string> OnAdClickedEvent;
  };
  static inline MaxSdkEvent<> OnSdkInitializedEvent;
  // Drops every subscriber (a new engine in tests starts clean).
  static void ClearAll();
  // Routes one message of the SDK (a JSON object with "name", "adUnitId", optional "errorCode",
  // "label", "amount"); malformed messages are logged and dropped.
  static void Forward(const std::string& message);
};
