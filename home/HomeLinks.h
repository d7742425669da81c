#pragma once
// Calls from the home menu into parts of the app that are built in their own modules and may not
// be linked in yet: the lucky draw (its scene's process-wide page and first-show flag, and the
// random pick of a game), the cross-promotion widget and the home video. An empty slot answers as
// the app does without that part: no lucky draw to open, no widget, no video.
#include "shell/Link.h"

namespace engine {
class GameObject;
}

struct HomeLinks {
  // LuckyDrawMenu.sFirstShow: -1 at start, 0 once the player left a game through its home button
  // while it was -1, 1 once the lucky-draw scene has opened.
  Link<int()> luckyDrawFirstShow{"LuckyDrawMenu.sFirstShow"};
  // LuckyDrawMenu.sDeafultPage = page (0 slot machine, 1 spin wheel, 2 scratch cards).
  Link<void(int page)> setLuckyDrawDefaultPage{"LuckyDrawMenu.sDeafultPage"};
  // LuckyDrawCtrl.GetRandomGameType(): a page, or -1 when the picked game has no plays left.
  Link<int()> getRandomGameType{"LuckyDrawCtrl.GetRandomGameType"};

  // The cross-promotion widget on the home screen: built under the home canvas, then shown with a
  // show type (CrossPromotionWidget.UpdateUI) or hidden (HideObj).
  Link<engine::GameObject*(engine::GameObject* canvas)> makeRecommendObj{"CrossPromotionWidget (home)"};
  Link<void(engine::GameObject* widget, int showType)> recommendUpdateUI{"CrossPromotionWidget.UpdateUI"};
  Link<void(engine::GameObject* widget)> recommendHide{"CrossPromotionWidget.HideObj"};

  // The home video: built under the home canvas; shown when VideoCtrl.IsShowVideo() is true.
  Link<engine::GameObject*(engine::GameObject* canvas)> makeVideoAdObj{"VideoCtrl (home video)"};
  Link<bool()> isShowVideo{"VideoCtrl.IsShowVideo"};

  static HomeLinks& Get() {
    static HomeLinks links;
    return links;
  }
};
