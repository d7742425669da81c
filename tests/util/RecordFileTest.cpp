// Record files: layout, in-place rewrites, id kinds, bad files, and the integer store.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "tests/common/EngineFixture.h"
#include "util/ByteUtil.h"
#include "util/IntegerFileRecorder.h"
#include "util/RecordFile.h"

namespace fu = engine::FileUtil;

namespace {

// Four bytes of id and four of best make 8 bytes per record, which is the item size the header
// must carry.
struct Score : IntIdRecordItem {
  int32_t best = 0;
  int GetItemSize() const override { return IntIdRecordItem::GetItemSize() + 4; }
  bool ToData(Buffer& b, int& i, int n) override { return IntIdRecordItem::ToData(b, i, n) && ByteUtil::PutInt(b, i, best); }
  bool FromData(const Buffer& b, int& i, int n) override {
    IntIdRecordItem::FromData(b, i, n);
    best = ByteUtil::GetInt(b, i);
    return true;
  }
};

// The id takes a fixed 16 bytes and the weight 4, so a record has 20 bytes whatever the length of
// its id.
struct Tagged : StringIdRecordItem {
  float weight = 0;
  int GetItemSize() const override { return StringIdRecordItem::GetItemSize() + 4; }
  bool ToData(Buffer& b, int& i, int n) override {
    return StringIdRecordItem::ToData(b, i, n) && ByteUtil::PutFloat(b, i, weight);
  }
  bool FromData(const Buffer& b, int& i, int n) override {
    StringIdRecordItem::FromData(b, i, n);
    weight = ByteUtil::GetFloat(b, i);
    return true;
  }
};

// Layout version 2 with a larger header: files written by version 0 are refused.
struct ScoreV2 : Score {
  // The fields are those of Score, so the version number alone decides that a version 0 file is
  // refused.
  int GetVersion() const override { return 2; }
};

class RecordFileTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    EventDispatcher<>::Clear();  // files left open by an earlier engine
    // The tests check refusals by their log text, so capturing starts before any file is opened.
    engine::Log::SetCapture(true);
  }
  void TearDown() override {
    // Clearing closes the files still open, and may save them, while the fixture's engine is still
    // there.
    EventDispatcher<>::Clear();
    engine::Log::SetCapture(false);
    EngineTest::TearDown();
  }
  std::string PathOf(const std::string& name) { return RecordFile<Score>::SaveDirectory() + "/" + name; }
  // A file that does not exist reads as empty, so tests check the size before they index into the
  // bytes.
  std::vector<uint8_t> Bytes(const std::string& name) { return fu::ReadBytes(PathOf(name)).value_or(std::vector<uint8_t>{}); }
  // Reads four bytes, low byte first: 41 01 00 00 in hex gives 0x141 = 321. The casts to unsigned
  // come first because shifting a high byte into the sign bit of an int is best avoided. The
  // caller must make sure that at + 3 is inside the data.
  static int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
  }
};

TEST_F(RecordFileTest, NewFileGrowsByOneRecordPerNewSaveAndRewritesInPlace) {
  auto file = RecordFile<Score>::GetFile("scores");
  EXPECT_EQ(RecordFile<Score>::SaveDirectory(), saveDir + "/Records");
  auto head = Bytes("scores");
  // Opening a new file already writes its header: three fields of 12 bytes, each an 8-character
  // label and a 4-byte number. The labels start at 0, 12 and 24, the numbers at 8, 20 and 32.
  ASSERT_EQ(head.size(), 36u);
  EXPECT_EQ(std::string(head.begin(), head.begin() + 8), "version:");
  EXPECT_EQ(std::string(head.begin() + 12, head.begin() + 20), "head_sz:");
  EXPECT_EQ(IntAt(head, 20), 36);
  EXPECT_EQ(IntAt(head, 32), 8);

  Score* a = file->GetRecord(7);
  EXPECT_EQ(file->GetRecord(7), a) << "one object per id";
  // A record that was never written has position -1; GetRecord creates it in memory only.
  EXPECT_EQ(a->position, -1);
  a->best = 100;
  Score* b = file->GetRecord(9);
  b->best = 5;
  ASSERT_TRUE(file->SaveRecord(a));
  ASSERT_TRUE(file->SaveRecord(b));
  // 36 + 2 x 8 = 52. position is the byte offset in the file, so the first record is at 36 and the
  // second at 44, in the order of saving.
  EXPECT_EQ(fu::Length(PathOf("scores")), 52);
  EXPECT_EQ(a->position, 36);
  EXPECT_EQ(b->position, 44);

  a->best = 321;
  ASSERT_TRUE(file->SaveRecord(a));
  auto bytes = Bytes("scores");
  EXPECT_EQ(bytes.size(), 52u) << "a rewrite stays in place";
  // Record 7 has its id at 36 and its value at 40. The value of record 9 at 48 must still be 5,
  // which shows that the rewrite did not run into its neighbour.
  EXPECT_EQ(IntAt(bytes, 36), 7);
  EXPECT_EQ(IntAt(bytes, 40), 321);
  EXPECT_EQ(IntAt(bytes, 48), 5);

  file->CloseFile(false);
  auto again = RecordFile<Score>::GetFile("scores");
  // A closed file is not handed out again, so the values below really come from disk.
  ASSERT_NE(again, file);
  EXPECT_EQ(again->RecordCount(), 2u);
  EXPECT_EQ(again->GetRecord(7)->best, 321);
  EXPECT_EQ(again->GetRecord(9)->position, 44);
}

TEST_F(RecordFileTest, WrongIdKindForeignItemsAndClosedFilesAreRefused) {
  auto file = RecordFile<Score>::GetFile("refuse");
  // The id kind belongs to the record type. Asking with the other kind gives null and a log line,
  // even though "7" could be read as a number.
  EXPECT_EQ(file->GetRecord("7"), nullptr);
  EXPECT_NE(engine::Log::TakeCaptured().find(file->logName() + " use intId."), std::string::npos);
  auto tags = RecordFile<Tagged>::GetFile("tags");
  EXPECT_EQ(tags->GetRecord(7), nullptr);
  EXPECT_NE(engine::Log::TakeCaptured().find(" use stringId."), std::string::npos);

  // Has the same id as a record the file knows but is a different object. SaveRecord goes by the
  // object, so a matching id is not enough.
  Score stranger;
  stranger.intId = 7;
  file->GetRecord(7);
  EXPECT_FALSE(file->SaveRecord(&stranger));
  EXPECT_NE(engine::Log::TakeCaptured().find("This item is not created by " + file->logName() + " id=7"), std::string::npos);

  // Fetched while the file is open, so that the refusal below can only come from the closing.
  Score* mine = file->GetRecord(7);
  file->CloseFile(false);
  EXPECT_FALSE(file->SaveRecord(mine));
  EXPECT_NE(engine::Log::TakeCaptured().find("This file is closed: refuse"), std::string::npos);
  // Still just the header: none of the refused saves wrote anything.
  EXPECT_EQ(fu::Length(PathOf("refuse")), 36);
}

TEST_F(RecordFileTest, StringIdsOfSixteenCharactersFitAndSeventeenAreRefused) {
  auto file = RecordFile<Tagged>::GetFile("tags");
  // Exactly 16 characters fill the id field, leaving no room for a terminating zero, so reading
  // must stop at the field's end.
  Tagged* full = file->GetRecord("abcdefghijklmnop");
  full->weight = 2.5f;
  ASSERT_TRUE(file->SaveRecord(full));
  auto bytes = Bytes("tags");
  ASSERT_EQ(bytes.size(), 36u + 20u);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 52), "abcdefghijklmnop") << "no terminating zero";

  // GetRecord accepts the long id and only SaveRecord refuses it. Cutting it to 16 characters
  // instead would make it equal to the record saved above.
  Tagged* tooLong = file->GetRecord("abcdefghijklmnopq");
  EXPECT_FALSE(file->SaveRecord(tooLong));
  EXPECT_NE(engine::Log::TakeCaptured().find("string is too long, str=abcdefghijklmnopq str.Length=17 maxBytes=16"),
            std::string::npos);
  EXPECT_EQ(fu::Length(PathOf("tags")), 56);

  Tagged* shortId = file->GetRecord("ab");
  ASSERT_TRUE(file->SaveRecord(shortId));
  file->CloseFile(false);
  auto again = RecordFile<Tagged>::GetFile("tags");
  EXPECT_EQ(again->RecordCount(), 2u);
  EXPECT_EQ(again->GetRecord("abcdefghijklmnop")->weight, 2.5f);
  // The short id sits directly behind the first record at 36 + 20 = 56, so the refused save left
  // no gap. Its unused bytes must not become part of the id, or "ab" would not be found again.
  EXPECT_EQ(again->GetRecord("ab")->position, 56);
}

TEST_F(RecordFileTest, TrailingPartialRecordIsWarnedAboutAndSkipped) {
  {
    auto file = RecordFile<Score>::GetFile("partial");
    Score* s = file->GetRecord(1);
    s->best = 11;
    file->SaveRecord(s);
    file->CloseFile(false);
  }
  engine::File f;
  ASSERT_TRUE(f.Open(PathOf("partial"), engine::File::Mode::ReadWrite));
  // Adds five bytes behind the only record, which ends at 36 + 8 = 44. They begin like a record
  // with id 5 but lack three bytes of the 8. The length is passed because the data contains zeros.
  ASSERT_TRUE(f.WriteAt(44, "\x05\x00\x00\x00\x01", 5));
  f.Close();
  // Drops earlier messages, so that the warning checked below comes from this opening.
  engine::Log::TakeCaptured();

  auto file = RecordFile<Score>::GetFile("partial");
  EXPECT_FALSE(file->closed());
  EXPECT_EQ(file->RecordCount(), 1u);
  EXPECT_EQ(file->GetRecord(1)->best, 11);
  // The total is 44 + 5 = 49, and reading stopped at 44, where the incomplete record starts.
  EXPECT_NE(engine::Log::TakeCaptured().find(file->logName() + " is incorrect! total=49 curIndex=44"), std::string::npos);
}

TEST_F(RecordFileTest, FilesThatAreNotWhatTheirTypeExpectsOpenClosedAndUntouched) {
  // Builds a header by hand from the three labelled numbers. PutInt moves i by 4, so each round of
  // the loop fills 12 bytes, and head must be at least 36 to hold all three.
  auto header = [](int version, int head, int item) {
    std::vector<uint8_t> b(size_t(head), 0);
    int i = 0;
    for (auto [label, v] : {std::pair{"version:", version}, {"head_sz:", head}, {"item_sz:", item}}) {
      for (int k = 0; k < 8; ++k) b[size_t(i++)] = uint8_t(label[k]);
      ByteUtil::PutInt(b, i, v);
    }
    return b;
  };
  // Appends 8-byte Score records to its own copy of the header. i is the old end, taken before
  // resize makes room.
  auto withRecords = [](std::vector<uint8_t> b, std::vector<std::pair<int, int>> recs) {
    for (auto [id, v] : recs) {
      int i = int(b.size());
      b.resize(b.size() + 8);
      ByteUtil::PutInt(b, i, id);
      ByteUtil::PutInt(b, i, v);
    }
    return b;
  };
  struct Case { const char* name; std::vector<uint8_t> content; const char* logged; bool v2; };
  // Each case breaks one thing: long enough but without labels, too short for a header, records of
  // 12 bytes instead of 8, id 4 twice, and a file that is valid for Score but is opened as
  // ScoreV2.
  const Case cases[] = {
      {"garbage", std::vector<uint8_t>(80, 0xAB), "is not a record file", false},
      {"short", std::vector<uint8_t>{'v', 'e', 'r'}, "is not a record file", false},
      {"item size", header(0, 36, 12), "item_sz=12", false},
      {"duplicates", withRecords(header(0, 36, 8), {{4, 1}, {4, 2}}), "contains duplicate items: id=4", false},
      {"older layout", withRecords(header(0, 36, 8), {{1, 1}}), "Update version is not implemented. Could clear app datas.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = std::string("bad-") + c.name;
    ASSERT_TRUE(fu::WriteBytes(PathOf(name), c.content.data(), c.content.size()));
    engine::Log::TakeCaptured();
    bool closed;
    size_t count;
    bool saved;
    // The record type is a template argument, so the choice has to be made in two branches that
    // fill the same variables.
    if (c.v2) {
      auto f = RecordFile<ScoreV2>::GetFile(name);
      closed = f->closed();
      count = f->RecordCount();
      saved = f->SaveRecord(f->GetRecord(1));
    } else {
      auto f = RecordFile<Score>::GetFile(name);
      closed = f->closed();
      count = f->RecordCount();
      saved = f->SaveRecord(f->GetRecord(1));
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(count, 0u) << "nothing is loaded from it";
    EXPECT_FALSE(saved);
    EXPECT_NE(engine::Log::TakeCaptured().find(c.logged), std::string::npos);
    // The save attempted above must not have touched the file, so its data stays there for whoever
    // can read it.
    EXPECT_EQ(Bytes(name), c.content) << "a file we cannot read is never overwritten";
  }
  EXPECT_EQ(RecordFile<Score>::OpenFileCount(), 0u) << "failed files are not kept";
}

TEST_F(RecordFileTest, ClearEventDeleteAndBackup) {
  auto kept = RecordFile<Score>::GetFile("kept");
  kept->forceSaveAllRecordsOnClear = true;
  // Changed in memory only, so it can reach the disk only through the saving on clear.
  kept->GetRecord(3)->best = 33;  // never saved by hand
  auto dropped = RecordFile<Score>::GetFile("dropped");
  dropped->GetRecord(4);
  ASSERT_TRUE(dropped->SaveRecord(dropped->GetRecord(4)));
  ASSERT_TRUE(dropped->BackupFile("dropped.bak"));
  // A backup under the file's own name would make it both source and target, so it is refused.
  EXPECT_FALSE(dropped->BackupFile("dropped"));
  EXPECT_NE(engine::Log::TakeCaptured().find("Same file name: dropped"), std::string::npos);

  // Set on purpose before deleting: if DeleteFile obeyed it, closing would write the records to
  // the file.
  dropped->forceSaveAllRecordsOnClear = true;
  RecordFile<Score>::DeleteFile("dropped");  // closes without saving
  EXPECT_TRUE(dropped->closed());
  EXPECT_FALSE(fu::Exists(PathOf("dropped")));
  // The backup is a separate file of 36 + 8 = 44 bytes and outlives the original.
  EXPECT_EQ(fu::Length(PathOf("dropped.bak")), 44);

  // Clearing closes every file still registered. Record 3 is written on the way, so kept grows
  // from 36 to 44 bytes.
  EventDispatcher<>::Clear();
  EXPECT_TRUE(kept->closed());
  EXPECT_EQ(fu::Length(PathOf("kept")), 44) << "saved on clear as asked";
  EXPECT_EQ(RecordFile<Score>::GetFile("kept")->GetRecord(3)->best, 33);
}

TEST(IntegerFileRecorderTest, WidthsKeepTheirLowBytes) {
  std::string dir = testutil::FreshDir("ints");
  struct Case { int width; std::vector<int32_t> in, out; };
  // Only the low bytes are stored: with two bytes 70000 becomes 70000 - 65536 = 4464, and with one
  // byte 256 becomes 0. Narrow values are read back without a sign, so -1 in one byte returns as
  // 255, while four bytes keep negative numbers.
  const Case cases[] = {
      {2, {70000, 1, 65535}, {4464, 1, 65535}},
      {1, {255, 256, -1}, {255, 0, 255}},
      {4, {-5, 70000, INT32_MIN}, {-5, 70000, INT32_MIN}},
  };
  for (const Case& c : cases) {
    IntegerFileRecorder r(dir, c.width);
    r.SetFileName("w" + std::to_string(c.width));
    EXPECT_TRUE(r.Read().empty());
    ASSERT_TRUE(r.Append(c.in));
    // The file holds the bare numbers with no header, so its length is the count times the width.
    EXPECT_EQ(fu::Length(r.fullPath()), int64_t(c.in.size()) * c.width);
    EXPECT_EQ(r.Read(), c.out) << "width " << c.width;
    r.ClearRecord();
    EXPECT_FALSE(fu::Exists(r.fullPath()));
  }
  std::filesystem::remove_all(dir);
}

TEST(IntegerFileRecorderTest, LongAppendsCrossTheBufferAndBadWidthsAreRefused) {
  std::string dir = testutil::FreshDir("ints2");
  IntegerFileRecorder r(dir, 4);
  r.SetFileName("many");
  std::vector<int32_t> many(40000);
  // The largest value is 39999 x 7919 = 316752081, which fits an int32_t. As all values differ, a
  // lost, repeated or swapped block would show in the comparison.
  for (size_t i = 0; i < many.size(); ++i) many[i] = int32_t(i * 7919);
  ASSERT_TRUE(r.Append(many, 0, 30000));
  ASSERT_TRUE(r.Append(many, 30000, 99999));  // the end is clamped to the list
  // Closes the writing stream first, so that the second append is complete on disk before Read.
  r.CloseFileStream();
  EXPECT_EQ(r.Read(), many);

  engine::Log::SetCapture(true);
  // The constructor only logs the bad width; the object stays usable in so far as Append returns
  // false and Read returns an empty list.
  IntegerFileRecorder bad(dir, 3);
  EXPECT_NE(engine::Log::TakeCaptured().find("bytesPerItem=3 should be 1 or 2, 4."), std::string::npos);
  engine::Log::SetCapture(false);
  bad.SetFileName("x");
  EXPECT_FALSE(bad.Append({1, 2}));
  EXPECT_TRUE(bad.Read().empty());
  std::filesystem::remove_all(dir);
}

TEST(ByteUtilTest, OutOfRangeAccessIsRefusedWithoutTouchingMemory) {
  ByteUtil::Buffer b(6, 0xEE);
  int i = 4;
  // An int at 4 would need bytes 4 to 7, but the buffer ends at 5. The index moves on to 8 all the
  // same, and not even the two bytes that would fit are written.
  EXPECT_FALSE(ByteUtil::PutInt(b, i, 1));
  EXPECT_EQ(i, 8);
  EXPECT_EQ(b, ByteUtil::Buffer(6, 0xEE));
  // One byte short: an int at 3 needs bytes 3 to 6. The read gives 0 instead of a value made from
  // part of the data.
  i = 3;
  EXPECT_EQ(ByteUtil::GetInt(b, i), 0);
  i = 0;
  EXPECT_EQ(ByteUtil::GetString(b, i, 6), std::string(6, char(0xEE))) << "no zero: all maxBytes bytes";
  i = -1;
  EXPECT_EQ(ByteUtil::GetString(b, i, 2), "");
  i = 0;
  // Even an empty string fills its whole field with zeros here, so no bytes of an earlier, longer
  // string remain.
  EXPECT_TRUE(ByteUtil::PutString(b, i, "", 6, true));
  EXPECT_EQ(b, ByteUtil::Buffer(6, 0));
}

}  // namespace
