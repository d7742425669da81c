/*
 * Carries calls out to the ad SDK and its events back in. Outgoing functions become static calls
 * on the host class over the engine's bridge. Incoming events reach a receiver object as JSON
 * text, and MaxSdkCallbacks::Forward checks each one and invokes the matching static event, whose
 * subscribers run before Forward returns. InitializeSdk creates the receiver, and subscriptions
 * last until ClearAll, which also runs on a process reset.
 */
#include "ads/MaxSdk.h"

#include <map>

#include "engine/Engine.h"
#include "engine/HostBridge.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/ProcessState.h"
#include "engine/Resources.h"

using engine::HostArgs;

namespace {

// Asks for the current engine on each call instead of keeping a reference, so a newly started
// engine gets its own bridge used.
engine::HostBridge& Bridge() { return engine::Engine::current().host(); }

// The plug-in's receiver object: created with the SDK, kept across scenes.
class MaxSdkCallbackReceiver : public engine::Component {
 protected:
  void Awake() override {
    // The handler captures nothing from the component; it passes the text on to static code.
    engine::Engine::current().host().RegisterHandler(this, "ForwardEvent",
                                                     [](const std::string& m) { MaxSdkCallbacks::Forward(m); });
  }
};

void EnsureReceiver() {
  // Looking the object up by name makes a repeated InitializeSdk reuse the existing receiver.
  if (engine::GameObject::Find(MaxSdk::kCallbackObject)) return;
  engine::GameObject* g = engine::GameObject::Create(MaxSdk::kCallbackObject);
  engine::GameObject::DontDestroyOnLoad(g);
  g->AddComponent<MaxSdkCallbackReceiver>();
}

// Any result of the host method is ignored; the two readiness queries use CallBool instead because
// they need an answer.
void Call(const char* method, HostArgs args) { Bridge().CallStatic(MaxSdk::kHostClass, method, std::move(args)); }

}  // namespace

namespace MaxSdk {

void SetSdkKey(const std::string& key) { Call("SetSdkKey", {key}); }
void InitializeSdk() {
  // The receiver must exist before the SDK starts, or an early event such as OnSdkInitializedEvent
  // would have no object to arrive at.
  EnsureReceiver();
  Call("InitializeSdk", {});
}
void CreateBanner(const std::string& id, BannerPosition position) {
  Call("CreateBanner", {id, std::string(position == BannerPosition::BottomCenter ? "bottom_center" : "top_center")});
}
void ShowBanner(const std::string& id) { Call("ShowBanner", {id}); }
void HideBanner(const std::string& id) { Call("HideBanner", {id}); }
void LoadInterstitial(const std::string& id) { Call("LoadInterstitial", {id}); }
bool IsInterstitialReady(const std::string& id) { return Bridge().CallBool(kHostClass, "IsInterstitialReady", {id}); }
void ShowInterstitial(const std::string& id) { Call("ShowInterstitial", {id}); }
void LoadRewardedAd(const std::string& id) { Call("LoadRewardedAd", {id}); }
bool IsRewardedAdReady(const std::string& id) { return Bridge().CallBool(kHostClass, "IsRewardedAdReady", {id}); }
void ShowRewardedAd(const std::string& id) { Call("ShowRewardedAd", {id}); }

}  // namespace MaxSdk

// The list is kept by hand: an event added to MaxSdkCallbacks needs a line here too. Otherwise its
// subscribers outlive their owner, and AdsManager's handlers capture a raw this pointer.
void MaxSdkCallbacks::ClearAll() {
  Interstitial::OnAdLoadedEvent.Clear();
  Interstitial::OnAdLoadFailedEvent.Clear();
  Interstitial::OnAdHiddenEvent.Clear();
  Interstitial::OnAdDisplayFailedEvent.Clear();
  Interstitial::OnAdClickedEvent.Clear();
  Interstitial::OnAdDisplayedEvent.Clear();
  Rewarded::OnAdLoadedEvent.Clear();
  Rewarded::OnAdLoadFailedEvent.Clear();
  Rewarded::OnAdDisplayedEvent.Clear();
  Rewarded::OnAdClickedEvent.Clear();
  Rewarded::OnAdHiddenEvent.Clear();
  Rewarded::OnAdReceivedRewardEvent.Clear();
  Rewarded::OnAdDisplayFailedEvent.Clear();
  Banner::OnAdLoadedEvent.Clear();
  Banner::OnAdLoadFailedEvent.Clear();
  Banner::OnAdClickedEvent.Clear();
  OnSdkInitializedEvent.Clear();
}

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("MaxSdkCallbacks", [] {
  MaxSdkCallbacks::ClearAll();
});
}  // namespace

// Example: a message with name "OnRewardedAdHiddenEvent" and adUnitId "ab" has no errorCode, so
// code stays 0. The name is found in the plain table, and AdsManager's subscriber requests "ab"
// again and raises NeedRunAfterRewardAdClosed.
void MaxSdkCallbacks::Forward(const std::string& message) {
  auto j = engine::Resources::ParseJson(message, "ad SDK event");
  // The order of the tests matters: the key lookup is valid only once the value is known to be an
  // object.
  if (!j || !j->is_object() || !(*j)["name"].is_string()) {
    engine::Log::warn("ad SDK event without a name dropped");
    return;
  }
  const std::string name = (*j)["name"];
  std::string id;
  // A missing id is accepted and stays empty, which suits the SDK-initialized event as it passes
  // none on. An id of another type drops the whole message.
  if (auto it = j->find("adUnitId"); it != j->end()) {
    if (!it->is_string()) {
      engine::Log::warn("ad SDK event", name, "with a malformed ad unit id dropped");
      return;
    }
    id = it->get<std::string>();
  }
  int code = 0;
  // An absent or non-integer code becomes 0 and the event is still delivered, so a failure is not
  // lost over its code.
  if (auto it = j->find("errorCode"); it != j->end() && it->is_number_integer()) code = it->get<int>();
  using U = std::function<void(const std::string&)>;
  using F = std::function<void(const std::string&, int)>;
  // Built once, on the first message that gets this far. There are two tables because failure
  // subscribers take an error code as well; a new event goes into the one that matches its
  // signature, with the name spelled exactly as the SDK sends it.
  static const std::map<std::string, U> plain = {
      {"OnInterstitialLoadedEvent", [](const std::string& i) { Interstitial::OnAdLoadedEvent.Invoke(i); }},
      {"OnInterstitialHiddenEvent", [](const std::string& i) { Interstitial::OnAdHiddenEvent.Invoke(i); }},
      {"OnInterstitialClickedEvent", [](const std::string& i) { Interstitial::OnAdClickedEvent.Invoke(i); }},
      {"OnInterstitialDisplayedEvent", [](const std::string& i) { Interstitial::OnAdDisplayedEvent.Invoke(i); }},
      {"OnRewardedAdLoadedEvent", [](const std::string& i) { Rewarded::OnAdLoadedEvent.Invoke(i); }},
      {"OnRewardedAdDisplayedEvent", [](const std::string& i) { Rewarded::OnAdDisplayedEvent.Invoke(i); }},
      {"OnRewardedAdClickedEvent", [](const std::string& i) { Rewarded::OnAdClickedEvent.Invoke(i); }},
      {"OnRewardedAdHiddenEvent", [](const std::string& i) { Rewarded::OnAdHiddenEvent.Invoke(i); }},
      {"OnBannerAdLoadedEvent", [](const std::string& i) { Banner::OnAdLoadedEvent.Invoke(i); }},
      {"OnBannerAdClickedEvent", [](const std::string& i) { Banner::OnAdClickedEvent.Invoke(i); }},
  };
  static const std::map<std::string, F> failed = {
      {"OnInterstitialLoadFailedEvent", [](const std::string& i, int c) { Interstitial::OnAdLoadFailedEvent.Invoke(i, c); }},
      {"OnInterstitialAdFailedToDisplayEvent", [](const std::string& i, int c) { Interstitial::OnAdDisplayFailedEvent.Invoke(i, c); }},
      {"OnRewardedAdLoadFailedEvent", [](const std::string& i, int c) { Rewarded::OnAdLoadFailedEvent.Invoke(i, c); }},
      {"OnRewardedAdFailedToDisplayEvent", [](const std::string& i, int c) { Rewarded::OnAdDisplayFailedEvent.Invoke(i, c); }},
      {"OnBannerAdLoadFailedEvent", [](const std::string& i, int c) { Banner::OnAdLoadFailedEvent.Invoke(i, c); }},
  };
  // This event and the reward event are matched by hand because their argument lists, none and
  // three, fit neither table.
  if (name == "OnSdkInitializedEvent") {
    OnSdkInitializedEvent.Invoke();
  } else if (name == "OnRewardedAdReceivedRewardEvent") {
    // Label and amount are optional: if absent or of the wrong type they stay empty and 0, and the
    // reward event still fires. AdsManager relies on the event alone.
    std::string label;
    if (auto it = j->find("label"); it != j->end() && it->is_string()) label = it->get<std::string>();
    int amount = 0;
    if (auto it = j->find("amount"); it != j->end() && it->is_number_integer()) amount = it->get<int>();
    Rewarded::OnAdReceivedRewardEvent.Invoke(id, label, amount);
  } else if (auto p = plain.find(name); p != plain.end()) {
    p->second(id);
  } else if (auto f = failed.find(name); f != failed.end()) {
    engine::Log::print("ad event", name, id, "error", code);
    f->second(id, code);
  } else {
    engine::Log::warn("unknown ad SDK event", name);
  }
}
