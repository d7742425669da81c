/*
 * Answers remote config calls from the engine's settings. Values pass through three maps: a
 * successful fetch fills fetched_, activate merges that into active_, and getValue looks in
 * active_ before defaults_. The dependency check and the fetch return an empty result at once and
 * report through sender_ after the latency.
 */
#include "host/RemoteConfigHost.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "host/HostArgs.h"

namespace host {

namespace {
// Values that are not strings are kept as their JSON text: {"a":1,"b":"x"} gives a = "1" and b =
// "x". Text that is no JSON object gives an empty map.
std::map<std::string, std::string> TextMap(const std::string& text) {
  std::map<std::string, std::string> out;
  auto j = engine::Resources::ParseJson(text, "remote config values").value_or(nlohmann::json(nlohmann::json::value_t::discarded));
  if (j.is_discarded() || !j.is_object()) {
    if (!text.empty()) engine::Log::warn("remote config host: values are not a JSON object; none used");
    return out;
  }
  for (auto& [k, v] : j.items()) out[k] = v.is_string() ? v.get<std::string>() : v.dump();
  return out;
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

RemoteConfigHost::RemoteConfigHost(engine::Engine& e, std::shared_ptr<EventLog> log)
    : RecordingHost(e, std::move(log), kClassName), sender_(e.host()) {}

engine::HostResult RemoteConfigHost::Answer(const std::string& method, const engine::HostArgs& args) {
  auto& st = engine_.settings();
  const double latency = st.GetDouble("firebase.latency_seconds", 0.3);
  if (method == "setDefaults") {
    defaults_ = TextMap(ArgString(args, 0).value_or(""));
    return {};
  }
  auto object = ArgString(args, 0), callback = ArgString(args, 1);
  if (method == "checkAndFixDependencies") {
    if (object && callback) sender_.Send(*object, *callback, st.GetString("firebase.dependency_status", "Available"), latency);
    return {};
  }
  if (method == "fetch") {
    const std::string mode = st.GetString("firebase.fetch", "success");
    if (!object || !callback || mode == "none") return {};
    nlohmann::json a;
    if (mode == "success") {
      // Stored during the call, not when the delayed message goes out, so an activate made before
      // the callback already sees these values.
      fetched_ = TextMap(st.GetString("firebase.values", "{}"));
      fetchTimeMs_ = NowMs();
      a = {{"task", "completed"}, {"lastFetchStatus", "Success"}};
    } else if (mode == "pending") {
      a = {{"task", "completed"}, {"lastFetchStatus", "Pending"}};
    } else if (mode == "throttled") {
      // The throttling ends one hour (3600000 ms) after the call.
      a = {{"task", "faulted"}, {"lastFetchStatus", "Failure"}, {"failureReason", "Throttled"},
           {"throttledEndTime", std::to_string(NowMs() + 3600000)}};
    } else if (mode == "canceled") {
      a = {{"task", "canceled"}, {"lastFetchStatus", "Failure"}, {"failureReason", "Error"}};
    } else {
      a = {{"task", "faulted"}, {"lastFetchStatus", "Failure"}, {"failureReason", "Error"}};
    }
    // Only the success mode moves this time; the others report the last successful fetch, or 0
    // before the first.
    a["fetchTime"] = std::to_string(fetchTimeMs_);
    sender_.Send(*object, *callback, a.dump(), latency);
    return {};
  }
  if (method == "activate") {
    bool changed = !fetched_.empty();
    // Merged key by key: a key absent from the newer fetch keeps its earlier active value.
    // Clearing fetched_ makes a repeated activate report no change.
    for (auto& [k, v] : fetched_) active_[k] = v;
    fetched_.clear();
    return Bool(changed);
  }
  if (method == "getValue") {
    auto key = ArgString(args, 0).value_or("");
    if (auto it = active_.find(key); it != active_.end()) return Str(it->second);
    if (auto it = defaults_.find(key); it != defaults_.end()) return Str(it->second);
    return Str("");
  }
  return {};
}

}  // namespace host
