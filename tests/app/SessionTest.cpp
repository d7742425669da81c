// Session logs through the program itself: `knife --record`, `--replay` and `--verify` run as a
// player or an operator would run them, each in a process of its own (a run's game state is the
// process's, as on a phone).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/Replay.h"
#include "app/Session.h"
#include "engine/Engine.h"
#include "engine/Md5.h"
#include "engine/Settings.h"
#include "engine/SqlDb.h"
#include "tests/common/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;  // exit status; -1 when the process did not exit by itself (a crash)
  std::string out;
};

// `env`: variable assignments for the run ("KNIFE_X=1 ").
Ran Knife(const std::string& args, const std::string& env = "") {
  std::string cmd = env + std::string(KNIFE_BINARY_DIR) + "/knife --headless --quiet " + args + " 2>&1";
  Ran r;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Field(const std::string& out, const std::string& line, const std::string& key) {
  std::smatch m;
  std::regex re(line + ":.*\\b" + key + "=([^ \\n]+)");
  return std::regex_search(out, m, re) ? m[1].str() : std::string();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A log edited on purpose and signed again, so that only the edit shows (not the checksum).
std::string Resign(const std::string& log) {
  size_t endAt = log.rfind("\nend ");
  std::string body = log.substr(0, endAt + 1);
  std::string end = log.substr(endAt + 1);
  std::string sum = engine::Md5::Hex(body);
  end = std::regex_replace(end, std::regex("\"body_md5\":\"[0-9a-f]+\""), "\"body_md5\":\"" + sum + "\"");
  return body + end;
}

void Exec(const std::string& db, const std::string& sql) {
  auto h = engine::SqlDb::Open(db, "test ledger");
  ASSERT_TRUE(h);
  ASSERT_TRUE(h->Exec(sql.c_str())) << h->ErrorText();
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testutil::FreshDir("session");
    save = dir + "/save";
    log = dir + "/session.log";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A money-mode session of the bot; `extra` adds flags.
  Ran Record(int stages, const std::string& extra = "") {
    return Knife("--autoplay --mode money --stages " + std::to_string(stages) + " --seed 21 --save-dir " + save +
                 " --record " + log + " " + extra);
  }
  std::string dir, save, log;
};

TEST_F(SessionTest, BotSessionWithAdsReplaysExactlyAndTwoReplaysAgree) {
  // A first session leaves a save state behind: the recorded one starts from it, not from nothing.
  ASSERT_EQ(Knife("--autoplay --mode money --stages 2 --seed 5 --save-dir " + save).code, 0);
  // The lucky draw's three games (with their ad plays), then twenty stages in which the bot loses
  // every fourth one and takes the continue offer's rewarded ad.
  Ran rec = Record(20, "--luckydraw --continues --lose-every 4");
  ASSERT_EQ(rec.code, 0) << rec.out;
  EXPECT_EQ(Field(rec.out, "autoplay", "stages_cleared"), "20") << rec.out;
  EXPECT_GT(std::stoi(Field(rec.out, "autoplay", "continues")), 0) << "no rewarded ad in the session\n" << rec.out;
  EXPECT_GT(std::stoi(Field(rec.out, "luckydraw", "prizes")), 0) << "no lucky draw in the session\n" << rec.out;
  const std::string recorded = Field(rec.out, "record", "digest");
  ASSERT_FALSE(recorded.empty()) << rec.out;

  Ran a = Knife("--replay " + log), b = Knife("--replay " + log);
  EXPECT_EQ(a.code, 0) << a.out;
  EXPECT_EQ(Field(a.out, "replay", "match"), "1") << a.out;
  EXPECT_EQ(Field(a.out, "replay", "digest"), recorded);
  EXPECT_EQ(Field(b.out, "replay", "digest"), recorded);
  EXPECT_EQ(Field(a.out, "replay", "frames"), Field(rec.out, "run", "frames"));
  // Last line of a replay is its verdict.
  EXPECT_EQ(a.out.rfind("replay: frames="), a.out.rfind("\n", a.out.size() - 2) + 1) << a.out;
  // The replay ran on a scratch directory: the recorded save directory is as the session left it.
  EXPECT_TRUE(fs::exists(save + "/ledger.sqlite3"));
}

TEST_F(SessionTest, MovingOneInputToAnotherFrameChangesTheDigest) {
  ASSERT_EQ(Record(3).code, 0);
  std::string text = ReadAll(log);
  // The first tap (a press and its release) arrives three frames later.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("\ne (\\d+) down ([^\\n]+)\ne (\\d+) up ([^\\n]+)\n")));
  int frame = std::stoi(m[1].str());
  std::string moved = "\ne " + std::to_string(frame + 3) + " down " + m[2].str() + "\ne " +
                      std::to_string(std::stoi(m[3].str()) + 3) + " up " + m[4].str() + "\n";
  text.replace(size_t(m.position(0)), size_t(m.length(0)), moved);
  WriteAll(log, Resign(text));

  Ran r = Knife("--replay " + log);
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(Field(r.out, "replay", "match"), "0") << r.out;
  EXPECT_NE(Field(r.out, "replay", "digest"), "") << r.out;
}

TEST_F(SessionTest, TheRecordingsSettingsHoldInItsReplayAndKeysStayOutOfTheLog) {
  // Half the service's answers fail in the recording (the ledger and the screen show it).
  const std::string recordEnv = "KNIFE_BRIVO_FAILURE_RATE=0.5 KNIFE_BRIVO_API_KEY=recorded-key ";
  Ran rec = Knife("--autoplay --mode money --stages 4 --seed 21 --save-dir " + save + " --record " + log, recordEnv);
  ASSERT_EQ(rec.code, 0) << rec.out;
  EXPECT_EQ(ReadAll(log).find("recorded-key"), std::string::npos) << "a service key is in the log in the clear";

  // Replayed where the failure rate is another: the log's settings are the ones in force.
  Ran r = Knife("--replay " + log, "KNIFE_BRIVO_FAILURE_RATE=0 KNIFE_BRIVO_API_KEY=recorded-key ");
  EXPECT_EQ(Field(r.out, "replay", "match"), "1") << r.out;
  // A replay with other keys cannot be the same run: refused, with the setting named.
  Ran other = Knife("--replay " + log, "KNIFE_BRIVO_FAILURE_RATE=0.5 KNIFE_BRIVO_API_KEY=another-key ");
  EXPECT_EQ(other.code, 2) << other.out;
  EXPECT_NE(other.out.find("brivo.api_key"), std::string::npos) << other.out;
}

TEST_F(SessionTest, UnusableLogsAreRefusedWithAMessage) {
  ASSERT_EQ(Record(1).code, 0);
  const std::string good = ReadAll(log);
  size_t endAt = good.rfind("\nend ");
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x20;
  std::string otherVersion = Resign(std::regex_replace(good, std::regex("\"version\":\"[^\"]*\""), "\"version\":\"0.0.1\""));
  std::string badEvent = good.substr(0, endAt + 1) + "e 99999 down nowhere\n" + good.substr(endAt + 1);
  struct Case { const char* name; std::string text; const char* says; };
  const Case cases[] = {
      {"cut short", good.substr(0, endAt), "cut short"},
      {"one byte changed", flipped, "damaged"},
      {"another version", otherVersion, "recorded by game version 0.0.1"},
      {"a bad event line", Resign(badEvent), "line"},
      {"not a log", "tap 1.0\n", "not a session log"},
      {"empty", "", "not a session log"},
  };
  for (const Case& c : cases) {
    WriteAll(log, c.text);
    Ran r = Knife("--replay " + log);
    EXPECT_EQ(r.code, 2) << c.name << ": " << r.out;
    EXPECT_NE(r.out.find("replay refused"), std::string::npos) << c.name << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << ": " << r.out;
    EXPECT_EQ(r.out.find("replay: frames="), std::string::npos) << c.name;
  }
  Ran missing = Knife("--replay " + dir + "/no-such.log");
  EXPECT_EQ(missing.code, 2) << missing.out;
}

TEST_F(SessionTest, VerifyFindsEveryEditOfTheSessionsCredits) {
  ASSERT_EQ(Record(8).code, 0);
  Ran honest = Knife("--verify " + log + " --save-dir " + save);
  ASSERT_EQ(honest.code, 0) << honest.out;
  EXPECT_EQ(Field(honest.out, "verify", "mismatches"), "0") << honest.out;
  int due = std::stoi(Field(honest.out, "verify", "events_due"));
  EXPECT_GT(due, 0) << honest.out;
  EXPECT_EQ(Field(honest.out, "verify", "credited"), std::to_string(due));
  EXPECT_NE(honest.out.find("verify: stage "), std::string::npos) << honest.out;
  EXPECT_NE(honest.out.find(": pieces hit "), std::string::npos) << honest.out;

  // Without --save-dir there is nothing to check against.
  EXPECT_EQ(Knife("--verify " + log).code, 2);

  const std::string ledger = save + "/ledger.sqlite3";
  const std::string pristine = dir + "/ledger.pristine";
  fs::copy_file(ledger, pristine);
  struct Edit { const char* name; std::string sql; };
  const Edit edits[] = {
      {"an amount raised", "UPDATE credits SET amount = amount * 50 WHERE seq = (SELECT MAX(seq) FROM credits)"},
      {"a credit added",
       "INSERT INTO credits(event, launched_ms, day, status, answer, kind, amount) SELECT event, launched_ms, day, "
       "'answered', '1,4,5', 4, 5000000 FROM credits WHERE seq = (SELECT MAX(seq) FROM credits)"},
  };
  for (const Edit& e : edits) {
    fs::copy_file(pristine, ledger, fs::copy_options::overwrite_existing);
    std::error_code ec;
    fs::remove(ledger + "-wal", ec);
    fs::remove(ledger + "-shm", ec);
    // The row the edit touches: the last one after it.
    Exec(ledger, e.sql);
    std::string seq;
    {
      auto h = engine::SqlDb::Open(ledger, "test ledger");
      ASSERT_TRUE(h);
      engine::SqlStmt st(h.get(), "SELECT MAX(seq) FROM credits");
      ASSERT_TRUE(st.Row());
      seq = std::to_string(st.Int(0));
    }

    Ran r = Knife("--verify " + log + " --save-dir " + save);
    EXPECT_EQ(r.code, 1) << e.name << ": " << r.out;
    EXPECT_EQ(Field(r.out, "verify", "mismatches"), "1") << e.name << ": " << r.out;
    EXPECT_NE(r.out.find("verify: mismatch: credit seq=" + seq + " "), std::string::npos) << e.name << ": " << r.out;
  }
}

}  // namespace

namespace {

// A session log is outside input. A crafted one used to make a replay write where its settings
// pointed, replay for as long as its end record claimed, and leave its scratch folder behind when
// interrupted: a replay writes nothing outside its scratch folder, runs no longer than its own
// checkpoints vouch for, and removes its scratch folder however it ends.
TEST_F(SessionTest, AReplayKeepsToItsScratchFolderAndToTheFramesItsLogVouchesFor) {
  ASSERT_EQ(Record(1).code, 0);
  const std::string good = ReadAll(log);
  const std::string outside = dir + "/outside";
  {
    std::string crafted = good;
    const std::string at = "\"settings\":{";
    crafted.insert(crafted.find(at) + at.size(), "\"download.cache_dir\":\"" + outside + "\",\"clock.state_file\":\"" +
                                                      outside + "/clock.json\",");
    WriteAll(log, Resign(crafted));
    app::SessionLog parsed;
    std::string err;
    ASSERT_TRUE(app::LoadSessionLog(log, &parsed, &err)) << err;
    std::string cacheDir, saveDir;
    app::PlayHooks hooks;
    hooks.started = [&](engine::Engine& e) {
      cacheDir = e.settings().GetString("download.cache_dir", "<default>");
      saveDir = e.saveDir();
    };
    app::PlayResult result;
    ASSERT_TRUE(app::PlayLog(parsed, {}, hooks, &result, &err)) << err;
    EXPECT_TRUE(result.match) << "the settings dropped are not what the game's play depends on";
    EXPECT_EQ(cacheDir, "<default>");
    EXPECT_EQ(saveDir.find(dir), std::string::npos) << saveDir;
    EXPECT_FALSE(fs::exists(outside));
  }
  {
    // Far more frames than the log's checkpoints vouch for: refused, at once.
    WriteAll(log, std::regex_replace(good, std::regex("\"frames\":[0-9]+"), "\"frames\":1000000000000"));
    Ran r = Knife("--replay " + log);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("claims 1000000000000 frames"), std::string::npos) << r.out;
  }
  {
    // Interrupted halfway: the scratch folder goes with the replay.
    ASSERT_EQ(Record(12).code, 0);
    const std::string tmp = dir + "/tmp";
    fs::create_directories(tmp);
    const std::string cmd = "TMPDIR=" + tmp + " exec " + std::string(KNIFE_BINARY_DIR) + "/knife --headless --quiet --replay " +
                            log + " >/dev/null 2>&1";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    auto scratchDirs = [&] {
      int n = 0;
      for (const auto& e : fs::directory_iterator(tmp)) n += e.path().filename().string().rfind("knife-replay-", 0) == 0;
      return n;
    };
    for (int i = 0; i < 2000 && scratchDirs() == 0; ++i) usleep(5000);
    ASSERT_EQ(scratchDirs(), 1) << "the replay never made its scratch folder";
    usleep(100000);
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    EXPECT_EQ(scratchDirs(), 0) << "the scratch folder was left behind";
  }
}

}  // namespace
