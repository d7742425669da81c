// The preference store: kinds, persistence, crash safety and damaged files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "tests/common/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PrefsTest : public testutil::StoredFileTest {
 protected:
  PrefsTest() : StoredFileTest("prefs", "prefs.sqlite3") {}
};

// Rows as a person with the sqlite3 tool would see them: key -> "kind|typeof(value)|value".
std::map<std::string, std::string> RawRows(const std::string& path) {
  std::map<std::string, std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, kind, typeof(value), value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto col = [&](int i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, i))) : std::string();
      };
      rows[col(0)] = col(1) + "|" + col(2) + "|" + col(3);
    }
  } else {
    ADD_FAILURE() << "no prefs table in " << path << ": " << sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

void Exec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PrefsTest, EachKindReadsBackAndOtherKindsReadAsTheDefault) {
  const std::string odd = std::string("a\0b", 3) + " \xC3\xA9 ;1;2;";
  {
    PrefStore s(file);
    s.SetInt("i", std::numeric_limits<int32_t>::min());
    s.SetInt("imax", std::numeric_limits<int32_t>::max());
    s.SetFloat("f", 0.1f);
    s.SetString("s", odd);
    s.SetString("empty", "");
    // Visible at once, before any commit.
    EXPECT_EQ(s.GetInt("i"), std::numeric_limits<int32_t>::min());
    s.Commit();
  }
  PrefStore s(file);
  EXPECT_EQ(s.GetInt("i", 7), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(s.GetInt("imax", 7), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(s.GetFloat("f", 7), 0.1f);  // bit-exact: stored as a double of the float
  EXPECT_EQ(s.GetString("s", "x"), odd);
  EXPECT_TRUE(s.HasKey("empty"));
  EXPECT_EQ(s.GetString("empty", "x"), "");

  struct Case { const char* key; int32_t asInt; float asFloat; std::string asString; };
  const Case cases[] = {
      {"i", std::numeric_limits<int32_t>::min(), -1.5f, "def"},
      {"f", -9, 0.1f, "def"},
      {"s", -9, -1.5f, odd},
      {"missing", -9, -1.5f, "def"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s.GetInt(c.key, -9), c.asInt) << c.key;
    EXPECT_EQ(s.GetFloat(c.key, -1.5f), c.asFloat) << c.key;
    EXPECT_EQ(s.GetString(c.key, "def"), c.asString) << c.key;
  }
  EXPECT_FALSE(s.HasKey("missing"));

  // Writing another kind under a key replaces the kind too.
  s.SetString("i", "now text");
  EXPECT_EQ(s.GetInt("i", -9), -9);
  EXPECT_EQ(s.GetString("i"), "now text");
}

TEST_F(PrefsTest, FileHoldsOneReadableTableInWalMode) {
  {
    PrefStore s(file);
    s.SetInt("count", 3);
    s.SetFloat("volume", 0.5f);
    s.SetString("list", "44;59;7;");
    s.Save();
    // Inspect while the store is still open: the commit is in the file, not only in memory.
    EXPECT_EQ(RawRows(file), (std::map<std::string, std::string>{
                                 {"count", "int|integer|3"},
                                 {"volume", "float|real|0.5"},
                                 {"list", "string|text|44;59;7;"}}));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'", -1, &st,
                                nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "prefs");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(PrefsTest, DeletionsPersistAndWritesAfterDeleteAllSurviveIt) {
  {
    PrefStore s(file);
    for (const char* k : {"a", "b", "c"}) s.SetInt(k, 1);
    s.Commit();
    s.DeleteKey("a");
    s.DeleteKey("never-there");
    s.Commit();
  }
  {
    PrefStore s(file);
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_TRUE(s.HasKey("b"));
    // Within one frame: wipe everything, then write one key; only that key may remain.
    s.DeleteAll();
    EXPECT_FALSE(s.HasKey("b"));
    s.SetString("d", "kept");
    s.Commit();
  }
  EXPECT_EQ(RawRows(file), (std::map<std::string, std::string>{{"d", "string|text|kept"}}));
  {
    // A key written and deleted in the same frame is gone from the file too.
    PrefStore s(file);
    s.SetInt("temp", 5);
    s.DeleteKey("temp");
    s.DeleteKey("d");
  }  // closing commits what is pending
  EXPECT_TRUE(RawRows(file).empty());
}

// The child writes through the running engine, finishes one frame and is killed on the spot: no
// destructor, no exit handlers. Everything written before the end of that frame must be on disk.
TEST_F(PrefsTest, WritesSurviveSigkillRightAfterTheirFrame) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    EngineConfig cfg;
    cfg.saveDir = dir;
    Engine eng(cfg);
    eng.Step();
    PlayerPrefs::SetInt("stage", 12);
    PlayerPrefs::SetFloat("money", 3.25f);
    PlayerPrefs::SetString("last_loginTime", "638400000000000000");
    eng.Step();
    raise(SIGKILL);
    _exit(3);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  PrefStore s(file);
  EXPECT_EQ(s.setAsidePath(), "");
  EXPECT_EQ(s.GetInt("stage"), 12);
  EXPECT_EQ(s.GetFloat("money"), 3.25f);
  EXPECT_EQ(s.GetString("last_loginTime"), "638400000000000000");
}

// Each way a store can be unusable: it is reported, kept aside byte for byte, and a working
// store takes its place.
TEST_F(PrefsTest, UnreadableStoreIsReportedAndSetAside) {
  auto garbage = [](const std::string& path) {
    std::ofstream(path, std::ios::binary) << std::string("this is not a database\0\x01\x02", 26) << std::string(5000, 'x');
  };
  auto foreignSchema = [](const std::string& path) {
    Exec(path, "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('stage', x'00');");
  };
  auto damagedPages = [](const std::string& path) {
    {
      PrefStore s(path);
      for (int i = 0; i < 400; ++i) s.SetString("key" + std::to_string(i), std::string(200, char('a' + i % 26)));
    }
    Exec(path, "PRAGMA wal_checkpoint(TRUNCATE);");
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);  // pages 2 and 3, headers included; page 1 (the file header) stays valid
    f << std::string(8192, '\xA5');
  };
  const std::vector<std::tuple<const char*, std::function<void(const std::string&)>>> cases = {
      {"garbage bytes", garbage}, {"foreign schema", foreignSchema}, {"damaged pages", damagedPages}};

  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    spoil(file);
    for (const char* sfx : {"-wal", "-shm"}) fs::remove(file + sfx);
    const std::string before = ReadAll(file);
    Log::TakeCaptured();

    {
      PrefStore s(file);
      std::string log = Log::TakeCaptured();
      EXPECT_NE(log.find("cannot be read"), std::string::npos) << log;
      ASSERT_FALSE(s.setAsidePath().empty());
      EXPECT_EQ(s.setAsidePath().rfind(file + ".corrupt-", 0), 0u) << s.setAsidePath();
      EXPECT_NE(log.find(s.setAsidePath()), std::string::npos) << log;
      EXPECT_TRUE(ReadAll(s.setAsidePath()) == before) << "the file set aside differs from what was there";
      EXPECT_FALSE(s.HasKey("stage"));
      s.SetInt("stage", 2);
    }
    PrefStore again(file);
    EXPECT_EQ(again.setAsidePath(), "");
    EXPECT_EQ(again.GetInt("stage"), 2);
    size_t aside = 0;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos &&
          e.path().filename().string().find("-wal") == std::string::npos &&
          e.path().filename().string().find("-shm") == std::string::npos)
        ++aside;
    EXPECT_EQ(aside, 1u);
  }
}

// While it is in force, every write to a file fails as on a full disk: a short write, then EFBIG.
class WritesCapped {
 public:
  WritesCapped() {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = old_;
    cap.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &cap);
  }
  ~WritesCapped() { Lift(); }
  void Lift() {
    if (lifted_) return;
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
    lifted_ = true;
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
  bool lifted_ = false;
};

size_t SetAsideFiles(const std::string& dir) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().find(".corrupt-") != std::string::npos;
  return n;
}

// A full disk at start-up used to count as damage: the sound store was set aside and the player
// started again from nothing.
TEST_F(PrefsTest, AStoreThatCannotBeWrittenAtStartIsLeftAloneReadAndSavedOnceThereIsRoom) {
  {
    PrefStore s(file);
    s.SetInt("stage", 7);
    s.SetString("cash", "1.9");
  }
  ASSERT_FALSE(fs::exists(file + "-wal"));
  const std::string before = ReadAll(file);
  {
    WritesCapped full;
    Log::TakeCaptured();
    PrefStore s(file);
    const std::string log = Log::TakeCaptured();
    EXPECT_NE(log.find("memory only"), std::string::npos) << log;
    EXPECT_EQ(s.setAsidePath(), "");
    EXPECT_EQ(s.GetInt("stage"), 7) << "the saved progress is shown";
    EXPECT_EQ(s.GetString("cash"), "1.9");
    s.SetInt("stage", 8);
    s.Save();  // no room yet: kept in memory
    EXPECT_EQ(ReadAll(file), before) << "the store is left exactly as it was";
    full.Lift();
    s.Save();
  }
  EXPECT_EQ(SetAsideFiles(dir), 0u);
  PrefStore again(file);
  EXPECT_EQ(again.GetInt("stage"), 8);
  EXPECT_EQ(again.GetString("cash"), "1.9");
}

// The disk fills while the game runs: the writes wait, the message names the real error (it used
// to say "cannot rollback"), and nothing is set aside.
TEST_F(PrefsTest, ADiskThatFillsWhileRunningKeepsTheWritesAndNamesTheError) {
  PrefStore s(file);
  s.SetInt("stage", 1);
  s.Save();
  {
    WritesCapped full;
    Log::TakeCaptured();
    s.SetString("big", std::string(300'000, 'x'));
    s.SetInt("stage", 2);
    s.Commit();
    s.Commit();
    const std::string log = Log::TakeCaptured();
    EXPECT_NE(log.find("saving failed, will retry"), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot rollback"), std::string::npos) << log;
    EXPECT_TRUE(log.find("disk is full") != std::string::npos || log.find("disk I/O error") != std::string::npos) << log;
    EXPECT_EQ(s.setAsidePath(), "");
  }
  s.Commit();
  EXPECT_EQ(SetAsideFiles(dir), 0u);
  EXPECT_EQ(RawRows(file)["stage"], "int|integer|2");
  EXPECT_EQ(RawRows(file)["big"].size(), std::string("string|text|").size() + 300'000);
}

TEST_F(PrefsTest, HandEditedRowOfUnknownShapeIsSkippedNotFatal) {
  {
    PrefStore s(file);
    s.SetInt("good", 1);
  }
  Exec(file, "INSERT INTO prefs VALUES('big', 'int', 99999999999), ('odd', 'blob', 1), ('txt', 'int', 'seven');");
  Log::TakeCaptured();
  PrefStore s(file);
  std::string log = Log::TakeCaptured();
  EXPECT_EQ(s.setAsidePath(), "");
  EXPECT_EQ(s.GetInt("good"), 1);
  for (const char* k : {"big", "odd", "txt"}) {
    EXPECT_FALSE(s.HasKey(k)) << k;
    EXPECT_NE(log.find(std::string("key ") + k), std::string::npos) << log;
  }
  // The rows stay in the file for whoever put them there.
  EXPECT_EQ(RawRows(file).size(), 4u);
}

TEST_F(PrefsTest, StoreThatCannotBeCreatedKeepsValuesInMemory) {
  fs::path blocker = fs::path(dir) / "not-a-dir";
  std::ofstream(blocker) << "x";
  PrefStore s((blocker / "prefs.sqlite3").string());
  EXPECT_NE(Log::TakeCaptured().find("memory only"), std::string::npos);
  s.SetInt("a", 4);
  s.Commit();
  EXPECT_EQ(s.GetInt("a"), 4);
  EXPECT_EQ(ReadAll(blocker.string()), "x");  // nothing was moved or overwritten
}

}  // namespace

namespace {

// Damage to the store is repaired from its last good copy (written at every clean start), and the
// log says what happened: the set-aside, the restore and what was lost after the copy. An empty
// file, which SQLite would read as an empty store, is damage too once a copy shows progress.
TEST_F(PrefsTest, ADamagedStoreComesBackFromItsLastGoodCopy) {
  auto pages = [](const std::string& path) {
    Exec(path, "PRAGMA wal_checkpoint(TRUNCATE);");
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    f << std::string(8192, '\xA5');
  };
  auto empty = [](const std::string& path) {
    for (const char* sfx : {"-wal", "-shm"}) fs::remove(path + sfx);
    fs::resize_file(path, 0);
  };
  const std::vector<std::tuple<const char*, std::function<void(const std::string&)>>> cases = {
      {"damaged pages", pages}, {"cut to nothing", empty}};
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
      PrefStore s(file);
      for (int i = 0; i < 200; ++i) s.SetString("level" + std::to_string(i), std::string(100, 'p'));
      s.SetInt("MaxLevel", 48);
      s.Save();
    }
    { PrefStore s(file); }  // a clean start: its copy holds the progress
    {
      PrefStore s(file);
      s.SetInt("after_the_copy", 1);
      s.Save();
    }
    spoil(file);
    Log::TakeCaptured();
    PrefStore s(file);
    const std::string log = Log::TakeCaptured();
    EXPECT_EQ(s.GetInt("MaxLevel"), 48) << log;
    EXPECT_EQ(s.GetString("level199"), std::string(100, 'p'));
    EXPECT_NE(log.find("restored from its last good copy"), std::string::npos) << log;
    EXPECT_NE(log.find("what was saved after it is lost"), std::string::npos) << log;
    EXPECT_FALSE(s.setAsidePath().empty());
    EXPECT_TRUE(fs::exists(s.setAsidePath()));
  }
}

// A bit flipped in the write-ahead log: SQLite drops every change from that frame on without a
// word; the store says what it lost and keeps the damaged log for inspection.
TEST_F(PrefsTest, ADamagedWriteAheadLogIsReportedWithWhatIsLost) {
  const std::string crash = dir + "/crashed";
  fs::create_directories(crash);
  {
    PrefStore s(file);
    for (int i = 0; i < 30; ++i) {
      s.SetInt("k" + std::to_string(i), i);
      s.Save();
    }
    // The files as a crash right now would leave them: the log still holds the changes.
    for (const char* sfx : {"", "-wal"}) fs::copy_file(file + sfx, crash + "/prefs.sqlite3" + sfx);
  }
  const std::string wal = crash + "/prefs.sqlite3-wal";
  ASSERT_GT(fs::file_size(wal), 32u + 10 * (24 + 4096));
  {
    std::fstream f(wal, std::ios::in | std::ios::out | std::ios::binary);
    const std::streamoff at = 32 + 5 * (24 + 4096) + 24 + 100;  // in the page of the sixth frame
    f.seekg(at);
    char c = 0;
    f.get(c);
    f.seekp(at);
    f.put(char(c ^ 0x10));
  }
  Log::TakeCaptured();
  PrefStore s(crash + "/prefs.sqlite3");
  const std::string log = Log::TakeCaptured();
  EXPECT_NE(log.find("write-ahead log is damaged"), std::string::npos) << log;
  EXPECT_NE(log.find("saved changes"), std::string::npos) << log;
  bool kept = false;
  for (const auto& e : fs::directory_iterator(crash)) kept = kept || e.path().string().find("-wal.damaged-") != std::string::npos;
  EXPECT_TRUE(kept);
  // A sound log after a crash says nothing.
  const std::string sound = dir + "/sound";
  fs::create_directories(sound);
  {
    PrefStore t(file);
    t.SetInt("x", 1);
    t.Save();
    for (const char* sfx : {"", "-wal"}) fs::copy_file(file + sfx, sound + "/prefs.sqlite3" + sfx);
  }
  Log::TakeCaptured();
  PrefStore u(sound + "/prefs.sqlite3");
  EXPECT_EQ(Log::TakeCaptured().find("write-ahead log"), std::string::npos);
  EXPECT_EQ(u.GetInt("x"), 1);
}

}  // namespace
