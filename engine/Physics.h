#pragma once
// Box2D physics: one world, bodies and colliders as components, contacts gathered during the step
// and dispatched after it. (Module under construction: the hooks below are what the frame calls.)
namespace engine {
class Engine;
class Physics {
 public:
  explicit Physics(Engine& e);
  ~Physics();
  // Moves kinematic bodies to their objects, steps the world, writes dynamic bodies back and
  // gathers the contacts that began or ended.
  void Step(float dt);
  // Calls the contact callbacks of both sides for every gathered contact, then clears them.
  void DispatchContacts();
 private:
  Engine& engine_;
};
}  // namespace engine
