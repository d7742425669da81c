// The widget and the home video panel: what is shown, when, and what is counted and reported.
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "engine/Audio.h"
#include "engine/Prefs.h"
#include "engine/UI.h"
#include "engine/UIControls.h"
#include "engine/UIGraphics.h"
#include "engine/Video.h"
#include "promo/CrossPromotionWidget.h"
#include "promo/WebTasks.h"
#include "tests/promo/PromoClientFixture.h"

namespace {

using nlohmann::json;
using engine::PlayerPrefs::GetInt;

class WidgetTest : public promotest::PromoClientTest {
 protected:
  void SetUp() override {
    PromoClientTest::SetUp();
    eng->settings().Set("crosspromo.available", "false");
    canvas = engine::UI::CreateCanvas("canvas");
    widget = CrossPromotionWidget::Make(canvas, "recommendObj");
  }
  void Feed(std::vector<json> entries) {
    CrossPromotionSdk::Instance()->TestConfig(List(entries));
    ASSERT_TRUE(Pump([&] { return AllDownloaded(); }));
  }
  bool PartShown() { return widget->mainPartObj.get()->activeSelf(); }
  bool IconShown() { return widget->m_Icon.get()->gameObject()->activeSelf(); }
  std::vector<json> Stat103(const std::string& op) {
    std::vector<json> out;
    for (auto& e : Events("upload103Statistics"))
      if (e["args"][1] == op) out.push_back(e["args"]);
    return out;
  }
  engine::GameObject* canvas = nullptr;
  CrossPromotionWidget* widget = nullptr;
};

TEST_F(WidgetTest, APictureIsShownAndEveryDeliveryCountsOneImpression) {
  Feed({Entry("p", cdn() + "knife_master.png")});
  for (int round = 1; round <= 3; ++round) {
    widget->UpdateUI(2);
    ASSERT_TRUE(Pump([&] { return widget->mAdInfo != nullptr; }));
    EXPECT_TRUE(PartShown());
    EXPECT_TRUE(IconShown());
    EXPECT_EQ(widget->m_Icon.get()->texture, widget->mAdInfo->image);
    EXPECT_EQ(widget->m_InfoText.get()->text(), "Game p");
    EXPECT_EQ(widget->m_SloganText.get()->text(), "slogan p");
    EXPECT_EQ(GetInt("cross_show_count"), round);
  }
  auto shows = Stat103("cross_show");
  ASSERT_EQ(shows.size(), 3u);
  // The host takes the tab before the entrance.
  EXPECT_EQ(shows[2], (json{2176, "cross_show", "3", "2", "26"}));
}

TEST_F(WidgetTest, ALateDeliveryAfterHidingIsDropped) {
  Feed({Entry("p", cdn() + "knife_master.png")});
  widget->UpdateUI(2);  // the picture still has to be loaded from the cache file
  widget->HideObj();
  Pump([] { return false; }, 0.4);
  EXPECT_FALSE(PartShown());
  EXPECT_FALSE(widget->mAdInfo);
  EXPECT_EQ(GetInt("cross_show_count"), 0);
  // No ad at all: the widget hides itself.
  CrossPromotionSdk::Instance()->TestConfig(List({}));
  widget->UpdateUI(2);
  EXPECT_FALSE(widget->isShowUI);
  EXPECT_FALSE(PartShown());
}

// The first home visit of a launch asks before the client's list has come. The material is in the
// cache from an earlier launch, so the list makes it ready at once: the waiting widget shows it,
// once, however often the list comes; one the game hid meanwhile stays hidden.
TEST_F(WidgetTest, AWidgetAskedBeforeTheListArrivesShowsTheAdOnArrivalAndCountsItOnce) {
  const std::string url = cdn() + "knife_master.png";
  ASSERT_TRUE(CacheMaterial(url));
  eng->settings().Set("crosspromo.available", "true");
  eng->settings().Set("crosspromo.latency_seconds", "0.1");
  eng->settings().Set("crosspromo.list_text", List({Entry("p", "{cdn}/promo/knife_master.png")}));
  CrossPromotionWidget* hidden = CrossPromotionWidget::Make(canvas, "hiddenWidget");
  widget->UpdateUI(2);  // the client is made now and asks for its list
  hidden->UpdateUI(2);
  hidden->HideObj();
  ASSERT_FALSE(CrossPromotionSdk::Instance()->infosLoaded());
  EXPECT_FALSE(PartShown());
  ASSERT_TRUE(Pump([&] { return PartShown() && IconShown(); }, 3));
  EXPECT_EQ(widget->mAdInfo->id, "p");
  EXPECT_EQ(widget->m_InfoText.get()->text(), "Game p");
  // Every request made before the list came is answered by a list of its own.
  Pump([] { return false; }, 0.5);
  EXPECT_GE(Events("clientLoadInfos").size(), 2u);
  EXPECT_EQ(GetInt("cross_show_count"), 1);
  auto shows = Stat103("cross_show");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0], (json{2176, "cross_show", "1", "2", "26"}));
  EXPECT_FALSE(hidden->mainPartObj.get()->activeSelf());
  EXPECT_FALSE(hidden->mAdInfo);
}

TEST_F(WidgetTest, AVideoShowsItsFramesOnceTheFirstExistsWithSoundUnderTheSwitch) {
  Feed({Entry("v", cdn() + "spin_hero.mp4")});
  widget->UpdateUI(2);
  ASSERT_TRUE(widget->mAdInfo);  // the file is there: delivered at once
  engine::VideoPlayer* player = widget->m_VideoPlayer.get();
  EXPECT_TRUE(PartShown());
  EXPECT_FALSE(IconShown());  // no frame decoded yet
  EXPECT_FALSE(player->texture());
  ASSERT_TRUE(Pump([&] { return IconShown(); }));
  ASSERT_TRUE(player->texture());
  EXPECT_EQ(widget->m_Icon.get()->texture, player->texture());
  EXPECT_TRUE(player->isPlaying());
  engine::AudioSource* sound = player->audioSource.get();
  ASSERT_TRUE(sound);
  EXPECT_TRUE(sound->clip && sound->clip->lengthSeconds() > 1.5);
  GameManager::SetSound(false);
  eng->Step();
  EXPECT_TRUE(sound->mute);
  GameManager::SetSound(true);
  eng->Step();
  EXPECT_FALSE(sound->mute);
  // A picture next: the player stops and hides.
  CrossPromotionSdk::Instance()->TestConfig(List({Entry("p", cdn() + "knife_master.png")}));
  ASSERT_TRUE(Pump([&] { return AllDownloaded(); }));
  widget->UpdateUI(2);
  ASSERT_TRUE(Pump([&] { return widget->mAdInfo && widget->mAdInfo->id == "p"; }));
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(player->gameObject()->activeSelf());
}

TEST_F(WidgetTest, ATapRecordsTheClickAndOpensTheLink) {
  Feed({Entry("p", cdn() + "knife_master.png")});
  widget->OnIconClicked();  // nothing on show: nothing happens
  EXPECT_EQ(GetInt("cross_click_count"), 0);
  widget->UpdateUI(2);
  ASSERT_TRUE(Pump([&] { return widget->mAdInfo != nullptr; }));
  widget->OnIconClicked();
  EXPECT_EQ(GetInt("cross_click_count"), 1);
  EXPECT_EQ(promoHost->clicks(), std::vector<std::string>{"com.plov.gp"});
  ASSERT_FALSE(engine::Application::OpenedURLs().empty());
  EXPECT_EQ(engine::Application::OpenedURLs().back(), "https://play.google.com/store/apps/details?id=com.plov.gp");
  EXPECT_EQ(Stat103("cross_click").back(), (json{2176, "cross_click", "1", "2", "26"}));
}

class VideoPanelTest : public promotest::PromoClientTest {};

TEST_F(VideoPanelTest, SlogansSlideInTurnAndTheFirstTapReportsThree) {
  eng->settings().Set("promo.video_link", "https://example.com/knife-video");
  engine::GameObject* canvas = engine::UI::CreateCanvas("canvas");
  VideoCtrl* panel = VideoCtrl::Make(canvas);
  EXPECT_FALSE(panel->gameObject()->activeSelf());  // off until a scene switches it on
  panel->gameObject()->SetActive(true);
  engine::Text* lines[2] = {panel->m_TextList[0].get(), panel->m_TextList[1].get()};
  EXPECT_EQ(lines[0]->text(), "OMG!Gold rush here!");
  EXPECT_EQ(lines[0]->gameObject()->transform().localPosition(), (engine::Vec2{40, 0}));
  EXPECT_EQ(lines[1]->gameObject()->transform().localPosition(), (engine::Vec2{40, -70}));
  auto show = Events("upload103Statistics");
  ASSERT_EQ(show.size(), 1u);
  EXPECT_EQ(show[0]["args"], (json{2176, "knife_ad_show", "", "", "2"}));  // no home menu: placement 2

  // Every 5 s the other line slides in with the next slogan, over half a second.
  std::vector<std::string> seen;
  for (int change = 0; change < 5; ++change) {
    eng->RunUntil([] { return false; }, 5.0);
    int incoming = panel->nextIndex;
    seen.push_back(lines[incoming]->text());
    eng->RunUntil([] { return false; }, 0.6);
    EXPECT_NEAR(lines[incoming]->gameObject()->transform().localPosition().y, 0, 0.01);
    EXPECT_NEAR(lines[1 - incoming]->gameObject()->transform().localPosition().y, 70, 0.01);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Break everything in the way！", "My brain is just broken!",
                                            "10 % people reach LV100!", "OMG!Gold rush here!",
                                            "Break everything in the way！"}));

  // Enabled again: the first tap before any switch reports 3.
  panel->gameObject()->SetActive(false);
  panel->gameObject()->SetActive(true);
  panel->OnClick();
  EXPECT_EQ(engine::PlayerPrefs::GetInt("video_ad"), 1);
  auto clicks = Events("upload103Statistics");
  EXPECT_EQ(clicks.back()["args"], (json{2176, "knife_ad_click", "3", "", "2"}));
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_EQ(engine::Application::OpenedURLs().back(), "https://example.com/knife-video");
  EXPECT_FALSE(VideoCtrl::IsShowVideo());
}

}  // namespace
