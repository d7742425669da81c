// Session logs through the program itself: `knife --record`, `--replay` and `--verify` run as a
// player or an operator would run them, each in a process of its own (a run's game state is the
// process's, as on a phone).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "engine/Md5.h"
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
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
  std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(h);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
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
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(ledger.c_str(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT MAX(seq) FROM credits", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    std::string seq = std::to_string(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(h);

    Ran r = Knife("--verify " + log + " --save-dir " + save);
    EXPECT_EQ(r.code, 1) << e.name << ": " << r.out;
    EXPECT_EQ(Field(r.out, "verify", "mismatches"), "1") << e.name << ": " << r.out;
    EXPECT_NE(r.out.find("verify: mismatch: credit seq=" + seq + " "), std::string::npos) << e.name << ": " << r.out;
  }
}

}  // namespace
