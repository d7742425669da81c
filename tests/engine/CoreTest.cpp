// Scene objects, callbacks, routines and tweens on a real headless engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "tests/common/EngineFixture.h"

using namespace engine;

namespace {

// Points at the running test's log from the end of SetUp to the end of TearDown and is null
// otherwise, in which case Note drops the entry. Recorder needs it because components are built by
// AddComponent and never see the fixture.
std::vector<std::string>* g_log = nullptr;

// Writes one "tag:callback" entry for each engine callback, so a single comparison of the whole
// log checks which callbacks ran, how often and in what order. Tags tell several recorders in one
// test apart.
struct Recorder : Component {
  std::string tag_;
  explicit Recorder(std::string t = "r") : tag_(std::move(t)) {}
  void Note(const char* what) {
    if (g_log) g_log->push_back(tag_ + ":" + what);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

class CoreTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_log = &log;
  }
  // The base teardown runs first, while g_log still points at the log: the vector is a fixture
  // member and outlives this call, so a callback fired during the teardown has a valid place to
  // write.
  void TearDown() override {
    EngineTest::TearDown();
    g_log = nullptr;
  }
  std::vector<std::string> log;
};

TEST_F(CoreTest, CallbackOrderThroughALifetime) {
  GameObject* g = GameObject::Create("a");
  g->AddComponent<Recorder>();
  EXPECT_EQ(log, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
  log.clear();
  // Awake and OnEnable already ran inside AddComponent. Start waits for the first frame and comes
  // just before that frame's Update.
  eng->Step();
  EXPECT_EQ(log, (std::vector<std::string>{"r:Start", "r:Update", "r:LateUpdate"}));
  log.clear();
  // The step taken while inactive must add nothing. Reactivation gives OnEnable again but no
  // second Awake or Start, since those two run once in a component's life.
  g->SetActive(false);
  eng->Step();
  g->SetActive(true);
  eng->Step();
  EXPECT_EQ(log, (std::vector<std::string>{"r:OnDisable", "r:OnEnable", "r:Update", "r:LateUpdate"}));
  log.clear();
  GameObject::Destroy(g);
  EXPECT_EQ(log.size(), 0u) << "destruction waits for the end of the frame";
  eng->Step();
  // The object marked for destruction still gets its Update and LateUpdate in this frame.
  // OnDisable and then OnDestroy follow at the frame's end, so code may go on using an object for
  // the rest of the frame in which it destroys it.
  EXPECT_EQ(log, (std::vector<std::string>{"r:Update", "r:LateUpdate", "r:OnDisable", "r:OnDestroy"}));
}

// Adding a component to an inactive object calls nothing, and stepping does not change that. Awake
// and OnEnable come from within SetActive(true) itself, which is why the last check needs no Step
// before it.
TEST_F(CoreTest, ComponentOnInactiveObjectAwakesWhenActivated) {
  GameObject* g = GameObject::Create("a");
  g->SetActive(false);
  g->AddComponent<Recorder>();
  eng->Step();
  EXPECT_TRUE(log.empty());
  g->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
}

// Creates an object in the middle of the update pass, on its first Update only, so the second
// frame of the test shows the child's callbacks and nothing newer.
struct Spawner : Component {
  int updates = 0;
  void Update() override {
    if (updates++ == 0) GameObject::Create("child")->AddComponent<Recorder>("new");
  }
};

TEST_F(CoreTest, ObjectsMadeDuringAFrameJoinNextFrame) {
  GameObject::Create("s")->AddComponent<Spawner>();
  eng->Step();
  // Awake and OnEnable run at once inside AddComponent, even in mid-frame. The child gets no
  // LateUpdate in this frame either, although it existed before that pass; its Start, Update and
  // LateUpdate all come in the next one.
  EXPECT_EQ(log, (std::vector<std::string>{"new:Awake", "new:OnEnable"}));
  log.clear();
  eng->Step();
  EXPECT_EQ(log, (std::vector<std::string>{"new:Start", "new:Update", "new:LateUpdate"}));
}

TEST_F(CoreTest, ParentDeactivationReachesChildrenAndHandlesGoNull) {
  GameObject* p = GameObject::Create("p");
  GameObject* c = GameObject::Create("c", p);
  c->AddComponent<Recorder>("c");
  ObjRef cref = c->ref();
  CompRef<Recorder> rec = c->GetComponent<Recorder>();
  p->SetActive(false);
  // The child's own switch stays on; only its state in the hierarchy changes, because that depends
  // on its parents too.
  EXPECT_FALSE(c->activeInHierarchy());
  EXPECT_TRUE(c->activeSelf());
  EXPECT_EQ(log.back(), "c:OnDisable");
  // At 60 frames a second the delay of 0.5 s is 30 frames, so the handle must hold after 20 and be
  // null after 40. The countdown runs on although the parent is inactive, and the child goes with
  // its parent.
  GameObject::Destroy(p, 0.5f);
  eng->RunFrames(20);
  EXPECT_TRUE(cref) << "a delayed destruction waits its time";
  eng->RunFrames(20);
  EXPECT_FALSE(cref);
  EXPECT_FALSE(rec);
  EXPECT_EQ(log.back(), "c:OnDestroy");
}

TEST_F(CoreTest, RemovedComponentReadsAsNullWhileItsObjectLives) {
  GameObject* g = GameObject::Create("a");
  CompRef<Recorder> rec = g->AddComponent<Recorder>();
  CompRef<Recorder> keep = g->AddComponent<Recorder>("b");
  // Destroys just this component, not the object. The second Recorder, tagged "b", stays and must
  // still be found by its handle and by GetComponents.
  GameObject::Destroy(rec.get());
  EXPECT_TRUE(rec) << "removal waits for the end of the frame";
  eng->Step();
  EXPECT_FALSE(rec);  // under the sanitizer build this also proves nothing freed is read
  EXPECT_TRUE(keep);
  EXPECT_EQ(g->GetComponents<Recorder>().size(), 1u);
  EXPECT_EQ(log.back(), "r:OnDestroy");
}

TEST_F(CoreTest, WorldPoseThroughParents) {
  GameObject* p = GameObject::Create("p");
  p->transform().SetLocalPosition({1, 0});
  p->transform().SetLocalRotation(90);
  p->transform().SetLocalScale({2, 2});
  GameObject* c = GameObject::Create("c", p);
  c->transform().SetLocalPosition({1, 0});
  c->transform().SetLocalRotation(10);
  // Scale applies first, then rotation, then the parent's position: (1, 0) times 2 is (2, 0),
  // turned by 90 degrees it is (0, 2), and moved by (1, 0) it is (1, 2). Rotations add up to 90 +
  // 10 = 100.
  Vec2 w = c->transform().position();
  EXPECT_NEAR(w.x, 1, 1e-5);
  EXPECT_NEAR(w.y, 2, 1e-5);
  EXPECT_NEAR(c->transform().rotation(), 100, 1e-5);
  EXPECT_NEAR(c->transform().lossyScale().x, 2, 1e-5);
  // Reparenting with world position kept.
  c->transform().SetParent(static_cast<Transform*>(nullptr), true);
  // Without a parent, local values are world values, so the pose worked out above must now appear
  // as the local one.
  EXPECT_NEAR(c->transform().localPosition().x, 1, 1e-5);
  EXPECT_NEAR(c->transform().localPosition().y, 2, 1e-5);
  EXPECT_NEAR(c->transform().localRotation(), 100, 1e-5);
  c->transform().SetParent(p, true);
  EXPECT_NEAR(c->transform().position().y, 2, 1e-5);
  EXPECT_EQ(p->transform().Find("c"), &c->transform());
}

TEST_F(CoreTest, ObjectsKeptAcrossSceneLoads) {
  eng->scenes().Register("A", 0, [] { GameObject::Create("sceneA"); });
  eng->scenes().Register("B", 1, [] { GameObject::Create("sceneB"); });
  std::vector<std::string> loaded;
  eng->scenes().AddSceneLoaded([&](const std::string& n) { loaded.push_back(n); });
  eng->scenes().LoadSceneNow("A");
  GameObject* keep = GameObject::Create("keep");
  // Without this the object would go with scene A, as "sceneA" does below.
  GameObject::DontDestroyOnLoad(keep);
  // Loads by index, where LoadSceneNow took a name and acted at once. True means only that the
  // scene is known and the load is queued: the old scene's objects live until the step ends.
  EXPECT_TRUE(eng->scenes().LoadScene(1));
  EXPECT_NE(GameObject::Find("sceneA"), nullptr) << "a load waits for the end of the frame";
  eng->Step();
  EXPECT_EQ(GameObject::Find("sceneA"), nullptr);
  EXPECT_NE(GameObject::Find("sceneB"), nullptr);
  EXPECT_NE(GameObject::Find("keep"), nullptr);
  EXPECT_EQ(loaded, (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(eng->scenes().LoadScene("Nope"));
}

// ---------------------------------------------------------------- routines

struct Waiter : Component {
  // Frame counts start at 0, so -1 can stand for "not resumed yet".
  int64_t resumedFrame = -1;
  int steps = 0;
  Routine WaitHalf() {
    co_await Wait(0.5f);
    resumedFrame = Time::frameCount();
  }
  // Counts before it waits, so steps is 1 as soon as StartCoroutine returns and grows by one in
  // each later frame.
  Routine Counter() {
    for (;;) {
      ++steps;
      co_await NextFrame();
    }
  }
  Routine Child() {
    co_await Wait(0.1f);
    ++steps;
  }
  Routine Parent() {
    co_await Child();
    co_await Child();
    resumedFrame = Time::frameCount();
  }
};

// Frame 0 is over when the wait starts, and 0.5 s at 1/60 s a frame is 30 frames. The 29 frames
// that follow are numbers 1 to 29 and must not resume it; the next step is frame 30 and must.
TEST_F(CoreTest, RoutineWaitingHalfASecondResumesOnFrame30) {
  GameObject* g = GameObject::Create("w");
  auto* w = g->AddComponent<Waiter>();
  eng->Step();  // frame 0
  ASSERT_EQ(Time::frameCount(), 0);
  w->StartCoroutine(w->WaitHalf());
  eng->RunFrames(29);
  EXPECT_EQ(w->resumedFrame, -1);
  eng->Step();
  EXPECT_EQ(w->resumedFrame, 30);
}

TEST_F(CoreTest, RoutinesStopByHandleAndWithTheirObject) {
  GameObject* g = GameObject::Create("w");
  auto* w = g->AddComponent<Waiter>();
  RoutineHandle h = w->StartCoroutine(w->Counter());
  EXPECT_EQ(w->steps, 1) << "a routine runs to its first wait at once";
  eng->RunFrames(3);
  EXPECT_EQ(w->steps, 4);
  w->StopCoroutine(h);
  EXPECT_FALSE(h.IsRunning());
  eng->RunFrames(3);
  EXPECT_EQ(w->steps, 4);

  // Starts a routine and a tween that both belong to the object, to show that destroying it ends
  // the two without any stop call. The count of 0 shows that the engine keeps no record of the
  // ended routines.
  RoutineHandle h2 = w->StartCoroutine(w->Counter());
  Tween t = Tweens::MoveLocal(g, {5, 0}, 1.0f);
  eng->RunFrames(2);
  GameObject::Destroy(g);
  eng->Step();
  EXPECT_FALSE(h2.IsRunning());
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(eng->routines().count(), 0u);
}

TEST_F(CoreTest, DeactivationStopsRoutines) {
  GameObject* g = GameObject::Create("w");
  auto* w = g->AddComponent<Waiter>();
  RoutineHandle h = w->StartCoroutine(w->Counter());
  // Routines stop within SetActive(false), with no Step needed.
  g->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(CoreTest, AwaitingAnotherRoutineAndAFlag) {
  GameObject* g = GameObject::Create("w");
  auto* w = g->AddComponent<Waiter>();
  eng->Step();
  w->StartCoroutine(w->Parent());
  eng->RunSeconds(0.5);
  EXPECT_EQ(w->steps, 2);
  // Two waits of 0.1 s take 12 frames or more when run one after the other. Had the children run
  // side by side, the parent would have carried on around frame 6.
  EXPECT_GT(w->resumedFrame, 12);

  auto flag = std::make_shared<std::atomic<bool>>(false);
  bool after = false;
  struct F : Component {};
  auto* f = GameObject::Create("f")->AddComponent<F>();
  // The flag and the result pointer are parameters, not captures. A coroutine keeps copies of its
  // parameters in its own frame, while captures stay in the lambda object and would dangle if that
  // went away before the routine ended.
  auto r = [](std::shared_ptr<std::atomic<bool>> fl, bool* out) -> Routine {
    co_await WaitFlag(fl);
    *out = true;
  };
  f->StartCoroutine(r(flag, &after));
  eng->RunFrames(5);
  EXPECT_FALSE(after);
  flag->store(true);
  eng->Step();
  EXPECT_TRUE(after);
}

struct ChildAndParent : Component {
  int64_t childEnd = -1, parentOn = -1;
  bool go = false;
  Routine Work() {
    while (!go) co_await NextFrame();
    childEnd = Time::frameCount();
  }
  Routine Caller() {
    co_await Work();
    parentOn = Time::frameCount();
  }
};

// The parent used to carry on a frame after its child ended, so for one frame the child's work
// was done and the parent's next step (removing a task's record) had not happened.
TEST_F(CoreTest, AParentCarriesOnInTheFrameItsChildEnds) {
  auto* c = GameObject::Create("c")->AddComponent<ChildAndParent>();
  eng->Step();
  c->StartCoroutine(c->Caller());
  eng->RunFrames(3);
  // Set between frames, so the child sees it on its next resume, inside the step below, and both
  // frame numbers are recorded there.
  c->go = true;
  eng->Step();
  // Guards the comparison that follows: if neither routine had got this far, both fields would be
  // -1 and would compare equal.
  EXPECT_GE(c->childEnd, 0);
  EXPECT_EQ(c->parentOn, c->childEnd);
}

struct SelfStopper : Component {
  int n = 0;
  Routine Loop() {
    for (;;) {
      // Stops the very routine that is making the call. Its frame cannot be freed here, as control
      // returns into it; it runs on to the next co_await and is not resumed after that. So n ends
      // at 3: one count at the start and one in each of the next two frames.
      if (++n == 3) StopAllCoroutines();
      co_await NextFrame();
    }
  }
};

TEST_F(CoreTest, ARoutineMayStopItself) {
  auto* s = GameObject::Create("s")->AddComponent<SelfStopper>();
  s->StartCoroutine(s->Loop());
  eng->RunFrames(10);
  EXPECT_EQ(s->n, 3);
  EXPECT_EQ(eng->routines().count(), 0u);
}

// ---------------------------------------------------------------- tweens

TEST_F(CoreTest, PingPongTweenReturnsToItsStart) {
  GameObject* g = GameObject::Create("t");
  g->transform().SetLocalPosition({1, 1});
  bool done = false;
  // Two loops of 0.5 s each: out from x = 1 to 3, then back. OnComplete belongs to the whole run
  // of loops, so it comes after 1 s, not at the turn.
  Tweens::MoveLocal(g, {3, 1}, 0.5f).SetEase(Ease::InOutQuad).SetLoops(2, LoopType::Yoyo).OnComplete([&] { done = true; });
  eng->RunSeconds(0.5);
  // The tolerance allows for a frame that lands slightly before or after the turning point.
  EXPECT_NEAR(g->transform().localPosition().x, 3, 0.05);
  eng->RunSeconds(0.52);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(g->transform().localPosition().x, 1);
}

TEST_F(CoreTest, TweenEasingsAndCurves) {
  struct Case { Ease e; float t, expect; };
  // Values worked out by hand: InQuad at 0.5 is 0.5 squared, 0.25; OutQuad mirrors it, 1 - 0.25 =
  // 0.75; InCubic is 0.5 cubed, 0.125. OutBounce is checked at its ends only, which must be met
  // exactly for a tween to land on its target.
  for (Case c : {Case{Ease::Linear, 0.25f, 0.25f}, Case{Ease::InQuad, 0.5f, 0.25f}, Case{Ease::OutQuad, 0.5f, 0.75f},
                 Case{Ease::InCubic, 0.5f, 0.125f}, Case{Ease::OutBounce, 1.f, 1.f}, Case{Ease::OutBounce, 0.f, 0.f},
                 Case{Ease::InOutCubic, 0.5f, 0.5f}}) {
    EXPECT_NEAR(Evaluate(c.e, c.t), c.expect, 1e-5) << int(c.e);
  }
  Ease e;
  EXPECT_TRUE(EaseFromName("ease-out-bounce", &e));
  EXPECT_EQ(e, Ease::OutBounce);
  EXPECT_FALSE(EaseFromName("wobbly", &e));
  AnimationCurve curve{{{0, 0}, {0.5f, 1}, {1, 0}}};
  // 0.25 lies halfway between the keys at 0 and 0.5, whose values are 0 and 1. A time past the
  // last key, such as 2, gives the last key's value.
  EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), 0.5f);
  EXPECT_FLOAT_EQ(curve.Evaluate(2), 0);
}

TEST_F(CoreTest, KillAllTweensOfAnObject) {
  GameObject* g = GameObject::Create("t");
  bool completed = false;
  Tweens::Rotate(g, 360, 1).OnComplete([&] { completed = true; });
  Tweens::Scale(g, 2.f, 1);
  // Changes nothing on the object itself, yet is tied to it, so Kill must find and count it with
  // the other two.
  Tweens::Value(g, 0, 1, 1, [](float) {});
  eng->RunFrames(3);
  EXPECT_EQ(Tweens::Kill(g), 3);
  float rot = g->transform().localRotation();
  eng->RunFrames(3);
  EXPECT_EQ(g->transform().localRotation(), rot);
  EXPECT_FALSE(completed);
  Tweens::Rotate(g, 90, 1).OnComplete([&] { completed = true; });
  // The second argument finishes the tween instead of dropping it: the target jumps to its end
  // value and OnComplete runs. The plain Kill above left the rotation where it was and called
  // nothing.
  Tweens::Kill(g, true);
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(g->transform().localRotation(), 90);
}

TEST_F(CoreTest, TweenDelayAndRelative) {
  GameObject* g = GameObject::Create("t");
  g->transform().SetLocalPosition({2, 0});
  // Relative makes {1, 0} an offset from the start, so the tween ends at 2 + 1 = 3. The first 0.25
  // s is all delay and must not move the object; the 0.3 s after it covers the whole 0.25 s of
  // movement.
  Tweens::MoveLocal(g, {1, 0}, 0.25f).SetRelative().SetDelay(0.25f).SetEase(Ease::Linear);
  eng->RunSeconds(0.25);
  EXPECT_FLOAT_EQ(g->transform().localPosition().x, 2);
  eng->RunSeconds(0.3);
  EXPECT_FLOAT_EQ(g->transform().localPosition().x, 3);
}

// ---------------------------------------------------------------- one engine after another

// A process-wide field of some module above the engine, and the reset that module registers.
int g_moduleCounter = 0;
// Registered during static initialisation, before any test builds an engine. The variable exists
// only so that the call can run at namespace scope; nothing reads it.
[[maybe_unused]] const bool kCounterReset = RegisterProcessReset("test counter", [] { g_moduleCounter = 0; });

TEST(EngineAfterEngine, HandlesOfAnEarlierEngineNeverResolveInALaterOne) {
  ObjRef oldObj;
  CompRef<Waiter> oldComp;
  RoutineHandle oldRoutine;
  Tween oldTween;
  {
    Engine first;
    GameObject* g = GameObject::Create("first");
    auto* w = g->AddComponent<Waiter>();
    oldObj = g->ref();
    oldComp = w;
    oldRoutine = w->StartCoroutine(w->Counter());
    oldTween = Tweens::Move(g, {1, 0}, 10);
    // The handles must be live here, or finding them dead later would prove nothing.
    ASSERT_TRUE(oldObj && oldComp && oldRoutine.IsRunning() && oldTween.IsActive());
  }
  // The same things made in the same order in a new engine take the same slots and counters.
  Engine second;
  GameObject* g = GameObject::Create("second");
  auto* w = g->AddComponent<Waiter>();
  RoutineHandle r = w->StartCoroutine(w->Counter());
  Tween t = Tweens::Move(g, {1, 0}, 10);
  // Index and generation are equal in both engines, so these two numbers alone cannot tell an old
  // handle from a new one. The checks below therefore need the handles to tell the engines apart
  // by something more.
  EXPECT_EQ(g->ref().index, oldObj.index);
  EXPECT_EQ(g->ref().generation, oldObj.generation);
  EXPECT_FALSE(oldObj);
  EXPECT_FALSE(oldComp);
  EXPECT_FALSE(oldRoutine.IsRunning());
  EXPECT_FALSE(oldTween.IsActive());
  // Stopping through an old handle leaves the new engine's routine and tween running.
  w->StopCoroutine(oldRoutine);
  oldTween.Kill();
  EXPECT_TRUE(r.IsRunning());
  EXPECT_TRUE(t.IsActive());
  EXPECT_TRUE(g->ref() && CompRef<Waiter>(w));
}

TEST(EngineAfterEngine, EachEngineStartsWithTheRegisteredResetsRun) {
  // A nonzero value before the first engine shows that the reset runs when an engine is built, not
  // just when an earlier one ends.
  g_moduleCounter = 5;
  {
    Engine first;
    EXPECT_EQ(g_moduleCounter, 0);
    g_moduleCounter = 7;  // state of the first run
  }
  Engine second;
  EXPECT_EQ(g_moduleCounter, 0);
}

}  // namespace

// A run given no save folder works in a temp folder of its own; it used to stay behind after
// every run (hundreds after a test suite). One given a folder, or asked to keep its own, leaves
// it where it is.
TEST(ScratchSaveTest, OwnTempFolderGoesWithTheEngineUnlessKept) {
  // The column removed says whether the folder must be gone once the engine has been destroyed;
  // the other flags choose how the folder came about and who asked to keep it.
  struct Case {
    const char* name;
    bool giveFolder, keep, keepEnv, removed;
  };
  const Case cases[] = {
      {"own temp folder", false, false, false, true},
      {"own temp folder, kept by the config", false, true, false, false},
      {"own temp folder, kept by KNIFE_KEEP_SCRATCH", false, false, true, false},
      {"folder given by the caller", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the engine is built and unset only after it is destroyed, so it holds at both
    // ends of the engine's life and does not leak into the next case.
    if (c.keepEnv) ::setenv("KNIFE_KEEP_SCRATCH", "1", 1);
    EngineConfig cfg;
    cfg.seed = 3;
    cfg.keepScratchSave = c.keep;
    if (c.giveFolder) cfg.saveDir = testutil::FreshDir("given");
    std::string dir;
    {
      Engine eng(cfg);
      dir = eng.saveDir();
      // Puts a real file into the folder, so that removing it means removing its contents too.
      PlayerPrefs::SetInt("scratch_probe", 7);
      PlayerPrefs::Save();
      eng.RunFrames(2);
      // Shows that the folder existed while the engine ran; without this, a folder that was never
      // made would pass as removed.
      ASSERT_TRUE(std::filesystem::exists(dir + "/prefs.sqlite3"));
    }
    ::unsetenv("KNIFE_KEEP_SCRATCH");
    EXPECT_EQ(!std::filesystem::exists(dir), c.removed) << dir;
    // Clears up the folders that were meant to stay. With an error code the call does not throw,
    // and a folder that is already gone is no error.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
}
