// The cross-promotion widget in the whole app, from the home menu, against the host stand-in's
// own HTTP server: a promoted picture, then a video in play, a tap that records the click and
// opens the link; and a server that fails every request, with which the game runs on without a
// widget and without a partial file in the cache.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <set>

#include "core/GameLinks.h"
#include "engine/Application.h"
#include "engine/Prefs.h"
#include "engine/UIGraphics.h"
#include "engine/Video.h"
#include "host/CrossPromotionHost.h"
#include "promo/CrossPromotionSdk.h"
#include "promo/CrossPromotionWidget.h"
#include "promo/WebTasks.h"
#include "home/NewBieUI.h"
#include "rewards/PropCtrl.h"
#include "scenes/PromoLinks.h"
#include "tests/e2e/AppFixture.h"

namespace e2e {
namespace {

class PromotionRun : public AppTest {
 protected:
  // The program links the cross-promotion client's start as it wires a run, so the client starts
  // with the app.
  void Wire() override {
    if (promotionAtLaunch_) scenes::LinkCrossPromotionStart();
  }
  void LaunchWithPromotion() {
    promotionAtLaunch_ = true;
    Launch("money");
  }
  bool promotionAtLaunch_ = false;
  // The player has played far enough for the widget to be offered, and comes back home.
  void BackHome() {
    PropCtrl::s_MaxLevelLife = 6;
    ASSERT_TRUE(eng->scenes().LoadSceneNow("HomeScene"));
    eng->RunFrames(3);
  }
  CrossPromotionWidget* Widget() {
    engine::GameObject* w = engine::GameObject::Find("recommendObj");
    return w ? w->GetComponent<CrossPromotionWidget>() : nullptr;
  }
  std::vector<nlohmann::json> Events(const std::string& method) {
    std::vector<nlohmann::json> out;
    std::ifstream in(saveDir + "/events.jsonl");
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_discarded() && j["method"] == method) out.push_back(j["args"]);
    }
    return out;
  }
};

TEST_F(PromotionRun, TheHomeMenuShowsAPictureThenAVideoAndATapOpensTheLink) {
  LaunchWithPromotion();
  engine::Application::ClearOpenedURLs();
  ASSERT_TRUE(WaitWall([&] { return AllDownloaded(); }, 15));
  auto* sdk = CrossPromotionSdk::InstanceIfMade();
  EXPECT_EQ(sdk->infos().size(), 5u);  // the list's entry for another app and its GIF dropped
  PastTheWelcome();

  BackHome();
  CrossPromotionWidget* w = Widget();
  ASSERT_TRUE(w);
  ASSERT_TRUE(WaitWall([&] { return Visible("m_Icon"); }, 5));
  ASSERT_TRUE(w->mAdInfo);
  EXPECT_EQ(w->mAdInfo->gameName, "Knife Master");
  EXPECT_TRUE(w->m_Icon.get()->texture && !w->m_Icon.get()->texture->isPlaceholder());
  Shot("promo_picture");

  BackHome();
  w = Widget();
  ASSERT_TRUE(w);
  ASSERT_TRUE(WaitWall([&] { return Visible("m_Icon"); }, 5));
  EXPECT_EQ(w->mAdInfo->gameName, "Spin Hero");
  engine::VideoPlayer* player = w->m_VideoPlayer.get();
  ASSERT_TRUE(player && player->isPlaying());
  eng->RunSeconds(0.5);
  EXPECT_GT(player->framesShown(), 10);
  EXPECT_EQ(w->m_Icon.get()->texture, player->texture());
  Shot("promo_video");

  ASSERT_TRUE(Click("mainPartObj"));
  ASSERT_EQ(Events("clientAddPromotionApp").size(), 1u);
  EXPECT_EQ(Events("clientAddPromotionApp")[0][1], "com.plov.spinhero");
  ASSERT_FALSE(engine::Application::OpenedURLs().empty());
  EXPECT_EQ(engine::Application::OpenedURLs().back(), "https://play.google.com/store/apps/details?id=com.plov.spinhero");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("cross_click_count"), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("cross_show_count"), 2);
}

// Two launches of one install: the second opens on the home menu, where the widget shows before
// the player has done anything, from the cache the first launch filled, with nothing downloaded
// again.
TEST_F(PromotionRun, ASecondLaunchShowsTheWidgetOnItsFirstHomeVisitFromTheCache) {
  const int port = testutil::FreePort();
  ASSERT_GT(port, 0);
  // Read when the settings are made, before the server starts with the launch.
  setenv("KNIFE_CROSSPROMO_SERVER_PORT", std::to_string(port).c_str(), 1);
  struct Restore {
    ~Restore() { setenv("KNIFE_CROSSPROMO_SERVER_PORT", "0", 1); }
  } restore;
  promotionAtLaunch_ = true;
  auto launch = [&](const std::string& dir) { Launch("money", 540, 960, dir); };
  launch("");
  ASSERT_TRUE(WaitWall([&] { return AllDownloaded(); }, 15));
  const size_t materials = CrossPromotionSdk::InstanceIfMade()->infos().size();
  EXPECT_EQ(host::CrossPromotionHost::Current()->server()->port(), port);
  PastTheWelcome();
  // Far enough for the widget: six stages cleared, as the progress store keeps it.
  engine::PlayerPrefs::SetInt("max_level_life", 6);
  engine::PlayerPrefs::Save();
  const std::string dir = saveDir;
  Quit();
  const int showsBefore = int(Events("upload103Statistics").size());

  launch(dir);
  ASSERT_TRUE(WaitWall([&] { return Visible("m_Icon"); }, 5)) << "no widget on the first home visit";
  ASSERT_TRUE(Widget() && Widget()->mAdInfo);
  EXPECT_EQ(host::CrossPromotionHost::Current()->server()->port(), port);
  EXPECT_EQ(host::CrossPromotionHost::Current()->server()->requestCount(), 0) << "material fetched again";
  EXPECT_EQ(engine::PlayerPrefs::GetInt("cross_show_count"), 1);
  std::vector<nlohmann::json> shows;
  auto stats = Events("upload103Statistics");
  for (size_t i = size_t(showsBefore); i < stats.size(); ++i)
    if (stats[i][1] == "cross_show") shows.push_back(stats[i]);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0], (nlohmann::json{2176, "cross_show", "1", "2", "26"}));
  // One file per material, nothing half-written.
  std::set<std::string> urls;
  for (auto& i : CrossPromotionSdk::InstanceIfMade()->infos()) urls.insert(i->materialUrl);
  EXPECT_GT(urls.size(), 0u);
  EXPECT_LE(urls.size(), materials);
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(FileDownloadTask::CacheDir())) {
    ++files;
    EXPECT_EQ(e.path().filename().string().size(), 32u + (e.path().extension() == ".mp4" ? 4u : 0u))
        << e.path().filename();
  }
  EXPECT_EQ(files, urls.size());
}

// The game-over panel's slot holds one widget however often it is shown, and hiding hides it.
TEST_F(PromotionRun, TheGameOverSlotKeepsOneWidgetThatHidesWhenAsked) {
  LaunchWithPromotion();
  ASSERT_TRUE(WaitWall([&] { return AllDownloaded(); }, 15));  // an ad to show
  PastTheWelcome();
  ASSERT_TRUE(Click("playBtn"));
  ASSERT_TRUE(InScene("GameScene", 5));
  engine::GameObject* slot = gm()->recommendObj.get();
  ASSERT_TRUE(slot);
  auto& show = GameLinks::Get().showGameOverRecommend;
  ASSERT_TRUE(show);
  for (int i = 0; i < 3; ++i) show(true);
  auto widgets = slot->GetComponentsInChildren<CrossPromotionWidget>(true);
  ASSERT_EQ(widgets.size(), 1u);
  EXPECT_TRUE(widgets[0]->isShowUI);
  show(false);
  EXPECT_FALSE(widgets[0]->isShowUI);
  EXPECT_FALSE(widgets[0]->mainPartObj.get()->activeSelf());
}

TEST_F(PromotionRun, AServerFailingEveryRequestLeavesNoWidgetAndNoPartialFile) {
  for (const char* failure : {"500", "cut"}) {
    SCOPED_TRACE(failure);
    const bool cut = std::string(failure) == "cut";
    Launch("money");  // a fresh install: the cross-promotion client starts with the app
    eng->settings().Set("crosspromo.server.fail_status", cut ? "0" : failure);
    eng->settings().Set("crosspromo.server.cut_body", cut ? "true" : "false");
    scenes::LinkCrossPromotionStart();
    CrossPromotionSdk::Instance();
    ASSERT_TRUE(WaitWall([&] {
      auto* sdk = CrossPromotionSdk::InstanceIfMade();
      return sdk && sdk->infosLoaded() && FileDownloadTask::downloadingUrls().empty();
    }, 15));
    EXPECT_GE(host::CrossPromotionHost::Current()->server()->requestCount(), 4);
    PastTheWelcome();
    BackHome();
    eng->RunSeconds(1);
    EXPECT_FALSE(Visible("mainPartObj"));
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(FileDownloadTask::CacheDir(), ec) || ec) << FileDownloadTask::CacheDir();
    // The game goes on.
    ASSERT_TRUE(Click("playBtn"));
    ASSERT_TRUE(InScene("GameScene", 5));
    EXPECT_TRUE(StickOne());
    TearDown();
  }
}

}  // namespace
}  // namespace e2e
