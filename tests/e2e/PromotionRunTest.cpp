// The cross-promotion widget in the whole app, from the home menu, against the host stand-in's
// own HTTP server: a promoted picture, then a video in play, a tap that records the click and
// opens the link; and a server that fails every request, with which the game runs on without a
// widget and without a partial file in the cache.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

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
  // Frames at wall-clock pace: the promo server and the host's list answer run on real time.
  bool WaitWall(const std::function<bool()>& pred, double seconds) {
    return testutil::StepUntilWall(*eng, pred, seconds, std::chrono::milliseconds(2));
  }
  bool AllDownloaded() {
    auto* sdk = CrossPromotionSdk::InstanceIfMade();
    if (!sdk || !sdk->infosLoaded() || sdk->infos().empty()) return false;
    for (auto& i : sdk->infos())
      if (!i->isDownLoadFinish) return false;
    return true;
  }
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
