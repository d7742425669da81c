#include "engine/Input.h"
namespace engine {
InputSystem::InputSystem(Engine& e) : engine_(e) {}
InputSystem::~InputSystem() = default;
void InputSystem::BeginFrame() {}
}  // namespace engine
