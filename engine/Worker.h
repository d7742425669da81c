#pragma once
// A job run on its own thread, with completion reported through an atomic flag that the main
// thread polls (a routine can `co_await WaitFlag(worker->doneFlag())`).
//
// The job must touch only data it owns or that nothing else touches until the flag is set; the
// flag is set (release) after the job returns, so everything the job wrote is visible to whoever
// reads the flag (acquire). A job that throws is logged and still counts as done.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace engine {

class Worker {
 public:
  // Starts `job` at once on a new thread. If no thread can be made, the job runs inline
  // (logged) so that its completion is never lost.
  static std::shared_ptr<Worker> Run(std::function<void()> job);
  // Waits for the job to end: a worker never outlives its thread.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  bool done() const { return done_->load(std::memory_order_acquire); }
  const std::shared_ptr<std::atomic<bool>>& doneFlag() const { return done_; }
  // Blocks until the job has ended (tests, shutdown).
  void Join();

 private:
  Worker() = default;
  std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

}  // namespace engine
