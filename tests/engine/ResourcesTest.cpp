// Text and JSON resources by name under data/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "tests/common/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Loads resources by name from a scratch data directory and checks the text, the parsed JSON and
// what gets logged. SetUp points KNIFE_DATA_DIR at a fresh directory and switches log capture on;
// a test then writes files, loads them by name and inspects the captured log. Taking the captured
// log also empties it, so a check sees just what was logged since the previous take. The
// environment variable and the capture switch are shared by the whole process, which is why
// TearDown puts both back.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testutil::FreshDir("res");
    if (const char* d = std::getenv("KNIFE_DATA_DIR")) oldDataDir = d;
    setenv("KNIFE_DATA_DIR", dir.c_str(), 1);
    fs::create_directories(dir + "/JsonFile");
    Log::SetCapture(true);
    Log::TakeCaptured();
  }
  void TearDown() override {
    if (oldDataDir.empty()) unsetenv("KNIFE_DATA_DIR");
    else setenv("KNIFE_DATA_DIR", oldDataDir.c_str(), 1);
    Log::SetCapture(false);
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Write(const std::string& rel, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it.
    std::ofstream(dir + "/" + rel, std::ios::binary) << text;
  }
  std::string dir, oldDataDir;
};

TEST_F(ResourcesTest, NameFindsJsonThenTxtThenBareFile) {
  // Three files share one stem and differ in content, so the text returned shows which was picked.
  Write("JsonFile/Money", "bare");
  Write("JsonFile/Money.txt", "txt");
  Write("JsonFile/Money.json", "\xEF\xBB\xBF{\"rows\": [1, 2]}");  // with a byte-order mark
  Write("JsonFile/Note.txt", "txt only");
  Write("JsonFile/Plain", "bare only");
  EXPECT_EQ(Resources::LoadText("JsonFile/Money"), "{\"rows\": [1, 2]}");
  EXPECT_EQ(Resources::LoadText("JsonFile/Note"), "txt only");
  EXPECT_EQ(Resources::LoadText("JsonFile/Plain"), "bare only");
  auto j = Resources::LoadJson("JsonFile/Money");
  ASSERT_TRUE(j);
  EXPECT_EQ((*j)["rows"][1], 2);
  // Trying a name with .json or .txt first and not finding it must not be logged, as Note and
  // Plain would show here.
  EXPECT_EQ(Log::TakeCaptured(), "");
}

TEST_F(ResourcesTest, MissingMalformedOrOutsideResourceGivesNulloptAndALogLine) {
  Write("JsonFile/Broken.json", "{\"rows\": [1, 2,\n ");
  Write("JsonFile/Empty.json", "");
  Write("JsonFile/BadUtf8.json", "{\"name\": \"\xC3\x28\"}");
  fs::create_directories(dir + "/JsonFile/Folder");  // a directory is not a resource
  // This file exists, so "JsonFile/../secret" has to fail because of its name and not because
  // nothing is there.
  Write("secret", "outside");
  struct Case { const char* name; const char* logged; };
  const Case cases[] = {
      {"JsonFile/Nothing", "JsonFile/Nothing"},
      {"JsonFile/Folder", "JsonFile/Folder"},
      {"JsonFile/Broken", "line 2"},
      {"JsonFile/Empty", "JsonFile/Empty"},
      {"JsonFile/BadUtf8", "JsonFile/BadUtf8"},
      {"JsonFile/../secret", "not a name"},
      {"/etc/hostname", "not a name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Resources::LoadJson(c.name));
    std::string log = Log::TakeCaptured();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

TEST_F(ResourcesTest, ParseJsonNeverThrowsAndNamesWhatFailed) {
  for (const char* text : {"", "{", "[1,]", "nul", "{\"a\":1} trailing", "\"\xFF\""}) {
    SCOPED_TRACE(text);
    std::optional<nlohmann::json> j;
    EXPECT_NO_THROW(j = Resources::ParseJson(text, "host answer GetCash"));
    EXPECT_FALSE(j);
    EXPECT_NE(Log::TakeCaptured().find("host answer GetCash"), std::string::npos);
  }
  auto ok = Resources::ParseJson(" [1, \"two\", null] ", "list");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 3u);
  EXPECT_EQ(Log::TakeCaptured(), "");
}

// Table fields read alike whether the table wrote a number or a numeric string.
TEST_F(ResourcesTest, FieldTextReadsNumbersAndStringsAlike) {
  // Numbers are expected in their shortest form: 200000.0 becomes 2e+05, five characters against
  // six.
  const auto row = nlohmann::json::parse(R"({"i": 12, "f": 0.1, "big": 200000.0, "s": "0.25", "n": null, "a": [1]})");
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"i", "12"}, {"f", "0.1"}, {"big", "2e+05"}, {"s", "0.25"}, {"n", std::nullopt}, {"a", std::nullopt},
      {"missing", std::nullopt}};
  for (const auto& [key, want] : cases) EXPECT_EQ(Resources::FieldText(row, key), want) << key;
  // A row that is not an object has no fields, so the read gives nullopt.
  EXPECT_EQ(Resources::FieldText(nlohmann::json::array({1, 2}), "i"), std::nullopt);
}

}  // namespace

namespace {

// Every JSON document from outside goes through the one reader, which refuses one nested past its
// limit before anything walks it: a prize table nested 200,000 deep used to crash every start.
TEST(JsonDepth, DocumentsNestedPastTheLimitAreRefusedBeforeTheyAreWalked) {
  const int kDeep = 200'000;
  // The brackets sit inside an array and an object, 200,002 levels in all, and they balance, so
  // depth is the only ground for refusal.
  const std::string deepRow = R"([{"id": )" + std::string(kDeep, '[') + std::string(kDeep, ']') + "}]";
  engine::Log::SetCapture(true);
  engine::Log::TakeCaptured();
  std::string why;
  EXPECT_FALSE(engine::Resources::ParseJson(deepRow, "a deep table", engine::Resources::kMaxJsonDepth, &why));
  EXPECT_NE(why.find("nests deeper than 64"), std::string::npos) << why;
  // Depth is counted outside strings only, and a document at the limit is read.
  const std::string atLimit = std::string(64, '[') + R"("[[[[{{{{")" + std::string(64, ']');
  // Counting the eight quoted brackets would make the depth 72 and get this document refused.
  EXPECT_TRUE(engine::Resources::ParseJson(atLimit, "at the limit"));
  EXPECT_EQ(engine::Resources::JsonTextDepth(atLimit, 100), 64);
  engine::Log::SetCapture(false);
}

}  // namespace
