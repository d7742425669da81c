// The company hosts' call record: it rolls over at its size limit instead of growing without end,
// keeping the latest calls whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/CompanyHosts.h"
#include "tests/common/EngineFixture.h"

namespace {

TEST(EventLogRoll, TheRecordRollsOverAtItsLimitAndKeepsTheLatestCallsWhole) {
  const std::string dir = testutil::FreshDir("eventlog");
  const std::string path = dir + "/events.jsonl";
  const int kCalls = 30000;  // about 2.6 MB of lines
  {
    host::EventLog log(path);
    for (int i = 0; i < kCalls; ++i) log.Append("com.korv.Stats", "upload103Statistics", {int32_t(i), std::string(40, 'x')});
  }
  const std::string older = host::EventLog::OlderPath(path);
  ASSERT_TRUE(std::filesystem::exists(older));
  EXPECT_LE(std::filesystem::file_size(path), uintmax_t(host::EventLog::kRollBytes));
  EXPECT_LE(std::filesystem::file_size(older), uintmax_t(host::EventLog::kRollBytes) + 200);
  // Every line of both generations is a whole record, and the last call is the last line.
  std::string line, last;
  int lines = 0;
  for (const std::string& p : {older, path}) {
    std::ifstream in(p);
    while (std::getline(in, line)) {
      ++lines;
      EXPECT_EQ(line.front(), '{');
      EXPECT_EQ(line.back(), '}');
      last = line;
    }
  }
  EXPECT_GT(lines, 0);
  EXPECT_LT(lines, kCalls);
  EXPECT_NE(last.find("[" + std::to_string(kCalls - 1) + ","), std::string::npos) << last;
  std::filesystem::remove_all(dir);
}

}  // namespace
