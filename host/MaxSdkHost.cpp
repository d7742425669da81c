/*
 * Plays the part of an ad SDK inside the game: calls arrive by method name, change the state kept
 * here, and outcomes go back as JSON events to the "MaxSdkCallbacks" object. Interstitial and
 * rewarded ads go from loading to ready to showing, and showing one uses up its readiness. Tick,
 * run each frame by a hidden component, finishes loads, grants rewards and releases delayed
 * events, so nothing timed happens without it. At most one full-screen ad shows at a time, and it
 * stays until CloseAd.
 */
#include "host/MaxSdkHost.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Settings.h"

namespace host {

namespace {

constexpr const char* kClass = "com.applovin.mediation.unity.MaxUnityPlugin";
MaxSdkHost* g_current = nullptr;
engine::Engine* g_currentEngine = nullptr;

// Ticks the stand-in each frame; lives on a hidden object that survives scene loads.
class MaxSdkHostRuntime : public engine::Component {
 public:
  std::weak_ptr<MaxSdkHost> sdk;  // the stand-in may be unregistered while this object lives
 protected:
  void Update() override {
    if (auto s = sdk.lock()) s->Tick();
  }
};

// A missing argument or one of another type reads as "", so such calls all share the unit with the
// empty id.
std::string ArgString(const engine::HostArgs& a, size_t i) {
  if (i < a.size())
    if (auto* s = std::get_if<std::string>(&a[i])) return *s;
  return {};
}

}  // namespace

MaxSdkHost::MaxSdkHost(engine::Engine& e) : engine_(e) {
  g_current = this;
  g_currentEngine = &e;
}

MaxSdkHost::~MaxSdkHost() {
  if (g_current == this) {
    g_current = nullptr;
    g_currentEngine = nullptr;
  }
}

MaxSdkHost* MaxSdkHost::Current() {
  return engine::Engine::currentOrNull() == g_currentEngine ? g_current : nullptr;
}

double MaxSdkHost::Now() const { return engine_.time().unscaledTime(); }

int MaxSdkHost::calls(const std::string& method) const {
  auto it = calls_.find(method);
  return it == calls_.end() ? 0 : it->second;
}

void MaxSdkHost::EnsureRuntime() {
  // Done on the first call rather than in the constructor, because weak_from_this gives an empty
  // pointer until a shared_ptr owns the object.
  if (runtime_) return;
  engine::GameObject* g = engine::GameObject::Create("MaxSdkHost");
  engine::GameObject::DontDestroyOnLoad(g);
  g->AddComponent<MaxSdkHostRuntime>()->sdk = weak_from_this();
  runtime_ = g->ref();
}

void MaxSdkHost::SendLater(double delay, std::string json) { pending_.push_back({Now() + delay, std::move(json)}); }

// The separate flag decides whether errorCode appears at all, so success events carry no such key.
void MaxSdkHost::Send(const std::string& name, const std::string& unit, int errorCode, bool withCode) {
  nlohmann::json j{{"name", name}, {"adUnitId", unit}};
  if (withCode) j["errorCode"] = errorCode;
  engine_.host().SendMessage("MaxSdkCallbacks", "ForwardEvent", j.dump());
}

void MaxSdkHost::StartLoad(Unit& u, const std::string& id) {
  (void)id;
  // A repeated request while loading or ready sends no event and does not restart the timer.
  if (u.ready || u.loading) return;  // one load at a time, as the SDK does
  double fill = engine_.settings().GetDouble("ads.fill_rate", 1.0);
  u.loading = true;
  // The outcome is drawn when the load starts and only revealed by Tick. With a fill rate of 0.3 a
  // draw of 0.25 fills and 0.6 does not; the second test makes a rate of 1.0 fill whatever is
  // drawn.
  u.willFill = engine_.random().Range(0.f, 1.f) < fill || fill >= 1.0;
  u.readyAt = Now() + engine_.settings().GetDouble("ads.load_seconds", 1.0);
}

engine::HostResult MaxSdkHost::Call(const std::string& method, const engine::HostArgs& args) {
  ++calls_[method];
  EnsureRuntime();
  std::string id = ArgString(args, 0);
  engine::HostResult r;
  if (method == "SetSdkKey") {
    sdkKey_ = id;
    r.value = true;
  } else if (method == "InitializeSdk") {
    // A missing key does not stop initialization: the event is still sent, and the loads fail
    // later.
    if (sdkKey_.empty()) {
      engine::Log::warn("ad SDK started without an SDK key; ads will not fill");
    }
    initialized_ = true;
    SendLater(0.1, nlohmann::json{{"name", "OnSdkInitializedEvent"}}.dump());
    r.value = true;
  } else if (method == "CreateBanner") {
    bannerId_ = id;
    double fill = engine_.settings().GetDouble("ads.fill_rate", 1.0);
    // A banner's key is checked at this call, while the other formats check it when their load
    // finishes. A key set after CreateBanner does not help that banner.
    bool ok = !sdkKey_.empty() && (fill >= 1.0 || engine_.random().Range(0.f, 1.f) < fill);
    nlohmann::json j{{"name", ok ? "OnBannerAdLoadedEvent" : "OnBannerAdLoadFailedEvent"}, {"adUnitId", id}};
    if (!ok) j["errorCode"] = 204;
    bannerLoaded_ = ok;
    SendLater(engine_.settings().GetDouble("ads.load_seconds", 1.0), j.dump());
    r.value = true;
  } else if (method == "ShowBanner" || method == "HideBanner") {
    // A show request before a successful CreateBanner is not remembered; the game has to ask again
    // after loading.
    bannerVisible_ = method == "ShowBanner" && bannerLoaded_;
    UpdateBanner();
    r.value = true;
  } else if (method == "LoadInterstitial") {
    StartLoad(interstitials_[id], id);
    r.value = true;
  } else if (method == "LoadRewardedAd") {
    StartLoad(rewarded_[id], id);
    r.value = true;
  } else if (method == "IsInterstitialReady") {
    // Asking about an unknown id creates an entry that is not ready. While any full-screen ad
    // shows, every unit reports false, even a loaded one.
    r.value = interstitials_[id].ready && showing_ == Kind::None;
  } else if (method == "IsRewardedAdReady") {
    r.value = rewarded_[id].ready && showing_ == Kind::None;
  } else if (method == "ShowInterstitial") {
    Show(Kind::Interstitial, id);
    r.value = true;
  } else if (method == "ShowRewardedAd") {
    Show(Kind::Rewarded, id);
    r.value = true;
  } else {
    engine::Log::warn("ad SDK stand-in: unknown method", method);
  }
  return r;
}

void MaxSdkHost::Show(Kind k, const std::string& id) {
  auto& units = k == Kind::Interstitial ? interstitials_ : rewarded_;
  Unit& u = units[id];
  const char* failName = k == Kind::Interstitial ? "OnInterstitialAdFailedToDisplayEvent" : "OnRewardedAdFailedToDisplayEvent";
  // A refusal because another ad is showing leaves this unit's readiness alone, so it can still be
  // shown afterwards.
  if (!u.ready || showing_ != Kind::None) {
    Send(failName, id, -23, true);
    return;
  }
  u.ready = false;  // an ad is shown once; the game loads the next one
  showing_ = k;
  showingUnit_ = id;
  showStart_ = Now();
  // The length is read once here, so changing the setting does not affect an ad already on screen.
  showLength_ = k == Kind::Interstitial ? engine_.settings().GetDouble("ads.interstitial_seconds", 3.0)
                                        : engine_.settings().GetDouble("ads.rewarded_seconds", 5.0);
  rewardGranted_ = false;
  Send(k == Kind::Interstitial ? "OnInterstitialDisplayedEvent" : "OnRewardedAdDisplayedEvent", id);
  BuildOverlay();
  engine_.SetFocus(false);  // the ad activity covers the game
}

float MaxSdkHost::SecondsLeft() const {
  if (showing_ == Kind::None) return 0;
  // A 3 second ad started at 10.0 has 1.5 left at 11.5 and reads 0 from 13.0 on, though it is
  // still showing until closed.
  double left = showStart_ + showLength_ - Now();
  return left > 0 ? float(left) : 0.f;
}

void MaxSdkHost::ClickAd() {
  if (showing_ == Kind::None) return;
  Send(showing_ == Kind::Interstitial ? "OnInterstitialClickedEvent" : "OnRewardedAdClickedEvent", showingUnit_);
}

void MaxSdkHost::CloseAd() {
  if (showing_ == Kind::None) return;
  // Kind and unit are copied before the state is cleared, because the hidden event still needs
  // both. Closing is allowed at any time; a 5 second rewarded ad closed after 3 earns nothing,
  // since Tick grants the reward only while the ad shows.
  Kind k = showing_;
  std::string id = showingUnit_;
  showing_ = Kind::None;
  showingUnit_.clear();
  DestroyOverlay();
  engine_.SetFocus(true);
  Send(k == Kind::Interstitial ? "OnInterstitialHiddenEvent" : "OnRewardedAdHiddenEvent", id);
}

void MaxSdkHost::Tick() {
  double now = Now();
  for (auto* units : {&interstitials_, &rewarded_}) {
    bool inter = units == &interstitials_;
    for (auto& [id, u] : *units) {
      if (!u.loading || now < u.readyAt) continue;
      u.loading = false;
      // The key is looked at when the load ends, so one set while the load was running still
      // counts. A failed unit is neither loading nor ready and can be requested again.
      bool ok = u.willFill && !sdkKey_.empty();
      u.ready = ok;
      if (ok) Send(inter ? "OnInterstitialLoadedEvent" : "OnRewardedAdLoadedEvent", id);
      else Send(inter ? "OnInterstitialLoadFailedEvent" : "OnRewardedAdLoadFailedEvent", id, 204, true);
    }
  }
  // The flag limits the reward to one per showing, as this condition stays true each frame until
  // the ad is closed.
  if (showing_ == Kind::Rewarded && !rewardGranted_ && now >= showStart_ + showLength_) {
    rewardGranted_ = true;
    nlohmann::json j{{"name", "OnRewardedAdReceivedRewardEvent"}, {"adUnitId", showingUnit_}, {"label", "coins"}, {"amount", 1}};
    engine_.host().SendMessage("MaxSdkCallbacks", "ForwardEvent", j.dump());
  }
  // Erasing moves the next event into the same slot, so the index advances only past events that
  // are not due. Events due in the same frame go out in the order they were queued, not by their
  // times.
  for (size_t i = 0; i < pending_.size();) {
    if (pending_[i].at <= now) {
      engine_.host().SendMessage("MaxSdkCallbacks", "ForwardEvent", pending_[i].json);
      pending_.erase(pending_.begin() + long(i));
    } else {
      ++i;
    }
  }
  UpdateOverlay();
}

}  // namespace host
