/*
 * Runs the frame loop on the caller's thread and gives each delayed call a detached thread,
 * cancelled through a shared token.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/Platform.h"

namespace engine::platform {

bool HasThreads() { return true; }

void RunLoop(std::function<bool()> frame, double, std::function<void()> finished) {
  while (frame()) {
  }
  if (finished) finished();
}

std::shared_ptr<void> CallLater(double seconds, std::function<void()> fn) {
  auto alive = std::make_shared<std::atomic<bool>>(true);
  // The thread must not own the flag, or dropping the caller's token would no longer cancel the
  // call.
  std::weak_ptr<std::atomic<bool>> weak = alive;
  std::thread([weak, seconds, fn = std::move(fn)] {
    // A delay of -2 sleeps for 0 seconds.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    if (auto a = weak.lock(); a && a->load()) fn();
  }).detach();
  return alive;
}

bool FramesFromDisplay() { return false; }

std::string PageOrigin() { return {}; }

}  // namespace engine::platform
