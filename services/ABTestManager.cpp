/*
 * Fetches experiment values through the host and serves them from the preference store. Init keeps
 * the ids, defaults and callback, then a routine calls Fetch three seconds later. The answer
 * arrives through the handler registered in Awake, and on success the stored copies are renewed
 * before the callback runs. Defaults ties the two halves together: it decides which keys are
 * copied and what the getters give when nothing is stored, so Init has to come before reads that
 * count on a default.
 */
#include "services/ABTestManager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <chrono>

#include "engine/Engine.h"
#include "engine/HostBridge.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "shell/CompanySDKInterfaces.h"

using engine::Log::print;
using engine::PlayerPrefs::DeleteKey;
using engine::PlayerPrefs::GetString;
using engine::PlayerPrefs::HasKey;
using engine::PlayerPrefs::SetInt;
using engine::PlayerPrefs::SetString;
namespace AB = CompanySDKInterfaces;

namespace {
ABTestManager* g_instance = nullptr;
}

ABTestManager* ABTestManager::Instance() {
  if (g_instance) return g_instance;
  if (!engine::Engine::currentOrNull()) return nullptr;
  engine::GameObject* go = engine::GameObject::Create("ABTestManager");
  engine::GameObject::DontDestroyOnLoad(go);
  g_instance = go->AddComponent<ABTestManager>();
  return g_instance;
}

void ABTestManager::Awake() {
  // Fetch gives the host this same method name together with the object's name, so the two strings
  // must stay equal.
  engine::Engine::current().host().RegisterHandler(this, "OnFetchFinish",
                                                   [this](const std::string& s) { OnFetchFinish(s); });
}

void ABTestManager::OnDestroy() {
  // Only the registered component clears the pointer; the end of another one leaves it alone.
  if (g_instance == this) g_instance = nullptr;
}

int64_t ABTestManager::getTimestamp() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void ABTestManager::Init(int32_t Cid, int32_t IDForProtocol19, std::vector<int32_t> sids,
                         std::map<std::string, nlohmann::json> defaults, std::function<void(bool)> onFetchFinishAction) {
  AB::ABTest::Init(Cid, IDForProtocol19);
  Sids = std::move(sids);
  Defaults = std::move(defaults);
  OnFetchFinishAction = onFetchFinishAction;
  StartCoroutine(FetchLater(3.f));
}

engine::Routine ABTestManager::FetchLater(float seconds) {
  co_await engine::WaitRealtime(seconds);
  // The callback is read after the wait, so one set in the meantime is used. Fetch takes it by
  // value, which makes it harmless that Fetch assigns to the same member.
  Fetch(OnFetchFinishAction);
}

void ABTestManager::Fetch(std::function<void(bool)> onFetchFinishAction) {
  OnFetchFinishAction = std::move(onFetchFinishAction);
  print("ABTestManager Fectch");
  AB::ABTest::Fectch(gameObject()->name(), "OnFetchFinish", Sids, AB::BuySDK::GetUserType(), AB::BuySDK::GetChannel());
  // The time is stored when the request goes out, whether or not it succeeds, and in seconds so
  // that it fits the 32-bit preference.
  SetInt(kLastFetchKey, int32_t(getTimestamp() / 1000));
}

void ABTestManager::OnFetchFinish(const std::string& status) {
  print("ABTestManager OnFetchFinish:" + status);
  const bool ok = status == "1";
  // The copies are renewed first, so the callback already reads the new values.
  if (ok) UpdateLocalData();
  if (OnFetchFinishAction) OnFetchFinishAction(ok);
}

void ABTestManager::UpdateLocalData() {
  for (const auto& [key, def] : Defaults) {
    const std::string name = kLocalPrefix + key;
    // A key the service does not hold loses its old copy, so reads go back to the default and not
    // to a stale value.
    if (AB::ABTest::ContainsKey(key)) SetString(name, AB::ABTest::GetStringCfgValue(key));
    else if (HasKey(name)) DeleteKey(name);
  }
}

std::string ABTestManager::TextOf(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_null()) return "";
  return v.dump();
}

std::string ABTestManager::GetStringValue(const std::string& key) const {
  const std::string name = kLocalPrefix + key;
  // Presence is tested, not content: a stored empty text wins over the default.
  if (HasKey(name)) return GetString(name);
  auto it = Defaults.find(key);
  return it == Defaults.end() ? "" : TextOf(it->second);
}

int ABTestManager::GetIntValue(const std::string& key) const {
  const std::string text = GetStringValue(key);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be a number that fits an int: "12" gives 12, while "12a", "1.5" and ""
  // go on to the default.
  if (ec == std::errc() && end == text.data() + text.size()) return value;
  auto it = Defaults.find(key);
  int fallback = 0;
  if (it != Defaults.end() && it->second.is_number_integer())
    fallback = int(std::clamp<int64_t>(it->second.get<int64_t>(), INT32_MIN, INT32_MAX));
  engine::Log::warn(std::string(TAG) + "value of", key, "is not a whole number:", text, "- using", fallback);
  return fallback;
}
