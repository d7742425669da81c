// Seeded random inputs for the parsers of outside text and bytes: record files, rolling logs,
// manifests and packages. Each part runs for a bounded time; a failure prints the seed
// (set KNIFE_FUZZ_SEED to replay it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "engine/Video.h"
#include "promo/CrossPromotionSdk.h"
#include "tests/common/EngineFixture.h"
#include "bundles/AssetBundle.h"
#include "bundles/BundleFormat.h"
#include "bundles/BundleManifestLoader.h"
#include "util/Message.h"
#include "util/RecordFile.h"
#include "util/RecyclerFile.h"

namespace fu = engine::FileUtil;

namespace {

// On disk one Rec takes 12 bytes: the 4-byte id of the base, then a, then b. The bound on
// RecordCount further down divides by this 12.
struct Rec : IntIdRecordItem {
  int32_t a = 0;
  float b = 0;
  int GetItemSize() const override { return IntIdRecordItem::GetItemSize() + 8; }
  // Each Put moves i forward, so the order of writes is the layout, and FromData must read in the
  // same order.
  bool ToData(Buffer& buf, int& i, int n) override {
    return IntIdRecordItem::ToData(buf, i, n) && ByteUtil::PutInt(buf, i, a) && ByteUtil::PutFloat(buf, i, b);
  }
  bool FromData(const Buffer& buf, int& i, int n) override {
    IntIdRecordItem::FromData(buf, i, n);
    a = ByteUtil::GetInt(buf, i);
    b = ByteUtil::GetFloat(buf, i);
    return true;
  }
};

struct Named : StringIdRecordItem {};

// A seed from the environment is read as decimal, and text that is no number gives 0. Without the
// variable each run draws a new one.
uint32_t Seed() {
  if (const char* s = std::getenv("KNIFE_FUZZ_SEED")) return uint32_t(std::strtoul(s, nullptr, 10));
  return uint32_t(std::random_device{}());
}

// Limits a loop by count and by time. Loops that share one Deadline share its time, so a later
// loop gets what the earlier ones left. The steady clock keeps a change of system time from
// stretching or cutting the run.
class Deadline {
 public:
  explicit Deadline(double seconds)
      : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000))) {}
  bool more(int i, int maxIterations) const { return i < maxIterations && std::chrono::steady_clock::now() < end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// Gives 1 to maxLen letters from a to z. With no blanks or line ends in it, a word can't contain a
// log terminator or be changed by trimming, so what is read back can be compared exactly. maxLen
// must be at least 1.
std::string RandomWord(std::mt19937& rng, int maxLen) {
  std::uniform_int_distribution<int> len(1, maxLen), ch('a', 'z');
  std::string s(size_t(len(rng)), 'a');
  for (char& c : s) c = char(ch(rng));
  return s;
}

// Works on its own copy, so callers can pass the same valid bytes again and again. One to six
// edits are applied in turn, each to the result of the one before, and the result may be empty.
std::vector<uint8_t> Mutate(std::vector<uint8_t> b, std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 5), byte(0, 255);
  int edits = std::uniform_int_distribution<int>(1, 6)(rng);
  for (int e = 0; e < edits; ++e) {
    switch (kind(rng)) {
      case 0:
        // The emptiness check matters because size() - 1 on an empty vector would wrap to a huge
        // index.
        if (!b.empty()) b[std::uniform_int_distribution<size_t>(0, b.size() - 1)(rng)] = uint8_t(byte(rng));
        break;
      // Cuts the data at a random point; a draw of 0 empties it and a draw of size() leaves it as
      // it was.
      case 1: b.resize(std::uniform_int_distribution<size_t>(0, b.size())(rng)); break;
      case 2: b.push_back(uint8_t(byte(rng))); break;
      case 3:
        for (int i = std::uniform_int_distribution<int>(1, 40)(rng); i > 0; --i) b.push_back(uint8_t(byte(rng)));
        break;
      case 4:
        // Overwrites four neighbouring bytes with a new 32-bit value, low byte first, so a whole
        // size or id field can jump to an extreme at once. With exactly 4 bytes the only possible
        // start is 0.
        if (b.size() >= 4) {
          size_t at = std::uniform_int_distribution<size_t>(0, b.size() - 4)(rng);
          uint32_t v = std::uniform_int_distribution<uint32_t>()(rng);
          for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
        }
        break;
      // Kind 5 removes one byte, which shifts everything behind it and puts all later fields out
      // of step.
      default:
        if (!b.empty()) b.erase(b.begin() + long(std::uniform_int_distribution<size_t>(0, b.size() - 1)(rng)));
    }
  }
  return b;
}

class FuzzTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    seed = Seed();
    rng.seed(seed);
    // The damaged input would otherwise fill the output with warnings.
    engine::Log::SetQuiet(true);
    EventDispatcher<>::Clear();
  }
  void TearDown() override {
    // Clearing closes record files that are still open, so it comes before the engine is torn
    // down.
    EventDispatcher<>::Clear();
    EngineTest::TearDown();
  }
  uint32_t seed = 0;
  std::mt19937 rng;
};

TEST_F(FuzzTest, RecordFileLoaderNeverCrashesAndNeverOverwritesWhatItCannotRead) {
  SCOPED_TRACE("KNIFE_FUZZ_SEED=" + std::to_string(seed));
  // A valid file to start from.
  {
    auto f = RecordFile<Rec>::GetFile("seed");
    // Four records of 12 bytes behind the 36-byte header make a file of 84 bytes. SaveRecord has
    // already written each of them, so closing with false loses nothing.
    for (int id : {1, 2, 3, 40}) {
      Rec* r = f->GetRecord(id);
      r->a = id * 10;
      f->SaveRecord(r);
    }
    f->CloseFile(false);
  }
  const std::string dir = RecordFile<Rec>::SaveDirectory();
  const auto valid = fu::ReadBytes(dir + "/seed").value();
  Deadline deadline(0.6);
  int opened = 0, refused = 0;
  for (int i = 0; deadline.more(i, 4000); ++i) {
    // Eight names are used in turn, so the same path is soon opened again with other content. That
    // works only because each opened file is closed before its name comes round.
    std::string name = "f" + std::to_string(i % 8);
    // Every fifth input is one byte value repeated 0 to 199 times, which also covers the empty
    // file; the others are damaged copies of the valid one.
    auto bytes = (i % 5 == 0) ? std::vector<uint8_t>(size_t(rng() % 200), uint8_t(rng())) : Mutate(valid, rng);
    ASSERT_TRUE(fu::WriteBytes(dir + "/" + name, bytes.data(), bytes.size()));
    auto f = RecordFile<Rec>::GetFile(name);
    // A file that could not be read opens closed. GetRecord still hands out an object then, but
    // saving it must leave the bytes on disk exactly as they were.
    if (f->closed()) {
      ++refused;
      f->SaveRecord(f->GetRecord(7));
      ASSERT_EQ(fu::ReadBytes(dir + "/" + name).value(), bytes) << "iteration " << i;
      continue;
    }
    ++opened;
    // Anything shorter than a header counts as 36 bytes, which allows no records. Otherwise only
    // whole records count: 84 bytes allow (84 - 36) / 12 = 4, and 95 bytes still allow 4.
    int64_t len = std::max<int64_t>(int64_t(bytes.size()), 36);
    ASSERT_LE(int64_t(f->RecordCount()), (len - 36) / 12 + 0);
    // Ids from 0 to 49 hit both records already in the file, which are rewritten in place, and new
    // ones, which are appended.
    Rec* r = f->GetRecord(int(rng() % 50));
    r->a = int32_t(rng());
    ASSERT_TRUE(f->SaveRecord(r));
    // Copied out before the file closes, so the check after reopening does not depend on r.
    int32_t want = r->a, id = r->intId;
    f->CloseFile(false);
    // The saved value must survive a reload from disk. A record appended behind a leftover partial
    // one, for example, would be read back at the wrong offset and fail here.
    auto again = RecordFile<Rec>::GetFile(name);
    ASSERT_FALSE(again->closed());
    ASSERT_EQ(again->GetRecord(id)->a, want);
    again->CloseFile(false);
  }
  // Guards against passing without having tried a single input.
  EXPECT_GT(opened + refused, 0);
  // String ids from arbitrary bytes load without reading past their 16 bytes.
  for (int i = 0; deadline.more(i, 200); ++i) {
    // Each round opens what the round before has damaged, so the damage adds up. The first round
    // starts from a fresh file. The file is closed before its bytes are replaced, so that the next
    // GetFile reads them from disk.
    auto f = RecordFile<Named>::GetFile("names");
    auto bytes = fu::ReadBytes(dir + "/names").value_or(std::vector<uint8_t>{});
    f->CloseFile(false);
    bytes = Mutate(bytes, rng);
    fu::WriteBytes(dir + "/names", bytes.data(), bytes.size());
  }
}

TEST_F(FuzzTest, RollingLogKeepsASuffixOfWhatWasWrittenAndSurvivesGarbage) {
  SCOPED_TRACE("KNIFE_FUZZ_SEED=" + std::to_string(seed));
  Deadline deadline(0.6);
  for (int round = 0; deadline.more(round, 300); ++round) {
    std::string name = "log" + std::to_string(round);
    // The range reaches from capacities smaller than a single entry to ones that hold many, so
    // some logs wrap at almost every write and others seldom or not at all.
    int capacity = std::uniform_int_distribution<int>(1, 2000)(rng);
    auto log = RecyclerFile::GetFile(name, capacity);
    std::vector<std::string> written;
    int writes = std::uniform_int_distribution<int>(1, 40)(rng);
    for (int w = 0; w < writes; ++w) {
      // Every seventh word, starting with the first, may have up to 700 letters and can be longer
      // than the whole capacity.
      written.push_back(RandomWord(rng, w % 7 == 0 ? 700 : 90));
      log->Write(written.back());
      if (rng() % 4 == 0) {
        auto items = log->ReadAllItems();
        ASSERT_FALSE(items.empty());
        // Must come before the comparison below, which walks both lists backwards for items.size()
        // steps and would run past the start of written if more came back than went in.
        ASSERT_LE(items.size(), written.size());
        // Oldest first, ending with the newest: a run of the last entries written.
        ASSERT_TRUE(std::equal(items.rbegin(), items.rend(), written.rbegin()))
            << "round " << round << " capacity " << capacity << " after " << written.size() << " got "
            << testing::PrintToString(items) << " wrote " << testing::PrintToString(written);
      }
      if (rng() % 10 == 0) {  // a new run of the app reopens it
        log->Close();
        log = RecyclerFile::GetFile(name, capacity);
      }
    }
    RecyclerFile::DeleteFile(name);
  }
  // Damaged files: pieces of markers and terminators in random bytes.
  const std::string pieces[] = {RecyclerFile::ITEM_END, RecyclerFile::LOG_END, RecyclerFile::LOG_END_PATTERN,
                                RecyclerFile::LOG_END_SHORT, "#### LOG", "\n", " ", "\t", "abc", std::string(1, '\0'),
                                "\xff\xfe"};
  // The junk is written straight to disk and not through a log, so the folder has to exist first.
  ASSERT_TRUE(fu::MakeDirs(RecyclerFile::SaveDirectory()));
  for (int i = 0; deadline.more(i, 2000); ++i) {
    std::string content;
    // Zero pieces give an empty file, which must work too.
    for (int k = std::uniform_int_distribution<int>(0, 30)(rng); k > 0; --k) content += pieces[rng() % std::size(pieces)];
    std::string path = RecyclerFile::SaveDirectory() + "/junk";
    ASSERT_TRUE(fu::WriteText(path, content));
    auto log = RecyclerFile::GetFile("junk", std::uniform_int_distribution<int>(1, 300)(rng));
    // Whatever the junk held, reading and writing stay safe and the file stays bounded by what
    // was there plus what was written.
    log->ReadAllItems();
    log->Write("fresh");
    log->Write("fresh2");
    log->ReadAllItems();
    // Each of the two writes may add at most an entry of 6 bytes, a terminator of 3 and one end
    // marker.
    ASSERT_LE(fu::Length(path), int64_t(content.size()) + 2 * (6 + 3 + int64_t(RecyclerFile::LOG_END.size())));
    // Closed so that the next GetFile for the same name starts from the new junk on disk.
    log->Close();
  }
}

TEST_F(FuzzTest, ManifestsPackagesAndMessagesFromArbitraryText) {
  SCOPED_TRACE("KNIFE_FUZZ_SEED=" + std::to_string(seed));
  // The pieces are the parts of a manifest, so random runs of them often come close to a valid
  // one. The zero byte needs the (1, '\0') form, since a plain literal would end at it and give an
  // empty string.
  const std::string pieces[] = {"MD5: ", "Assets:", "- ", "\n", "\r\n", "abc", "0123456789abcdef", " ", ".png",
                                "-", "MD5:", "Assets", std::string(1, '\0')};
  Deadline deadline(0.4);
  for (int i = 0; deadline.more(i, 20000); ++i) {
    std::string text;
    int lines = 0;
    for (int k = std::uniform_int_distribution<int>(0, 40)(rng); k > 0; --k) {
      const std::string& p = pieces[rng() % std::size(pieces)];
      text += p;
      // Both line endings contain one line feed, so each such piece counts as one line.
      lines += p.find('\n') != std::string::npos;
    }
    // "abc" is also one of the pieces, so the text can carry this value behind "MD5: " as well as
    // a different one.
    std::string md5 = rng() % 2 ? "" : "abc";
    auto r = BundleManifestLoader::ParseManifest("m", text, md5);
    // A text with n line feeds has at most n + 1 lines, and a line names at most one file.
    ASSERT_LE(int(r.files.size()), lines + 1);
    // A manifest that fails its checksum must not hand out a partial file list.
    if (r.md5Mismatch) {
      ASSERT_TRUE(r.files.empty());
    }
    for (auto& f : r.files) ASSERT_EQ(f.find('\n'), std::string::npos);
    Message::Obtain(text);  // JSON-ish garbage
  }

  std::vector<uint8_t> pkg;
  ASSERT_TRUE(BundleFormat::Encode("p", {{"a.txt", {'x', 'y'}}, {"dir/b.bin", std::vector<uint8_t>(300, 7)}}, pkg));
  // The offset is worked out from the bundle name, so loading must use the same "p" that was
  // encoded.
  const uint64_t offset = uint64_t(BundleFormat::CalBundleOffset("p"));
  const std::string path = saveDir + "/p.bundleaz";
  for (int i = 0; deadline.more(i, 3000); ++i) {
    auto bytes = Mutate(pkg, rng);
    ASSERT_TRUE(fu::WriteBytes(path, bytes.data(), bytes.size()));
    if (auto b = AssetBundle::LoadFromFile(path, offset)) {
      for (auto& n : b->GetAllAssetNames()) {
        auto data = b->LoadAssetBytes(n);
        // A listed name may still have no readable data. If there is some, a damaged length must
        // not produce more bytes than the whole file holds.
        if (data) {
          ASSERT_LE(data->size(), bytes.size());
        }
      }
    }
  }
}


// Outside text and bytes of the cross-promotion path: the host's list, the downloaded pictures and
// videos (any bytes may arrive under a .png or .mp4 name), and the URLs in the list.
TEST_F(FuzzTest, PromotionListsPicturesVideosAndUrlsNeverCrash) {
  SCOPED_TRACE("KNIFE_FUZZ_SEED=" + std::to_string(seed));
  CrossPromotionSdk::ClientEnabled = false;  // no host call at creation; lists are fed directly
  CrossPromotionSdk* sdk = CrossPromotionSdk::Instance();
  // Set back as soon as the instance exists, since only its creation has to run without the host.
  CrossPromotionSdk::ClientEnabled = true;
  ASSERT_TRUE(sdk);
  const std::string valid =
      R"({"advs":[{"id":"1","packageName":"p","materialUrl":"http://127.0.0.1:9/a.png","materialType":1,)"
      R"("materialStyle":1,"promoteLink":"https://x","state":1,"adSlogan":"s","gameName":"g","backup1":"",)"
      R"("backup2":"41"}]})";
  // Beside parts of a real list there are a number too large for a double, addresses that are not
  // http, an escaped zero character and bytes that are not UTF-8.
  const std::string pieces[] = {"{", "}", "[", "]", "\"advs\"", ":", ",", "\"materialUrl\"", "\"state\"", "1", "-1",
                                "1e999", "null", "true", "\"http://h/a.png\"", "\"file:///etc/passwd.png\"",
                                "\"javascript:x.mp4\"", "\"backup2\"", "\"41\"", "\"\\u0000\"", "\"\xff\xfe\""};
  Deadline deadline(0.5);
  for (int i = 0; deadline.more(i, 3000); ++i) {
    std::string text;
    // Odd rounds damage a valid list, which gets deep into the parser; even rounds glue together
    // up to 30 fragments.
    if (i % 2) {
      auto b = Mutate(std::vector<uint8_t>(valid.begin(), valid.end()), rng);
      text.assign(b.begin(), b.end());
    } else {
      for (int k = std::uniform_int_distribution<int>(0, 30)(rng); k > 0; --k) text += pieces[rng() % std::size(pieces)];
    }
    sdk->TestConfig(text);
    for (auto& info : sdk->infos()) {
      ASSERT_TRUE(info->materialUrl.rfind("http://", 0) == 0 || info->materialUrl.rfind("https://", 0) == 0);
      ASSERT_EQ(info->backup2, "41");
    }
    sdk->GetNextAd([](auto) {});
  }
  // Downloads of those URLs fail (nobody listens there) and leave nothing.
  for (int i = 0; i < 30; ++i) eng->Step();

  // Pictures: a real PNG and JPEG, mutated; random bytes.
  auto png = engine::Texture::Create(16, 12, engine::Color{0.5f, 0.2f, 0.9f, 1});
  ASSERT_TRUE(png->SavePNG(saveDir + "/p.png"));
  const auto pngBytes = fu::ReadBytes(saveDir + "/p.png").value();
  // Falls back to the PNG when the generated picture is absent, so the loop always has input.
  const auto jpgBytes = fu::ReadBytes(KNIFE_BINARY_DIR "/assets/promo/fruit_slash.jpg").value_or(pngBytes);
  for (int i = 0; i < 200; ++i) {
    auto b = Mutate(i % 2 ? pngBytes : jpgBytes, rng);
    // Replaces the picture with a run of one byte value, up to 299 long and possibly empty.
    if (i % 7 == 0) b.assign(size_t(rng() % 300), uint8_t(rng()));
    if (auto t = engine::Texture::LoadFromMemory(b.data(), b.size(), "fuzz")) {
      ASSERT_GT(t->width(), 0);
      ASSERT_GT(t->height(), 0);
    }
  }

  // Videos: the generated clip, mutated, decoded for a few frames.
  const auto clip = fu::ReadBytes(KNIFE_BINARY_DIR "/assets/promo/boss_rush.mp4").value_or(pngBytes);
  const std::string vpath = saveDir + "/v.mp4";
  for (int i = 0; i < 40; ++i) {
    auto b = Mutate(clip, rng);
    // Every fifth clip is cut to fewer than 4000 bytes; min keeps resize from growing a shorter
    // one with zeros.
    if (i % 5 == 0) b.resize(std::min(b.size(), size_t(rng() % 4000)));
    ASSERT_TRUE(fu::WriteBytes(vpath, b.data(), b.size()));
    engine::VideoDecoder d;
    if (!d.Open(vpath)) continue;
    std::vector<uint8_t> rgba;
    double t = 0;
    // Stops after 8 frames or when no more can be decoded. Each frame must fill width x height
    // pixels of 4 bytes, even if the damage changed the size in the clip.
    for (int f = 0; f < 8 && d.Decode(rgba, t); ++f) ASSERT_EQ(rgba.size(), size_t(d.width()) * d.height() * 4);
    engine::VideoDecoder::DecodeAudio(vpath);
  }
}

}  // namespace
