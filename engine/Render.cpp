#include "engine/Render.h"
#include "engine/Engine.h"
namespace engine {
Renderer::Renderer(Engine& e, const EngineConfig& cfg) : engine_(e), width_(cfg.width), height_(cfg.height) {}
Renderer::~Renderer() = default;
void Renderer::PumpEvents() {}
void Renderer::Render() {}
bool Renderer::SaveScreenshot(const std::string&) { return false; }
}  // namespace engine
