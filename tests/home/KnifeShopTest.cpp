// The knife shop: unlocking for apples, the random unlock behind a rewarded ad, cell clicks, and the
// counter of unlocked knives.
#include "ads/AdsHelper.h"
#include "ads/AdsManager.h"
#include "core/Knife.h"
#include "host/MaxSdkHost.h"
#include "tests/home/HomeFixture.h"

using namespace engine;

namespace {

class KnifeShopTest : public hometest::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    SetMode("apple");
    LoadHome();
    // The pointer belongs to the home screen just loaded. A test that calls MakeEngine and
    // LoadHome again has to fetch KnifeShop::intance anew before using it.
    shop = KnifeShop::intance;
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->shopItems.size(), size_t(20));
  }
  void Open() {
    ASSERT_TRUE(Click("shopBtn"));
    ASSERT_TRUE(shop->IsShowing());
  }
  // Selects a cell directly, without a click, so a test can put any cell, locked or not, under the
  // unlock button. UpdateUI then brings the rest of the shop in line with the selection.
  void Select(int i) {
    ASSERT_NE(shop->ItemAt(i), nullptr);
    shop->ItemAt(i)->SetSelected(true);
    shop->UpdateUI();
  }
  std::string Counter() const { return shop->unlockKnifeCounterLbl->text(); }
  bool PreviewShown(const CompRef<Image>& img) const { return img && img->gameObject()->activeSelf(); }

  KnifeShop* shop = nullptr;
};

TEST_F(KnifeShopTest, FreshInstallHasOnlyKnifeZeroChosenAndUnlocked) {
  EXPECT_TRUE(ShopItem::IsUnlocked(0));
  // Knife 0 counts as unlocked without a stored key, so a fresh install needs nothing written
  // first.
  EXPECT_FALSE(PlayerPrefs::HasKey("KnifeUnlock_0"));
  EXPECT_FALSE(ShopItem::IsUnlocked(1));
  EXPECT_EQ(Counter(), "1/20");
  EXPECT_TRUE(shop->ItemAt(0)->selected());
  EXPECT_EQ(GameManager::selectedKnifeTemplate, KnifeTemplate::Shop(0));
  // Locked cells show their lock overlay; knife 0 does not.
  EXPECT_FALSE(shop->ItemAt(0)->knifeImage->transform().GetChild(0)->gameObject()->activeSelf());
  EXPECT_TRUE(shop->ItemAt(5)->knifeImage->transform().GetChild(0)->gameObject()->activeSelf());
}

TEST_F(KnifeShopTest, StoredChoiceThatIsNoUnlockedKnifeFallsBackToKnifeZero) {
  // One value above the range 0..19, one below it, and one inside it whose knife is still locked.
  // Each is stored before LoadHome, because the choice is checked while the home screen starts.
  for (int stored : {57, -3, 5}) {
    MakeEngine(Backend::None, 540, 960);
    SetMode("apple");
    PlayerPrefs::SetInt(GameManager::kSelectedKnifeKey, stored);
    LoadHome();
    ASSERT_NE(KnifeShop::intance, nullptr);
    EXPECT_EQ(GameManager::SelectedKnifeIndex(), 0) << stored;
    EXPECT_TRUE(KnifeShop::intance->ItemAt(0)->selected());
    EXPECT_EQ(GameManager::selectedKnifeTemplate, KnifeTemplate::Shop(0));
  }
}

TEST_F(KnifeShopTest, UnlockForApples) {
  struct Case {
    int apples;
    int selected;       // the cell selected when the button is pressed
    bool preUnlocked;   // that knife is already unlocked
    std::string toast;  // "" = the purchase goes through
  };
  // The price is 250 apples, so 249 and 250 sit on either side of it. The first row fails both
  // conditions, and its toast shows which one is tested first.
  const Case cases[] = {
      {249, 0, true, "Opps! Don't have enough apples"},  // the apple test comes first
      {249, 7, false, "Opps! Don't have enough apples"},
      {300, 0, true, "It's already unlocked!"},
      {250, 7, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("apples " + std::to_string(c.apples) + " knife " + std::to_string(c.selected));
    MakeEngine(Backend::None, 540, 960);
    SetMode("apple");
    LoadHome();
    shop = KnifeShop::intance;
    ASSERT_NE(shop, nullptr);
    GameManager::SetApple(c.apples);
    Open();
    Select(c.selected);
    // Checks the row's own premise before the click, so a wrong starting state is not mistaken for
    // a wrong purchase.
    ASSERT_EQ(ShopItem::IsUnlocked(c.selected), c.preUnlocked);
    ASSERT_TRUE(Click("unlockNowBtn"));
    EXPECT_EQ(ToastText(), c.toast);
    if (c.toast.empty()) {
      EXPECT_EQ(GameManager::Apple(), 0);
      EXPECT_TRUE(ShopItem::IsUnlocked(c.selected));
      EXPECT_EQ(GameManager::SelectedKnifeIndex(), c.selected);
      EXPECT_EQ(GameManager::selectedKnifeTemplate, KnifeTemplate::Shop(c.selected));
      // Knife 0 plus the one just bought.
      EXPECT_EQ(Counter(), "2/20");
      EXPECT_FALSE(shop->ItemAt(c.selected)->knifeImage->transform().GetChild(0)->gameObject()->activeSelf());
    } else {
      // A refused purchase leaves the apples, the lock and the chosen knife as they were.
      EXPECT_EQ(GameManager::Apple(), c.apples);
      EXPECT_EQ(ShopItem::IsUnlocked(c.selected), c.preUnlocked);
      EXPECT_EQ(GameManager::SelectedKnifeIndex(), 0);
    }
  }
}

TEST_F(KnifeShopTest, LockedCellChangesThePreviewButNotTheChosenKnife) {
  Open();
  // Cells are named by index, so this clicks knife 4, which is still locked.
  ASSERT_TRUE(Click("4"));
  EXPECT_TRUE(shop->ItemAt(4)->selected());
  EXPECT_FALSE(shop->ItemAt(0)->selected());
  EXPECT_TRUE(PreviewShown(shop->selectedKnifeImageLock));
  EXPECT_FALSE(PreviewShown(shop->selectedKnifeImageUnlock));
  EXPECT_EQ(shop->selectedKnifeImageLock->sprite, Assets::LoadSprite(KnifeTemplate::Shop(4)->sprite));
  // The highlighted cell and the knife used in play are separate states; only a click on an
  // unlocked cell moves both.
  EXPECT_EQ(GameManager::SelectedKnifeIndex(), 0);
  EXPECT_TRUE(shop->IsShowing());

  // An unlocked cell becomes the chosen knife; clicking it again closes the shop.
  ShopItem::SetUnlocked(6, true);
  ASSERT_TRUE(Click("6"));
  EXPECT_EQ(GameManager::SelectedKnifeIndex(), 6);
  EXPECT_TRUE(PreviewShown(shop->selectedKnifeImageUnlock));
  EXPECT_TRUE(shop->IsShowing());
  ASSERT_TRUE(Click("6"));
  EXPECT_FALSE(shop->IsShowing());
  // The home screen's knives follow the chosen one.
  EXPECT_EQ(MainMenu::intance->selectedKnifeImage->sprite, Assets::LoadSprite(KnifeTemplate::Shop(6)->sprite));
}

TEST_F(KnifeShopTest, RandomUnlockOfTheLastLockedKnife) {
  // Unlocks 1 to 18, which with knife 0 makes 19. Knife 19 is then the only candidate, so the
  // random draw has a known result.
  for (int i = 1; i < 19; ++i) ShopItem::SetUnlocked(i, true);
  Open();
  shop->UpdateUI();
  ASSERT_EQ(Counter(), "19/20");
  // Started directly, which leaves the rewarded ad out of this test.
  shop->DoUnlockRandomKnife();
  EXPECT_TRUE(shop->IsUnLockIng());

  // While it runs the shop refuses clicks, closing and both unlock buttons.
  eng->RunFrames(2);
  EXPECT_TRUE(shop->ItemAt(19)->selected());
  // Knife 19 is selected and locked, and 1000 apples would cover its price, so only the running
  // unlock can be what stops the purchase.
  GameManager::SetApple(1000);
  ASSERT_TRUE(Click("unlockNowBtn"));
  EXPECT_EQ(GameManager::Apple(), 1000);
  shop->CloseShop();
  EXPECT_TRUE(shop->IsShowing());
  // Knife 3 is unlocked and would normally be chosen by a click, so the selection staying on 19
  // shows that the click was refused.
  ASSERT_TRUE(Click("3"));
  EXPECT_TRUE(shop->ItemAt(19)->selected());

  // Two highlights 0.2 s apart, then the unlock.
  Seconds(0.25);
  EXPECT_TRUE(shop->IsUnLockIng());
  EXPECT_FALSE(ShopItem::IsUnlocked(19));
  Seconds(0.25);
  EXPECT_FALSE(shop->IsUnLockIng());
  EXPECT_TRUE(ShopItem::IsUnlocked(19));
  EXPECT_EQ(GameManager::SelectedKnifeIndex(), 19);
  EXPECT_EQ(Counter(), "20/20");
  // With nothing left to unlock, the random button disappears and the apple button stays visible
  // but takes no clicks.
  EXPECT_FALSE(shop->unlockRandomBtn->gameObject()->activeSelf());
  EXPECT_FALSE(shop->unlockNowBtn->interactable);
  EXPECT_EQ(GameManager::Apple(), 1000);  // no apples are spent

  auto stats = Stats("knife_skin_get");
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats[0]["args"][3], "19");  // tab: unlocked knives - 1
}

TEST_F(KnifeShopTest, RandomUnlockWaitsForAWatchedRewardedAd) {
  Open();
  // No ad has loaded yet.
  ASSERT_TRUE(Click("unlockRandomBtn"));
  EXPECT_EQ(ToastText(), "Sorry.no videos.Please try later.");
  EXPECT_FALSE(shop->IsUnLockIng());

  host::MaxSdkHost* sdk = host::MaxSdkHost::Current();
  ASSERT_NE(sdk, nullptr);
  // Asks the ads manager afresh on each call, so the same condition serves for the first ad and
  // for the one that must load after it.
  auto adReady = [&] {
    return CommonCode::AdsManager::instance()->isRewardedVideoValid(AdsHelper::ADMOB_REWARDVIDEO_ID());
  };
  ASSERT_TRUE(eng->RunUntil(adReady, 10));

  // Closed before its countdown ends: no reward, nothing unlocked.
  ASSERT_TRUE(Click("unlockRandomBtn"));
  ASSERT_EQ(sdk->showing(), host::MaxSdkHost::Kind::Rewarded);
  sdk->CloseAd();
  // Gives a late reward callback time to arrive; checking right after the close could miss an
  // unlock that starts a moment later.
  Seconds(1.5);
  EXPECT_FALSE(shop->IsUnLockIng());
  EXPECT_EQ(shop->UnlockedCount(), 1);

  // Watched to the end: one random locked knife is unlocked and chosen.
  ASSERT_TRUE(eng->RunUntil(adReady, 10));
  ASSERT_TRUE(Click("unlockRandomBtn"));
  ASSERT_EQ(sdk->showing(), host::MaxSdkHost::Kind::Rewarded);
  // Closing counts as watched only once the countdown has reached zero, so the test waits for that
  // before it calls CloseAd.
  ASSERT_TRUE(eng->RunUntil([&] { return sdk->SecondsLeft() <= 0; }, 30));
  sdk->CloseAd();
  ASSERT_TRUE(eng->RunUntil([&] { return shop->IsUnLockIng(); }, 3));
  // The unlock ends by itself after its highlights, so the test waits for the flag to drop instead
  // of for a fixed time.
  ASSERT_TRUE(eng->RunUntil([&] { return !shop->IsUnLockIng(); }, 30));
  EXPECT_EQ(shop->UnlockedCount(), 2);
  // Knife 0 was unlocked from the start and cannot be drawn, so any other index proves that the
  // choice moved to the new knife.
  EXPECT_NE(GameManager::SelectedKnifeIndex(), 0);
  EXPECT_TRUE(ShopItem::IsUnlocked(GameManager::SelectedKnifeIndex()));
}

}  // namespace
