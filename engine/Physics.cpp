#include "engine/Physics.h"
namespace engine {
Physics::Physics(Engine& e) : engine_(e) {}
Physics::~Physics() = default;
void Physics::Step(float) {}
void Physics::DispatchContacts() {}
}  // namespace engine
