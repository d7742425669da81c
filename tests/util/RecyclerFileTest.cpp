// The rolling log: the wrap-around walk-through byte for byte, reopening, and damaged files.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "tests/common/EngineFixture.h"
#include "util/RecyclerFile.h"

namespace fu = engine::FileUtil;

namespace {

using Items = std::vector<std::string>;

// 48 characters, 51 bytes with the terminator.
std::string E(int i) {
  // The filler letter depends on i, b for 1 and c for 2, so a mix of two entries in one slot would
  // be noticed.
  std::string s = "entry-" + std::to_string(i) + "-";
  s.resize(48, char('a' + i));
  return s;
}
// Spelled out here and not taken from the class, so that the tests pin the bytes on disk.
const std::string T = " \t\n";

class RecyclerFileTest : public testutil::EngineTest {
 protected:
  // The fallback text keeps a file that is absent apart from one that is empty.
  std::string Content(const std::shared_ptr<RecyclerFile>& f) { return fu::ReadText(f->fullPath()).value_or("<none>"); }
  std::string Path(const std::string& name) { return RecyclerFile::SaveDirectory() + "/" + name; }
};

TEST_F(RecyclerFileTest, CapacityTwoHundredWalkThrough) {
  auto log = RecyclerFile::GetFile("walk", 200);
  EXPECT_EQ(log->fullPath(), saveDir + "/Log/walk");
  // Four entries of 51 bytes end at 204. The fourth starts at 153, below the capacity of 200, and
  // is still written whole; only then does the position go back to 0.
  for (int i = 1; i <= 4; ++i) log->Write(E(i));
  EXPECT_EQ(Content(log), E(1) + T + E(2) + T + E(3) + T + E(4) + T);
  EXPECT_EQ(log->position(), 0) << "the fourth entry ends at 204 and wraps";
  // Reading closes the stream; the next write still goes to the wrap position.
  EXPECT_EQ(log->ReadAllItems(), (Items{E(1), E(2), E(3), E(4)}));

  // The fifth entry takes bytes 0 to 50. The marker of 73 bytes follows and ends at 124, inside
  // the third entry, so 26 spaces and a terminator blank the rest up to 153. The second and third
  // entries are lost and the fourth stays whole.
  log->Write(E(5));
  EXPECT_EQ(Content(log), E(5) + T + RecyclerFile::LOG_END + std::string(26, ' ') + T + E(4) + T);
  EXPECT_EQ(log->ReadAllItems(), (Items{E(4), E(5)}));

  // Now the marker runs from 102 to 175 and into the fourth entry. What is left of that one is
  // blanked up to 204, so no half entry is ever read back.
  log->Write(E(6));
  EXPECT_EQ(Content(log), E(5) + T + E(6) + T + RecyclerFile::LOG_END + std::string(26, ' ') + T);
  EXPECT_EQ(log->ReadAllItems(), (Items{E(5), E(6)}));

  // Only 51 bytes are left behind the seventh entry, too few for the marker, so they are filled
  // with spaces. The blank item this leaves is dropped on reading.
  log->Write(E(7));
  EXPECT_EQ(Content(log), E(5) + T + E(6) + T + E(7) + T + std::string(48, ' ') + T);
  EXPECT_EQ(log->ReadAllItems(), (Items{E(5), E(6), E(7)}));

  log->Write(E(8));
  EXPECT_EQ(Content(log), E(5) + T + E(6) + T + E(7) + T + E(8) + T);
  EXPECT_EQ(log->position(), 0);
  EXPECT_EQ(log->ReadAllItems(), (Items{E(5), E(6), E(7), E(8)}));
  EXPECT_EQ(fu::Length(log->fullPath()), 204) << "the file keeps the largest size it reached";
}

TEST_F(RecyclerFileTest, ReopenedLogsContinueAtTheMarkerOrAtTheEnd) {
  auto plain = RecyclerFile::GetFile("plain", 1000);
  plain->Write(E(1));
  plain->Write(E(2));
  plain->Close();
  plain->Write(E(9));  // dropped: the log is closed
  auto again = RecyclerFile::GetFile("plain", 1000);
  ASSERT_NE(again, plain);
  again->Write(E(3));
  EXPECT_EQ(Content(again), E(1) + T + E(2) + T + E(3) + T) << "no marker: appended at the end";

  auto wrapped = RecyclerFile::GetFile("wrapped", 200);
  // The fifth entry wraps and leaves the marker at 51. A reopened log has to find its position
  // from that marker; appending at the end would give a different list below.
  for (int i = 1; i <= 5; ++i) wrapped->Write(E(i));
  wrapped->Close();
  auto reopened = RecyclerFile::GetFile("wrapped", 200);
  reopened->Write(E(6));
  EXPECT_EQ(reopened->ReadAllItems(), (Items{E(5), E(6)}));
}

TEST_F(RecyclerFileTest, LongEntriesJoinedValuesAndEmbeddedTerminators) {
  auto log = RecyclerFile::GetFile("mixed");
  std::string longEntry(1500, 'x');
  log->Write(longEntry);
  log->Write("score", 42, 1.5, "end");
  log->Write("first \t\nsecond");
  log->Write("   padded   ");
  log->Write("");
  // Values passed together are joined by single spaces. A terminator inside an entry splits it in
  // two, outer spaces are trimmed, and the empty entry does not come back.
  EXPECT_EQ(log->ReadAllItems(), (Items{longEntry, "score 42 1.5 end", "first", "second", "padded"}));
}

TEST_F(RecyclerFileTest, DamagedFilesReadBackWhatIsThereAndStayWritable) {
  ASSERT_TRUE(fu::MakeDirs(RecyclerFile::SaveDirectory()));
  // A marker cut short, then two markers (the last one counts).
  ASSERT_TRUE(fu::WriteText(Path("broken"), "a" + T + "b" + T + "\n\n#### LOG E"));
  // Reading starts behind the last marker, with the oldest entry w, and goes on from the top of
  // the file: x, y, z. The earlier marker is not returned as an entry.
  ASSERT_TRUE(fu::WriteText(Path("twice"), "x" + T + RecyclerFile::LOG_END + T + "y" + T + "z" + T +
                                               RecyclerFile::LOG_END + T + "w" + T));
  // The length is given because the text starts with a zero byte. Its 8 bytes include the
  // literal's own closing zero, and the terminator in the middle makes two items.
  ASSERT_TRUE(fu::WriteText(Path("binary"), std::string("\0\xff\xfe \t\n\x01", 8)));
  auto broken = RecyclerFile::GetFile("broken");
  EXPECT_EQ(broken->ReadAllItems(), (Items{"a", "b", "#### LOG E"}));
  // The cut marker has no terminator behind it, so the new entry joins it and both read back as
  // one item.
  broken->Write("c");
  EXPECT_EQ(broken->ReadAllItems(), (Items{"a", "b", "#### LOG Ec"})) << "no marker found: appended at the end";
  EXPECT_EQ(RecyclerFile::GetFile("twice")->ReadAllItems(), (Items{"w", "x", "y", "z"}));
  EXPECT_EQ(RecyclerFile::GetFile("binary")->ReadAllItems().size(), 2u);
  EXPECT_TRUE(RecyclerFile::GetFile("absent")->ReadAllItems().empty());

  RecyclerFile::DeleteFile("broken");
  EXPECT_FALSE(fu::Exists(Path("broken")));
}

TEST_F(RecyclerFileTest, UnopenableFileDropsTheEntryWithAWarning) {
  // A folder under the log's name makes opening fail. Write must then give up the entry with a
  // warning, and reading must return an empty list.
  ASSERT_TRUE(fu::MakeDirs(Path("is-a-dir")));
  engine::Log::SetCapture(true);
  auto log = RecyclerFile::GetFile("is-a-dir");
  log->Write("lost");
  EXPECT_NE(engine::Log::TakeCaptured().find("RecyclerFile: cannot open"), std::string::npos);
  engine::Log::SetCapture(false);
  EXPECT_TRUE(log->ReadAllItems().empty());
}

}  // namespace
