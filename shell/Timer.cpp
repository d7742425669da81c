/*
 * Turns a delayed task into a coroutine on the caller's component, and remembers that component in
 * a shared field.
 */
#include "shell/Timer.h"

#include "engine/Log.h"
#include "engine/ProcessState.h"

engine::CompRef<engine::Component> Timer::behaviour;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("Timer", [] {
  Timer::behaviour = {};
});
}  // namespace

namespace {
// Taken by value, the task lives in the coroutine's frame through the wait; a reference would
// dangle after Schedule returns.
engine::Routine RunLater(float delay, Timer::Task task) {
  co_await engine::Wait(delay);
  task();
}
}  // namespace

engine::RoutineHandle Timer::Schedule(engine::Component* component, float delay, Task task) {
  if (!component || component->destroyed()) {
    engine::Log::warn("Timer: no component to schedule a task on; task dropped");
    return {};
  }
  if (!task) return {};
  behaviour = component;
  return component->StartCoroutine(RunLater(delay < 0 ? 0 : delay, std::move(task)));
}
