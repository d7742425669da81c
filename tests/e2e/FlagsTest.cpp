// The program's flags: every number is range-checked, and a bad value stops the run with a clear
// message and exit code 2 instead of being cut down, wrapped or silently ignored.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/common/EngineFixture.h"

namespace {

struct Ran {
  int code = -1;
  std::string output;
};

Ran RunKnife(const std::string& args) {
  // A run that ignores a limit it was given must not hang the test.
  const std::string cmd = "timeout 30 " + std::string(KNIFE_BINARY_DIR) + "/knife --headless --quiet " + args + " 2>&1";
  Ran r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Flags, OutOfRangeOrNonNumbersStopWithExitCodeTwo) {
  const std::string dir = testutil::FreshDir("flags");
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"--seconds nan", "bad --seconds 'nan'"},
      {"--seconds inf", "bad --seconds 'inf'"},
      {"--seconds -1", "bad --seconds"},
      {"--seconds 1e300", "bad --seconds"},
      {"--stages 4294967296 --autoplay", "bad --stages '4294967296'"},
      {"--stages 0 --autoplay", "bad --stages"},
      {"--width 4294967360", "bad --width '4294967360'"},
      {"--height 63", "bad --height"},
      {"--frames 99999999999999999999", "bad --frames"},
      {"--frames 12x", "bad --frames"},
      {"--seed -5", "bad --seed"},
      {"--seed 18446744073709551616", "bad --seed"},
      {"--input /", "is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Ran r = RunKnife(std::string(c.args) + " --save-dir " + dir);
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  // Values in range still run.
  Ran ok = RunKnife("--frames 3 --seconds 0.5 --seed 18446744073709551615 --width 64 --save-dir " + dir);
  EXPECT_EQ(ok.code, 0) << ok.output;
  EXPECT_NE(ok.output.find("run: frames=3"), std::string::npos) << ok.output;
  std::filesystem::remove_all(dir);
}

}  // namespace
