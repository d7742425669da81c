#pragma once
// Runs a task after a delay, as a timed routine of the component it is scheduled on, so the task
// dies with that component (a panel closed or a scene left never runs a stale task).
#include <functional>

#include "engine/Object.h"
#include "engine/Routine.h"

class Timer {
 public:
  using Task = std::function<void()>;

  // The component the last task was scheduled on.
  static engine::CompRef<engine::Component> behaviour;

  // Runs `task` after `delay` seconds of game time on `component`. A delay of 0 still waits for
  // the next frame. A missing component or task schedules nothing (logged).
  static engine::RoutineHandle Schedule(engine::Component* component, float delay, Task task);
};
