#pragma once
// The one place that starts downloads, texture loads and file saves. Every task has a key (its
// url): a second request for a key already in work joins the first one's chain and is served by
// its transfer; tasks of one tag run at most `taskCountLimit` at a time, the rest wait in arrival
// order; after a task of a tag ends, the next one starts after that task's idle time.
//
// Everything here runs on the main thread, inside the scheduler component's routines. The only
// other thread is the file saver's writer, which hands back through one atomic flag.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class Worker;
}

// A unit of work the scheduler runs. Tasks are shared objects: make them with std::make_shared.
class AsyncTask : public std::enable_shared_from_this<AsyncTask> {
 public:
  virtual ~AsyncTask() = default;
  // The key; also what a download task fetches.
  virtual std::string url() const = 0;
  // Group for the concurrency limit; "" means none.
  virtual std::string taskTag() const = 0;
  // Most tasks of this tag running at once; 0 or less means no limit.
  virtual int taskCountLimit() const = 0;
  // Seconds to wait after this task ends before the next pending task of its tag starts:
  // 0 = the next frame, below 0 = at once.
  virtual float taskIdleTime() const = 0;
  virtual std::string taskName() const = 0;
  // The next task in the chain of tasks with the same key.
  virtual std::shared_ptr<AsyncTask> duplicatedTask() const = 0;
  virtual void SetDuplicatedTask(std::shared_ptr<AsyncTask> task) = 0;
  virtual bool listenUpdate() const = 0;
  virtual void SetListenUpdate(bool listen) = 0;
  // Each frame while the head runs, when the head wanted update calls at registration.
  virtual void OnTaskUpdate(bool isDuplicatedTask) = 0;
  // The work; the scheduler runs it to its end.
  virtual engine::Routine DoTask() = 0;
  // For each task of the chain when the head is cancelled, then OnClear.
  virtual void OnCancel(bool isDuplicatedTask) = 0;
  // For each task of the chain when the head is removed.
  virtual void OnClear(bool isDuplicatedTask) = 0;
  // Text form for messages.
  virtual std::string ToString() const;
};

// The task and the tasks chained behind it with the same key, head first.
std::vector<std::shared_ptr<AsyncTask>> ChainOf(const std::shared_ptr<AsyncTask>& head);

// Base of the concrete tasks: plain fields behind the interface, no-op notifications.
class AsyncTaskAdapter : public AsyncTask {
 public:
  explicit AsyncTaskAdapter(std::string url) : mUrl(std::move(url)) {}

  std::string url() const override { return mUrl; }
  std::string taskTag() const override { return mTaskTag; }
  void SetTaskTag(std::string tag) { mTaskTag = std::move(tag); }
  int taskCountLimit() const override { return mTaskCountLimit; }
  void SetTaskCountLimit(int limit) { mTaskCountLimit = limit; }
  float taskIdleTime() const override { return mTaskIdleTime; }
  void SetTaskIdleTime(float seconds) { mTaskIdleTime = seconds; }
  std::string taskName() const override { return mTaskName; }
  void SetTaskName(std::string name) { mTaskName = std::move(name); }
  std::shared_ptr<AsyncTask> duplicatedTask() const override { return mDuplicatedTask; }
  void SetDuplicatedTask(std::shared_ptr<AsyncTask> task) override { mDuplicatedTask = std::move(task); }
  bool listenUpdate() const override { return mListenUpdate; }
  void SetListenUpdate(bool listen) override { mListenUpdate = listen; }

  void OnTaskUpdate(bool) override {}
  void OnCancel(bool) override {}
  void OnClear(bool) override {}

  // Hands this task to the scheduler; false when it was refused (see AddTask).
  bool StartTask(bool unique = false);

 protected:
  std::string mUrl;

 private:
  std::string mTaskTag;
  int mTaskCountLimit = 0;
  float mTaskIdleTime = 0;
  std::string mTaskName;
  std::shared_ptr<AsyncTask> mDuplicatedTask;
  bool mListenUpdate = false;
};

class AsyncTaskScheduler : public engine::Component {
 public:
  static constexpr int TASK_STATE_PENDING = 0;  // registered, waiting for a free slot of its tag
  static constexpr int TASK_STATE_STARTED = 1;  // its routine runs
  static constexpr int TASK_STATE_DONE = 2;     // its routine has ended
  static constexpr int TASK_POOL_MAX_SIZE = 256;
  static constexpr const char* kObjectName = "AsyncTaskScheduler";

  // The scheduler's record of a registered task.
  struct TaskItem {
    std::shared_ptr<AsyncTask> task;  // head of the chain
    std::string url;
    std::string taskTag;  // "" when the task has none
    bool listenUpdate = false;
    int state = TASK_STATE_PENDING;
    uint64_t serial = 0;  // which registration this record currently serves
    void Clear();
  };

  // The live scheduler (null before first use and once quitting).
  static AsyncTaskScheduler* _instance;
  // Set when the scheduler component is destroyed; from then on every request is dropped.
  static bool sApplicationIsQuitting;

  // Registers a task. Refused (false, logged) for an empty key and for a joiner that brings its
  // own chain to a head that already has one. With `unique`, a task whose key is registered is
  // dropped (true: nothing went wrong).
  static bool AddTask(std::shared_ptr<AsyncTask> task, bool unique = false);
  // Removes a registered task, with cancel notifications to its whole chain.
  static void CancelTask(const std::string& url);
  // Runs `action` at the next frame.
  static void Post(std::function<void()> action);
  // After `delaySeconds` of game time; 0 = next frame; below 0 = at once, inside this call.
  static void PostDelayed(std::function<void()> action, float delaySeconds);
  // Runs `routine` on the scheduler's component, then `action` once it has ended.
  static void StartRoutineStatic(engine::Routine routine, std::function<void()> action = nullptr);
  static void NotifyApplicationIsLaunching();
  static void NotifyApplicationIsQuitting();
  // The scheduler, made on first use; null while quitting.
  static AsyncTaskScheduler* GetInstance();

  // Inspection (tests, debug panels).
  bool IsRegistered(const std::string& url) const { return mTaskDic.count(url) > 0; }
  int TaskState(const std::string& url) const;  // -1 when not registered
  int RunningCount(const std::string& tag) const;
  size_t PoolSize() const { return mTaskPool.size(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool Register(std::shared_ptr<AsyncTask> task, bool unique);
  void StartItem(const std::shared_ptr<TaskItem>& item);
  engine::Routine TaskRoutine(std::shared_ptr<TaskItem> item, uint64_t serial);
  engine::Routine RemoveTask(std::shared_ptr<TaskItem> item, uint64_t serial, bool cancel);
  static engine::Routine DelayedCall(std::function<void()> action, float delaySeconds);
  static engine::Routine ThenCall(engine::Routine routine, std::function<void()> action);

  std::unordered_map<std::string, std::shared_ptr<TaskItem>> mTaskDic;
  std::map<std::string, std::vector<std::shared_ptr<TaskItem>>> mAllTaskWithTag;
  std::map<std::string, int> mTaskRunningCountWithTag;
  std::vector<std::shared_ptr<TaskItem>> mTasksListenUpdate;
  std::vector<std::shared_ptr<TaskItem>> mTaskPool;
  uint64_t mNextSerial = 1;
};

// Writes bytes to a file on a worker thread; a routine waits for it:
//   auto saver = std::make_shared<AsyncFileSaver>(path, bytes);
//   co_await AsyncFileSaver::Wait(saver);
// `saved` is set only after a successful write; a failed write still completes (done() true)
// with `error` set, so no waiter waits for good.
class AsyncFileSaver : public engine::WaitCondition {
 public:
  AsyncFileSaver(std::string filePath, std::vector<uint8_t> dataToSave);
  ~AsyncFileSaver() override;

  bool Ready() override { return done(); }
  bool done() const;
  bool saved() const;
  // "" unless the write failed; read once done().
  std::string error() const;
  const std::string& path() const;

  static engine::WaitAwaiter Wait(std::shared_ptr<AsyncFileSaver> saver);
  // Saves through a scheduler routine; `callback(filePath)` after a successful save,
  // `onFailed(filePath, error)` after a failed one.
  static void SaveFile(std::string filePath, std::vector<uint8_t> dataToSave,
                       std::function<void(const std::string&)> callback = nullptr,
                       std::function<void(const std::string&, const std::string&)> onFailed = nullptr);

 private:
  static engine::Routine SaveRoutine(std::string filePath, std::vector<uint8_t> data,
                                     std::function<void(const std::string&)> callback,
                                     std::function<void(const std::string&, const std::string&)> onFailed);
  struct State;
  std::shared_ptr<State> s_;
  std::shared_ptr<engine::Worker> worker_;
};
