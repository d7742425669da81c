#pragma once
// Timed routines as C++20 coroutines (pull model): a routine holds one wait whose `Ready()` the
// frame loop polls once per frame, after the Update pass. A wait never completes in the frame in
// which it began, so `co_await Wait(0)` means "next frame".
//
//   Routine Blink() { for (;;) { co_await Wait(0.5f); ToggleSprite(); } }
//   StartCoroutine(Blink());
#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class Component;

// One pending wait of a routine.
struct WaitCondition {
  virtual ~WaitCondition() = default;
  virtual bool Ready() = 0;
};

struct RoutineState;  // scheduler bookkeeping

struct Routine {
  struct promise_type {
    std::shared_ptr<RoutineState> state;
    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle(h) {}
  Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  // Awaiting another routine runs it (now, up to its first wait) and resumes when it ends.
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume() const noexcept {}

  Handle handle{};
};

// Identifies a started routine; stays safe after the routine ends.
struct RoutineHandle {
  uint64_t id = 0;
  bool IsRunning() const;
  explicit operator bool() const { return id != 0; }
};

// Awaitables ---------------------------------------------------------------------------------
struct WaitAwaiter {
  std::unique_ptr<WaitCondition> cond;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

// Seconds of scaled game time.
WaitAwaiter Wait(float seconds);
// Seconds of unscaled time (runs while the game is paused by time scale 0).
WaitAwaiter WaitRealtime(float seconds);
WaitAwaiter NextFrame();
WaitAwaiter Until(std::function<bool()> pred);
// Waits until a flag set by another thread (or a callback) is true.
WaitAwaiter WaitFlag(std::shared_ptr<std::atomic<bool>> flag);
WaitAwaiter WaitFor(std::unique_ptr<WaitCondition> cond);

// The frame loop's side -------------------------------------------------------------------------
class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();
  RoutineHandle Start(Component* owner, Routine r);
  void Stop(RoutineHandle h);
  void StopAll(const Component* owner);
  // Resumes every routine whose wait is ready (routines started during this pass wait a frame).
  void Tick(int64_t frame);
  bool IsRunning(uint64_t id) const;
  size_t count() const;
  struct Impl;
  Impl* impl() { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
