// The home scene with the real game scene around it: a scripted visit to the shop and the gift,
// a game, the shop and settings from the game-over panel, and the way back home.
#include "host/MaxSdkHost.h"
#include "core/GamePlayManager.h"
#include "core/Knife.h"
#include "engine/Texture.h"
#include "home/SettingUI.h"
#include "scenes/GameScene.h"
#include "tests/home/HomeFixture.h"

using namespace engine;

namespace {

class HomeFlowTest : public hometest::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    scenes::RegisterGameScene();
    SetMode("apple");
  }
  bool InScene(const std::string& name, double maxSeconds = 3) {
    return eng->RunUntil([&] { return eng->scenes().activeScene() == name; }, maxSeconds);
  }
};

TEST_F(HomeFlowTest, ShopGiftGameAndBackHome) {
  LoadHome();
  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScript::Parse(R"(
    0.2 click shopBtn
    0.6 click 0          # the chosen knife again: closes the shop
    1.0 click giftButton
    3.5 click playBtn
  )",
                                 &script, &error))
      << error;
  InputScript::Play(*eng, script);
  Seconds(1.3);
  EXPECT_FALSE(KnifeShop::intance->IsShowing());
  int apples = GameManager::Apple();
  EXPECT_GE(apples, 40);
  ASSERT_TRUE(InScene("GameScene", 5));
  EXPECT_EQ(KnifeShop::intance, nullptr);  // the home scene's shop went with it
  ASSERT_NE(GamePlayManager::instance, nullptr);

  // From the game-over panel: the shop and the settings open over the game.
  Seconds(0.5);
  GamePlayManager::instance->ShowGameOverPopup();
  eng->RunFrames(3);
  ShopItem::SetUnlocked(2, true);
  // The game-over panel may come with an interstitial: close it as a player would.
  if (host::MaxSdkHost* sdk = host::MaxSdkHost::Current(); sdk && sdk->showing() != host::MaxSdkHost::Kind::None) {
    sdk->CloseAd();
    Seconds(1);
  }
  ASSERT_TRUE(Click("shopBtn"));
  ASSERT_NE(KnifeShop::intance, nullptr);
  EXPECT_TRUE(KnifeShop::intance->IsShowing());
  ASSERT_TRUE(Click("2"));
  EXPECT_EQ(GameManager::SelectedKnifeIndex(), 2);
  EXPECT_EQ(GameManager::selectedKnifeTemplate, KnifeTemplate::Shop(2));
  ASSERT_TRUE(Click("2"));
  EXPECT_FALSE(KnifeShop::intance->IsShowing());
  ASSERT_TRUE(Click("settingsBtn"));
  ASSERT_NE(SettingUI::intance, nullptr);
  EXPECT_TRUE(SettingUI::intance->IsShowing());
  ASSERT_TRUE(Click("CloseBtn"));
  EXPECT_FALSE(SettingUI::intance->IsShowing());

  // Home again: a fresh menu and shop, with the knife chosen in the game.
  ASSERT_TRUE(Click("homeBtn"));
  ASSERT_TRUE(InScene("HomeScene"));
  eng->RunFrames(3);
  ASSERT_NE(MainMenu::intance, nullptr);
  ASSERT_NE(KnifeShop::intance, nullptr);
  EXPECT_TRUE(KnifeShop::intance->ItemAt(2)->selected());
  EXPECT_EQ(MainMenu::intance->selectedKnifeImage->sprite, Assets::LoadSprite(KnifeTemplate::Shop(2)->sprite));
  EXPECT_EQ(GameManager::Apple(), apples);
}

}  // namespace
