// Built by the layering tests and expected to compile: what a game file may use (the engine's
// headers, nlohmann-json that engine headers hand on, the game's own folders).
#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "engine/Engine.h"
#include "engine/SqlDb.h"

int ProbeAllowed() { return nlohmann::json::array().empty() && engine::Engine::currentOrNull() == nullptr; }
