#include "host/RegisterAll.h"

#include "engine/Engine.h"
#include "host/BrivoHost.h"
#include "host/CompanyHosts.h"
#include "host/CrossPromotionHost.h"
#include "host/RemoteConfigHost.h"
#include "host/MaxSdkHost.h"

namespace host {

std::string EventsPath(engine::Engine& e) { return e.saveDir() + "/events.jsonl"; }

void RegisterAll(engine::Engine& e, const Decorator& wrap) {
  auto add = [&](const std::string& name, std::shared_ptr<engine::HostClass> cls) {
    // An empty decorator tests false, so by default the object itself is registered; otherwise
    // whatever the decorator returns takes its place.
    e.host().Register(name, wrap ? wrap(name, std::move(cls)) : std::move(cls));
  };
  auto log = std::make_shared<EventLog>(EventsPath(e));
  for (auto cls : std::initializer_list<std::shared_ptr<RecordingHost>>{
           std::make_shared<StatisticsHost>(e, log), std::make_shared<BuyChannelHost>(e, log),
           std::make_shared<ABTestHost>(e, log), std::make_shared<RecommendDialogHost>(e, log),
           std::make_shared<ProcessDaemonHost>(e, log), std::make_shared<UtilHost>(e, log)})
    add(cls->className(), cls);
  add(CrossPromotionHost::kClassName, std::make_shared<CrossPromotionHost>(e, log));
  add(RemoteConfigHost::kClassName, std::make_shared<RemoteConfigHost>(e, log));
  add(BrivoHost::kClassName, std::make_shared<BrivoHost>(e));
  add("com.applovin.mediation.unity.MaxUnityPlugin", std::make_shared<MaxSdkHost>(e));
}

}  // namespace host
