#pragma once
// Calls from the game scene into parts of the app that live in modules of their own (shop,
// settings, rating, lucky draw, cross-promotion, the daily card and the money effects). Each
// module sets its slots when it is linked in (the home module when its scene is registered, the
// rewards module when the game scene is built); an empty slot does the least that keeps a game
// running: no panel opens, no widget, no lucky draw. Each slot is a placeholder until its part lands: empty, it does the least that keeps
// a game running (no ad ready, no reward, panels that close at once). The part's module sets its
// slot at start-up; the game core never depends on how the part is built.
#include <functional>
#include <string>

struct GameLinks {
  // LuckyDrawMenu: before leaving for the lucky draw / home (sDeafultPage = 0; sFirstShow >= 0)
  std::function<void()> prepareLuckyDrawFromGame;
  std::function<void()> prepareHomeFromGame;
  // KnifeShop.ShowShop, SettingUI.ShowUI
  std::function<void()> openShop;
  std::function<void()> openSettings;
  // MainMenu.IsShowRecommend, CrossPromotionWidget.UpdateUI(2) (true) / HideObj (false)
  std::function<bool()> isShowRecommend;
  std::function<void(bool show)> showGameOverRecommend;
  // RatingPanel.IsShouldShowPanel(false), and showing the top bar's rating panel
  std::function<bool()> isShouldShowRatingPanel;
  std::function<void()> showRatingPanel;
  // The game-over panel's daily reward panel: shown and refreshed (DailyRewardCtrl.UpdateUI)
  std::function<void()> refreshDailyRewardPanel;
  // MoneyEffect.ShowGetMoneyEffect(local amount) and MoneyEffect.ShowFlyEffect(local amount, type)
  std::function<void(float local)> showGetMoneyEffect;
  std::function<void(float local, int moneyType)> showFlyEffect;

  static GameLinks& Get() {
    static GameLinks links;
    return links;
  }
};
