#pragma once
// The knife shop: a grid of every knife skin, the selected knife shown large, and two ways to
// unlock a knife (250 apples for the selected one, or a rewarded ad for a random locked one).
// The shop owns the list of knife templates, which is also where the game finds the knife to
// throw. Which knives are unlocked lives only in the preference store ("KnifeUnlock_" + index)
// and is read afresh on every query, so nothing here can drift from what is stored.
#include <memory>
#include <string>
#include <vector>

#include "core/Templates.h"
#include "engine/Audio.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "shell/Link.h"

struct KnifeTemplate;
class KnifeShop;

// One cell of the grid.
class ShopItem : public engine::Component {
 public:
  static constexpr const char* kUnlockKeyPrefix = "KnifeUnlock_";

  int index = 0;
  // The knife picture; its mask and its first child (the lock overlay) are on while it is locked.
  engine::CompRef<engine::Image> knifeImage;
  engine::CompRef<engine::Image> bgImage;      // shown while not selected
  engine::CompRef<engine::Image> selectIamge;  // shown while selected
  std::shared_ptr<engine::AudioClip> unlockKnifesfx, lockKnifesfx, confirmKnifeSfx;
  engine::CompRef<KnifeShop> shopRef;
  std::shared_ptr<const KnifeTemplate> knifeRef;

  // Knife 0 is always unlocked; knife i > 0 when "KnifeUnlock_i" holds 1.
  static bool IsUnlocked(int index);
  static void SetUnlocked(int index, bool on);
  bool KnifeUnlock() const { return IsUnlocked(index); }
  void SetKnifeUnlock(bool on) { SetUnlocked(index, on); }

  bool selected() const;
  // true first deselects the shop's current cell and makes this one the selected cell.
  void SetSelected(bool on);

  void setup(int i, KnifeShop* shop);
  // Re-applies the locked look (mask and lock overlay) from the stored state.
  void UpdateUIColor();
  void OnClick();

  // Fits a knife picture in a 140 x 130 box without enlarging it.
  static void AdaptSpr(engine::Image* img);

 protected:
  void Start() override;

 private:
  bool bound_ = false;
};

class KnifeShop : public engine::Component {
 public:
  static KnifeShop* intance;
  static engine::CompRef<ShopItem> selectedItem;

  // Calls up to the home menu that opens the shop, registered by the menu when it wakes.
  struct Links {
    Link<void(const std::shared_ptr<engine::Sprite>&)> showChosenKnife{"MainMenu.ShowChosenKnife"};
  };
  static Links& links();

  std::vector<std::shared_ptr<const KnifeTemplate>> shopKnifeList;
  std::vector<engine::CompRef<ShopItem>> shopItems;
  int UnlockPrice = 250;
  bool unlockingRandom = false;

  engine::ObjRef shopUIParent;  // the panel
  engine::ObjRef bg;            // its backdrop
  ObjectTemplate cellTemplate;  // builds one ShopItem cell under a parent
  engine::ObjRef shopPageContent;
  engine::CompRef<engine::Text> unlockKnifeCounterLbl;
  engine::CompRef<engine::Button> unlockNowBtn, unlockRandomBtn;
  engine::CompRef<engine::Image> selectedKnifeImageUnlock, selectedKnifeImageUnlock2, selectedKnifeImageLock;
  std::shared_ptr<engine::AudioClip> onUnlocksfx, RandomUnlockSfx;
  engine::CompRef<engine::Text> appleLbl;  // the apples to spend, in the title band (may be unset)

  // Builds the shop (hidden) under `canvas`, as the scenes lay it out.
  static KnifeShop* Create(engine::GameObject* canvas);
  // The game's 20 skins in shop order.
  static std::vector<std::shared_ptr<const KnifeTemplate>> DefaultKnifeList();

  void SetupShop();
  void ShowShop();
  void CloseShop();
  void UpdateUI();
  void UnlockKnife();
  void UnlockRandomKnife();
  void DoUnlockRandomKnife();
  bool IsUnLockIng() const { return unlockingRandom; }
  // Knives unlocked now (knife 0 included).
  int UnlockedCount() const;
  ShopItem* ItemAt(int i) const;
  bool IsShowing() const;
  // True while the grid is being built (its first selection is silent).
  bool building() const { return building_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Routine RandomUnlockRoutine();
  void PlaySfx(const std::shared_ptr<engine::AudioClip>& clip);
  void Register();
  bool setUp_ = false;
  bool building_ = false;
};
