#pragma once
// A local copy of the maker's A/B-test values: after Init it asks the A/B-test host service for
// the values of its experiments and copies the value of every key it has a default for into the
// preference store, so reads work offline and fall back to the defaults.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Object.h"
#include "engine/Routine.h"

class ABTestManager : public engine::Component {
 public:
  static constexpr const char* TAG = "ABTestManager ";
  static constexpr const char* kLocalPrefix = "GameKorvRemoteConfig.LocalData.";
  static constexpr const char* kLastFetchKey = "CompanySDK.LastFectchTime";

  // Made on first use on its own object "ABTestManager", kept across scene loads.
  static ABTestManager* Instance();

  std::vector<int32_t> Sids;
  // Known keys and their defaults (numbers, texts, booleans).
  std::map<std::string, nlohmann::json> Defaults;
  std::function<void(bool)> OnFetchFinishAction;

  void Init(int32_t Cid, int32_t IDForProtocol19, std::vector<int32_t> sids, std::map<std::string, nlohmann::json> defaults,
            std::function<void(bool)> onFetchFinishAction);
  void Fetch(std::function<void(bool)> onFetchFinishAction);
  // The host's answer ("1" = success), delivered as a message to this object.
  void OnFetchFinish(const std::string& status);

  // The stored value of `key`, else its default's text; "" for a key with no default.
  std::string GetStringValue(const std::string& key) const;
  // The same text read as a decimal number; a stored text that is not one gives the default's
  // number (0 for a default that is no number), with a log line.
  int GetIntValue(const std::string& key) const;

  // Milliseconds since 1970-01-01 UTC.
  static int64_t getTimestamp();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void UpdateLocalData();
  engine::Routine FetchLater(float seconds);
  static std::string TextOf(const nlohmann::json& v);
};
