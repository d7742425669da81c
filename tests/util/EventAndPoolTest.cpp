// Event dispatch with lifetime-bound listeners, pooled messages, object and component pools.
#include <gtest/gtest.h>

#include <set>

#include "engine/Engine.h"
#include "tests/common/EngineFixture.h"
#include "util/ComponentPool.h"
#include "util/ComponentSingletonManager.h"
#include "util/EventDispatcher.h"
#include "util/Message.h"
#include "util/ObjectPool.h"

namespace {

// Listeners live in static maps that outlast a test, so they are cleared on both sides of each
// one. On the way out this happens before the engine goes, while the objects the listeners are
// bound to can still exist.
class EventTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    EventDispatcher<>::Clear();
  }
  void TearDown() override {
    EventDispatcher<>::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(EventTest, ListenerBoundToAnObjectGoesWithIt) {
  int calls = 0;
  auto* go = engine::GameObject::Create("owner");
  EventDispatcher<>::Add("ping", go, [&] { ++calls; });
  EventDispatcher<>::Trigger("ping");
  EXPECT_EQ(calls, 1);
  // The listener is not removed by hand: its owner's destruction, completed by the Step, is what
  // silences it.
  engine::GameObject::Destroy(go);
  eng->Step();
  EventDispatcher<>::Trigger("ping");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(EventDispatcher<>::HasEntry("ping")) << "the entry stays, empty";
}

TEST_F(EventTest, SameListenerTwiceRunsTwiceAndOneRemoveTakesOneOut) {
  std::vector<std::string> order;
  // Kept in named variables so that the very same Func can be handed to Remove later.
  EventDispatcher<>::Func f = [&] { order.push_back("f"); };
  EventDispatcher<>::Func g = [&] { order.push_back("g"); };
  EventDispatcher<>::Add("e", nullptr, f);
  EventDispatcher<>::Add("e", nullptr, g);
  EventDispatcher<>::Add("e", nullptr, f);
  EventDispatcher<>::Trigger("e");
  EXPECT_EQ(order, (std::vector<std::string>{"f", "g", "f"}));
  order.clear();
  // The last matching entry goes: f, g, f becomes f, g. Taking out the first one would leave g, f.
  EventDispatcher<>::Remove("e", f);
  EventDispatcher<>::Trigger("e");
  EXPECT_EQ(order, (std::vector<std::string>{"f", "g"}));
  EventDispatcher<>::Remove("missing", f);  // no entry: nothing happens
  EventDispatcher<>::Trigger("missing");
}

TEST_F(EventTest, TypedEventsCarryArgumentsAndClearDropsEveryMap) {
  int sum = 0;
  std::string seen;
  EventDispatcher<int>::Add("score", nullptr, [&](int v) { sum += v; });
  // Each argument list has a map of its own, so a name registered for (int, string) is not visible
  // to the (int) dispatcher.
  EventDispatcher<int, std::string>::Add("named", nullptr, [&](int v, std::string s) { seen = s + std::to_string(v); });
  EventDispatcher<int>::Trigger("score", 5);
  EventDispatcher<int, std::string>::Trigger("named", 7, "x");
  EXPECT_EQ(sum, 5);
  EXPECT_EQ(seen, "x7");

  int cleared = 0;
  EventDispatcher<>::Func onClear = [&] { ++cleared; };
  EventDispatcher<>::AddOnClear(nullptr, onClear);
  // Clear is called on the dispatcher without arguments but empties the typed maps as well. The
  // clear listener still gets its call, then goes with the rest.
  EventDispatcher<>::Clear();
  EXPECT_EQ(cleared, 1);
  EventDispatcher<int>::Trigger("score", 5);
  EXPECT_EQ(sum, 5) << "typed listeners are gone after Clear";
  EXPECT_FALSE((EventDispatcher<int, std::string>::HasEntry("named")));
  // The typed map comes back on next use and is cleared again by the next Clear.
  EventDispatcher<int>::Add("score", nullptr, [&](int v) { sum += v; });
  EventDispatcher<int>::Trigger("score", 1);
  EXPECT_EQ(sum, 6);
  EventDispatcher<>::Clear();
  EXPECT_EQ(cleared, 1) << "the clear listener itself went with the first Clear";
  EXPECT_EQ(EventDispatcher<int>::ListenerCount("score"), 0u);
}

TEST_F(EventTest, TriggerDelayedCallsTheListenersOfTheMomentItWasAskedFor) {
  std::vector<std::string> calls;
  EventDispatcher<>::Func early = [&] { calls.push_back("early"); };
  EventDispatcher<>::Add("later", nullptr, early);
  // The listeners are taken down now and called later, so changes to the entry during the delay do
  // not reach this trigger.
  EventDispatcher<>::TriggerDelayed("later", 0.1f);
  EventDispatcher<>::Remove("later", early);                            // still called
  EventDispatcher<>::Add("later", nullptr, [&] { calls.push_back("late"); });  // not called
  EventDispatcher<int>::Add("n", nullptr, [&](int v) { calls.push_back(std::to_string(v)); });
  // Without a delay argument the call waits for the next frame, so "9" arrives on the first Step,
  // ahead of the delayed "early".
  EventDispatcher<int>::TriggerDelayed("n", 9);
  EventDispatcher<>::TriggerDelayed("nobody");
  eng->Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"9"}));
  // 0.1 s is 6 frames at 60 Hz. With the Step above, 8 frames have passed, enough for the delayed
  // call.
  eng->RunFrames(7);
  EXPECT_EQ(calls, (std::vector<std::string>{"9", "early"}));
}

TEST(MessageTest, RecycledTwiceEntersThePoolOnce) {
  auto& pool = Message::Pool();
  Message* m = Message::Obtain(3, 1, 2, std::string("payload"));
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->inUse());
  // The pool is shared by the whole process and may hold messages from other tests, so the check
  // uses the difference. It is read after Obtain because that may already have taken a message
  // out.
  int before = pool.poolCount();
  m->Recycle();
  // The first call ended the message's use, so this one must change nothing. A second entry in the
  // pool would let two later callers receive the same message.
  m->Recycle();
  EXPECT_EQ(pool.poolCount(), before + 1);
  EXPECT_FALSE(m->obj.has_value()) << "the pool lets go of the object at once";
  EXPECT_EQ(m->arg1, 1) << "numbers keep their values until the next Obtain";
  Message* again = Message::Obtain(4, {});
  // The message recycled last is handed out first, and Obtain resets the numbers that Recycle left
  // in place.
  EXPECT_EQ(again, m);
  EXPECT_EQ(again->arg1, 0);
  again->Recycle();
}

// With the pool full, the first recycle drops the message; the second used to read it after it
// was deleted.
TEST(MessageTest, RecycledTwiceWithThePoolFullDoesNothingTheSecondTime) {
  auto& pool = Message::Pool();
  std::vector<Message*> held;
  // Holding one more than the limit at once drains whatever the pool had. Returning all but one
  // then fills it exactly, and the last finds no room.
  for (int i = 0; i < Message::kPoolLimit + 1; ++i) held.push_back(Message::Obtain(i, {}));
  for (int i = 0; i < Message::kPoolLimit; ++i) held[size_t(i)]->Recycle();
  ASSERT_EQ(pool.poolCount(), Message::kPoolLimit);
  Message* last = held.back();
  const int releases = pool.releaseCount();
  last->Recycle();  // no room: dropped
  last->Recycle();
  // A dropped message still counts as a release, but only once. The second call must leave the
  // counter alone.
  EXPECT_EQ(pool.releaseCount(), releases + 1);
  EXPECT_EQ(pool.poolCount(), Message::kPoolLimit);
  EXPECT_FALSE(last->inUse());
  // Nothing is handed out twice afterwards.
  std::set<Message*> out;
  // insert reports false for a pointer already in the set, so a message handed out twice while
  // still in use fails here. Two more than the limit also makes the pool go past its stored
  // messages.
  for (int i = 0; i < Message::kPoolLimit + 2; ++i) EXPECT_TRUE(out.insert(Message::Obtain(i, {})).second);
  for (Message* m : out) m->Recycle();
}

TEST(MessageTest, FromJsonIsNotPooledAndToleratesBadText) {
  auto m = Message::Obtain(std::string(R"({"what":5,"arg1":-2,"arg2":"x","extra":"hi"})"));
  EXPECT_EQ(m->what, 5);
  EXPECT_EQ(m->arg1, -2);
  EXPECT_EQ(m->arg2, 0) << "a field of the wrong kind stays 0";
  EXPECT_EQ(m->extra, "hi");
  int before = Message::Pool().poolCount();
  // A message made from JSON does not belong to the pool, so recycling it must not add it there.
  m->Recycle();
  EXPECT_EQ(Message::Pool().poolCount(), before);
  // Empty text, cut-off text, two kinds of JSON that are not objects, and a number beyond the
  // 32-bit range, whose maximum is 2147483647. Each must still give a message, with what left at
  // 0.
  for (const char* bad : {"", "{", "[1,2]", "null", "{\"what\":99999999999}"}) {
    auto b = Message::Obtain(std::string(bad));
    EXPECT_EQ(b->what, 0) << bad;
  }
}

// The link to the next free element sits in the element itself, so the pool can chain its free
// nodes through these two methods.
struct Node {
  int id = 0;
  Node* next = nullptr;
  void SetNextPoolable(Node* n) { next = n; }
  Node* GetNextPoolable() const { return next; }
};
// made counts the nodes really constructed and resets the releases. Comparing them with the pool's
// own counters shows when an element was reused.
struct NodeManager : PoolManager<Node> {
  int made = 0, resets = 0;
  Node* NewInstance() override {
    auto* n = new Node();
    n->id = ++made;
    return n;
  }
  void OnReleased(Node*) override { ++resets; }
};

TEST(ObjectPoolTest, LimitKeepsTwoAndLaterAcquisitionsMakeOneMore) {
  auto mgr = std::make_unique<NodeManager>();
  // The raw pointer has to be taken before the move, which leaves mgr empty. It stays usable
  // because the pool owns the manager until the end of the test.
  NodeManager* m = mgr.get();
  ObjectPool<Node> pool("nodes", std::move(mgr), 2);
  Node* a = pool.Acquire();
  Node* b = pool.Acquire();
  Node* c = pool.Acquire();
  pool.Release(a);
  pool.Release(b);
  pool.Release(c);  // no room: dropped
  EXPECT_EQ(pool.poolCount(), 2);
  // The third release is counted although the element finds no room: the manager is told before or
  // despite the drop.
  EXPECT_EQ(m->resets, 3);
  Node* x = pool.Acquire();
  Node* y = pool.Acquire();
  Node* z = pool.Acquire();
  // The pool counts z as new because it did not come from the free chain, while made stays at 3
  // because no node was constructed for it.
  EXPECT_EQ(pool.newCount(), 4) << "two reused, one new";
  EXPECT_EQ(x, b) << "the last released is the first reused";
  EXPECT_EQ(y, a);
  EXPECT_EQ(z, c) << "the dropped element is made ready again before the manager makes another";
  EXPECT_EQ(m->made, 3);
  // The link is cut on the way out, so a node in use does not still point into the free chain.
  EXPECT_EQ(x->next, nullptr);
  EXPECT_EQ(pool.acquireCount(), 6);
  EXPECT_EQ(pool.releaseCount(), 3);
  for (Node* n : {x, y, z}) pool.Release(n);
}

class Piece : public engine::Component {
 public:
  int value = 0;
  // Copies carry only what is set here. A field added to Piece has to be copied too, or pooled
  // copies would start with its default.
  std::unique_ptr<engine::Component> Clone() const override {
    auto p = std::make_unique<Piece>();
    p->value = value;
    return p;
  }
};

class PoolSceneTest : public testutil::EngineTest {};

TEST_F(PoolSceneTest, ComponentPoolNamesCopiesAndRefusesDoubleRecycles) {
  auto* tmpl = engine::GameObject::Create("tmpl");
  tmpl->AddComponent<Piece>()->value = 7;
  // The template stays inactive and so out of play; Acquire switches each copy on, as the check of
  // p0 shows.
  tmpl->SetActive(false);
  auto* box = engine::GameObject::Create("box");
  ComponentPool<Piece> pool(tmpl);
  Piece* p0 = pool.Acquire(box);
  Piece* p1 = pool.Acquire(box);
  ASSERT_TRUE(p0 && p1);
  // Names come from a running number with two digits, starting at 00.
  EXPECT_EQ(p0->gameObject()->name(), "00");
  EXPECT_EQ(p1->gameObject()->name(), "01");
  EXPECT_EQ(p1->value, 7);
  EXPECT_TRUE(p0->gameObject()->activeSelf());
  EXPECT_EQ(p0->gameObject()->parentObject(), box);

  EXPECT_TRUE(pool.Recycle(p0));
  EXPECT_FALSE(p0->gameObject()->activeSelf());
  EXPECT_FALSE(pool.Recycle(p0)) << "an inactive object is refused without the strict check";
  // Switched off by hand, p1 would be refused by the default check, which takes an inactive object
  // for a pooled one. The strict check looks in the pool itself and accepts it once.
  p1->gameObject()->SetActive(false);
  EXPECT_TRUE(pool.Recycle(p1, true)) << "the strict check only asks whether it is pooled";
  EXPECT_FALSE(pool.Recycle(p1, true));
  // p1 went in last and comes out first, which leaves only p0 for ClearPool to drop.
  EXPECT_EQ(pool.Acquire(box), p1);
  pool.ClearPool();
  eng->Step();
  EXPECT_EQ(pool.pooledCount(), 0u);
  // The running number goes on after ClearPool, so a new copy never repeats a name given earlier
  // in this test.
  EXPECT_EQ(pool.Acquire(box)->gameObject()->name(), "02");

  // Without a template there is nothing to copy, and Acquire answers with null.
  ComponentPool<Piece> none(nullptr);
  EXPECT_EQ(none.Acquire(box), nullptr);
  EXPECT_EQ(component_pool_detail::FormatSerial("item_{0:D3}", 7), "item_007");
  EXPECT_EQ(component_pool_detail::FormatSerial("{0}", 12), "12");
}

// The class passes itself as the template argument, so the static instance belongs to Solo alone.
class Solo : public ComponentSingletonManager<Solo> {};

TEST_F(PoolSceneTest, SingletonIsFoundRegisteredAndForgottenOnDestroy) {
  EXPECT_EQ(Solo::GetInstance(), nullptr);
  auto* go = engine::GameObject::Create("solo");
  auto* s = go->AddComponent<Solo>();
  EXPECT_EQ(Solo::GetInstance(), s);
  engine::GameObject::Destroy(go);
  eng->Step();
  // Reads the static pointer directly, to show that destruction itself reset it, before
  // GetInstance is asked again.
  EXPECT_EQ(Solo::instance, nullptr);
  EXPECT_EQ(Solo::GetInstance(), nullptr);
}

}  // namespace
