#pragma once
// The scratch cards: the day's cards as a scrolling list of covers, the open card with its 3 x 3
// grid under the rub-off layer, the allowance of three cards renewed by a rewarded ad, and the
// pieces the reward panel shares (the art lookups of LDResCtrl and the digit renderer DigitSpr).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Templates.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class ScratchMask;

// Art of the lucky draw by the names the cards use.
class LDResCtrl : public engine::Component {
 public:
  static LDResCtrl* sInstance;
  static int GetThemeMainIcon(int theme);
  static std::vector<int> GetGreyIcon(int theme);
  // "cardIcon" + icon, "Card" + (theme + 1), the digits "0".."9" and the two separators.
  static std::shared_ptr<engine::Sprite> GetThemeIcon(int icon);
  static std::shared_ptr<engine::Sprite> GetThemeCard(int theme);
  static std::shared_ptr<engine::Sprite> GetDigit(char c);
  static std::shared_ptr<engine::Sprite> dotSpr();
  static std::shared_ptr<engine::Sprite> pointSpr();

 protected:
  void Awake() override { sInstance = this; }
  void OnDestroy() override {
    if (sInstance == this) sInstance = nullptr;
  }
};

// A number drawn with glyph sprites, 40 units apart, centred on the object's own position.
class DigitSpr : public engine::Component {
 public:
  static constexpr float kAdvance = 40;
  std::vector<engine::ObjRef> digitList;
  // Decimal form (0.4 -> "0", ".", "4").
  void SetNumber(float n);
  // Digits with a separator between groups of three from the right (1234 -> 1 , 2 3 4).
  void SetNumber(int n);
  // The glyph names shown, in order ("0", "point", "4", "dot"...), for tests.
  std::vector<std::string> Glyphs() const;

 private:
  void Clear();
  void Add(const std::shared_ptr<engine::Sprite>& s, const std::string& name);
  void Centre();
};

// A card's cover in the list (and above the open card).
class ThemeCard : public engine::Component {
 public:
  engine::CompRef<DigitSpr> digitObj;
  engine::ObjRef moneyIcon, coinIcon;
  engine::CompRef<engine::Image> cardImage, iconImage;
  int cardIndex = -1, rewardID = -1, faceID = 0, iconID = 0, themeID = 0;
  void UpdateInfo(int rewardIndex);
};

// The open card: nine cells under the rub-off layer.
class ScratchCard : public engine::Component {
 public:
  std::vector<engine::CompRef<engine::Image>> itemImages;  // row by row
  engine::CompRef<engine::RawImage> maskImage;
  engine::CompRef<ScratchMask> scratchMask;
  std::shared_ptr<engine::Sprite> coinSpr, moneySpr;
  std::vector<std::shared_ptr<engine::Sprite>> iconEffectSpr;  // middle cells, corner cells
  int rewardID = -1, cardIndex = -1;
  bool rewardCollected = false;
  engine::ObjRef rewardBGEffect;

  void SetRewards(const std::vector<int>& iconList, int rewardID, int cardid);
  // Collects the card once: the statistic, the reward panel, the card marked used.
  void ShowRewards();
  // The player has started: not collected and more than 10 pixels cleared.
  bool IsDoing() const;
  void FastDoing() { ShowRewards(); }
  // The grid as set (for tests): the entry of each cell.
  std::vector<int> cells;
};

class GGKPanel : public engine::Component {
 public:
  static GGKPanel* sInstance;
  static int scratchR;

  ObjectTemplate cloneCard;         // a cover (ThemeCard) under the list content
  ObjectTemplate cloneScratchCard;  // an open card (ScratchCard) under the open-card view
  engine::CompRef<engine::RectTransform> cardRoot;
  engine::CompRef<engine::ScrollRect> cardScrollRect;
  engine::ObjRef cardViewPart, actionViewPart;
  engine::CompRef<engine::Button> closeBtn;
  engine::CompRef<ThemeCard> actionShowCard;
  engine::ObjRef nextTimeCard;
  engine::CompRef<engine::Text> nextTimeText;
  engine::ObjRef unlockPanel;
  engine::CompRef<engine::Button> unlockBtn, thanksBtn;
  engine::ObjRef effectTipsObj;

  std::vector<engine::CompRef<ThemeCard>> cardList;
  std::vector<int> lastRewardList;
  engine::CompRef<ScratchCard> scratchCard;

  void UpdateList();
  void RefreshCardList();
  void OnClickCard(int cardIndex);
  // True while a card is open.
  bool IsSpin() const;
  void OnClickClose();
  void OnClickUnlock();
  // The covers shown, in list order.
  int ShownCovers() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ShowNextTime(bool show);
  engine::Routine NextTimeRoutine();
  engine::RoutineHandle nextTimeTimer_;
};
