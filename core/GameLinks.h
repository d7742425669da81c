#pragma once
// Calls from the game scene into parts of the app that are built elsewhere and not linked into the
// game core yet (shop, settings, lucky draw, cross-promotion, rating, money effects, the daily
// reward panel). Each slot is a placeholder until its part lands: empty, it does the least that keeps
// a game running (no ad ready, no reward, panels that close at once). The part's module sets its
// slot at start-up; the game core never depends on how the part is built.
#include <functional>
#include <string>

struct GameLinks {
  // KnifeShop.ShowShop, SettingUI.ShowUI
  std::function<void()> openShop;
  std::function<void()> openSettings;
  // LuckyDrawMenu: before leaving for the lucky draw / home (sDeafultPage = 0; sFirstShow >= 0)
  std::function<void()> prepareLuckyDrawFromGame;
  std::function<void()> prepareHomeFromGame;
  // MainMenu.IsShowRecommend, CrossPromotionWidget.UpdateUI(2) / HideObj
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
