// The task scheduler: chains by key, tag limits with idle times, posts, cancellation and the
// file saver, driven frame by frame on a headless engine.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <filesystem>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "util/AsyncTaskScheduler.h"
#include "tests/common/EngineFixture.h"

namespace {

using Events = std::vector<std::string>;

// A task that runs until told to finish and writes down every notification it gets.
class ProbeTask : public AsyncTaskAdapter {
 public:
  // The log is shared by the tasks of one test, so the order of entries also shows which task was
  // notified first.
  ProbeTask(std::string url, std::string name, std::shared_ptr<Events> log) : AsyncTaskAdapter(std::move(url)), log_(std::move(log)) {
    SetTaskName(std::move(name));
  }
  bool finish = false;
  bool instant = false;  // ends without waiting
  int runs = 0;
  // Each stays -1 until its event happens. startFrame and endFrame come from the routine itself
  // and clearFrame from the scheduler's notification, so the tests can measure the gap between
  // them.
  int64_t startFrame = -1, endFrame = -1, clearFrame = -1;

  // The flag is looked at once per frame, so setting finish takes effect only when the routine
  // resumes in a later Step. With instant set, the body never suspends, and startFrame equals
  // endFrame.
  engine::Routine DoTask() override {
    ++runs;
    startFrame = engine::Time::frameCount();
    while (!instant && !finish) co_await engine::NextFrame();
    endFrame = engine::Time::frameCount();
  }
  void OnCancel(bool dup) override { Note("cancel", dup); }
  // A cancelled task gets this call too, right after OnCancel, so clearFrame is set whether the
  // task ended or was cancelled.
  void OnClear(bool dup) override {
    clearFrame = engine::Time::frameCount();
    Note("clear", dup);
  }
  void OnTaskUpdate(bool dup) override { Note("update", dup); }

 private:
  // Builds entries such as "clear C dup": the event, the task's name, then the suffix when the
  // call came to a joiner and not to the head. The expected lists in the tests spell out this
  // exact format.
  void Note(const char* what, bool dup) { log_->push_back(std::string(what) + " " + taskName() + (dup ? " dup" : "")); }
  std::shared_ptr<Events> log_;
};

class SchedulerTest : public testutil::EngineTest {
 protected:
  // With the defaults a task has an empty tag, a limit of 0 and no idle time; tests about queuing
  // pass their own.
  std::shared_ptr<ProbeTask> Make(const std::string& url, const std::string& name, const std::string& tag = "",
                                  int limit = 0, float idle = 0) {
    auto t = std::make_shared<ProbeTask>(url, name, log);
    t->SetTaskTag(tag);
    t->SetTaskCountLimit(limit);
    t->SetTaskIdleTime(idle);
    return t;
  }
  // The pointer is dereferenced unchecked, so use this only while a scheduler can be had. The test
  // that destroys the scheduler stays with the static calls.
  AsyncTaskScheduler& S() { return *AsyncTaskScheduler::GetInstance(); }
  int64_t Frame() const { return eng->time().frameCount(); }
  // Steps frames until `pred` holds. Work on the saver's thread takes wall time, not frames: a
  // loaded machine may need more than `maxFrames` headless frames, so past that the loop keeps
  // stepping (a millisecond apart) for up to ten seconds before it gives up.
  void StepUntil(const std::function<bool()>& pred, int maxFrames = 600) {
    // The deadline runs from the start of the call, so time spent on the first maxFrames frames
    // counts towards the ten seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before each step, so one that already holds costs no frame. This
    // matters to tests that compare frame numbers.
    for (int i = 0; !pred(); ++i) {
      if (i >= maxFrames) {
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      eng->Step();
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line. The
    // predicate is evaluated once more here, so it must have no side effects.
    ASSERT_TRUE(pred());
  }
  std::shared_ptr<Events> log = std::make_shared<Events>();
};

// B joins first and C second, yet the chain becomes A, C, B, because a joiner is put directly
// behind the head. The clear notifications follow the chain and not the order of arrival.
TEST_F(SchedulerTest, SameKeyJoinsTheRunningChainAndIsServedByOneRun) {
  auto a = Make("img://1", "A"), b = Make("img://1", "B"), c = Make("img://1", "C");
  ASSERT_TRUE(a->StartTask());
  eng->Step();
  ASSERT_TRUE(b->StartTask());
  ASSERT_TRUE(c->StartTask());
  // No Step lies between StartTask and some of these checks in the tests: a task that may run at
  // once enters its routine inside StartTask.
  EXPECT_EQ(a->runs, 1);
  EXPECT_EQ(b->runs + c->runs, 0) << "joiners do no work of their own";
  // Newest joiner directly behind the head.
  EXPECT_EQ(a->duplicatedTask(), c);
  EXPECT_EQ(c->duplicatedTask(), b);

  a->finish = true;
  StepUntil([&] { return !S().IsRegistered("img://1"); });
  EXPECT_EQ(*log, (Events{"clear A", "clear C dup", "clear B dup"}));

  // A finished key starts a fresh run at once.
  auto d = Make("img://1", "D");
  ASSERT_TRUE(d->StartTask());
  EXPECT_EQ(d->runs, 1);
}

// A request for a key whose work has just ended used to join the chain that was already served,
// and was never completed; it must start a run of its own.
TEST_F(SchedulerTest, ASameKeyRequestRightAfterTheWorkEndsGetsARunOfItsOwn) {
  auto a = Make("img://2", "A");
  ASSERT_TRUE(a->StartTask());
  eng->RunFrames(3);
  a->finish = true;
  // One Step must do everything: the routine wakes, sees the flag and ends, and the scheduler
  // drops its record. Waiting longer would hide a record that lingers for a frame.
  eng->Step();
  // endFrame starts at -1, so this proves the routine ended within that single Step before the
  // frames are compared.
  ASSERT_GE(a->endFrame, 0);
  EXPECT_EQ(a->clearFrame, a->endFrame) << "the record goes in the frame the work ends";
  EXPECT_FALSE(S().IsRegistered("img://2"));
  auto b = Make("img://2", "B");
  ASSERT_TRUE(b->StartTask());
  EXPECT_EQ(b->runs, 1) << "a fresh run, not a place in a finished chain";
  EXPECT_EQ(a->duplicatedTask(), nullptr);
  b->finish = true;
  StepUntil([&] { return !S().IsRegistered("img://2"); });
  EXPECT_EQ(*log, (Events{"clear A", "clear B"}));
}

TEST_F(SchedulerTest, UniqueRequestForARegisteredKeyIsDropped) {
  auto a = Make("k", "A"), b = Make("k", "B");
  a->StartTask();
  // The result is true although B neither runs nor joins: a key that is already being served
  // counts as success for a unique request.
  EXPECT_TRUE(b->StartTask(true));
  EXPECT_EQ(a->duplicatedTask(), nullptr);
  EXPECT_EQ(b->runs, 0);
}

TEST_F(SchedulerTest, RefusedRegistrationsLeaveEverythingAsItWas) {
  // Captured text is read below to check the messages of the refused calls. Capture is a static
  // switch, so it is turned off again at the end of the test.
  engine::Log::SetCapture(true);
  auto empty = Make("", "nameless", "tagX");
  EXPECT_FALSE(empty->StartTask());
  std::string logged = engine::Log::TakeCaptured();
  EXPECT_NE(logged.find("url is empty in "), std::string::npos) << logged;
  EXPECT_NE(logged.find("ProbeTask tag=tagX name=nameless"), std::string::npos) << logged;
  EXPECT_EQ(empty->runs, 0);

  auto head = Make("k", "H"), joined = Make("k", "J");
  head->StartTask();
  joined->StartTask();
  auto other = Make("k", "O"), otherNext = Make("k", "ON");
  // A task that already has a follower cannot join a chain. The checks below show that the refusal
  // leaves the links of H and J untouched.
  other->SetDuplicatedTask(otherNext);  // brings its own chain
  EXPECT_FALSE(other->StartTask());
  EXPECT_NE(engine::Log::TakeCaptured().find("This is not a new task."), std::string::npos);
  EXPECT_EQ(head->duplicatedTask(), joined);
  EXPECT_EQ(joined->duplicatedTask(), nullptr);

  // The same object asked for twice does not link to itself.
  EXPECT_TRUE(joined->StartTask());
  // J is the tail, so its link must stay null. A link to itself would keep a walk along the chain
  // from ending.
  EXPECT_EQ(joined->duplicatedTask(), nullptr);
  engine::Log::SetCapture(false);
}

TEST_F(SchedulerTest, TagLimitQueuesInArrivalOrderAndIdleTimeSpacesStarts) {
  // Gaps are in frames. For 0.5 s, 0.5 * 60 = 30, and the upper bound of 31 leaves one frame for
  // rounding in the summed frame times.
  struct Case { float idle; int64_t minGap, maxGap; };
  // Counted from the frame in which the previous task was removed: idle 0 = the next frame,
  // idle < 0 = that same frame, idle 0.5 s = 30 frames at 60 Hz.
  for (Case c : {Case{0, 1, 1}, Case{-1, 0, 0}, Case{0.5f, 30, 31}}) {
    SCOPED_TRACE("idle=" + std::to_string(c.idle));
    // The idle value is part of the tag and of the keys, so the three cases share no slot, queue
    // or record.
    std::string tag = "img" + std::to_string(c.idle);
    auto t1 = Make(tag + "/1", "1", tag, 1, c.idle), t2 = Make(tag + "/2", "2", tag, 1, c.idle),
         t3 = Make(tag + "/3", "3", tag, 1, c.idle);
    t1->StartTask();
    t2->StartTask();
    t3->StartTask();
    EXPECT_EQ(t1->runs, 1);
    EXPECT_EQ(S().TaskState(t2->url()), AsyncTaskScheduler::TASK_STATE_PENDING);
    EXPECT_EQ(S().TaskState(t3->url()), AsyncTaskScheduler::TASK_STATE_PENDING);
    // Pending tasks do not count as running, so with a limit of 1 the count stays 1 while two more
    // wait.
    EXPECT_EQ(S().RunningCount(tag), 1);

    eng->Step();
    t1->finish = true;
    StepUntil([&] { return t2->runs == 1; });
    // Measured from the removal of task 1 to the first line of task 2's routine. Both numbers come
    // from the same frame counter, so a gap of 0 means the same frame.
    EXPECT_GE(t2->startFrame - t1->clearFrame, c.minGap);
    EXPECT_LE(t2->startFrame - t1->clearFrame, c.maxGap);
    EXPECT_EQ(t3->runs, 0) << "one finished task starts one pending task";
    // Forty frames exceed the longest gap of 31, so if idle time alone could start the third task,
    // it would show here.
    eng->RunFrames(40);
    EXPECT_EQ(t3->runs, 0) << "the third waits for the second";

    t2->finish = true;
    StepUntil([&] { return t3->runs == 1; });
    EXPECT_GE(t3->startFrame - t2->clearFrame, c.minGap);
    EXPECT_LE(t3->startFrame - t2->clearFrame, c.maxGap);
    t3->finish = true;
    StepUntil([&] { return !S().IsRegistered(t3->url()); });
    // The count has to return to 0, or a later task with this tag would find the slot taken.
    EXPECT_EQ(S().RunningCount(tag), 0);
  }
}

TEST_F(SchedulerTest, CancelNotifiesTheChainAndTheRoutinesLaterEndRemovesNothing) {
  // The limit of 1 sets up all three roles: A runs, A2 joins A's chain without needing a slot, and
  // B waits for one.
  auto a = Make("a", "A", "t", 1), a2 = Make("a", "A2", "t", 1), b = Make("b", "B", "t", 1);
  a->StartTask();
  a2->StartTask();
  b->StartTask();
  // No Step follows before the log is checked, so the notifications are sent inside the call. Each
  // chain member gets its cancel and then its clear before the next member's turn.
  AsyncTaskScheduler::CancelTask("a");
  EXPECT_EQ(*log, (Events{"cancel A", "clear A", "cancel A2 dup", "clear A2 dup"}));
  EXPECT_FALSE(S().IsRegistered("a"));
  eng->Step();
  EXPECT_EQ(b->runs, 1) << "the freed slot goes to the next pending task";

  // The key is registered anew while the cancelled routine still runs.
  auto a3 = Make("a", "A3", "t", 1);
  a3->StartTask();
  // B holds the only slot now, so the new registration of the key has to wait.
  EXPECT_EQ(S().TaskState("a"), AsyncTaskScheduler::TASK_STATE_PENDING);
  log->clear();
  a->finish = true;  // the cancelled routine ends now
  eng->RunFrames(3);
  EXPECT_TRUE(S().IsRegistered("a")) << "the old routine must not remove the new registration";
  // The one running task is B. If the old routine's end lowered this count, A3 would start while B
  // still runs.
  EXPECT_EQ(S().RunningCount("t"), 1);
  EXPECT_TRUE(log->empty());

  b->finish = true;
  StepUntil([&] { return a3->runs == 1; });
  AsyncTaskScheduler::CancelTask("nothing-registered");  // no effect, no crash
}

TEST_F(SchedulerTest, UpdateCallsGoToTheWholeChainWhileTheHeadRuns) {
  auto a = Make("u", "A"), b = Make("u", "B");
  // Only the head asks for updates, yet B gets them too: the setting of the running task decides
  // for its chain.
  a->SetListenUpdate(true);
  a->StartTask();
  b->StartTask();
  eng->RunFrames(2);
  EXPECT_EQ(*log, (Events{"update A", "update B dup", "update A", "update B dup"}));
  a->finish = true;
  StepUntil([&] { return !S().IsRegistered("u"); });
  // Clearing the log drops the updates and clear calls gathered up to the end, so whatever appears
  // afterwards would be an update for a finished task.
  log->clear();
  eng->RunFrames(2);
  EXPECT_TRUE(log->empty());
}

TEST_F(SchedulerTest, PostsRunNowNextFrameOrAfterTheirDelay) {
  std::vector<std::string> ran;
  AsyncTaskScheduler::PostDelayed([&] { ran.push_back("now"); }, -1);
  EXPECT_EQ(ran, (std::vector<std::string>{"now"})) << "a negative delay runs inside the call";
  AsyncTaskScheduler::Post([&] { ran.push_back("post"); });
  AsyncTaskScheduler::PostDelayed([&] { ran.push_back("zero"); }, 0);
  AsyncTaskScheduler::PostDelayed([&] { ran.push_back("quarter"); }, 0.25f);
  // An empty callback is accepted and adds nothing to the results below.
  AsyncTaskScheduler::Post(nullptr);
  EXPECT_EQ(ran.size(), 1u);
  eng->Step();
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "post", "zero"}));
  // 0.25 s is 15 frames at 60 Hz. One Step and these 13 make 14, just too early; three more reach
  // 17, when it must have run.
  eng->RunFrames(13);
  EXPECT_EQ(ran.size(), 3u);
  eng->RunFrames(3);
  EXPECT_EQ(ran.back(), "quarter");

  bool after = false;
  // The lambda object dies at the end of this statement while the coroutine lives on. That works
  // because it captures nothing; captures would live in the dead lambda and not in the coroutine.
  auto r = []() -> engine::Routine { co_await engine::Wait(0.1f); }();
  AsyncTaskScheduler::StartRoutineStatic(std::move(r), [&] { after = true; });
  EXPECT_FALSE(after);
  // 0.1 s is 6 frames at 60 Hz, so 8 frames leave room for the start and for the completion
  // callback.
  eng->RunFrames(8);
  EXPECT_TRUE(after);
}

TEST_F(SchedulerTest, RecordsArePooledUpToTheLimit) {
  std::vector<std::shared_ptr<ProbeTask>> tasks;
  // The keys are distinct and carry no tag, so no task joins another and each needs its own
  // record. The number must be at least the pool's limit for the final check to hold.
  for (int i = 0; i < 300; ++i) {
    tasks.push_back(Make("pool/" + std::to_string(i), "p"));
    tasks.back()->StartTask();
  }
  for (auto& t : tasks) t->finish = true;
  eng->RunFrames(3);
  EXPECT_EQ(S().PoolSize(), size_t(AsyncTaskScheduler::TASK_POOL_MAX_SIZE));
}

TEST_F(SchedulerTest, AfterTheSchedulerIsDestroyedRequestsAreDroppedUntilTheNextRun) {
  AsyncTaskScheduler::NotifyApplicationIsLaunching();
  // The test finds the scheduler by the name of its object, so renaming that object breaks this
  // lookup and the check for null further down.
  engine::GameObject* go = engine::GameObject::Find("AsyncTaskScheduler");
  ASSERT_NE(go, nullptr);
  engine::GameObject::Destroy(go);
  // The Step lets the destruction take effect before the late request is made.
  eng->Step();
  auto late = Make("late", "L");
  EXPECT_FALSE(late->StartTask());
  bool posted = false;
  // A negative delay normally runs inside the call, so this shows that even such a post is
  // dropped.
  AsyncTaskScheduler::PostDelayed([&] { posted = true; }, -1);
  eng->RunFrames(2);
  EXPECT_EQ(late->runs, 0);
  EXPECT_FALSE(posted);
  EXPECT_EQ(engine::GameObject::Find("AsyncTaskScheduler"), nullptr) << "no new scheduler is made";

  // A new engine is a new run of the app.
  eng.reset();
  engine::EngineConfig cfg;
  cfg.saveDir = saveDir;
  // The old engine is reset first because an assignment alone would build the new engine while the
  // old one still exists.
  eng = std::make_unique<engine::Engine>(cfg);
  auto fresh = Make("fresh", "F");
  EXPECT_TRUE(fresh->StartTask());
  EXPECT_EQ(fresh->runs, 1);
}

TEST_F(SchedulerTest, FileSaverWritesOffThreadAndReportsFailuresInsteadOfHanging) {
  // The test does not create the folders deep/dir, so the saver has to make them.
  std::string ok = saveDir + "/deep/dir/out.bin";
  std::vector<uint8_t> bytes(100000);
  // A changing pattern, for example 9 * 31 = 279, stored as 23, lets the comparison catch missing
  // or shifted bytes that a constant fill would hide.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31);
  std::string savedPath, failedPath, failure;
  AsyncFileSaver::SaveFile(ok, bytes, [&](const std::string& p) { savedPath = p; });
  // A path below a regular file can never be written.
  ASSERT_TRUE(engine::FileUtil::WriteText(saveDir + "/plain", "x"));
  std::string bad = saveDir + "/plain/out.bin";
  // If this save wrongly succeeded, failedPath would stay empty and the wait below would run out
  // and fail.
  AsyncFileSaver::SaveFile(bad, bytes, [&](const std::string& p) { savedPath = "wrong:" + p; },
                           [&](const std::string& p, const std::string& e) {
                             failedPath = p;
                             failure = e;
                           });
  // Both callbacks write to locals of this test by reference, so the test has to wait for both
  // before it returns.
  StepUntil([&] { return !savedPath.empty() && !failedPath.empty(); }, 6000);
  EXPECT_EQ(savedPath, ok);
  // An unreadable file becomes an empty vector, which shows up as a plain mismatch with the 100000
  // bytes.
  EXPECT_EQ(engine::FileUtil::ReadBytes(ok).value_or(std::vector<uint8_t>{}), bytes);
  EXPECT_EQ(failedPath, bad);
  EXPECT_FALSE(failure.empty());

  // Without callbacks the saver is polled: constructing it is enough to start the write, and
  // saved() and error() are read once Ready() is true.
  auto direct = std::make_shared<AsyncFileSaver>(saveDir + "/d.bin", std::vector<uint8_t>{1, 2, 3});
  StepUntil([&] { return direct->Ready(); }, 6000);
  EXPECT_TRUE(direct->saved());
  EXPECT_EQ(direct->error(), "");
}

}  // namespace
