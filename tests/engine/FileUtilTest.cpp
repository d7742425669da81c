// File access and worker threads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Settings.h"
#include "engine/Worker.h"
#include "tests/common/EngineFixture.h"

namespace fu = engine::FileUtil;

namespace {

// Gives each test an empty folder of its own and deletes it with all its contents afterwards, so
// no test sees files left by another.
class FileUtilTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testutil::FreshDir("fileutil"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(FileUtilTest, PositionedWritesAndReadsKeepTheRestOfTheFile) {
  engine::File f;
  // Neither a nor b exists yet: opening for writing makes the missing parent folders.
  ASSERT_TRUE(f.Open(dir + "/a/b/rec.bin", engine::File::Mode::ReadWrite));
  ASSERT_TRUE(f.WriteAt(0, "0123456789", 10));
  ASSERT_TRUE(f.WriteAt(4, "xy", 2));
  ASSERT_TRUE(f.WriteAt(12, "Z", 1));  // past the end: the gap reads as zero bytes
  EXPECT_EQ(f.Length(), 13);
  char buf[32] = {};
  EXPECT_EQ(f.ReadAt(2, buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "23xy67");
  // Asks for 32 bytes, but only bytes 10 to 12 are left in a file of 13, so the result is the
  // count actually read.
  EXPECT_EQ(f.ReadAt(10, buf, 32), 3);
  // The length is given because a string built from the literal alone would stop at its first zero
  // byte.
  EXPECT_EQ(std::string(buf, 3), std::string("\0\0Z", 3));
  // At the end of the file the answer is 0; -1 is kept for a read that cannot be done, as on the
  // closed file below.
  EXPECT_EQ(f.ReadAt(13, buf, 4), 0);
  f.Close();
  EXPECT_EQ(fu::Length(dir + "/a/b/rec.bin"), 13);
  EXPECT_EQ(f.ReadAt(0, buf, 1), -1) << "a closed file reads nothing";
}

TEST_F(FileUtilTest, OpenFailuresAreResultsNotCrashes) {
  engine::File f;
  EXPECT_FALSE(f.Open(dir + "/missing.bin", engine::File::Mode::Read, true));
  EXPECT_FALSE(f.Open(dir, engine::File::Mode::ReadWrite)) << "a directory is not a file";
  EXPECT_FALSE(fu::ReadBytes(dir + "/missing.bin").has_value());
  EXPECT_EQ(fu::Length(dir + "/missing.bin"), -1);
  EXPECT_EQ(fu::Length(dir), -1);
  // Success means the file is not there afterwards, so deleting one that never existed succeeds.
  EXPECT_TRUE(fu::Delete(dir + "/missing.bin"));
}

// Files read whole are regular files of a bounded size: a pipe is never waited on, a device is
// never read until memory runs out, and neither is ever replaced by what the reader writes back.
TEST_F(FileUtilTest, WholeFileReadsTakeOnlyRegularFilesUpToTheirCap) {
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(dir + "/ten.txt") << "0123456789";
  // One row is one read. The text in says must appear in the reason that ReadText hands back; the
  // two rows for ten.txt show that the cap is inclusive, since 10 bytes pass a cap of 10 and fail
  // one of 9.
  struct Case {
    std::string path;
    int64_t cap;
    const char* says;  // nullptr: read
  };
  const Case cases[] = {
      {fifo, fu::kDefaultMaxRead, "not a regular file"},
      {"/dev/zero", fu::kDefaultMaxRead, "not a regular file"},
      {dir, fu::kDefaultMaxRead, "not a regular file"},
      {dir + "/ten.txt", 9, "larger than 9 bytes"},
      {dir + "/ten.txt", 10, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " cap " + std::to_string(c.cap));
    std::string why;
    auto text = fu::ReadText(c.path, c.cap, &why);
    if (!c.says) {
      EXPECT_EQ(text.value_or("<none>"), "0123456789");
    } else {
      EXPECT_FALSE(text.has_value());
      EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
  }
}

// The readers of the save directory and the settings over the same kinds of path: each says what
// is wrong and goes on, and leaves the pipe a pipe.
TEST_F(FileUtilTest, SettingsClockAndStoreRefuseAPipeOrADevice) {
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Captured text is shared by the whole process. TakeCaptured empties it, so each check below
  // sees only the messages of the object it has just built.
  engine::Log::SetCapture(true);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    engine::Log::TakeCaptured();
    engine::Settings settings(path);
    EXPECT_NE(engine::Log::TakeCaptured().find("not a regular file"), std::string::npos);
    EXPECT_FALSE(settings.Has("x"));
  }
  {
    engine::SafeClock clock(fifo, {[] { return engine::DateTime::FromCivil(2024, 5, 1, 9); }, [] { return 1000.0; },
                                   [] { return std::string("boot"); }});
    // With no usable state file the clock starts from the device time it is given.
    EXPECT_EQ(clock.Now(), engine::DateTime::FromCivil(2024, 5, 1, 9));
    EXPECT_NE(engine::Log::TakeCaptured().find("pipe"), std::string::npos);
  }
  {
    engine::PrefStore store(fifo);
    store.SetInt("a", 1);
    store.Save();
    // The refused save must not lose the value for the running program.
    EXPECT_EQ(store.GetInt("a"), 1);  // kept in memory
    EXPECT_NE(engine::Log::TakeCaptured().find("not a regular file"), std::string::npos);
  }
  // Checks the file type itself: a save that wrote a new file and renamed it over the path would
  // have left a regular file here.
  struct stat st;
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
  engine::Log::SetCapture(false);
}

TEST_F(FileUtilTest, CopyMoveAndWholeFileWrites) {
  const std::string a = dir + "/a.txt", b = dir + "/x/b.txt", c = dir + "/c.txt";
  ASSERT_TRUE(fu::WriteText(a, "first"));
  ASSERT_TRUE(fu::WriteText(a, "second"));  // replaces
  EXPECT_EQ(fu::ReadText(a).value_or(""), "second");
  ASSERT_TRUE(fu::Copy(a, b));
  ASSERT_TRUE(fu::WriteText(a, "third"));
  // The refusal must leave the target alone, so b still reads "second" although a is "third" by
  // now.
  EXPECT_FALSE(fu::Copy(a, b, false)) << "no overwrite asked";
  EXPECT_EQ(fu::ReadText(b).value_or(""), "second");
  ASSERT_TRUE(fu::Move(a, c));
  EXPECT_FALSE(fu::Exists(a));
  EXPECT_EQ(fu::ReadText(c).value_or(""), "third");
  ASSERT_TRUE(fu::Move(b, c));  // replaces the destination
  EXPECT_EQ(fu::ReadText(c).value_or(""), "second");
  // Full paths, files and folders alike, in name order. Folder x is empty since b was moved out of
  // it, but it is still listed.
  EXPECT_EQ(fu::List(dir), (std::vector<std::string>{c, dir + "/x"}));
  EXPECT_TRUE(fu::RemoveTree(dir + "/x"));
  EXPECT_FALSE(fu::IsDirectory(dir + "/x"));
}

TEST(FileUtilPaths, PiecesOfAPath) {
  EXPECT_EQ(fu::DirName("a/b/c.txt"), "a/b");
  EXPECT_EQ(fu::DirName("c.txt"), "");
  EXPECT_EQ(fu::DirName("/c.txt"), "/");
  EXPECT_EQ(fu::FileName("a/b/c.tar.gz"), "c.tar.gz");
  // Only the last extension is cut off. A leading dot, as in .hidden, starts a name and not an
  // extension.
  EXPECT_EQ(fu::FileNameWithoutExtension("a/b/c.tar.gz"), "c.tar");
  EXPECT_EQ(fu::Extension("a/.hidden"), "");
  EXPECT_EQ(fu::Join("a/", "b"), "a/b");
  EXPECT_EQ(fu::Join("a", "/abs"), "/abs");
  EXPECT_EQ(fu::Join("", "b"), "b");
}

class WorkerTest : public testutil::EngineTest {};

// Holds the worker by shared pointer, so the flag stays alive while the routine waits on it. The
// field result is a plain int written on another thread; it may be read only after the flag is
// seen set.
struct FlagWaiter : engine::Component {
  std::shared_ptr<engine::Worker> worker;
  int result = 0;
  int seen = -1;
  engine::Routine Wait() {
    co_await engine::WaitFlag(worker->doneFlag());
    seen = result;  // the job's write is visible once the flag is
  }
};

TEST_F(WorkerTest, RoutineWaitsForTheJobAndSeesItsResult) {
  auto* c = engine::GameObject::Create("w")->AddComponent<FlagWaiter>();
  // The job holds a bare pointer to the component, so it must end before the component does; the
  // Join below makes sure of that.
  c->worker = engine::Worker::Run([c] {
    int sum = 0;
    for (int i = 1; i <= 1000; ++i) sum += i;
    c->result = sum;
  });
  c->StartCoroutine(c->Wait());
  c->worker->Join();
  EXPECT_TRUE(c->worker->done());
  // After Join the flag is set, so one step is enough for the routine to have stored the result:
  // 1000 * 1001 / 2 = 500500.
  eng->Step();
  EXPECT_EQ(c->seen, 500500);
}

// An exception that leaves a std::thread's function ends the whole process, so it must be caught
// on the worker's side. The done flag must be set even then, or a routine waiting on it would
// never resume.
TEST(WorkerThrows, AThrowingJobStillCompletes) {
  auto w = engine::Worker::Run([] { throw std::runtime_error("boom"); });
  w->Join();
  EXPECT_TRUE(w->done());
}

}  // namespace
