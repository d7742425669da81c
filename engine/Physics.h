#pragma once
// 2D physics on Box2D: one world, bodies and colliders as components, contacts gathered during the
// step and dispatched after it.
//
// Units: 1 world unit = 1 Box2D metre, seconds, degrees in everything the engine exposes (Box2D's
// radians stay inside this module). Velocities are units/s, angular velocities degrees/s.
//
// Lifetime rules, because Box2D locks its world during a step:
//   - Box2D bodies and fixtures are made lazily at the beginning of Physics::Step, so a component
//     added anywhere (also inside a contact callback) joins the simulation at the next step.
//   - They are destroyed at once when the component or its object is disabled or destroyed
//     (OnDisable), which never happens inside the Box2D step: game code only runs after it.
//   - Settings of an existing body (type, velocity, impulses, gravity scale...) apply at once.
// Pose rules:
//   - Kinematic and static bodies, and the hidden static body of a collider that has no
//     Rigidbody2D on its object or a parent, follow their scene objects: before each step their
//     Box2D pose is set from the object's world pose (so a knife stuck in a turning target turns
//     with it). A kinematic body that has a velocity of its own also writes its pose back.
//   - Dynamic bodies write their world pose back to their objects after the step (through the
//     parent, so a dynamic child stays correct); moving a dynamic object by hand teleports it.
// Box2D reports contacts only when at least one of the two bodies is dynamic.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

class b2Body;
class b2Fixture;

namespace engine {

class Engine;
class Physics;
class Rigidbody2D;
class Collider2D;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };

// What a collision callback learns about the other side of the contact.
struct Collision2D {
  GameObject* gameObject = nullptr;    // the other object
  Collider2D* collider = nullptr;      // the other object's collider in this contact
  Collider2D* otherCollider = nullptr; // this object's own collider in this contact
  Rigidbody2D* rigidbody = nullptr;    // the other collider's body; null for a body-less collider
  std::string tag;                     // the other object's tag
  Vec2 point;                          // world point of the contact (zero on exit)
  Vec2 normal;                         // unit, pointing from the other side into this object
  Vec2 relativeVelocity;               // other side's velocity minus ours at the point, units/s
};

// First hit of a ray; converts to false when nothing was hit.
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vec2 point;
  Vec2 normal;
  float distance = 0;  // from the origin, world units
  explicit operator bool() const { return collider != nullptr; }
};

// A body that moves its object. Colliders on the same object or on its children attach to it.
class Rigidbody2D : public Component {
 public:
  Rigidbody2D() = default;
  explicit Rigidbody2D(RigidbodyType2D type) : type_(type) {}
  ~Rigidbody2D() override;

  RigidbodyType2D bodyType() const { return type_; }
  // Switching at run time keeps the body (and its pose); Dynamic -> Kinematic keeps the velocity
  // until it is set to zero, as a kinematic body keeps moving with its own velocity.
  void SetBodyType(RigidbodyType2D t);
  bool isKinematic() const { return type_ == RigidbodyType2D::Kinematic; }
  void SetIsKinematic(bool k) { SetBodyType(k ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }

  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float s);
  Vec2 velocity() const;  // units/s
  void SetVelocity(Vec2 v);
  float angularVelocity() const;  // degrees/s, counter-clockwise positive
  void SetAngularVelocity(float degPerSec);
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool f);
  // A body that is not simulated keeps its settings but takes no part in the world.
  bool simulated() const { return simulated_; }
  void SetSimulated(bool s);
  // Mass of a dynamic body in kg, whatever its collider sizes (default 1).
  float mass() const { return mass_; }
  void SetMass(float kg);
  float drag() const { return drag_; }  // linear damping, 1/s
  void SetDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  // Continuous collision against other dynamic bodies too (fast small bodies).
  bool continuous() const { return continuous_; }
  void SetContinuous(bool c);

  // Force: newtons for the next step. Impulse: N*s, changes the velocity at once by impulse/mass.
  // Only dynamic bodies react (as in Box2D).
  void AddForce(Vec2 f, ForceMode2D mode = ForceMode2D::Force);
  // Torque in N*m for the next step, or an angular impulse in N*m*s (Box2D units).
  void AddTorque(float t, ForceMode2D mode = ForceMode2D::Force);

  // The body's pose as of the last step (the object's pose until the body exists).
  Vec2 position() const;
  float rotation() const;  // degrees
  bool hasBody() const { return body_ != nullptr; }

  std::unique_ptr<Component> Clone() const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Physics;
  friend class Collider2D;
  void ApplyMass();

  RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
  float gravityScale_ = 1;
  bool freezeRotation_ = false;
  bool simulated_ = true;
  bool continuous_ = false;
  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  Vec2 velocity_;              // kept while there is no Box2D body
  float angularVelocity_ = 0;  // degrees/s, same
  Vec2 pendingImpulse_, pendingForce_;
  float pendingAngularImpulse_ = 0, pendingTorque_ = 0;
  bool hasPending_ = false;

  Physics* physics_ = nullptr;  // set while registered
  size_t slot_ = 0;
  b2Body* body_ = nullptr;
  bool massDirty_ = false;
  bool badPoseLogged_ = false;
  Vec2 lastPos_;  // the pose the body and the object last agreed on
  float lastRot_ = 0;
};

// Base of the colliders. Sized by the object's world scale; `offset` is in the object's local
// units. A switched-off (disabled) collider takes no part and reports nothing.
class Collider2D : public Component {
 public:
  ~Collider2D() override;
  bool isTrigger() const { return isTrigger_; }
  // Takes effect at the next step: a touching contact ends and begins again as the new kind.
  void SetIsTrigger(bool t);
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 o) { offset_ = o; }
  float friction() const { return friction_; }
  void SetFriction(float f);
  float bounciness() const { return bounciness_; }  // restitution 0..1
  void SetBounciness(float b);
  // The enabled Rigidbody2D on this object or the nearest parent, or null.
  Rigidbody2D* attachedRigidbody() const;

 protected:
  Collider2D() = default;
  void OnEnable() override;
  void OnDisable() override;
  void CopySettingsTo(Collider2D& c) const;
  enum class Kind { Box, Circle };
  virtual Kind kind() const = 0;

 private:
  friend class Physics;

  bool isTrigger_ = false;
  Vec2 offset_;
  float friction_ = 0.4f;
  float bounciness_ = 0;

  Physics* physics_ = nullptr;  // set while registered
  size_t slot_ = 0;
  b2Fixture* fixture_ = nullptr;
  b2Body* follower_ = nullptr;  // own static body when no Rigidbody2D carries this collider
  Rigidbody2D* owner_ = nullptr;
  bool shapeDirty_ = false;
  bool badPoseLogged_ = false;
  // Shape as last built, in the carrying body's frame: centre, angle (degrees), half size/radius.
  Vec2 builtCenter_, builtExtent_;
  float builtAngle_ = 0;
  Vec2 followerPos_;
  float followerRot_ = 0;
};

class BoxCollider2D : public Collider2D {
 public:
  BoxCollider2D() = default;
  explicit BoxCollider2D(Vec2 size) : size_(size) {}
  Vec2 size() const { return size_; }  // local units, before the object's scale
  void SetSize(Vec2 s) { size_ = s; }
  std::unique_ptr<Component> Clone() const override;

 private:
  Kind kind() const override { return Kind::Box; }
  Vec2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
 public:
  CircleCollider2D() = default;
  explicit CircleCollider2D(float radius) : radius_(radius) {}
  float radius() const { return radius_; }  // local units, scaled by the larger world scale axis
  void SetRadius(float r) { radius_ = r; }
  std::unique_ptr<Component> Clone() const override;

 private:
  Kind kind() const override { return Kind::Circle; }
  float radius_ = 0.5f;
};

class Physics {
 public:
  explicit Physics(Engine& e);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // Frame hooks. Step: makes missing bodies and fixtures, moves kinematic and static bodies to
  // their objects, steps the world, writes dynamic bodies back and gathers the contacts that
  // began or ended. DispatchContacts: calls the contact callbacks of both sides for every
  // gathered contact, in the order gathered; contacts that end because of something a callback
  // did are delivered after the next step.
  void Step(float dt);
  void DispatchContacts();

  Vec2 gravity() const;  // units/s^2, default (0, -9.81)
  void SetGravity(Vec2 g);

  // Queries see the world as of the last step (bodies made since then are not there yet).
  // Colliders overlapping the circle, in no particular order.
  std::vector<Collider2D*> OverlapCircle(Vec2 center, float radius, bool includeTriggers = true) const;
  // Closest collider along the ray within `distance`; `direction` need not be unit length.
  RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = 1e4f, bool includeTriggers = true) const;

  // Box2D bodies in the world (diagnostics and tests).
  int bodyCount() const;

  int velocityIterations = 8;
  int positionIterations = 3;

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  struct Impl;

  void Register(Rigidbody2D* rb);
  void Unregister(Rigidbody2D* rb);
  void Register(Collider2D* c);
  void Unregister(Collider2D* c);
  void DestroyBody(Rigidbody2D* rb);
  void DetachCollider(Collider2D* c);
  void CreateBody(Rigidbody2D* rb);
  void SyncCollider(Collider2D* c);
  Rigidbody2D* FindOwner(const GameObject* obj) const;

  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
