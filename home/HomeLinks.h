#pragma once
// Calls from the home menu that its scene wiring fills: the lucky draw's random pick of a game
// (filled by the lucky-draw scene builder, so a test can choose the pick), the cross-promotion
// widget and the home video. Nothing registered answers as the app does without that part: no
// random draw, no widget, no video.
#include "shell/Link.h"

namespace engine {
class GameObject;
}

struct HomeLinks {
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

  // The one table; emptied whenever an engine starts, so each run's scenes register their own.
  static HomeLinks& Get();
};
