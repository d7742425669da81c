/*
 * Brings the remote-config service up as a chain in which each host answer starts the next step.
 * init hands over the defaults and asks for the dependency check, a good answer starts the fetch,
 * and a successful fetch activates the values and runs the caller's callback. That callback waits
 * first in pendingInitCallback_ and then in onFetchDataSuccess. The handlers from Awake must be in
 * place before init, since both answers come back through them.
 */
#include "services/GameFirebaseRemoteConfig.h"

#include "engine/Engine.h"
#include "engine/HostBridge.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "shell/HostCall.h"

using engine::Log::print;
using nlohmann::json;

void FirebaseRemoteConfig::Awake() {
  auto& host = engine::Engine::current().host();
  // These two names are repeated as text in init and FetchDataAsync, and each pair must match for
  // the answer to arrive.
  host.RegisterHandler(this, "OnDependencyChecked", [this](const std::string& s) { OnDependencyChecked(s); });
  host.RegisterHandler(this, "OnFetchCompleted", [this](const std::string& s) { OnFetchCompleted(s); });
}

void FirebaseRemoteConfig::init(std::function<void()> callback) {
  json defaults = json::object();
  for (auto& [k, v] : getDefaults()) defaults[k] = v;
  HostCall::Static(kHostClass, "setDefaults", {defaults.dump()});
  pendingInitCallback_ = std::move(callback);
  HostCall::Static(kHostClass, "checkAndFixDependencies", {gameObject()->name(), std::string("OnDependencyChecked")});
}

void FirebaseRemoteConfig::OnDependencyChecked(const std::string& status) {
  dependencyStatus = status;
  if (status == kAvailable) {
    print("RemoteConfig configured and ready!");
    isFirebaseInitialized = true;
    FetchDataAsync(std::move(pendingInitCallback_));
  } else {
    print("Could not resolve all Firebase dependencies: " + status);
  }
  // When the dependencies are not available the callback is dropped without being called. After a
  // successful check it has already been moved on to the fetch.
  pendingInitCallback_ = nullptr;
}

void FirebaseRemoteConfig::FetchDataAsync(std::function<void()> callback) {
  // Only one callback is held, so a second fetch begun before the first has answered replaces the
  // first one's callback.
  onFetchDataSuccess = std::move(callback);
  print("Fetching data...");
  HostCall::Static(kHostClass, "fetch", {gameObject()->name(), std::string("OnFetchCompleted")});
}

void FirebaseRemoteConfig::OnFetchCompleted(const std::string& answer) {
  // Text that does not parse becomes a discarded value, so the check below handles it together
  // with JSON that is not an object.
  json a = engine::Resources::ParseJson(answer, "the remote config answer").value_or(nlohmann::json(nlohmann::json::value_t::discarded));
  if (a.is_discarded() || !a.is_object()) {
    engine::Log::warn("RemoteConfig: the fetch answer is not a JSON object; ignored");
    return;
  }
  auto text = [&](const char* key) {
    auto it = a.find(key);
    return it != a.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  // The task field is only logged; lastFetchStatus alone decides whether the values are activated.
  const std::string task = text("task");
  if (task == "canceled") print("Fetch canceled.");
  else if (task == "faulted") print("Fetch encountered an error.");
  else if (task == "completed") print("Fetch completed successfully!");
  const std::string status = text("lastFetchStatus");
  if (status == "Pending") {
    print("Latest Fetch call still pending.");
    return;
  }
  if (status == "Failure") {
    const std::string reason = text("failureReason");
    if (reason == "Throttled") print("Fetch throttled until " + text("throttledEndTime"));
    else print("Fetch failed for unknown reason");
    // Like the other early returns, this keeps onFetchDataSuccess, so a later successful answer
    // still runs it.
    return;
  }
  if (status != "Success") {
    engine::Log::warn("RemoteConfig: unknown fetch status", status);
    return;
  }
  // Activation comes before the callback so that the callback can read the fetched values.
  HostCall::Static(kHostClass, "activate", {});
  print("Remote data loaded and ready (last fetch time " + text("fetchTime") + ").");
  if (onFetchDataSuccess) {
    // The member is emptied before the call, so the callback runs once and may itself start a new
    // fetch with another callback without losing it.
    auto cb = std::move(onFetchDataSuccess);
    onFetchDataSuccess = nullptr;
    cb();
  }
}

std::string FirebaseRemoteConfig::GetValue(const std::string& key) {
  std::string v = HostCall::Static(kHostClass, "getValue", {key}).AsString("");
  // "-1" counts as no value, so callers see "" for it.
  return v == "-1" ? "" : v;
}

GameFirebaseRemoteConfig* GameFirebaseRemoteConfig::EnsureInScene() {
  if (!engine::Engine::currentOrNull()) return nullptr;
  // An object of this name without the component is not enough; a new object is then made.
  if (engine::GameObject* g = engine::GameObject::Find("FirebaseRemoteConfig"))
    if (auto* c = g->GetComponent<GameFirebaseRemoteConfig>()) return c;
  return engine::GameObject::Create("FirebaseRemoteConfig")->AddComponent<GameFirebaseRemoteConfig>();
}

void GameFirebaseRemoteConfig::Start() {
  init(nullptr);
  engine::GameObject::DontDestroyOnLoad(gameObject());
}
