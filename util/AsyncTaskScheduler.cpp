/*
 * Runs keyed tasks as routines on one engine component and saves files on a worker thread. AddTask
 * finds or makes the scheduler and calls Register, which either links the task behind the one
 * already holding its key or gives it a record and, if its tag has room, starts it. TaskRoutine
 * awaits the work and then RemoveTask, which notifies the chain and starts the next pending task
 * of the tag. Records are pooled and reused, so routines carry the serial of their registration
 * and check it before touching a record. The file saver shares a state block with its worker and
 * is awaited through an atomic flag.
 */
#include "util/AsyncTaskScheduler.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Worker.h"

using engine::Log::error;
using engine::Log::warn;

namespace {
// The engine run the quitting flag belongs to: a later engine in the same process (a test, a
// restart of the frame loop) starts with a fresh scheduler.
uint64_t g_quitSerial = 0;
// The engine run in which _instance was registered; a different current serial means the pointer
// is stale.
uint64_t g_instanceSerial = 0;


// GetInstance has to call this before it reads the flag or the pointer. Otherwise a quit in one
// engine run would block the scheduler in the next, or a component of the ended run would be
// returned.
void ForgetStaleRun() {
  uint64_t now = engine::CurrentEngineSerial();
  if (AsyncTaskScheduler::sApplicationIsQuitting && g_quitSerial != now) AsyncTaskScheduler::sApplicationIsQuitting = false;
  if (AsyncTaskScheduler::_instance && g_instanceSerial != now) AsyncTaskScheduler::_instance = nullptr;
}

}  // namespace

std::vector<std::shared_ptr<AsyncTask>> ChainOf(const std::shared_ptr<AsyncTask>& head) {
  std::vector<std::shared_ptr<AsyncTask>> chain;
  // The cap ends the walk even if the links form a loop. The result is a snapshot that owns its
  // tasks, so callbacks may relink or drop tasks while a caller iterates; a null head gives an
  // empty list.
  for (auto t = head; t && chain.size() < 100000; t = t->duplicatedTask()) chain.push_back(t);
  return chain;
}

std::string AsyncTask::ToString() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence the std::free below, which also accepts
  // the null returned on failure.
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = (status == 0 && demangled) ? demangled : mangled;
  std::free(demangled);
  return out;
}

bool AsyncTaskAdapter::StartTask(bool unique) {
  // lock() yields null for a task not owned by a shared_ptr, where shared_from_this would throw.
  auto self = weak_from_this().lock();
  if (!self) {
    error("AsyncTaskAdapter: a task must be made with std::make_shared before it starts:", ToString());
    return false;
  }
  return AsyncTaskScheduler::AddTask(std::move(self), unique);
}

// Leaves serial alone. A cleared record is recognised by its null task, a reused one by the new
// serial that Register assigns.
void AsyncTaskScheduler::TaskItem::Clear() {
  task.reset();
  url.clear();
  taskTag.clear();
  listenUpdate = false;
  state = TASK_STATE_PENDING;
}

AsyncTaskScheduler* AsyncTaskScheduler::_instance = nullptr;
bool AsyncTaskScheduler::sApplicationIsQuitting = false;

AsyncTaskScheduler* AsyncTaskScheduler::GetInstance() {
  ForgetStaleRun();
  if (sApplicationIsQuitting) return nullptr;
  if (_instance) return _instance;
  if (!engine::Engine::currentOrNull()) return nullptr;
  engine::GameObject* go = engine::GameObject::Find(kObjectName);
  if (!go) go = engine::GameObject::Create(kObjectName);
  auto* s = go->GetComponent<AsyncTaskScheduler>();
  if (!s) s = go->AddComponent<AsyncTaskScheduler>();
  // Awake has registered it, unless its object is inactive.
  if (!_instance) {
    _instance = s;
    g_instanceSerial = engine::CurrentEngineSerial();
  }
  return _instance;
}

void AsyncTaskScheduler::Awake() {
  _instance = this;
  g_instanceSerial = engine::CurrentEngineSerial();
  engine::GameObject::DontDestroyOnLoad(gameObject());
}

void AsyncTaskScheduler::OnDestroy() { NotifyApplicationIsQuitting(); }

void AsyncTaskScheduler::NotifyApplicationIsLaunching() { GetInstance(); }

// The flag makes GetInstance return null for the rest of this engine run, so late requests during
// teardown do not create a new scheduler object.
void AsyncTaskScheduler::NotifyApplicationIsQuitting() {
  sApplicationIsQuitting = true;
  g_quitSerial = engine::CurrentEngineSerial();
  _instance = nullptr;
}

bool AsyncTaskScheduler::AddTask(std::shared_ptr<AsyncTask> task, bool unique) {
  if (!task) return false;
  AsyncTaskScheduler* s = GetInstance();
  if (!s) return false;
  return s->Register(std::move(task), unique);
}

bool AsyncTaskScheduler::Register(std::shared_ptr<AsyncTask> task, bool unique) {
  const std::string url = task->url();
  if (url.empty()) {
    error("url is empty in " + task->ToString() + " tag=" + task->taskTag() + " name=" + task->taskName());
    return false;
  }
  const std::string tag = task->taskTag();
  if (auto it = mTaskDic.find(url); it != mTaskDic.end()) {
    if (unique) return true;
    std::shared_ptr<AsyncTask> head = it->second->task;
    // The same object asked twice is served already; linking it again would make a loop.
    for (auto& t : ChainOf(head))
      if (t == task) return true;
    // The joiner goes directly behind the head: with A then B, adding C links C to B and A to C,
    // giving A, C, B. C's own link is overwritten in that case, so it must be empty. If A stands
    // alone, a joiner C that already leads to D keeps its link, giving A, C, D.
    std::shared_ptr<AsyncTask> headNext = head->duplicatedTask();
    if (headNext) {
      if (task->duplicatedTask()) {
        error("This is not a new task.");
        return false;
      }
      task->SetDuplicatedTask(headNext);
    }
    head->SetDuplicatedTask(task);
    return true;
  }

  std::shared_ptr<TaskItem> item;
  if (!mTaskPool.empty()) {
    item = std::move(mTaskPool.back());
    mTaskPool.pop_back();
  } else {
    item = std::make_shared<TaskItem>();
  }
  item->Clear();
  item->task = task;
  // Key and tag are copied so that removal looks up the same entries even if the task later
  // reports other values.
  item->url = url;
  item->taskTag = tag;
  item->listenUpdate = task->listenUpdate();
  item->serial = mNextSerial++;
  // Registered before it starts, so a request for this key made from within the task joins it
  // instead of starting a second one.
  mTaskDic[url] = item;

  if (!tag.empty()) {
    mAllTaskWithTag[tag].push_back(item);
    int& running = mTaskRunningCountWithTag[tag];
    int limit = task->taskCountLimit();
    // With a limit of 2 and two running, the record stays pending in the tag's list and is not
    // counted; RemoveTask starts it later. The limit applied is the arriving task's own.
    if (limit > 0 && running >= limit) return true;  // waits for a free slot
    // The slot is taken before the start, so tasks added during the start already see it as used.
    ++running;
  }
  StartItem(item);
  return true;
}

void AsyncTaskScheduler::StartItem(const std::shared_ptr<TaskItem>& item) {
  if (item->listenUpdate) mTasksListenUpdate.push_back(item);
  // Set before the routine starts, because RemoveTask gives back a slot only for a started or done
  // record.
  item->state = TASK_STATE_STARTED;
  StartCoroutine(TaskRoutine(item, item->serial));
}

engine::Routine AsyncTaskScheduler::TaskRoutine(std::shared_ptr<TaskItem> item, uint64_t serial) {
  // This copy keeps the task alive until DoTask ends, even when a cancel clears the record
  // meanwhile.
  std::shared_ptr<AsyncTask> task = item->task;
  if (task) co_await task->DoTask();
  // A task cancelled while it ran has been removed already; its record may serve another
  // registration by now, so it is left alone.
  if (item->serial != serial || !item->task) co_return;
  item->state = TASK_STATE_DONE;
  co_await RemoveTask(item, serial, false);
}

// Cancelling removes the record and notifies the chain but does not interrupt DoTask; a task that
// should stop early has to react in OnCancel. Removal runs as its own routine because it may wait
// out the idle time. An unknown key is ignored.
void AsyncTaskScheduler::CancelTask(const std::string& url) {
  AsyncTaskScheduler* s = GetInstance();
  if (!s) return;
  auto it = s->mTaskDic.find(url);
  if (it == s->mTaskDic.end()) return;
  std::shared_ptr<TaskItem> item = it->second;
  s->StartCoroutine(s->RemoveTask(item, item->serial, true));
}

engine::Routine AsyncTaskScheduler::RemoveTask(std::shared_ptr<TaskItem> item, uint64_t serial, bool cancel) {
  // Removal is idempotent: a record already removed (or reused since) is not touched again.
  if (item->serial != serial || !item->task) co_return;
  if (auto it = mTaskDic.find(item->url); it != mTaskDic.end() && it->second == item) mTaskDic.erase(it);
  mTasksListenUpdate.erase(std::remove(mTasksListenUpdate.begin(), mTasksListenUpdate.end(), item),
                           mTasksListenUpdate.end());
  // Copied because Clear empties the record's tag, while the search for the next task still needs
  // it after the wait.
  const std::string tag = item->taskTag;
  bool nextDue = false;
  if (!tag.empty()) {
    if (auto it = mAllTaskWithTag.find(tag); it != mAllTaskWithTag.end()) {
      auto& list = it->second;
      list.erase(std::remove(list.begin(), list.end(), item), list.end());
      // A pending record holds no slot. With two running and one waiting, cancelling the waiting
      // one leaves the count at 2 and starts nothing.
      if (item->state == TASK_STATE_STARTED || item->state == TASK_STATE_DONE) {
        --mTaskRunningCountWithTag[tag];
        nextDue = true;
      }
    }
  }
  // Keeps the head, and through its links the chain, alive once Clear has dropped the record's
  // reference.
  std::shared_ptr<AsyncTask> head = item->task;
  float idle = head->taskIdleTime();
  // Marked removed before the notifications, so a callback that cancels again does nothing.
  item->Clear();
  // Pushes only while the pool holds 255 or fewer, so it tops out at 256. The callbacks below may
  // register a task that takes this record at once, so item is not used from here on.
  if (mTaskPool.size() <= size_t(TASK_POOL_MAX_SIZE - 1)) mTaskPool.push_back(item);
  auto chain = ChainOf(head);
  for (size_t i = 0; i < chain.size(); ++i) {
    if (cancel) chain[i]->OnCancel(i > 0);
    chain[i]->OnClear(i > 0);
  }
  if (!nextDue) co_return;
  if (idle == 0) co_await engine::NextFrame();
  else if (idle > 0) co_await engine::Wait(idle);
  auto it = mAllTaskWithTag.find(tag);
  if (it == mAllTaskWithTag.end()) co_return;
  // The list is in arrival order, so the longest-waiting task goes first, and one ended task
  // starts one successor.
  for (auto& next : it->second) {
    if (next->state != TASK_STATE_PENDING) continue;
    ++mTaskRunningCountWithTag[tag];
    // The break after the start matters too: next and the loop's iterator may be invalid once the
    // list has grown.
    std::shared_ptr<TaskItem> keep = next;  // StartItem may change the list
    StartItem(keep);
    break;
  }
}

void AsyncTaskScheduler::Update() {
  auto listening = mTasksListenUpdate;  // a callback may cancel or add tasks
  for (auto& item : listening) {
    // Skips records removed earlier in this pass: if the first task's callback cancels the second,
    // the second's record in the copied list is already cleared.
    if (item->state != TASK_STATE_STARTED || !item->task) continue;
    auto chain = ChainOf(item->task);
    for (size_t i = 0; i < chain.size(); ++i) chain[i]->OnTaskUpdate(i > 0);
  }
}

int AsyncTaskScheduler::TaskState(const std::string& url) const {
  auto it = mTaskDic.find(url);
  return it == mTaskDic.end() ? -1 : it->second->state;
}

int AsyncTaskScheduler::RunningCount(const std::string& tag) const {
  auto it = mTaskRunningCountWithTag.find(tag);
  return it == mTaskRunningCountWithTag.end() ? 0 : it->second;
}

// The action is taken by value so that it lives in the routine's frame across the wait; a
// reference could outlive the caller's object.
engine::Routine AsyncTaskScheduler::DelayedCall(std::function<void()> action, float delaySeconds) {
  co_await engine::Wait(delaySeconds > 0 ? delaySeconds : 0.f);
  action();
}

engine::Routine AsyncTaskScheduler::ThenCall(engine::Routine routine, std::function<void()> action) {
  co_await std::move(routine);
  if (action) action();
}

void AsyncTaskScheduler::Post(std::function<void()> action) { PostDelayed(std::move(action), 0); }

void AsyncTaskScheduler::PostDelayed(std::function<void()> action, float delaySeconds) {
  if (!action) return;
  AsyncTaskScheduler* s = GetInstance();
  if (!s) return;
  // Comes after the scheduler check, so even an immediate action is dropped while quitting.
  if (delaySeconds < 0) {
    action();
    return;
  }
  s->StartCoroutine(DelayedCall(std::move(action), delaySeconds));
}

void AsyncTaskScheduler::StartRoutineStatic(engine::Routine routine, std::function<void()> action) {
  AsyncTaskScheduler* s = GetInstance();
  if (!s || !routine.handle) return;
  if (action) s->StartCoroutine(ThenCall(std::move(routine), std::move(action)));
  else s->StartCoroutine(std::move(routine));
}

// ------------------------------------------------------------------------------- file saver

struct AsyncFileSaver::State {
  std::string path;
  std::vector<uint8_t> data;
  std::string error;  // written by the worker before `done`
  std::atomic<bool> saved{false};
  std::atomic<bool> done{false};
};

AsyncFileSaver::AsyncFileSaver(std::string filePath, std::vector<uint8_t> dataToSave) : s_(std::make_shared<State>()) {
  s_->path = std::move(filePath);
  s_->data = std::move(dataToSave);
  std::string dir = engine::FileUtil::DirName(s_->path);
  if (!dir.empty() && !engine::FileUtil::IsDirectory(dir)) engine::FileUtil::MakeDirs(dir);
  // The worker captures the shared state and not this, so the block it writes to stays valid for
  // as long as the worker's function exists.
  auto st = s_;
  worker_ = engine::Worker::Run([st] {
    if (st->path.empty()) {
      st->error = "no file path";
    } else if (engine::FileUtil::WriteBytes(st->path, st->data.data(), st->data.size())) {
      st->saved.store(true, std::memory_order_release);
    } else {
      st->error = "cannot write " + st->path;
    }
    // Stored last, with release order: a thread that sees done through the acquire load also sees
    // the final saved flag and error text.
    st->done.store(true, std::memory_order_release);
  });
}

AsyncFileSaver::~AsyncFileSaver() = default;  // the worker joins its thread

bool AsyncFileSaver::done() const { return s_->done.load(std::memory_order_acquire); }
bool AsyncFileSaver::saved() const { return s_->saved.load(std::memory_order_acquire); }
// The string is not atomic, so it is read only after done; before that the worker may still be
// writing it.
std::string AsyncFileSaver::error() const { return done() ? s_->error : std::string(); }
const std::string& AsyncFileSaver::path() const { return s_->path; }

engine::WaitAwaiter AsyncFileSaver::Wait(std::shared_ptr<AsyncFileSaver> saver) {
  // The captured pointer keeps the saver alive while a routine waits on it. A null saver counts as
  // ready, so the wait ends.
  return engine::Until([saver] { return !saver || saver->done(); });
}

engine::Routine AsyncFileSaver::SaveRoutine(std::string filePath, std::vector<uint8_t> data,
                                            std::function<void(const std::string&)> callback,
                                            std::function<void(const std::string&, const std::string&)> onFailed) {
  // The path is copied, not moved, because both callbacks receive it after the save.
  auto saver = std::make_shared<AsyncFileSaver>(filePath, std::move(data));
  co_await Wait(saver);
  if (saver->saved()) {
    if (callback) callback(filePath);
  } else {
    warn("AsyncFileSaver: saving failed:", saver->error());
    if (onFailed) onFailed(filePath, saver->error());
  }
}

void AsyncFileSaver::SaveFile(std::string filePath, std::vector<uint8_t> dataToSave,
                              std::function<void(const std::string&)> callback,
                              std::function<void(const std::string&, const std::string&)> onFailed) {
  AsyncTaskScheduler::StartRoutineStatic(
      SaveRoutine(std::move(filePath), std::move(dataToSave), std::move(callback), std::move(onFailed)));
}
