#pragma once
// Calls from the home menu into parts of the app that are built in their own modules and may not
// be linked in yet: the lucky draw (its scene's process-wide page and first-show flag, and the
// random pick of a game), the cross-promotion widget and the home video. An empty slot answers as
// the app does without that part: no lucky draw to open, no widget, no video.
#include <functional>

namespace engine {
class GameObject;
}

struct HomeLinks {
  // LuckyDrawMenu.sFirstShow: -1 at start, 0 once the player left a game through its home button
  // while it was -1, 1 once the lucky-draw scene has opened.
  std::function<int()> luckyDrawFirstShow;
  // LuckyDrawMenu.sDeafultPage = page (0 slot machine, 1 spin wheel, 2 scratch cards).
  std::function<void(int page)> setLuckyDrawDefaultPage;
  // LuckyDrawCtrl.GetRandomGameType(): a page, or -1 when the picked game has no plays left.
  std::function<int()> getRandomGameType;

  // The cross-promotion widget on the home screen: built under the home canvas, then shown with a
  // show type (CrossPromotionWidget.UpdateUI) or hidden (HideObj).
  std::function<engine::GameObject*(engine::GameObject* canvas)> makeRecommendObj;
  std::function<void(engine::GameObject* widget, int showType)> recommendUpdateUI;
  std::function<void(engine::GameObject* widget)> recommendHide;

  // The home video: built under the home canvas; shown when VideoCtrl.IsShowVideo() is true.
  std::function<engine::GameObject*(engine::GameObject* canvas)> makeVideoAdObj;
  std::function<bool()> isShowVideo;

  static HomeLinks& Get() {
    static HomeLinks links;
    return links;
  }
};
