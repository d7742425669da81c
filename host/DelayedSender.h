#pragma once
// Host messages sent from the host's own thread after a while, as a service on the network
// answers; answers still waiting when the host goes away are dropped.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/HostBridge.h"
#include "engine/Platform.h"

namespace host {

class DelayedSender {
 public:
  explicit DelayedSender(engine::HostBridge& bridge) : bridge_(bridge) {}
  ~DelayedSender() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  DelayedSender(const DelayedSender&) = delete;
  DelayedSender& operator=(const DelayedSender&) = delete;

  // `seconds` <= 0: queued now (delivered at the next frame).
  void Send(std::string object, std::string method, std::string payload, double seconds) {
    if (seconds <= 0) {
      bridge_.SendMessage(object, method, payload);
      return;
    }
    std::lock_guard lock(mutex_);
    if (!engine::platform::HasThreads()) {
      // One thread only (the browser): a timer between frames; dropping its token cancels it.
      timers_.push_back(engine::platform::CallLater(
          seconds, [this, object, method, payload] { bridge_.SendMessage(object, method, payload); }));
      return;
    }
    threads_.emplace_back([this, object, method, payload, seconds] {
      std::unique_lock lk(mutex_);
      if (cv_.wait_for(lk, std::chrono::duration<double>(seconds), [this] { return stopping_; })) return;
      lk.unlock();
      bridge_.SendMessage(object, method, payload);
    });
  }

 private:
  engine::HostBridge& bridge_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  std::vector<std::shared_ptr<void>> timers_;
};

}  // namespace host
