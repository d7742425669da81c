// File access and worker threads.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Worker.h"
#include "tests/common/EngineFixture.h"

namespace fu = engine::FileUtil;

namespace {

class FileUtilTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testutil::FreshDir("fileutil"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(FileUtilTest, PositionedWritesAndReadsKeepTheRestOfTheFile) {
  engine::File f;
  ASSERT_TRUE(f.Open(dir + "/a/b/rec.bin", engine::File::Mode::ReadWrite));
  ASSERT_TRUE(f.WriteAt(0, "0123456789", 10));
  ASSERT_TRUE(f.WriteAt(4, "xy", 2));
  ASSERT_TRUE(f.WriteAt(12, "Z", 1));  // past the end: the gap reads as zero bytes
  EXPECT_EQ(f.Length(), 13);
  char buf[32] = {};
  EXPECT_EQ(f.ReadAt(2, buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "23xy67");
  EXPECT_EQ(f.ReadAt(10, buf, 32), 3);
  EXPECT_EQ(std::string(buf, 3), std::string("\0\0Z", 3));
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
  EXPECT_TRUE(fu::Delete(dir + "/missing.bin"));
}

TEST_F(FileUtilTest, CopyMoveAndWholeFileWrites) {
  const std::string a = dir + "/a.txt", b = dir + "/x/b.txt", c = dir + "/c.txt";
  ASSERT_TRUE(fu::WriteText(a, "first"));
  ASSERT_TRUE(fu::WriteText(a, "second"));  // replaces
  EXPECT_EQ(fu::ReadText(a).value_or(""), "second");
  ASSERT_TRUE(fu::Copy(a, b));
  ASSERT_TRUE(fu::WriteText(a, "third"));
  EXPECT_FALSE(fu::Copy(a, b, false)) << "no overwrite asked";
  EXPECT_EQ(fu::ReadText(b).value_or(""), "second");
  ASSERT_TRUE(fu::Move(a, c));
  EXPECT_FALSE(fu::Exists(a));
  EXPECT_EQ(fu::ReadText(c).value_or(""), "third");
  ASSERT_TRUE(fu::Move(b, c));  // replaces the destination
  EXPECT_EQ(fu::ReadText(c).value_or(""), "second");
  EXPECT_EQ(fu::List(dir), (std::vector<std::string>{c, dir + "/x"}));
  EXPECT_TRUE(fu::RemoveTree(dir + "/x"));
  EXPECT_FALSE(fu::IsDirectory(dir + "/x"));
}

TEST(FileUtilPaths, PiecesOfAPath) {
  EXPECT_EQ(fu::DirName("a/b/c.txt"), "a/b");
  EXPECT_EQ(fu::DirName("c.txt"), "");
  EXPECT_EQ(fu::DirName("/c.txt"), "/");
  EXPECT_EQ(fu::FileName("a/b/c.tar.gz"), "c.tar.gz");
  EXPECT_EQ(fu::FileNameWithoutExtension("a/b/c.tar.gz"), "c.tar");
  EXPECT_EQ(fu::Extension("a/.hidden"), "");
  EXPECT_EQ(fu::Join("a/", "b"), "a/b");
  EXPECT_EQ(fu::Join("a", "/abs"), "/abs");
  EXPECT_EQ(fu::Join("", "b"), "b");
}

class WorkerTest : public testutil::EngineTest {};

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
  c->worker = engine::Worker::Run([c] {
    int sum = 0;
    for (int i = 1; i <= 1000; ++i) sum += i;
    c->result = sum;
  });
  c->StartCoroutine(c->Wait());
  c->worker->Join();
  EXPECT_TRUE(c->worker->done());
  eng->Step();
  EXPECT_EQ(c->seen, 500500);
}

TEST(WorkerThrows, AThrowingJobStillCompletes) {
  auto w = engine::Worker::Run([] { throw std::runtime_error("boom"); });
  w->Join();
  EXPECT_TRUE(w->done());
}

}  // namespace
