/*
 * Runs coroutines in steps on the engine's frame. Start takes over a Routine's coroutine and runs
 * it to its first wait; awaiting stores a WaitCondition in the routine's state, and Tick polls
 * those conditions and resumes the routines that are ready. Awaiting another Routine starts it as
 * a child, and the parent waits for its end. The list keeps states alive until the end of a Tick,
 * while byId holds just the unfinished ones.
 */
#include "engine/Routine.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/ProcessState.h"

namespace engine {

struct RoutineState {
  uint64_t id = 0;
  const Component* owner = nullptr;
  Routine::Handle handle{};
  std::unique_ptr<WaitCondition> wait;
  // Tick resumes the routine only in a frame greater than this one, whatever its condition says.
  int64_t waitFrame = 0;
  bool done = false;
  bool resuming = false;
  bool stopRequested = false;
  std::weak_ptr<RoutineState> child;   // the routine this one awaits, if any
  std::weak_ptr<RoutineState> parent;  // the routine awaiting this one, if any
};

struct RoutineScheduler::Impl {
  std::vector<std::shared_ptr<RoutineState>> list;
  std::unordered_map<uint64_t, std::weak_ptr<RoutineState>> byId;
  uint64_t nextId = 1;
  int64_t frame = 0;

  void Finish(RoutineState& s) {
    if (s.done) return;
    // Marked before the frame is destroyed: destructors of the coroutine's locals may call back
    // into Stop, which then returns at once.
    s.done = true;
    s.wait.reset();
    if (s.handle) {
      // The promise holds a shared reference to this state, so destroying the frame also breaks
      // that cycle. The caller must hold a reference of its own, because s is still written to
      // afterwards.
      s.handle.destroy();
      s.handle = {};
    }
    byId.erase(s.id);
  }

  void Resume(const std::shared_ptr<RoutineState>& sp) {
    RoutineState& s = *sp;
    s.resuming = true;
    s.handle.resume();
    s.resuming = false;
    // A stop requested during the step takes effect here, once the coroutine is suspended and its
    // frame may be destroyed.
    if (s.stopRequested || (s.handle && s.handle.done())) Finish(s);
  }

  void Stop(const std::shared_ptr<RoutineState>& sp) {
    RoutineState& s = *sp;
    if (s.done) return;
    // The awaited child is stopped first, and through it the whole chain below; otherwise it would
    // run on with nobody waiting.
    if (auto c = s.child.lock()) Stop(c);
    if (s.resuming) {
      s.stopRequested = true;  // destroyed when its current step returns
      return;
    }
    Finish(s);
  }
};

namespace {
struct ChildDone : WaitCondition {
  std::weak_ptr<RoutineState> child;
  bool Ready() override {
    auto c = child.lock();
    // An expired pointer counts as done, since the scheduler drops a state from its list only
    // after it has finished.
    return !c || c->done;
  }
};
}  // namespace

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type>) noexcept {
  // Hands control back to whoever resumed the routine. The frame stays suspended at its end, so
  // Resume can still ask done() and Finish can destroy it.
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  // The exception goes no further. The coroutine then reaches its final suspend point, so it
  // finishes as usual and an awaiting parent carries on.
  Log::error("a routine threw; it is stopped");
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle) handle.destroy();
    handle = o.handle;
    o.handle = {};
  }
  return *this;
}

Routine::~Routine() {
  // Start empties the handle when it takes over, so this destroys only a coroutine that was never
  // started.
  if (handle) handle.destroy();
}

bool Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
  auto parentState = parent.promise().state;
  Engine& e = Engine::current();
  const Component* owner = parentState ? parentState->owner : nullptr;
  RoutineHandle h = e.routines().Start(const_cast<Component*>(owner), std::move(*this));
  auto* impl = e.routines().impl();
  auto it = impl->byId.find(h.id);
  // Returning false resumes the parent without suspending it.
  if (it == impl->byId.end()) return false;  // the child already finished: carry on at once
  auto cond = std::make_unique<ChildDone>();
  cond->child = it->second;
  if (parentState) {
    if (auto c = it->second.lock()) c->parent = parentState;
    parentState->child = it->second;
    parentState->wait = std::move(cond);
    // In frame 10 this stores 9, so Tick(10) already passes its frame test; storing 10 would delay
    // the parent until frame 11.
    parentState->waitFrame = e.time().frameCount() - 1;  // may resume in this frame's pass once the child ends
  }
  return true;
}

bool RoutineHandle::IsRunning() const {
  Engine* e = Engine::currentOrNull();
  return e && id && e->routines().IsRunning(id);
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  auto& st = h.promise().state;
  if (!st) return;
  st->wait = std::move(cond);
  st->waitFrame = Engine::current().time().frameCount();
}

namespace {
struct TimeWait : WaitCondition {
  double deadline;
  bool realtime;
  bool Ready() override {
    TimeService& t = Engine::current().time();
    // The small tolerance keeps rounding in the time values from costing one extra frame.
    return (realtime ? t.unscaledTime() : t.time()) >= deadline - 1e-9;
  }
};
struct FrameWait : WaitCondition {
  // Always ready: the one-frame delay comes from waitFrame, not from the condition.
  bool Ready() override { return true; }
};
struct PredWait : WaitCondition {
  std::function<bool()> pred;
  // Polled at most once per Tick and first in a later frame, so even a condition that already
  // holds costs one frame. An empty function counts as ready.
  bool Ready() override { return !pred || pred(); }
};
struct FlagWait : WaitCondition {
  std::shared_ptr<std::atomic<bool>> flag;
  // Acquire pairs with a release store by the setter: what another thread wrote before setting the
  // flag is then visible to the resumed routine.
  bool Ready() override { return !flag || flag->load(std::memory_order_acquire); }
};
}  // namespace

WaitAwaiter Wait(float seconds) {
  auto w = std::make_unique<TimeWait>();
  // The deadline is fixed when Wait is called: Wait(0.5) at time 10 is ready in the first later
  // frame whose time reaches 10.5.
  w->deadline = Engine::current().time().time() + seconds;
  w->realtime = false;
  return {std::move(w)};
}
WaitAwaiter WaitRealtime(float seconds) {
  auto w = std::make_unique<TimeWait>();
  w->deadline = Engine::current().time().unscaledTime() + seconds;
  w->realtime = true;
  return {std::move(w)};
}
WaitAwaiter NextFrame() { return {std::make_unique<FrameWait>()}; }
WaitAwaiter Until(std::function<bool()> pred) {
  auto w = std::make_unique<PredWait>();
  w->pred = std::move(pred);
  return {std::move(w)};
}
WaitAwaiter WaitFlag(std::shared_ptr<std::atomic<bool>> flag) {
  auto w = std::make_unique<FlagWait>();
  w->flag = std::move(flag);
  return {std::move(w)};
}
WaitAwaiter WaitFor(std::unique_ptr<WaitCondition> cond) { return {std::move(cond)}; }

RoutineScheduler::RoutineScheduler() : impl_(std::make_unique<Impl>()) {}
RoutineScheduler::~RoutineScheduler() {
  for (auto& s : impl_->list) impl_->Finish(*s);
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine r) {
  if (!r.handle) return {};
  auto st = std::make_shared<RoutineState>();
  // With engine serial 2 the first id is (2 << 40) + 1, so it cannot match an id from engine 1.
  st->id = EngineIdBase(CurrentEngineSerial()) + impl_->nextId++;
  st->owner = owner;
  st->handle = r.handle;
  r.handle = {};
  // Must precede the first Resume, because the awaiters find the routine's state through its
  // promise.
  st->handle.promise().state = st;
  impl_->list.push_back(st);
  impl_->byId[st->id] = st;
  uint64_t id = st->id;
  impl_->Resume(st);  // run to the first wait now
  return RoutineHandle{id};
}

void RoutineScheduler::Stop(RoutineHandle h) {
  auto it = impl_->byId.find(h.id);
  if (it == impl_->byId.end()) return;
  if (auto sp = it->second.lock()) impl_->Stop(sp);
}

void RoutineScheduler::StopAll(const Component* owner) {
  // Routines without an owner store null, so a null argument would otherwise stop all of them.
  if (!owner) return;
  for (size_t i = 0; i < impl_->list.size(); ++i) {
    // Indexed, with a copied pointer: destroying a coroutine runs its locals' destructors, and if
    // one starts a routine the list may reallocate.
    auto sp = impl_->list[i];
    if (sp->owner == owner && !sp->done) impl_->Stop(sp);
  }
}

void RoutineScheduler::Tick(int64_t frame) {
  impl_->frame = frame;
  // One pass over the routines that were waiting when the frame began; a routine started during
  // the pass waits for the next frame.
  size_t n = impl_->list.size();
  for (size_t i = 0; i < n; ++i) {
    auto sp = impl_->list[i];
    RoutineState& s = *sp;
    if (s.done || s.resuming || !s.wait) continue;
    if (frame <= s.waitFrame) continue;
    if (!s.wait->Ready()) continue;
    // Cleared before resuming, as the step may store a new wait that must survive.
    s.wait.reset();
    s.child.reset();
    impl_->Resume(sp);
    // A parent awaiting a routine that just ended carries on in this frame, as it would after a
    // plain call: a caller must never see the child's work done and the parent's next step not.
    for (auto cur = sp; cur->done;) {
      auto parent = cur->parent.lock();
      // The parent resumes only if it is still waiting on this very child. The loop then climbs:
      // if the parent ends in that step, its own parent follows in the same frame.
      if (!parent || parent->done || parent->resuming || !parent->wait || parent->child.lock() != cur) break;
      parent->wait.reset();
      parent->child.reset();
      impl_->Resume(parent);
      cur = parent;
    }
  }
  auto& l = impl_->list;
  // Finished states are erased only after the pass, so the indices above stay valid.
  l.erase(std::remove_if(l.begin(), l.end(), [](const std::shared_ptr<RoutineState>& s) { return s->done; }), l.end());
}

// Finish removes the id at once, so this turns false before Tick has cleaned the list.
bool RoutineScheduler::IsRunning(uint64_t id) const { return impl_->byId.count(id) > 0; }

size_t RoutineScheduler::count() const { return impl_->byId.size(); }

}  // namespace engine
