#pragma once
// Remote configuration: brought up when the component first becomes active (defaults registered,
// the libraries checked, the remote values fetched and activated). The game registers no defaults
// and reads no value; the component only brings the service up. The service is reached through
// the host bridge ("com.google.firebase.remoteconfig.FirebaseRemoteConfig"); its asynchronous
// answers come back as host messages to this component's object.
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Object.h"

class FirebaseRemoteConfig : public engine::Component {
 public:
  static constexpr const char* kHostClass = "com.google.firebase.remoteconfig.FirebaseRemoteConfig";
  // Dependency statuses as the libraries name them.
  static constexpr const char* kAvailable = "Available";
  static constexpr const char* kUnavailableOther = "UnavailableOther";

  std::string dependencyStatus = kUnavailableOther;
  std::function<void()> onFetchDataSuccess;
  bool isFirebaseInitialized = false;

  virtual std::map<std::string, nlohmann::json> getDefaults() { return {}; }

  void init(std::function<void()> onFetchDataSuccess = nullptr);
  void FetchDataAsync(std::function<void()> onFetchDataSuccess = nullptr);
  // The value the service holds for `key` once activated ("" when none).
  static std::string GetValue(const std::string& key);

 protected:
  void Awake() override;

 private:
  void OnDependencyChecked(const std::string& status);
  void OnFetchCompleted(const std::string& answer);
  std::function<void()> pendingInitCallback_;
};

class GameFirebaseRemoteConfig : public FirebaseRemoteConfig {
 public:
  // The scene's component on the object "FirebaseRemoteConfig" (made when the scene has none).
  static GameFirebaseRemoteConfig* EnsureInScene();
  std::map<std::string, nlohmann::json> getDefaults() override { return {}; }

 protected:
  void Start() override;
};
