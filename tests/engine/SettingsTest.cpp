// Settings: the layers (data file, extra file, environment), typed reads and bad files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Settings.h"
#include "tests/common/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Builds Settings from files and environment variables in a scratch data directory and checks
// which layer supplies each value, how text converts to types, and how bad files are handled.
// Tests write settings.json, and where needed an extra file, before constructing Settings, then
// read keys through the typed getters. Captured log text is the second result under test, and it
// is emptied before the step being checked so that older messages don't count. TearDown removes
// the variables that went through Env and restores KNIFE_DATA_DIR.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testutil::FreshDir("settings");
    if (const char* d = std::getenv("KNIFE_DATA_DIR")) oldDataDir = d;
    setenv("KNIFE_DATA_DIR", dir.c_str(), 1);
    Log::SetCapture(true);
    Log::TakeCaptured();
  }
  void TearDown() override {
    for (const auto& v : envSet) unsetenv(v.c_str());
    if (oldDataDir.empty()) unsetenv("KNIFE_DATA_DIR");
    else setenv("KNIFE_DATA_DIR", oldDataDir.c_str(), 1);
    Log::SetCapture(false);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }
  void Env(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
    // Remembered so that TearDown can unset it; a variable set past this helper would leak into
    // later tests.
    envSet.push_back(name);
  }
  std::string dir, oldDataDir;
  std::vector<std::string> envSet;
};

TEST_F(SettingsTest, LaterLayersWin) {
  Write("settings.json", R"({"ads.fill_rate": 0.5, "ads.banner_id": "base", "links.store": "s://x",
                            "host": {"brivo": {"fail_rate": 0.1}}, "gone.later": 1})");
  // A null in the extra file removes the key that the data file defined, so gone.later must not
  // exist afterwards.
  Write("extra.json", R"({"ads.banner_id": "extra", "gone.later": null, "only.extra": true})");
  Env("KNIFE_ADS_FILL_RATE", "0.25");
  Env("KNIFE_ONLY_ENV_KEY", "42");
  Settings s(dir + "/extra.json");
  s.Set("links.store", "set");

  EXPECT_DOUBLE_EQ(s.GetDouble("ads.fill_rate"), 0.25);  // environment over both files
  EXPECT_EQ(s.GetString("ads.banner_id"), "extra");      // extra file over data file
  EXPECT_EQ(s.GetString("links.store"), "set");          // set in code over everything
  EXPECT_DOUBLE_EQ(s.GetDouble("host.brivo.fail_rate"), 0.1);  // nested objects read as dotted keys
  EXPECT_FALSE(s.Has("gone.later"));
  EXPECT_TRUE(s.GetBool("only.extra"));
  EXPECT_EQ(s.GetInt("only.env_key"), 42);  // a key that no file has, from the environment alone
  // Letters go to upper case, and a dot and an underscore both end up as an underscore, as
  // only.env_key above also shows.
  EXPECT_EQ(Settings::EnvName("ads.fill_rate"), "KNIFE_ADS_FILL_RATE");
  EXPECT_EQ(s.GetString("no.such.key", "fallback"), "fallback");
}

TEST_F(SettingsTest, TypedReadsConvertOrFallBackWithALogLine) {
  Write("settings.json", "{}");
  Settings s("");
  // The -1 in asInt and the -99 in asDouble are the defaults passed below, so they mark a fallback
  // and cannot double as real values.
  struct Case { const char* text; int asInt; double asDouble; int asBool; };  // asBool -1 = default
  const Case cases[] = {
      {"7", 7, 7.0, -1},        {" -12 ", -12, -12.0, -1}, {"3.0", 3, 3.0, -1},
      {"2.5", -1, 2.5, -1},     {"true", -1, -99, 1},      {"off", -1, -99, 0},
      {"1", 1, 1.0, 1},         {"abc", -1, -99, -1},      {"", -1, -99, -1},
      {"1e400", -1, -99, -1},   {"99999999999", -1, 99999999999.0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("value '") + c.text + "'");
    s.Set("k", c.text);
    Log::TakeCaptured();
    EXPECT_EQ(s.GetInt("k", -1), c.asInt);
    EXPECT_DOUBLE_EQ(s.GetDouble("k", -99), c.asDouble);
    // Reading with both defaults tells a converted value from a fallback: "7" gives true here and
    // false on the next line, so it was not read as a bool.
    EXPECT_EQ(s.GetBool("k", true), c.asBool == -1 ? true : c.asBool == 1);
    EXPECT_EQ(s.GetBool("k", false), c.asBool == -1 ? false : c.asBool == 1);
    // One failed conversion out of the reads is enough to expect a message. Only "1" converts to
    // all three types, so only that row must leave the log without one.
    bool anyFallback = c.asInt == -1 || c.asDouble == -99 || c.asBool == -1;
    EXPECT_EQ(Log::TakeCaptured().find("setting k") != std::string::npos, anyFallback);
  }
}

TEST_F(SettingsTest, MalformedOrMissingFileIsLoggedAndIgnoredWhole) {
  Write("settings.json", R"({"a.b": 1, "c.d": "base"})");
  // A null text means that the file is not written at all.
  struct Case { const char* name; const char* text; };
  // The broken text holds a complete c.d entry before it breaks off, so a reader that applied keys
  // as it went would return "extra".
  for (const Case& c : {Case{"broken", R"({"c.d": "extra", "x": )"}, Case{"array", R"(["c.d", "extra"])"},
                        Case{"missing", nullptr}}) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/" + c.name + ".json";
    if (c.text) Write(std::string(c.name) + ".json", c.text);
    Log::TakeCaptured();
    Settings s(path);
    EXPECT_NE(Log::TakeCaptured().find(path), std::string::npos);
    EXPECT_EQ(s.GetString("c.d"), "base");  // nothing of the bad file, the good layer intact
    EXPECT_EQ(s.GetInt("a.b"), 1);
    EXPECT_FALSE(s.Has("x"));
  }
}

// A settings file nested 100,000 levels deep used to overflow the stack while it was read.
TEST_F(SettingsTest, ADocumentNestedTooDeepIsRefusedWithAClearError) {
  Write("settings.json", R"({"c.d": "base"})");
  const int kDeep = 100'000;
  std::string deep = R"({"c.d": "extra", "x": )";
  // Each pass opens one more object, and the closing braces below match them, so the document is
  // well formed and fails on depth alone.
  for (int i = 0; i < kDeep; ++i) deep += R"({"a":)";
  deep += "1";
  deep += std::string(size_t(kDeep), '}');
  deep += "}";
  Write("deep.json", deep);
  // Arrays get a document of their own, so that a limit counting only objects would not pass.
  std::string arrays = R"({"x": )" + std::string(size_t(kDeep), '[') + std::string(size_t(kDeep), ']') + "}";
  Write("arrays.json", arrays);
  for (const char* name : {"deep.json", "arrays.json"}) {
    SCOPED_TRACE(name);
    Log::TakeCaptured();
    Settings s(dir + "/" + name);
    const std::string log = Log::TakeCaptured();
    EXPECT_NE(log.find("nests deeper than"), std::string::npos) << log;
    EXPECT_EQ(s.GetString("c.d"), "base") << "the file is ignored as a whole";
    EXPECT_FALSE(s.Has("x"));
  }
  // Ordinary nesting still reads as dotted keys.
  Write("nested.json", R"({"brivo": {"country": {"code": "DE"}}})");
  Settings ok(dir + "/nested.json");
  EXPECT_EQ(ok.GetString("brivo.country.code"), "DE");
}

// The shipped file must stay a valid JSON object as keys are added to it.
TEST_F(SettingsTest, ShippedSettingsFileLoads) {
  // This must come before both DataDir and Settings, so that they look at the default data
  // directory instead of the empty scratch one.
  unsetenv("KNIFE_DATA_DIR");
  std::string shipped = Paths::DataDir() + "/settings.json";
  Settings s("");
  // Loading problems are reported through the log and not thrown, so a log that doesn't mention
  // the file stands for a good load.
  EXPECT_EQ(Log::TakeCaptured().find("settings.json"), std::string::npos) << "problem reading " << shipped;
  EXPECT_EQ(s.GetString("clock.state_file"), "clock.json");
}

}  // namespace
