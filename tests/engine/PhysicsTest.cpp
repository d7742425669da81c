// Box2D bodies, colliders and contacts on a real headless engine at 60 Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "tests/common/EngineFixture.h"

using namespace engine;

namespace {

// Turns its object at a fixed rate, as the target's turning legs do.
struct Spin : Component {
  float degPerSec;
  explicit Spin(float d) : degPerSec(d) {}
  // Scaling by the frame time makes the turn depend on simulated time: 180 degrees per second
  // gives 3 degrees in a frame at 60 Hz.
  void Update() override { transform().Rotate(degPerSec * Time::deltaTime()); }
};

// Records every contact callback its object receives.
struct Probe : Component {
  int enters = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
  // Details of the first contact only; later ones just raise the counters.
  Collision2D firstEnter;
  Collider2D* firstTrigger = nullptr;
  int* entersOut = nullptr;  // outlives the object
  void OnCollisionEnter2D(const Collision2D& c) override {
    if (entersOut) ++*entersOut;
    // The old count is compared before it is raised, so the details are stored on the first call
    // and the counter still includes that call.
    if (enters++ == 0) firstEnter = c;
  }
  void OnCollisionExit2D(const Collision2D&) override { ++exits; }
  void OnTriggerEnter2D(Collider2D* other) override {
    if (triggerEnters++ == 0) firstTrigger = other;
  }
  void OnTriggerExit2D(Collider2D*) override { ++triggerExits; }
};

bool Contains(const std::vector<Collider2D*>& v, const Collider2D* c) {
  // Compares addresses, so another collider with equal settings does not count as a match.
  return std::find(v.begin(), v.end(), c) != v.end();
}

// MakeTarget and MakeKnife build the two usual opponents and leave their components in the members
// below, so a test can reach them without looking them up.
class PhysicsTest : public testutil::EngineTest {
 protected:
  Physics& physics() { return eng->physics(); }

  // A turning wooden target: kinematic body with a circle of radius 1.
  GameObject* MakeTarget(Vec2 at, float spin = 200) {
    GameObject* t = GameObject::Create("target");
    t->SetTag("Wood");
    t->transform().SetPosition(at);
    // Kinematic, so neither gravity nor the knife's hit moves it; it turns because Spin rotates
    // its transform.
    targetBody = t->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
    targetCollider = t->AddComponent<CircleCollider2D>(1.f);
    t->AddComponent<Spin>(spin);
    targetProbe = t->AddComponent<Probe>();
    return t;
  }
  // A knife-like dynamic box thrown straight up.
  GameObject* MakeKnife(Vec2 at, float impulse, float gravityScale = 1) {
    GameObject* k = GameObject::Create("knife");
    k->SetTag("Knife");
    k->transform().SetPosition(at);
    knifeBody = k->AddComponent<Rigidbody2D>();
    knifeBody->SetGravityScale(gravityScale);
    // The box reaches 0.3 above its centre. Against a target of radius 1 at (0, 3), whose lowest
    // point is y = 2, the hit therefore comes with the knife's centre at about y = 1.7.
    knifeCollider = k->AddComponent<BoxCollider2D>(Vec2{0.2f, 0.6f});
    knifeProbe = k->AddComponent<Probe>();
    // Given before the first step, when no Box2D body exists yet, so the impulse has to be kept
    // until the body is made. At the default mass of 1 an impulse of 12 gives a speed of 12.
    knifeBody->AddForce({0, impulse}, ForceMode2D::Impulse);
    return k;
  }

  // These refer to the most recently made target and knife. A second call overwrites them, and
  // they must not be used once that object has been destroyed.
  Rigidbody2D* targetBody = nullptr;
  CircleCollider2D* targetCollider = nullptr;
  Probe* targetProbe = nullptr;
  Rigidbody2D* knifeBody = nullptr;
  BoxCollider2D* knifeCollider = nullptr;
  Probe* knifeProbe = nullptr;
};

TEST_F(PhysicsTest, ThrownBoxHitsTurningCircleOnceAndBothSidesLearnTheOtherTag) {
  GameObject* target = MakeTarget({0, 3});
  GameObject* knife = MakeKnife({0, 0}, 12);
  // The knife needs roughly 0.15 s to reach the target, and the rest of the time lets it bounce
  // and fall, so the end of the contact is seen as well.
  eng->RunSeconds(1.5);

  // Stops the test if the callback did not run, since firstEnter would then hold nothing worth
  // comparing.
  ASSERT_EQ(knifeProbe->enters, 1);
  ASSERT_EQ(targetProbe->enters, 1);
  EXPECT_EQ(knifeProbe->triggerEnters + targetProbe->triggerEnters, 0);

  // A collision is told from the receiver's side: tag, gameObject, collider and rigidbody describe
  // the other object, while otherCollider is the receiver's own.
  const Collision2D& k = knifeProbe->firstEnter;
  EXPECT_EQ(k.tag, "Wood");
  EXPECT_EQ(k.gameObject, target);
  EXPECT_EQ(k.collider, targetCollider);
  EXPECT_EQ(k.otherCollider, knifeCollider);
  EXPECT_EQ(k.rigidbody, targetBody);
  EXPECT_LT(k.normal.y, -0.9f) << "normal points from the target into the knife";
  EXPECT_LT(k.relativeVelocity.y, -5.f) << "the target approaches the rising knife";
  // The target's centre is at y = 3 and its radius is 1, so the contact lies at its lowest point,
  // y = 2.
  EXPECT_NEAR(k.point.y, 2.f, 0.1f);

  // The same contact seen from the target: the objects are swapped, and the normal and the
  // relative velocity change sign.
  const Collision2D& t = targetProbe->firstEnter;
  EXPECT_EQ(t.tag, "Knife");
  EXPECT_EQ(t.gameObject, knife);
  EXPECT_EQ(t.collider, knifeCollider);
  EXPECT_EQ(t.rigidbody, knifeBody);
  EXPECT_GT(t.normal.y, 0.9f);
  EXPECT_GT(t.relativeVelocity.y, 5.f);

  // It bounced off and fell away: the contact ended, and the dynamic body moved its object.
  EXPECT_EQ(knifeProbe->exits, 1);
  EXPECT_EQ(targetProbe->exits, 1);
  EXPECT_LT(knife->transform().position().y, 1.f);
}

TEST_F(PhysicsTest, TriggersReportTriggerContactsAndSwitchedOffCollidersReportNothing) {
  struct Case {
    const char* name;
    bool trigger;
    bool enabled;
    // Runs once after the first step, when the bodies already exist, to change the collider in a
    // live world. Null means the case has no such change.
    void (*afterFirstFrame)(CircleCollider2D*);
    int triggerEnters;
  } cases[] = {
      {"trigger", true, true, nullptr, 1},
      {"switched off", false, false, nullptr, 0},
      {"switched off trigger", true, false, nullptr, 0},
      {"made a trigger at run time", false, true, [](CircleCollider2D* c) { c->SetIsTrigger(true); }, 1},
      {"switched off at run time", false, true, [](CircleCollider2D* c) { c->SetEnabled(false); }, 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    GameObject* target = MakeTarget({0, 3});
    // Set before the first step, so these two values test how the collider is first built, unlike
    // the changes made by afterFirstFrame.
    targetCollider->SetIsTrigger(tc.trigger);
    targetCollider->SetEnabled(tc.enabled);
    // Without gravity the knife keeps its speed of 12 and is near y = 12 after a second, well past
    // the target's top at y = 4 if nothing stops it.
    GameObject* knife = MakeKnife({0, 0}, 12, /*gravityScale=*/0);
    // One step moves the knife only 12 / 60 = 0.2 units, so it is still far below the target and
    // the change comes before they can touch.
    eng->Step();
    if (tc.afterFirstFrame) tc.afterFirstFrame(targetCollider);
    eng->RunSeconds(1);

    EXPECT_EQ(knifeProbe->enters + targetProbe->enters, 0) << "no solid contact";
    EXPECT_EQ(knifeProbe->triggerEnters, tc.triggerEnters);
    EXPECT_EQ(targetProbe->triggerEnters, tc.triggerEnters);
    if (tc.triggerEnters) {
      EXPECT_EQ(knifeProbe->firstTrigger, targetCollider);
      EXPECT_EQ(targetProbe->firstTrigger, knifeCollider);
      EXPECT_EQ(knifeProbe->triggerExits, 1) << "it flew out of the trigger";
    }
    EXPECT_GT(knife->transform().position().y, 5.f) << "it passed through";
    GameObject::Destroy(target);
    GameObject::Destroy(knife);
    // The destruction takes effect during this step; the next case must start with an empty world
    // or old bodies would add contacts to its counts.
    eng->Step();
    EXPECT_EQ(physics().bodyCount(), 0);
  }
}

TEST_F(PhysicsTest, KinematicChildOfTurningParentStaysOnTheRim) {
  // The parent has a collider but no body of its own (a static body follows it).
  GameObject* target = GameObject::Create("target");
  target->transform().SetPosition({1, 2});
  target->AddComponent<CircleCollider2D>(1.f);
  target->AddComponent<Spin>(180.f);
  GameObject* apple = GameObject::Create("apple", target);
  apple->transform().SetLocalPosition({0, 1.2f});
  // The child has its own kinematic body, so that body must be moved to wherever the parent's
  // rotation carries the child's transform.
  auto* rb = apple->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
  auto* box = apple->AddComponent<BoxCollider2D>(Vec2{0.3f, 0.3f});
  box->SetIsTrigger(true);
  const Vec2 start = apple->transform().position();

  for (int check = 0; check < 4; ++check) {
    // 15 frames are a quarter of a second, or 45 degrees at 180 degrees per second, so the four
    // checks together cover half a turn.
    eng->RunFrames(15);
    Vec2 rim = target->transform().TransformPoint({0, 1.2f});
    EXPECT_NEAR(rb->position().x, rim.x, 1e-3f) << "check " << check;
    EXPECT_NEAR(rb->position().y, rim.y, 1e-3f) << "check " << check;
    // DeltaAngle compares across the wrap, so 180 and -180 degrees count as the same rotation.
    EXPECT_NEAR(Mathf::DeltaAngle(rb->rotation(), target->transform().rotation()), 0.f, 1e-2f);
    // Asks the physics world itself, which would reveal a shape left behind even if the reported
    // position were right.
    EXPECT_TRUE(Contains(physics().OverlapCircle(rim, 0.05f), box)) << "the body really is there";
  }
  // Half a turn in one second: the apple is now on the far side of the rim.
  EXPECT_GT(Vec2::Distance(rb->position(), start), 2.f);
  // At radius 1.2 the opposite points of the rim are 2.4 apart, far more than the 0.3 box and the
  // 0.05 query can bridge, so a hit here would mean a stale shape.
  EXPECT_FALSE(Contains(physics().OverlapCircle(start, 0.05f), box));
}

// Makes its body kinematic and sticks into the wood it hits, as a thrown knife does.
struct Sticker : Component {
  bool stuck = false;
  int woodHits = 0;
  void OnCollisionEnter2D(const Collision2D& c) override {
    if (c.tag != "Wood") return;
    // Counted before the check of stuck, so that a repeated contact with the wood would show up in
    // the count.
    ++woodHits;
    if (stuck) return;
    stuck = true;
    auto* rb = GetComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    // A kinematic body still moves by its own velocity, so without clearing both values the knife
    // would keep drifting and spinning by itself after it has stuck.
    rb->SetVelocity({});
    rb->SetAngularVelocity(0);
    transform().SetParent(c.gameObject);
  }
};

TEST_F(PhysicsTest, BodySwitchedToKinematicAndReparentedTurnsWithItsTarget) {
  GameObject* target = MakeTarget({0, 3}, 120);
  GameObject* knife = MakeKnife({0, 0}, 12);
  auto* sticker = knife->AddComponent<Sticker>();
  // The limit of 2 simulated seconds turns a miss into a failure instead of an endless run.
  ASSERT_TRUE(eng->RunUntil([&] { return sticker->stuck; }, 2));
  ASSERT_EQ(knife->parentObject(), target);
  // Taken once the knife has stuck: from now on the local pose must stay fixed while the world
  // pose turns with the target.
  const Vec2 local = knife->transform().localPosition();
  const float localRot = knife->transform().localRotation();
  const Vec2 stuckAt = knife->transform().position();

  eng->RunFrames(60);  // a third of a turn; a dynamic body would have fallen 5 units
  EXPECT_NEAR(knife->transform().localPosition().x, local.x, 1e-3f);
  EXPECT_NEAR(knife->transform().localPosition().y, local.y, 1e-3f);
  EXPECT_NEAR(knife->transform().localRotation(), localRot, 1e-2f);
  Vec2 world = knife->transform().position();
  EXPECT_NEAR(knifeBody->position().x, world.x, 1e-3f);
  EXPECT_NEAR(knifeBody->position().y, world.y, 1e-3f);
  // The knife sits about 1.3 from the target's centre, so a 120-degree turn moves it roughly 1.3 *
  // 1.73 = 2.25 in a straight line.
  EXPECT_GT(Vec2::Distance(world, stuckAt), 1.f) << "it turned with the target";
  // An unchanged distance to the centre shows a pure turn, with no slipping inwards or outwards.
  EXPECT_NEAR(Vec2::Distance(world, target->transform().position()), Vec2::Distance(stuckAt, {0, 3}), 1e-3f);
  EXPECT_EQ(sticker->woodHits, 1) << "kinematic against kinematic makes no further contact";
  EXPECT_TRUE(Contains(physics().OverlapCircle(world, 0.05f), knifeCollider));
}

// Destroys both sides of its first contact and spawns a new body, all inside the callback.
struct Wrecker : Component {
  int hits = 0;
  // Belongs to the test, because this component is destroyed together with its object and could
  // not be asked afterwards.
  ObjRef* spawned = nullptr;
  void OnCollisionEnter2D(const Collision2D& c) override {
    if (hits++) return;
    GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);  // ends the contact now
    // Destroy takes effect at the end of the frame, so this component and both objects can still
    // be used in the lines below.
    GameObject::Destroy(c.gameObject);
    GameObject::Destroy(gameObject());
    GameObject* s = GameObject::Create("spawned");
    // Far from the target and the knife's path, so that the new circle takes part in no contact of
    // its own.
    s->transform().SetPosition({5, 5});
    s->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
    s->AddComponent<CircleCollider2D>(0.5f);
    *spawned = s->ref();
  }
};

TEST_F(PhysicsTest, DestroyingAndCreatingInsideContactCallbacksIsSafe) {
  GameObject* target = MakeTarget({0, 3});
  GameObject* knife = MakeKnife({0, 0}, 12);
  ObjRef spawned;
  knife->AddComponent<Wrecker>()->spawned = &spawned;
  int targetEnters = 0;
  // The target's probe disappears with the target, so the hits are also counted in a local
  // variable that can be read afterwards.
  targetProbe->entersOut = &targetEnters;
  // An ObjRef turns false once its object is gone, which a plain pointer cannot show.
  ObjRef targetRef = target->ref(), knifeRef = knife->ref();
  ASSERT_TRUE(eng->RunUntil([&] { return !knifeRef; }, 2));
  EXPECT_EQ(targetEnters, 1) << "the target heard of the contact before the end-of-frame destruction";
  EXPECT_FALSE(targetRef);
  ASSERT_TRUE(spawned);
  EXPECT_EQ(physics().bodyCount(), 0) << "bodies go with their objects; the new one waits for the next step";

  eng->RunFrames(2);  // the contact ended by the callback is delivered now, and must be dropped
  // The body of the spawned object is made in a step after its creation, and it is the only one
  // left.
  EXPECT_EQ(physics().bodyCount(), 1);
  EXPECT_EQ(physics().OverlapCircle({5, 5}, 0.1f).size(), 1u);
}

TEST_F(PhysicsTest, ContactWithARemovedColliderIsDropped) {
  // The target removes its collider when hit, while the knife's switch to kinematic ends the
  // contact: that ending is delivered after the collider has been freed.
  struct DropCollider : Component {
    // The collider is removed while the contact that hit it is still being reported, and the
    // object and its body stay alive.
    void OnCollisionEnter2D(const Collision2D&) override { GameObject::Destroy(GetComponent<CircleCollider2D>()); }
  };
  GameObject* target = MakeTarget({0, 3});
  target->AddComponent<DropCollider>();
  GameObject* knife = MakeKnife({0, 0}, 12);
  auto* sticker = knife->AddComponent<Sticker>();
  ASSERT_TRUE(eng->RunUntil([&] { return sticker->stuck; }, 2));
  eng->RunFrames(3);
  EXPECT_EQ(target->GetComponent<CircleCollider2D>(), nullptr);
  // The hit itself was delivered, but its ending names a collider that no longer exists, so
  // neither side hears of an exit.
  EXPECT_EQ(knifeProbe->enters, 1);
  EXPECT_EQ(knifeProbe->exits, 0);
  EXPECT_EQ(targetProbe->exits, 0);
  EXPECT_TRUE(physics().OverlapCircle({0, 3}, 0.1f).empty());
}

TEST_F(PhysicsTest, DynamicBodyFallsAndWritesItsWorldPoseThroughTheParent) {
  struct Case {
    float gravityScale, gravityY;
    bool simulated;
  } cases[] = {{1, -9.81f, true}, {2.5f, -9.81f, true}, {1, -4, true}, {0, -9.81f, true}, {1, -9.81f, false}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << tc.gravityScale << " g " << tc.gravityY << " sim " << tc.simulated);
    // Gravity belongs to the whole world, so it is set for each case and put back after the loop.
    physics().SetGravity({0, tc.gravityY});
    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetPosition({10, 0});
    parent->transform().SetLocalRotation(90);
    // Local (1, 0) is scaled to (2, 0), turned by 90 degrees to (0, 2) and moved to (10, 2). A
    // fall along world y is therefore a movement along the parent's local x axis.
    parent->transform().SetLocalScale({2, 2});
    GameObject* child = GameObject::Create("child", parent);
    child->transform().SetLocalPosition({1, 0});  // world (10, 2)
    auto* rb = child->AddComponent<Rigidbody2D>();
    rb->SetGravityScale(tc.gravityScale);
    rb->SetSimulated(tc.simulated);
    child->AddComponent<CircleCollider2D>(0.1f);

    const int n = 60;
    eng->RunFrames(n);
    float dt = float(eng->time().fixedDt());
    // A body that is not simulated must stay where it is, which the formulas below express as zero
    // gravity.
    float g = tc.simulated ? tc.gravityY * tc.gravityScale : 0;
    // The velocity is updated before the position, so step k moves the body by g * dt * dt * k,
    // and the steps add up to n * (n + 1) / 2. For -9.81 and 60 steps that is 2 - 9.81 * 1830 /
    // 3600, about -2.99.
    float expectY = 2 + g * dt * dt * n * (n + 1) / 2;  // Box2D's semi-implicit Euler
    Vec2 world = child->transform().position();
    EXPECT_NEAR(world.x, 10, 1e-3f);
    EXPECT_NEAR(world.y, expectY, 1e-2f);
    EXPECT_NEAR(rb->velocity().y, g * dt * n, 1e-2f);
    // Going back through the parent must give the same point, which shows that the local position
    // was worked out from the world pose.
    Vec2 back = parent->transform().TransformPoint(child->transform().localPosition());
    EXPECT_NEAR(back.y, world.y, 1e-4f);
    GameObject::Destroy(parent);
    eng->Step();
  }
  physics().SetGravity({0, -9.81f});
}

TEST_F(PhysicsTest, ImpulsesScaleWithMassAndRotationFollowsAngularVelocity) {
  // Without gravity the impulse is the only thing that changes the velocity, so it can be compared
  // with 4 / mass directly.
  physics().SetGravity({0, 0});
  for (float mass : {0.5f, 1.f, 2.f}) {
    GameObject* g = GameObject::Create("body");
    auto* rb = g->AddComponent<Rigidbody2D>();
    g->AddComponent<BoxCollider2D>(Vec2{0.5f, 2.f});  // its area must not change the mass
    rb->SetMass(mass);
    eng->Step();  // the body exists now
    rb->AddForce({0, 4}, ForceMode2D::Impulse);
    eng->Step();
    // Half the mass gives twice the speed: 8, 4 and 2 for the three masses.
    EXPECT_NEAR(rb->velocity().y, 4 / mass, 1e-4f) << "mass " << mass;
    GameObject::Destroy(g);
  }
  for (bool frozen : {false, true}) {
    GameObject* g = GameObject::Create("spinner");
    auto* rb = g->AddComponent<Rigidbody2D>();
    g->AddComponent<CircleCollider2D>(0.5f);
    // Drag would slow the spin, and the body would then fall short of 90 degrees after one second.
    rb->SetAngularDrag(0);
    rb->SetFreezeRotation(frozen);
    rb->SetAngularVelocity(90);  // before the body exists: kept and applied
    eng->RunFrames(60);
    EXPECT_NEAR(g->transform().rotation(), frozen ? 0.f : 90.f, 0.5f) << "frozen " << frozen;
    GameObject::Destroy(g);
  }
}

TEST_F(PhysicsTest, QueriesFindCollidersWithAndWithoutBodies) {
  // Along the x axis the mist covers 1 to 2, the wall 2.5 to 3.5 and the far circle 5.5 to 6.5, in
  // the order a ray from the origin meets them.
  GameObject* wall = GameObject::Create("wall");  // no body: a static body follows it
  wall->transform().SetPosition({3, 0});
  auto* wallBox = wall->AddComponent<BoxCollider2D>(Vec2{1, 4});
  GameObject* far = GameObject::Create("far");
  far->transform().SetPosition({6, 0});
  far->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
  auto* farCircle = far->AddComponent<CircleCollider2D>(0.5f);
  GameObject* mist = GameObject::Create("mist");
  mist->transform().SetPosition({1.5f, 0});
  auto* mistCircle = mist->AddComponent<CircleCollider2D>(0.5f);
  mistCircle->SetIsTrigger(true);
  eng->Step();

  // Triggers are included by default, so the mist is hit first. The direction need not have length
  // 1.
  RaycastHit2D first = physics().Raycast({0, 0}, {2, 0});
  EXPECT_EQ(first.collider, mistCircle);
  // With triggers left out the ray passes through the mist and stops at the wall's left face, x =
  // 3 - 0.5 = 2.5.
  RaycastHit2D solid = physics().Raycast({0, 0}, {1, 0}, 100, /*includeTriggers=*/false);
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid.collider, wallBox);
  EXPECT_NEAR(solid.point.x, 2.5f, 1e-3f);
  EXPECT_NEAR(solid.distance, 2.5f, 1e-3f);
  EXPECT_NEAR(solid.normal.x, -1, 1e-3f);
  EXPECT_FALSE(physics().Raycast({0, 0}, {1, 0}, 1.f, false)) << "too short";
  EXPECT_FALSE(physics().Raycast({0, 0}, {0, 1}));

  // The circle covers x from 3.3 to 5.7 and so touches the wall's right edge and the far circle's
  // left edge, but not the mist, which ends at 2.
  std::vector<Collider2D*> near = physics().OverlapCircle({4.5f, 0}, 1.2f);
  EXPECT_TRUE(Contains(near, wallBox));
  EXPECT_TRUE(Contains(near, farCircle));
  EXPECT_FALSE(Contains(near, mistCircle));
  EXPECT_FALSE(Contains(physics().OverlapCircle({1.5f, 0}, 0.2f, false), mistCircle));

  // The wall moves: its static body follows at the next step.
  wall->transform().SetPosition({3, 10});
  eng->Step();
  // The wall now covers y from 8 to 12, so the ray along y = 0 passes below it to the far circle.
  EXPECT_EQ(physics().Raycast({0, 0}, {1, 0}, 100, false).collider, farCircle);
}

TEST_F(PhysicsTest, TemplateCopiesKeepBodyAndColliderSettings) {
  GameObject* tpl = GameObject::Create("tpl");
  auto* rb = tpl->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
  rb->SetGravityScale(2.5f);
  rb->SetMass(3);
  rb->SetFreezeRotation(true);
  auto* box = tpl->AddComponent<BoxCollider2D>(Vec2{0.2f, 0.8f});
  box->SetIsTrigger(true);
  box->SetOffset({0, 0.1f});
  box->SetEnabled(false);

  // Copied before any step, so the settings must come from the components themselves, as no Box2D
  // body exists yet.
  GameObject* copy = GameObject::Instantiate(tpl);
  auto* crb = copy->GetComponent<Rigidbody2D>();
  auto* cbox = copy->GetComponent<BoxCollider2D>();
  ASSERT_TRUE(crb && cbox);
  EXPECT_EQ(crb->bodyType(), RigidbodyType2D::Kinematic);
  EXPECT_FLOAT_EQ(crb->gravityScale(), 2.5f);
  EXPECT_FLOAT_EQ(crb->mass(), 3);
  EXPECT_TRUE(crb->freezeRotation());
  EXPECT_EQ(cbox->size(), (Vec2{0.2f, 0.8f}));
  EXPECT_TRUE(cbox->isTrigger());
  EXPECT_EQ(cbox->offset(), (Vec2{0, 0.1f}));
  EXPECT_FALSE(cbox->enabled());
  // The copied collider has to belong to the copied body; a link to the template's body would tie
  // the two objects together.
  EXPECT_EQ(cbox->attachedRigidbody(), crb);
  eng->Step();
  // The template and its copy each have a body, even though their colliders are switched off.
  EXPECT_EQ(physics().bodyCount(), 2);
  EXPECT_TRUE(physics().OverlapCircle({0, 0}, 1).empty()) << "switched-off colliders are not in the world";
}

TEST_F(PhysicsTest, BadValuesAreRefusedWithALogLine) {
  Log::SetCapture(true);
  GameObject* g = GameObject::Create("body");
  auto* rb = g->AddComponent<Rigidbody2D>();
  g->AddComponent<BoxCollider2D>(Vec2{0, 0});  // no area: kept tiny, not a crash
  rb->SetVelocity({NAN, 0});
  rb->SetMass(-1);
  rb->AddForce({INFINITY, 0}, ForceMode2D::Impulse);
  physics().SetGravity({0, NAN});
  // A zero direction gives the ray no heading, so it is logged and reported as no hit.
  EXPECT_FALSE(physics().Raycast({0, 0}, {0, 0}));
  // The scale shrinks the collider to nothing while the body is in use, and the steps that follow
  // must still give a finite pose.
  g->transform().SetLocalScale({0, 0});
  eng->RunFrames(10);
  std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_NE(log.find("velocity must be finite"), std::string::npos);
  EXPECT_NE(log.find("mass must be positive"), std::string::npos);
  EXPECT_NE(log.find("force must be finite"), std::string::npos);
  EXPECT_NE(log.find("gravity must be finite"), std::string::npos);
  EXPECT_NE(log.find("Raycast needs"), std::string::npos);
  // A refused value leaves the earlier one in place, here the default mass and, below, the default
  // gravity.
  EXPECT_FLOAT_EQ(rb->mass(), 1);
  EXPECT_FLOAT_EQ(physics().gravity().y, -9.81f);
  Vec2 p = g->transform().position();
  // A NaN or infinity that slipped through would spread into the position during the ten steps.
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_LT(p.y, 0) << "it still falls under the default gravity";
}

}  // namespace
