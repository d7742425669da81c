#include "engine/HostBridge.h"
namespace engine {
HostBridge::HostBridge(Engine& e) : engine_(e) {}
HostBridge::~HostBridge() = default;
void HostBridge::DeliverMessages() {}
}  // namespace engine
