// The cross-promotion client with the host stand-in: which entries the list keeps, the rotation,
// downloads shared by entries, videos as cache files, clicks, verified installs, and what a
// broken list or a failing server leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "engine/Md5.h"
#include "tests/promo/PromoClientFixture.h"

namespace {

using nlohmann::json;
using promotest::CacheFiles;
namespace fu = engine::FileUtil;

class CrossPromotionTest : public promotest::PromoClientTest {
 protected:
  CrossPromotionSdk& Sdk() {
    // The list request at creation is answered by the host's own list; tests feed theirs.
    eng->settings().Set("crosspromo.available", "false");
    return *CrossPromotionSdk::Instance();
  }
  // Next ads, in delivery order, by id ("-" when none was chosen).
  std::vector<std::string> NextAds(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      std::string got = "-";
      bool chosen = CrossPromotionSdk::Instance()->GetNextAd([&](auto info) { got = info->id; });
      if (chosen) Pump([&] { return got != "-"; });
      out.push_back(got);
    }
    return out;
  }
};

TEST_F(CrossPromotionTest, TheListKeepsUsableEntriesForThisAdPosition) {
  auto& sdk = Sdk();
  const std::string base = cdn();
  sdk.TestConfig(List({Entry("png", base + "knife_master.png"), Entry("gif", base + "dart.gif"),
                       Entry("other", base + "axe_legend.png", 1, "42"), Entry("mp4", base + "spin_hero.mp4"),
                       Entry("jpg", base + "fruit_slash.jpg", 0), Entry("file", "file:///etc/hosts.png"),
                       Entry("query", base + "knife_master.png?x=1")}));
  std::vector<std::string> ids;
  for (auto& i : sdk.infos()) ids.push_back(i->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"png", "mp4", "jpg"}));
  ASSERT_TRUE(Pump([&] { return AllDownloaded(); }));
  // Cache files named by the URL digest; the video keeps ".mp4".
  EXPECT_EQ(sdk.GetSavePath(base + "knife_master.png"),
            FileDownloadTask::CacheDir() + "/" + engine::Md5::Hex(base + "knife_master.png"));
  EXPECT_EQ(sdk.GetSavePath(base + "spin_hero.mp4"),
            FileDownloadTask::CacheDir() + "/" + engine::Md5::Hex(base + "spin_hero.mp4") + ".mp4");
  for (auto& i : sdk.infos()) EXPECT_TRUE(fu::IsFile(sdk.GetSavePath(i->materialUrl))) << i->id;
}

TEST_F(CrossPromotionTest, RotationSkipsEntriesOffInstalledOrNotDownloaded) {
  auto& sdk = Sdk();
  const std::string base = cdn();
  sdk.TestConfig(List({Entry("A", base + "knife_master.png"), Entry("B", base + "axe_legend.png", 0),
                       Entry("C", base + "fruit_slash.jpg")}));
  EXPECT_EQ(NextAds(1), std::vector<std::string>{"-"});  // nothing downloaded yet
  ASSERT_TRUE(Pump([&] { return AllDownloaded(); }));
  EXPECT_EQ(NextAds(4), (std::vector<std::string>{"A", "C", "A", "C"}));
  // The delivered picture went through the texture cache and has one user (the entry).
  auto rec = sdk.textureManager().GetTexture(base + "knife_master.png");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->retainCount(), 1);
  EXPECT_EQ(sdk.infos()[0]->image, rec->mainTexture());

  eng->settings().Set("crosspromo.installed", "com.plov.gA");
  EXPECT_EQ(NextAds(2), (std::vector<std::string>{"C", "C"}));
  eng->settings().Set("crosspromo.installed", "com.plov.gA,com.plov.gC");
  EXPECT_EQ(NextAds(1), std::vector<std::string>{"-"});

  // A later list replaces the old one and starts the rotation at its first entry.
  eng->settings().Set("crosspromo.installed", "");
  sdk.TestConfig(List({Entry("C2", base + "fruit_slash.jpg"), Entry("A2", base + "knife_master.png")}));
  EXPECT_EQ(NextAds(3), (std::vector<std::string>{"C2", "A2", "C2"}));
}

TEST_F(CrossPromotionTest, OneDownloadMarksEveryEntryOfItsUrlAndVideosComeAsFiles) {
  auto& sdk = Sdk();
  const std::string url = cdn() + "spin_hero.mp4";
  const int before = promoHost->server()->requestCount();
  sdk.TestConfig(List({Entry("v1", url), Entry("v2", url)}));
  ASSERT_TRUE(Pump([&] { return AllDownloaded(); }));
  EXPECT_EQ(promoHost->server()->requestCount() - before, 1);
  std::shared_ptr<CrossPromotionAdInfo> got;
  ASSERT_TRUE(sdk.GetNextAd([&](auto info) { got = info; }));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->videoSavePath, sdk.GetSavePath(url));
  EXPECT_EQ(got->videoSavePath.substr(got->videoSavePath.size() - 4), ".mp4");
  EXPECT_FALSE(got->image);
}

TEST_F(CrossPromotionTest, AnAdAskedForBeforeTheListArrivesIsDeliveredOnArrival) {
  // The material is in the cache already (an earlier launch), so the list makes it ready at once.
  const std::string url = cdn() + "knife_master.png";
  ASSERT_TRUE(CacheMaterial(url));
  eng->settings().Set("crosspromo.latency_seconds", "0.05");
  eng->settings().Set("crosspromo.list_text", List({Entry("first", "{cdn}/promo/knife_master.png")}));
  auto* sdk = CrossPromotionSdk::Instance();
  // Each action writes its own record: the early one must be answered by itself, on arrival.
  std::vector<std::string> early;
  EXPECT_FALSE(sdk->GetNextAd([&](auto info) { early.push_back(info->id); }));
  ASSERT_TRUE(Pump([&] { return sdk->infosLoaded(); }));
  ASSERT_TRUE(Pump([&] { return !early.empty(); }));
  EXPECT_EQ(early.front(), "first");
  auto loads = Events("clientLoadInfos");
  ASSERT_GE(loads.size(), 1u);
  EXPECT_EQ(loads[0]["args"], (json{"UnityPlayerActivity", false, "41", "CrossPromotionSdk", "OnCrossPromotionLoaded"}));
}

TEST_F(CrossPromotionTest, AFailingServerLeavesNoEntryNoAdAndNothingInTheCache) {
  for (const char* mode : {"404", "500", "cut"}) {
    SCOPED_TRACE(mode);
    eng->settings().Set("crosspromo.server.fail_status", std::string(mode) == "cut" ? "0" : mode);
    eng->settings().Set("crosspromo.server.cut_body", std::string(mode) == "cut" ? "true" : "false");
    promoHost->ApplyServerSettings();
    auto& sdk = Sdk();
    const std::string q = std::string("?") + mode;
    sdk.TestConfig(List({Entry("a", cdn() + "knife_master.png" + q), Entry("v", cdn() + "spin_hero.mp4" + q)}));
    Pump([&] { return FileDownloadTask::downloadingUrls().empty(); });
    for (int i = 0; i < 5; ++i) eng->Step();
    for (auto& i : sdk.infos()) EXPECT_FALSE(i->isDownLoadFinish);
    EXPECT_FALSE(sdk.GetNextAd([](auto) { ADD_FAILURE(); }));
    EXPECT_TRUE(CacheFiles().empty());
  }
  // Well again: the next list arrival downloads them.
  eng->settings().Set("crosspromo.server.fail_status", "0");
  eng->settings().Set("crosspromo.server.cut_body", "false");
  promoHost->ApplyServerSettings();
  CrossPromotionSdk::Instance()->TestConfig(List({Entry("a", cdn() + "knife_master.png")}));
  ASSERT_TRUE(Pump([&] { return AllDownloaded(); }));
}

// The cache stays bounded over launches: a start removes what a killed run left half-written
// and material that no list has named for a week; a list arrival renews what it names.
TEST_F(CrossPromotionTest, AStartCleansTheCacheAndAListKeepsWhatItNames) {
  namespace fs = std::filesystem;
  const std::string dir = FileDownloadTask::CacheDir();
  ASSERT_TRUE(fu::MakeDirs(dir));
  const std::string named = cdn() + "knife_master.png";
  const auto now = fs::file_time_type::clock::now();
  const auto days = [&](int n) { return now - std::chrono::hours(24 * n); };
  struct Case {
    std::string name;
    fs::file_time_type stamp;
    bool kept;
  } cases[] = {
      {"0123.7.downloading", now, false},
      {"0123.8.downloading.part", now, false},
      {"0123.part", now, false},
      {"stale", days(8), false},
      {"recent", days(6), true},
      {fu::FileName(FileDownloadTask::GetCacheFilePath(named)), days(6), true},  // named by the list below
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(fu::WriteText(dir + "/" + c.name, "x"));
    fs::last_write_time(dir + "/" + c.name, c.stamp);
  }
  eng->settings().Set("crosspromo.available", "true");
  eng->settings().Set("crosspromo.list_text", List({Entry("k", "{cdn}/promo/knife_master.png")}));
  auto* sdk = CrossPromotionSdk::Instance();
  // Gone at start, before any list has come.
  for (const Case& c : cases) {
    if (!c.kept && c.name != cases[5].name) {
      EXPECT_FALSE(fu::IsFile(dir + "/" + c.name)) << c.name;
    }
  }
  ASSERT_TRUE(Pump([&] { return sdk->infosLoaded(); }));
  for (const Case& c : cases) EXPECT_EQ(fu::IsFile(dir + "/" + c.name), c.kept) << c.name;
  // The named file is stamped anew: the next week's starts keep it.
  EXPECT_GT(fs::last_write_time(FileDownloadTask::GetCacheFilePath(named)), days(1));
  EXPECT_LT(fs::last_write_time(dir + "/recent"), days(5));
}

TEST_F(CrossPromotionTest, ClicksAndVerifiedInstallsReachTheHost) {
  eng->settings().Set("crosspromo.verified_package", "com.plov.knifemaster");
  auto& sdk = Sdk();
  std::vector<std::string> verified;
  sdk.ClientAddOnVerifiedListener([&](const std::string& p) { verified.push_back(p); });
  sdk.ClientClickAd("com.plov.spinhero");
  EXPECT_EQ(promoHost->clicks(), std::vector<std::string>{"com.plov.spinhero"});
  auto clicks = Events("clientAddPromotionApp");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0]["args"], (json{"UnityPlayerActivity", "com.plov.spinhero"}));
  // Coming back from the background asks the host to verify; the install is reported once.
  sdk.ClientDoVerify("CrossPromotionSdk", "ClientOnVerified");
  ASSERT_TRUE(Pump([&] { return !verified.empty(); }));
  sdk.ClientDoVerify("CrossPromotionSdk", "ClientOnVerified");
  for (int i = 0; i < 3; ++i) eng->Step();
  EXPECT_EQ(verified, std::vector<std::string>{"com.plov.knifemaster"});
  EXPECT_EQ(Events("ClientOnVerified").size(), 1u);
  EXPECT_EQ(Events("serverCheckVerified").size(), 1u);  // at start, after its delay
}

TEST_F(CrossPromotionTest, MalformedListsAreLoggedAndChangeNothing) {
  auto& sdk = Sdk();
  sdk.TestConfig(List({Entry("keep", cdn() + "knife_master.png")}));
  engine::Log::SetCapture(true);
  for (const std::string& text :
       {std::string("not json"), std::string("[]"), std::string(R"({"advs": 5})"), std::string(""),
        std::string(R"({"advs": [1, "x", null]})"), std::string(R"({"advs": [{"materialUrl": 5}]})"),
        std::string(R"({"advs": [{"materialUrl": "http://a/b.png", "state": "on", "backup2": "41"}]})")}) {
    SCOPED_TRACE(text);
    engine::Log::TakeCaptured();
    sdk.TestConfig(text);
    EXPECT_NE(engine::Log::TakeCaptured().find("CrossPromotionSdk"), std::string::npos);
  }
  engine::Log::SetCapture(false);
  // The array forms replaced the list (with nothing usable); the others left it alone.
  EXPECT_TRUE(sdk.infosLoaded());
  EXPECT_TRUE(sdk.infos().empty());
  EXPECT_FALSE(sdk.GetNextAd([](auto) { ADD_FAILURE(); }));
}

}  // namespace
