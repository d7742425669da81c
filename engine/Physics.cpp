/*
 * Ties scene components to one Box2D world in a repeating cycle: `Step` brings bodies, fixtures
 * and poses in line with the scene, advances the world and copies body motion back to the objects,
 * then `DispatchContacts` delivers what the contact listener queued. Components come and go
 * through `Register` and `Unregister`, and the next `Step` builds whatever is missing or marked
 * dirty. Each body remembers the pose it last agreed on with its object, so a difference found
 * later means the object was moved from outside. The order inside `Step` matters: bodies,
 * fixtures, mass, stored forces, poses, world.
 */
#include "engine/Physics.h"

#include <box2d/box2d.h>

#include <cmath>
#include <unordered_map>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

namespace {

// Poses closer than this to the last agreed pose count as unchanged; it absorbs the rounding of
// the world -> local -> world round trip through a parent without hiding real moves.
constexpr float kPosEps = 1e-4f;
constexpr float kRotEps = 1e-3f;  // degrees
// Box2D needs a shape with some area; a collider scaled to nothing keeps this much.
constexpr float kMinExtent = 0.001f;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
b2Vec2 B2(Vec2 v) { return {v.x, v.y}; }
Vec2 V2(const b2Vec2& v) { return {v.x, v.y}; }

// Dynamic leaves the switch and shares the final return, so a value outside the enum also gives a
// dynamic body.
b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    case RigidbodyType2D::Dynamic: break;
  }
  return b2_dynamicBody;
}

// Each axis is compared on its own, and a difference of exactly `eps` still counts as near. NaN
// gives false, so callers check `Finite` first; otherwise a broken pose would look like a move.
bool Near(Vec2 a, Vec2 b, float eps) { return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps; }

// Reads back the pointer that `SyncCollider` put in the fixture definition. It is null if the
// fixture carries no user data.
Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// Snapshot of one contact beginning or ending, filled in by `Gather` and read later by
// `DispatchContacts`. Objects and colliders can vanish in between, so objects are held as handles
// to resolve and colliders as addresses to check.
struct ContactEvent {
  enum Kind : uint8_t { CollisionEnter, CollisionExit, TriggerEnter, TriggerExit };
  Kind kind;
  ObjRef objA, objB;
  Collider2D* colA;  // compared against the live components before any use
  Collider2D* colB;
  // Guards against address reuse: a new collider may be allocated where a removed one was, and the
  // pointer alone would then match.
  uint64_t idA, idB;
  Vec2 point;
  Vec2 normal;  // from A to B
  Vec2 relVel;  // B's velocity minus A's
};

// The collider is used only if it is still one of the object's live components: a collider
// removed since the contact was gathered may already be freed.
Collider2D* LiveCollider(const GameObject* obj, Collider2D* ptr, uint64_t id) {
  for (const auto& c : obj->components())
    if (c.get() == ptr && c->id() == id && !c->destroyed()) return ptr;
  return nullptr;
}

// Calls `fn` on every component the object had when the delivery began; components added by a
// callback hear from the next contact on.
template <class Fn>
void Notify(GameObject* obj, Fn&& fn) {
  // Indexes are used instead of iterators because a callback may add components and make the list
  // reallocate. With 3 components at the start, a fourth added on the way is not called; if the
  // list shrinks, the second bound stops the loop early.
  size_t n = obj->components().size();
  for (size_t i = 0; i < n && i < obj->components().size(); ++i) {
    // Checked again before each call, since an earlier callback may have deactivated the object;
    // its remaining components then hear nothing.
    if (!obj->activeInHierarchy()) return;
    Component* c = obj->components()[i].get();
    if (!c->destroyed()) fn(c);
  }
}

}  // namespace

// ------------------------------------------------------------------ world and contact gathering

struct Physics::Impl : b2ContactListener {
  Impl() : world(b2Vec2(0.f, -9.81f)) {
    world.SetContactListener(this);
    events.reserve(64);
    dispatching.reserve(64);
  }
  // `world` is declared first, so it is destroyed after the event lists. Clearing the listener
  // keeps it from holding a pointer to this object while that happens.
  ~Impl() override { world.SetContactListener(nullptr); }

  // Box2D calls this during its step and also when a body or fixture is destroyed, so it only
  // records the event and runs no game callback.
  void Gather(b2Contact* contact, bool begin) {
    if (suppressEvents) return;
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* ca = ColliderOf(fa);
    Collider2D* cb = ColliderOf(fb);
    if (!ca || !cb || !ca->gameObject() || !cb->gameObject()) return;
    bool sensor = fa->IsSensor() || fb->IsSensor();
    ContactEvent ev{};
    ev.kind = sensor ? (begin ? ContactEvent::TriggerEnter : ContactEvent::TriggerExit)
                     : (begin ? ContactEvent::CollisionEnter : ContactEvent::CollisionExit);
    ev.objA = ca->gameObject()->ref();
    ev.objB = cb->gameObject()->ref();
    ev.colA = ca;
    ev.colB = cb;
    ev.idA = ca->id();
    ev.idB = cb->id();
    b2Body* ba = fa->GetBody();
    b2Body* bb = fb->GetBody();
    // Only the start of a solid contact has manifold points to read: a sensor produces none and an
    // ended contact has lost them. Those events keep a zero point and normal, and take the
    // relative velocity from the centres of mass.
    if (!sensor && begin) {
      b2WorldManifold wm;
      contact->GetWorldManifold(&wm);
      int n = contact->GetManifold()->pointCount;
      b2Vec2 p(0, 0);
      // The reported point is the average of the manifold points: a box landing flat with corners
      // at (0, 1) and (2, 1) reports (1, 1).
      for (int i = 0; i < n; ++i) p += wm.points[i];
      if (n > 0) p = (1.f / float(n)) * p;
      ev.point = V2(p);
      ev.normal = V2(wm.normal);
      // Velocity at the contact point includes the effect of spin, so a turning body adds its
      // surface speed. Box2D announces the contact before solving it, so this is the speed of the
      // impact, not of the rebound.
      ev.relVel = V2(bb->GetLinearVelocityFromWorldPoint(p) - ba->GetLinearVelocityFromWorldPoint(p));
    } else {
      ev.relVel = V2(bb->GetLinearVelocity() - ba->GetLinearVelocity());
    }
    events.push_back(ev);
  }
  void BeginContact(b2Contact* c) override { Gather(c, true); }
  void EndContact(b2Contact* c) override { Gather(c, false); }

  b2World world;
  std::vector<Rigidbody2D*> bodies;     // registered (active and enabled), registration order
  std::vector<Collider2D*> colliders;   // same
  std::unordered_map<const GameObject*, Rigidbody2D*> rbByObject;
  std::vector<ContactEvent> events;       // gathered, waiting for the next dispatch
  std::vector<ContactEvent> dispatching;  // being delivered now
  // While set, `Gather` drops events. Destructors turn it on so that teardown queues nothing about
  // a component that is going away.
  bool suppressEvents = false;
};

Physics::Physics(Engine& e) : engine_(e), impl_(std::make_unique<Impl>()) {}

Physics::~Physics() {
  // Components outliving the physics (they should not) must not reach back into it.
  for (Rigidbody2D* rb : impl_->bodies) {
    // With `physics_` null, a later `OnDisable` or destructor skips `Unregister`, and with `body_`
    // null the getters use stored values instead of a freed body.
    rb->physics_ = nullptr;
    rb->body_ = nullptr;
  }
  for (Collider2D* c : impl_->colliders) {
    c->physics_ = nullptr;
    c->fixture_ = nullptr;
    c->follower_ = nullptr;
    c->owner_ = nullptr;
  }
  impl_->suppressEvents = true;
}

Vec2 Physics::gravity() const { return V2(impl_->world.GetGravity()); }

void Physics::SetGravity(Vec2 g) {
  if (!Finite(g)) {
    Log::warn("Physics: gravity must be finite; kept", gravity().x, gravity().y);
    return;
  }
  impl_->world.SetGravity(B2(g));
}

// Includes the static bodies made for colliders without a Rigidbody2D: one rigidbody with two
// colliders plus one lone wall gives 2.
int Physics::bodyCount() const { return impl_->world.GetBodyCount(); }

// ------------------------------------------------------------------ registration

void Physics::Register(Rigidbody2D* rb) {
  if (rb->physics_) return;
  const GameObject* obj = rb->gameObject();
  // The map holds one body per object. A rejected second one keeps `physics_` null, so a later
  // `OnDisable` leaves the registered one alone.
  if (!impl_->rbByObject.emplace(obj, rb).second) {
    Log::warn("Physics: a second Rigidbody2D on", obj->name(), "is ignored");
    return;
  }
  rb->physics_ = this;
  rb->slot_ = impl_->bodies.size();
  impl_->bodies.push_back(rb);
}

void Physics::Unregister(Rigidbody2D* rb) {
  if (rb->physics_ != this) return;
  // Done first, while the colliders are still linked to this body. They lose their fixtures here,
  // and the next `Step` attaches them to a body further up or gives them a static one.
  DestroyBody(rb);
  auto& v = impl_->bodies;
  size_t i = rb->slot_;
  if (i < v.size() && v[i] == rb) {
    // The last entry fills the gap and takes over its slot number, so removal needs no search but
    // does not keep the list order. For the last entry itself this is a harmless self-assignment
    // before the pop.
    v[i] = v.back();
    v[i]->slot_ = i;
    v.pop_back();
  }
  auto it = impl_->rbByObject.find(rb->gameObject());
  if (it != impl_->rbByObject.end() && it->second == rb) impl_->rbByObject.erase(it);
  rb->physics_ = nullptr;
}

void Physics::Register(Collider2D* c) {
  if (c->physics_) return;
  c->physics_ = this;
  c->slot_ = impl_->colliders.size();
  impl_->colliders.push_back(c);
}

void Physics::Unregister(Collider2D* c) {
  if (c->physics_ != this) return;
  DetachCollider(c);
  auto& v = impl_->colliders;
  size_t i = c->slot_;
  if (i < v.size() && v[i] == c) {
    v[i] = v.back();
    v[i]->slot_ = i;
    v.pop_back();
  }
  c->physics_ = nullptr;
}

// Climbs from the object to its root and returns the first registered body, so the nearest one
// wins. A child with its own Rigidbody2D therefore takes its colliders, and those below it, away
// from the parent's body.
Rigidbody2D* Physics::FindOwner(const GameObject* obj) const {
  const auto& map = impl_->rbByObject;
  if (map.empty()) return nullptr;
  for (const GameObject* o = obj; o; o = o->parentObject()) {
    auto it = map.find(o);
    if (it != map.end()) return it->second;
  }
  return nullptr;
}

// ------------------------------------------------------------------ bodies and fixtures

void Physics::CreateBody(Rigidbody2D* rb) {
  Transform& t = rb->transform();
  Vec2 p = t.position();
  float r = t.rotation();
  if (!Finite(p) || !Finite(r)) {
    Log::warn("Physics: object", rb->name(), "has no finite pose; its body starts at the origin");
    p = {};
    r = 0;
  }
  b2BodyDef d;
  d.type = ToB2(rb->type_);
  d.position = B2(p);
  d.angle = r * kDeg2Rad;
  if (rb->type_ != RigidbodyType2D::Static) {
    d.linearVelocity = B2(rb->velocity_);
    // Box2D would still integrate a spin given to a body with fixed rotation.
    d.angularVelocity = rb->freezeRotation_ ? 0.f : rb->angularVelocity_ * kDeg2Rad;
  }
  d.gravityScale = rb->gravityScale_;
  d.fixedRotation = rb->freezeRotation_;
  d.enabled = rb->simulated_;
  d.bullet = rb->continuous_;
  d.linearDamping = rb->drag_;
  d.angularDamping = rb->angularDrag_;
  d.userData.pointer = reinterpret_cast<uintptr_t>(rb);
  rb->body_ = impl_->world.CreateBody(&d);
  // Recording the pose used here keeps the pose check later in the same `Step` from seeing a move.
  // If the origin was substituted, the first finite pose differs from it and moves the body there.
  rb->lastPos_ = p;
  rb->lastRot_ = r;
  // The body has no fixtures yet, so its mass can only be worked out after `SyncCollider` has
  // attached them.
  rb->massDirty_ = true;
}

void Physics::DestroyBody(Rigidbody2D* rb) {
  if (!rb->body_) return;
  // Keep the motion so a body switched off and on again carries on.
  rb->velocity_ = V2(rb->body_->GetLinearVelocity());
  rb->angularVelocity_ = rb->body_->GetAngularVelocity() * kRad2Deg;
  // Box2D frees the fixtures together with the body, so the colliders must drop their pointers
  // first. A null `fixture_` is also what makes `SyncCollider` build a new one.
  for (b2Fixture* f = rb->body_->GetFixtureList(); f; f = f->GetNext()) {
    if (Collider2D* c = ColliderOf(f)) {
      c->fixture_ = nullptr;
      c->owner_ = nullptr;
    }
  }
  impl_->world.DestroyBody(rb->body_);  // ends its contacts (gathered as exits)
  rb->body_ = nullptr;
}

// A collider is either on its own static body, which goes away whole, or on a rigidbody, which
// loses one fixture and needs its mass worked out again. With neither, only the pointers are
// cleared, so calling it twice does no harm.
void Physics::DetachCollider(Collider2D* c) {
  if (c->follower_) {
    impl_->world.DestroyBody(c->follower_);
    c->follower_ = nullptr;
  } else if (c->fixture_ && c->owner_ && c->owner_->body_) {
    c->owner_->body_->DestroyFixture(c->fixture_);
    c->owner_->massDirty_ = true;
  }
  c->fixture_ = nullptr;
  c->owner_ = nullptr;
}

// Works out which body should carry the collider and what its shape is in that body's frame, then
// compares this with what was last built. Depending on the result it does nothing, moves the
// static body, or rebuilds the fixture.
void Physics::SyncCollider(Collider2D* c) {
  Rigidbody2D* want = FindOwner(c->gameObject());
  if (want && !want->body_) want = nullptr;  // cannot happen after CreateBody; be safe
  Transform& t = c->transform();

  // Shape in the carrying body's frame.
  Vec2 scale = t.lossyScale();
  // Mirroring makes a scale negative. Sizes need the positive value, while the centre uses the
  // signed one so that the offset flips with the object.
  Vec2 absScale{std::fabs(scale.x), std::fabs(scale.y)};
  Vec2 center;
  float angle = 0;
  Vec2 pos;
  float rot = 0;
  if (!want) {
    pos = t.position();
    rot = t.rotation();
    center = c->offset_ * scale;
  } else if (want->gameObject() == c->gameObject()) {
    center = c->offset_ * scale;
  } else {
    Transform& bt = want->transform();
    Vec2 bp = bt.position();
    float br = bt.rotation();
    // Takes the world offset from the body and turns it back by the body's rotation. With the body
    // at (10, 0) turned 90 degrees and the collider centre at world (10, 2), the difference (0, 2)
    // becomes (2, 0).
    center = (t.TransformPoint(c->offset_) - bp).Rotated(-br);
    angle = t.rotation() - br;
  }
  Vec2 extent;
  // Extents are half sizes, as Box2D expects: a box 2 wide at scale 3 gives 2 * 3 * 0.5 = 3.
  if (c->kind() == Collider2D::Kind::Box) {
    Vec2 size = static_cast<BoxCollider2D*>(c)->size();
    extent = {std::max(kMinExtent, std::fabs(size.x) * absScale.x * 0.5f),
              std::max(kMinExtent, std::fabs(size.y) * absScale.y * 0.5f)};
  } else {
    // A circle cannot become an ellipse, so the larger axis decides: radius 0.5 at scale (2, -3)
    // gives 1.5.
    float r = std::fabs(static_cast<CircleCollider2D*>(c)->radius()) * std::max(absScale.x, absScale.y);
    extent = {std::max(kMinExtent, r), 0.f};
  }
  // A bad value must not reach Box2D, so the last good fixture, if there is one, stays in use. The
  // flag limits the warning to one per collider instead of one per step.
  if (!Finite(center) || !Finite(angle) || !Finite(extent) || (!want && (!Finite(pos) || !Finite(rot)))) {
    if (!c->badPoseLogged_) {
      Log::warn("Physics: collider on", c->name(), "has no finite pose or size; left as it was");
      c->badPoseLogged_ = true;
    }
    return;
  }

  // Compares in the body's frame, so a collider that merely travels with its body counts as
  // unchanged. Offset, size, scale and parent changes show up here without setting `shapeDirty_`.
  bool fresh = c->fixture_ && c->owner_ == want && !c->shapeDirty_ && Near(center, c->builtCenter_, kPosEps) &&
               Near(extent, c->builtExtent_, kPosEps) && std::fabs(angle - c->builtAngle_) <= kRotEps;
  if (fresh) {
    // Only the pose changed, so the static body is moved and its fixture kept; a rebuild would end
    // touching contacts and begin them again.
    if (c->follower_ && (!Near(pos, c->followerPos_, kPosEps) || std::fabs(rot - c->followerRot_) > kRotEps)) {
      c->follower_->SetTransform(B2(pos), rot * kDeg2Rad);
      c->followerPos_ = pos;
      c->followerRot_ = rot;
    }
    return;
  }

  DetachCollider(c);
  b2Body* body;
  if (want) {
    body = want->body_;
    // `DetachCollider` marked the previous body, if any; this marks the new one, as both change
    // mass when a collider moves between them.
    want->massDirty_ = true;
  } else {
    b2BodyDef d;
    d.type = b2_staticBody;
    d.position = B2(pos);
    d.angle = rot * kDeg2Rad;
    body = impl_->world.CreateBody(&d);
    c->follower_ = body;
    c->followerPos_ = pos;
    c->followerRot_ = rot;
  }
  b2FixtureDef fd;
  // Gives the fixtures mass in proportion to their area; `ApplyMass` later scales the total to the
  // component's own mass.
  fd.density = 1;
  fd.friction = c->friction_;
  fd.restitution = c->bounciness_;
  fd.isSensor = c->isTrigger_;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
  b2PolygonShape box;
  b2CircleShape circle;
  if (c->kind() == Collider2D::Kind::Box) {
    box.SetAsBox(extent.x, extent.y, B2(center), angle * kDeg2Rad);
    fd.shape = &box;
  } else {
    circle.m_p = B2(center);
    circle.m_radius = extent.x;
    fd.shape = &circle;
  }
  // Box2D clones the shape here, so the local `box` and `circle` may go out of scope.
  c->fixture_ = body->CreateFixture(&fd);
  c->owner_ = want;
  c->shapeDirty_ = false;
  c->builtCenter_ = center;
  c->builtExtent_ = extent;
  c->builtAngle_ = angle;
}

// ------------------------------------------------------------------ the step

void Physics::Step(float dt) {
  Impl& I = *impl_;
  // All bodies must exist before any collider is synced. A collider whose owner had no `body_`
  // would be put on a static body of its own.
  for (Rigidbody2D* rb : I.bodies)
    if (!rb->body_) CreateBody(rb);
  for (Collider2D* c : I.colliders) SyncCollider(c);

  for (Rigidbody2D* rb : I.bodies) {
    b2Body* b = rb->body_;
    // Must come before the stored impulses, since an impulse changes velocity by impulse / mass:
    // 10 on a mass of 2 gives 5 units/s.
    if (rb->massDirty_) rb->ApplyMass();
    // Holds pushes given while there was no body. They are cleared once applied, so each acts
    // once.
    if (rb->hasPending_) {
      b->ApplyLinearImpulseToCenter(B2(rb->pendingImpulse_), true);
      b->ApplyForceToCenter(B2(rb->pendingForce_), true);
      b->ApplyAngularImpulse(rb->pendingAngularImpulse_, true);
      b->ApplyTorque(rb->pendingTorque_, true);
      rb->pendingImpulse_ = rb->pendingForce_ = {};
      rb->pendingAngularImpulse_ = rb->pendingTorque_ = 0;
      rb->hasPending_ = false;
    }
    // The remembered pose is left alone while simulation is off, so a move made meanwhile is
    // noticed in the first step after it is turned on again.
    if (!rb->simulated_) continue;
    // The object was moved (by its parent, a tween or game code): the body goes there.
    Transform& t = rb->transform();
    Vec2 p = t.position();
    float r = t.rotation();
    if (!Finite(p) || !Finite(r)) {
      if (!rb->badPoseLogged_) {
        Log::warn("Physics: object", rb->name(), "has no finite pose; its body stays where it was");
        rb->badPoseLogged_ = true;
      }
      continue;
    }
    if (!Near(p, rb->lastPos_, kPosEps) || std::fabs(r - rb->lastRot_) > kRotEps) {
      b->SetTransform(B2(p), r * kDeg2Rad);
      // Moving a body does not wake it in Box2D, so a sleeping body lifted into the air would hang
      // there.
      if (rb->type_ != RigidbodyType2D::Static) b->SetAwake(true);
      rb->lastPos_ = p;
      rb->lastRot_ = r;
    }
  }

  // With a zero, negative or non-finite time the world stands still, but bodies, fixtures and
  // poses have still been brought up to date above.
  if (dt > 0 && Finite(dt)) I.world.Step(dt, velocityIterations, positionIterations);

  for (Rigidbody2D* rb : I.bodies) {
    b2Body* b = rb->body_;
    if (!rb->simulated_ || rb->type_ == RigidbodyType2D::Static || !b->IsAwake()) continue;
    if (rb->type_ == RigidbodyType2D::Kinematic && b->GetLinearVelocity().LengthSquared() == 0 &&
        b->GetAngularVelocity() == 0)
      continue;  // a kinematic body at rest only follows its object
    Vec2 p = V2(b->GetPosition());
    float r = b->GetAngle() * kRad2Deg;
    if (!Finite(p) || !Finite(r)) {
      Log::error("Physics: body of", rb->name(), "left the finite range; put back and stopped");
      // Returns to the last agreed pose with no motion. Keeping the velocity could carry the body
      // out of range again in the next step.
      b->SetTransform(B2(rb->lastPos_), rb->lastRot_ * kDeg2Rad);
      b->SetLinearVelocity(b2Vec2(0, 0));
      b->SetAngularVelocity(0);
      continue;
    }
    Transform& t = rb->transform();
    t.SetPosition(p);
    t.SetRotation(r);
    // Without this the next `Step` would take the motion just written for an outside move and set
    // the body's transform again.
    rb->lastPos_ = p;
    rb->lastRot_ = r;
  }
}

void Physics::DispatchContacts() {
  Impl& I = *impl_;
  if (I.events.empty()) return;
  // Contacts ended by what a callback does (a body switched to kinematic, a collider removed)
  // land in the fresh list and are delivered after the next step.
  I.dispatching.swap(I.events);
  for (const ContactEvent& ev : I.dispatching) {
    GameObject* a = ev.objA.get();
    GameObject* b = ev.objB.get();
    if (!a || !b) continue;
    Collider2D* ca = LiveCollider(a, ev.colA, ev.idA);
    Collider2D* cb = LiveCollider(b, ev.colB, ev.idB);
    // This applies to exits too: a contact that ended because its collider was disabled is
    // dropped, unless the collider is enabled again by now.
    if (!ca || !cb || !ca->isActiveAndEnabled() || !cb->isActiveAndEnabled()) continue;
    // Both sides hear of a contact that was live when its delivery began, even if the first
    // side's callback switches something off. Disabled behaviours hear too (they may want to
    // wake up on a hit); inactive objects do not.
    switch (ev.kind) {
      case ContactEvent::TriggerEnter:
        Notify(a, [&](Component* c) { c->OnTriggerEnter2D(cb); });
        Notify(b, [&](Component* c) { c->OnTriggerEnter2D(ca); });
        break;
      case ContactEvent::TriggerExit:
        Notify(a, [&](Component* c) { c->OnTriggerExit2D(cb); });
        Notify(b, [&](Component* c) { c->OnTriggerExit2D(ca); });
        break;
      case ContactEvent::CollisionEnter:
      case ContactEvent::CollisionExit: {
        bool enter = ev.kind == ContactEvent::CollisionEnter;
        // The stored normal runs from A to B, so it is flipped for A, while the velocity already
        // is the other side's minus A's. With B falling at (0, -5) onto a still A below, A gets
        // normal (0, -1) and velocity (0, -5).
        Collision2D forA{b, cb, ca, FindOwner(b), b->tag(), ev.point, -ev.normal, ev.relVel};
        Notify(a, [&](Component* c) {
          if (enter) c->OnCollisionEnter2D(forA);
          else c->OnCollisionExit2D(forA);
        });
        // Built after A's callbacks, so the body and tag reflect what they changed. In the same
        // example B gets normal (0, 1) and velocity (0, 5).
        Collision2D forB{a, ca, cb, FindOwner(a), a->tag(), ev.point, ev.normal, -ev.relVel};
        Notify(b, [&](Component* c) {
          if (enter) c->OnCollisionEnter2D(forB);
          else c->OnCollisionExit2D(forB);
        });
        break;
      }
    }
  }
  I.dispatching.clear();
}

// ------------------------------------------------------------------ queries

std::vector<Collider2D*> Physics::OverlapCircle(Vec2 center, float radius, bool includeTriggers) const {
  std::vector<Collider2D*> out;
  // A zero or negative radius quietly gives an empty result; only non-finite input is logged.
  if (!Finite(center) || !Finite(radius) || radius <= 0) {
    if (!Finite(center) || !Finite(radius)) Log::warn("Physics: OverlapCircle needs a finite centre and radius");
    return out;
  }
  struct Query : b2QueryCallback {
    b2CircleShape circle;
    b2Transform xf;
    bool triggers = true;
    std::vector<Collider2D*>* out = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      if (!triggers && f->IsSensor()) return true;
      // The box query compares bounding boxes only, so this exact test removes near misses, such
      // as a shape in a corner of the box that the circle does not reach. Index 0 is enough, as
      // boxes and circles have a single child shape.
      if (b2TestOverlap(&circle, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform()))
        if (Collider2D* c = ColliderOf(f)) out->push_back(c);
      return true;
    }
  } q;
  q.circle.m_radius = radius;
  q.xf.Set(B2(center), 0);
  q.triggers = includeTriggers;
  q.out = &out;
  b2AABB box;
  box.lowerBound = B2(center - Vec2{radius, radius});
  box.upperBound = B2(center + Vec2{radius, radius});
  impl_->world.QueryAABB(&q, box);
  return out;
}

RaycastHit2D Physics::Raycast(Vec2 origin, Vec2 direction, float distance, bool includeTriggers) const {
  RaycastHit2D hit;
  float len = direction.Length();
  if (!Finite(origin) || !Finite(direction) || !Finite(distance) || len <= 1e-8f) {
    Log::warn("Physics: Raycast needs a finite origin, distance and a non-zero direction");
    return hit;
  }
  if (distance <= 0) return hit;
  // Dividing by the length makes the direction's own size irrelevant: direction (3, 4) has length
  // 5, so a distance of 10 gives a factor of 2 and an end at origin + (6, 8).
  Vec2 end = origin + direction * (distance / len);
  struct Cast : b2RayCastCallback {
    bool triggers = true;
    b2Fixture* best = nullptr;
    b2Vec2 point, normal;
    float fraction = 1;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
      if (!triggers && f->IsSensor()) return -1;  // look through it
      best = f;
      point = p;
      normal = n;
      fraction = fr;
      // Box2D reports hits in no fixed order. Returning the fraction shortens the ray to this hit,
      // so the last one reported is the closest.
      return fr;  // only closer hits from now on
    }
  } cast;
  cast.triggers = includeTriggers;
  impl_->world.RayCast(&cast, B2(origin), B2(end));
  if (cast.best) {
    hit.collider = ColliderOf(cast.best);
    hit.point = V2(cast.point);
    hit.normal = V2(cast.normal);
    // The fraction is measured along the whole ray: 0.25 of a distance of 10 is 2.5.
    hit.distance = cast.fraction * distance;
  }
  return hit;
}

// ------------------------------------------------------------------ Rigidbody2D

namespace {
// Null when no engine is current; `OnEnable` then leaves the component unregistered.
Physics* PhysicsOfRunningEngine() {
  Engine* e = Engine::currentOrNull();
  return e ? &e->physics() : nullptr;
}
}  // namespace

Rigidbody2D::~Rigidbody2D() {
  // Normally unregistered by OnDisable; this only guards odd teardown paths.
  if (physics_) {
    // `Unregister` sets `physics_` to null, so a copy is needed to switch events back on
    // afterwards.
    Physics* p = physics_;
    p->impl_->suppressEvents = true;
    p->Unregister(this);
    p->impl_->suppressEvents = false;
  }
}

void Rigidbody2D::OnEnable() {
  if (Physics* p = PhysicsOfRunningEngine()) p->Register(this);
}

void Rigidbody2D::OnDisable() {
  if (physics_) physics_->Unregister(this);
}

// Lets Box2D derive mass and inertia from the fixtures, then scales both by the same ratio so the
// distribution is kept. A 2 x 2 box has mass 4 at density 1; with `mass_` 1 the ratio is 0.25, and
// its inertia drops to a quarter. Without fixtures the mass is zero, so the ratio stays 1.
void Rigidbody2D::ApplyMass() {
  massDirty_ = false;
  if (!body_ || type_ != RigidbodyType2D::Dynamic) return;
  body_->ResetMassData();
  b2MassData md;
  body_->GetMassData(&md);
  float ratio = md.mass > 0 ? mass_ / md.mass : 1.f;
  md.I *= ratio;
  md.mass = mass_;
  body_->SetMassData(&md);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D t) {
  if (t == type_) return;
  type_ = t;
  // Without a body the value waits in the field for `CreateBody`; the other setters work the same
  // way.
  if (!body_) return;
  body_->SetType(ToB2(t));  // ends the body's contacts; they begin again if they still touch
  // Changing the type makes Box2D recompute the mass from the fixtures, which would discard
  // `mass_`.
  ApplyMass();
  // Box2D's pose is authoritative for the moment; the object's pose equals it after the step.
}

void Rigidbody2D::SetGravityScale(float s) {
  if (!Finite(s)) {
    Log::warn("Rigidbody2D: gravity scale must be finite on", name());
    return;
  }
  gravityScale_ = s;
  if (body_) body_->SetGravityScale(s);
}

// The field can be out of date while a body exists, since the simulation changes only the body;
// `DestroyBody` copies the value back.
Vec2 Rigidbody2D::velocity() const { return body_ ? V2(body_->GetLinearVelocity()) : velocity_; }

void Rigidbody2D::SetVelocity(Vec2 v) {
  if (!Finite(v)) {
    Log::warn("Rigidbody2D: velocity must be finite on", name());
    return;
  }
  velocity_ = v;
  if (body_) body_->SetLinearVelocity(B2(v));
}

float Rigidbody2D::angularVelocity() const {
  return body_ ? body_->GetAngularVelocity() * kRad2Deg : angularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degPerSec) {
  if (!Finite(degPerSec)) {
    Log::warn("Rigidbody2D: angular velocity must be finite on", name());
    return;
  }
  angularVelocity_ = degPerSec;
  // Box2D would turn even a rotation-locked body that has a spin, so it is given zero while the
  // field keeps the requested value.
  if (body_) body_->SetAngularVelocity(freezeRotation_ ? 0.f : degPerSec * kDeg2Rad);
}

void Rigidbody2D::SetFreezeRotation(bool f) {
  if (f == freezeRotation_) return;
  freezeRotation_ = f;
  if (body_) {
    body_->SetFixedRotation(f);  // recomputes the mass from the fixtures
    ApplyMass();
  }
}

void Rigidbody2D::SetSimulated(bool s) {
  if (s == simulated_) return;
  simulated_ = s;
  if (body_) body_->SetEnabled(s);
}

void Rigidbody2D::SetMass(float kg) {
  if (!Finite(kg) || kg <= 0) {
    Log::warn("Rigidbody2D: mass must be positive on", name(), "; kept", mass_);
    return;
  }
  mass_ = kg;
  if (body_) ApplyMass();
}

void Rigidbody2D::SetDrag(float d) {
  if (!Finite(d) || d < 0) return Log::warn("Rigidbody2D: drag must be >= 0 on", name());
  drag_ = d;
  if (body_) body_->SetLinearDamping(d);
}

void Rigidbody2D::SetAngularDrag(float d) {
  if (!Finite(d) || d < 0) return Log::warn("Rigidbody2D: angular drag must be >= 0 on", name());
  angularDrag_ = d;
  if (body_) body_->SetAngularDamping(d);
}

void Rigidbody2D::SetContinuous(bool c) {
  continuous_ = c;
  if (body_) body_->SetBullet(c);
}

void Rigidbody2D::AddForce(Vec2 f, ForceMode2D mode) {
  if (!Finite(f)) {
    Log::warn("Rigidbody2D: force must be finite on", name());
    return;
  }
  if (body_) {
    // The last argument wakes a sleeping body, which would otherwise ignore the push.
    if (mode == ForceMode2D::Impulse) body_->ApplyLinearImpulseToCenter(B2(f), true);
    else body_->ApplyForceToCenter(B2(f), true);
    return;
  }
  (mode == ForceMode2D::Impulse ? pendingImpulse_ : pendingForce_) += f;
  // Repeated calls add up in the fields until `Step` has made the body and applies the sum.
  hasPending_ = true;
}

void Rigidbody2D::AddTorque(float t, ForceMode2D mode) {
  if (!Finite(t)) {
    Log::warn("Rigidbody2D: torque must be finite on", name());
    return;
  }
  if (body_) {
    if (mode == ForceMode2D::Impulse) body_->ApplyAngularImpulse(t, true);
    else body_->ApplyTorque(t, true);
    return;
  }
  (mode == ForceMode2D::Impulse ? pendingAngularImpulse_ : pendingTorque_) += t;
  hasPending_ = true;
}

// If the object was moved since the last step, this still gives the body's older pose until `Step`
// carries the move over.
Vec2 Rigidbody2D::position() const { return body_ ? V2(body_->GetPosition()) : transform().position(); }

float Rigidbody2D::rotation() const { return body_ ? body_->GetAngle() * kRad2Deg : transform().rotation(); }

std::unique_ptr<Component> Rigidbody2D::Clone() const {
  // Copies settings only. Velocity, stored pushes, registration and the Box2D body are left at
  // their defaults, so the clone starts at rest and unregistered.
  auto c = std::make_unique<Rigidbody2D>(type_);
  c->gravityScale_ = gravityScale_;
  c->freezeRotation_ = freezeRotation_;
  c->simulated_ = simulated_;
  c->continuous_ = continuous_;
  c->mass_ = mass_;
  c->drag_ = drag_;
  c->angularDrag_ = angularDrag_;
  return c;
}

// ------------------------------------------------------------------ colliders

Collider2D::~Collider2D() {
  if (physics_) {
    Physics* p = physics_;
    p->impl_->suppressEvents = true;
    // The derived part is already destroyed here, so nothing on this path may call the virtual
    // `kind()`; `Unregister` and `DetachCollider` do not.
    p->Unregister(this);
    p->impl_->suppressEvents = false;
  }
}

void Collider2D::OnEnable() {
  if (Physics* p = PhysicsOfRunningEngine()) p->Register(this);
}

void Collider2D::OnDisable() {
  if (physics_) physics_->Unregister(this);
}

void Collider2D::SetIsTrigger(bool t) {
  if (t == isTrigger_) return;
  isTrigger_ = t;
  // Only marks the fixture; the next `Step` replaces it. Trigger, friction and bounciness need
  // this flag because `SyncCollider` compares geometry alone.
  shapeDirty_ = true;
}

void Collider2D::SetFriction(float f) {
  if (!Finite(f) || f < 0) return Log::warn("Collider2D: friction must be >= 0 on", name());
  friction_ = f;
  // The rebuild ends contacts that are touching and begins them again, so listeners may get an
  // exit and a new enter from a mere friction change.
  shapeDirty_ = true;
}

void Collider2D::SetBounciness(float b) {
  if (!Finite(b)) return Log::warn("Collider2D: bounciness must be finite on", name());
  bounciness_ = Mathf::Clamp01(b);
  shapeDirty_ = true;
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  // A registered collider uses the same lookup as `Step`, so both agree on the owner. An
  // unregistered one has no map to ask and searches the parents for an enabled body.
  if (physics_) return physics_->FindOwner(gameObject());
  for (const GameObject* o = gameObject(); o; o = o->parentObject())
    if (Rigidbody2D* rb = o->GetComponent<Rigidbody2D>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

// Leaves out registration, fixture and built shape, so each clone gets a fixture of its own once
// it is registered and stepped.
void Collider2D::CopySettingsTo(Collider2D& c) const {
  c.isTrigger_ = isTrigger_;
  c.offset_ = offset_;
  c.friction_ = friction_;
  c.bounciness_ = bounciness_;
}

std::unique_ptr<Component> BoxCollider2D::Clone() const {
  auto c = std::make_unique<BoxCollider2D>(size_);
  CopySettingsTo(*c);
  return c;
}

std::unique_ptr<Component> CircleCollider2D::Clone() const {
  auto c = std::make_unique<CircleCollider2D>(radius_);
  CopySettingsTo(*c);
  return c;
}

}  // namespace engine
