#pragma once
// Calls from the game core up to the modules above it (the home menu's shop, settings, rating panel
// and cross-promotion widget, and the lucky draw). The scene builders fill them when they register
// their scenes; the game core never includes those modules. A call nothing registered is logged
// once and does the least that keeps a game running: no panel opens, no widget, no lucky draw.
#include "shell/Link.h"

struct GameLinks {
  // LuckyDrawMenu: before leaving for the lucky draw / home (sDeafultPage = 0; sFirstShow >= 0)
  Link<void()> prepareLuckyDrawFromGame{"LuckyDrawMenu (leaving a game for the lucky draw)"};
  Link<void()> prepareHomeFromGame{"LuckyDrawMenu (leaving a game for home)"};
  // KnifeShop.ShowShop, SettingUI.ShowUI
  Link<void()> openShop{"KnifeShop.ShowShop"};
  Link<void()> openSettings{"SettingUI.ShowUI"};
  // MainMenu.IsShowRecommend, CrossPromotionWidget.UpdateUI(2) (true) / HideObj (false)
  Link<bool()> isShowRecommend{"MainMenu.IsShowRecommend"};
  Link<void(bool show)> showGameOverRecommend{"CrossPromotionWidget (game over)"};
  // RatingPanel.IsShouldShowPanel(false), and showing the top bar's rating panel
  Link<bool()> isShouldShowRatingPanel{"RatingPanel.IsShouldShowPanel"};
  Link<void()> showRatingPanel{"RatingPanel (game over)"};

  // The one table; emptied whenever an engine starts, so each run's scenes register their own.
  static GameLinks& Get();
};
