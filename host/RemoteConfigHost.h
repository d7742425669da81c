#pragma once
// Stand-in for Firebase Remote Config ("com.google.firebase.remoteconfig.FirebaseRemoteConfig"):
// the dependency check and the fetch answer later, from the service's own thread, as host messages;
// fetched values become readable once activated. Calls are lines of events.jsonl.
//
// Settings:
//   firebase.dependency_status  what the dependency check reports (default "Available")
//   firebase.latency_seconds    wall seconds before each answer (default 0.3)
//   firebase.fetch              "success" (default), "error", "throttled", "pending", "canceled",
//                               or "none" (the service never answers: no network)
//   firebase.values             a JSON object of the remote values (default {})
#include <map>
#include <string>

#include "host/CompanyHosts.h"
#include "host/DelayedSender.h"

namespace host {

class RemoteConfigHost : public RecordingHost {
 public:
  static constexpr const char* kClassName = "com.google.firebase.remoteconfig.FirebaseRemoteConfig";
  RemoteConfigHost(engine::Engine& e, std::shared_ptr<EventLog> log);

 protected:
  engine::HostResult Answer(const std::string& method, const engine::HostArgs& args) override;

 private:
  std::map<std::string, std::string> defaults_, fetched_, active_;
  int64_t fetchTimeMs_ = 0;
  DelayedSender sender_;
};

}  // namespace host
