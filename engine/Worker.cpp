/*
 * Runs a job through one guarded wrapper, on a new thread or inline, so the done flag is set even
 * when the job throws. The wrapper holds its own references to job and flag, never to the Worker.
 */
#include "engine/Worker.h"

#include <exception>
#include <system_error>

#include "engine/Log.h"
#include "engine/Platform.h"

namespace engine {

namespace {
void RunGuarded(const std::function<void()>& job, std::atomic<bool>& done) {
  try {
    if (job) job();
  } catch (const std::exception& e) {
    Log::error("Worker: a job threw:", e.what());
  } catch (...) {
    Log::error("Worker: a job threw an unknown exception");
  }
  done.store(true, std::memory_order_release);
}
}  // namespace

std::shared_ptr<Worker> Worker::Run(std::function<void()> job) {
  std::shared_ptr<Worker> w(new Worker());
  auto flag = w->done_;
  // Held by pointer so the job survives a failed thread start and the catch below can still run
  // it.
  auto shared = std::make_shared<std::function<void()>>(std::move(job));
  if (!platform::HasThreads()) {
    // The browser build has one thread: the job runs now, and is done when Run returns.
    RunGuarded(*shared, *flag);
    return w;
  }
  try {
    w->thread_ = std::thread([shared, flag]() { RunGuarded(*shared, *flag); });
  } catch (const std::system_error& e) {
    Log::warn("Worker: no thread available (", e.what(), "); running the job inline");
    RunGuarded(*shared, *flag);
  }
  return w;
}

void Worker::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

Worker::~Worker() {
  if (!thread_.joinable()) return;
  // A thread cannot join itself; after the detach, the flag lives on through the lambda's copy.
  if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();  // the job dropped its last owner
  else thread_.join();
}

}  // namespace engine
