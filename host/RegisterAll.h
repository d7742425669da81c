#pragma once
// Registers every host stand-in on the engine's host bridge under its host class name. The app
// calls it once after making the engine; tests may pass `wrap` to put a recorder around each class.
#include <functional>
#include <memory>
#include <string>

#include "engine/HostBridge.h"

namespace engine { class Engine; }

namespace host {

using Decorator =
    std::function<std::shared_ptr<engine::HostClass>(const std::string& className, std::shared_ptr<engine::HostClass>)>;

void RegisterAll(engine::Engine& e, const Decorator& wrap = {});

// Path of the company hosts' call record of this engine (events.jsonl in the save directory).
std::string EventsPath(engine::Engine& e);

}  // namespace host
