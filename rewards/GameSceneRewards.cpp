/*
 * Builds the reward pieces of the game scene and returns them as plain pointers; without a canvas
 * all three stay null.
 */
#include "rewards/GameSceneRewards.h"

#include "engine/Log.h"
#include "engine/UI.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/MoneyEffect.h"
#include "shell/TopBar.h"

using namespace engine;

GameSceneRewards GameSceneRewards::Attach(GameObject* canvas, GameObject* gameOverView, Vec2 dailyOffset) {
  GameSceneRewards r;
  if (!canvas) {
    Log::warn("game scene rewards: no canvas");
    return r;
  }
  // Without a game-over view the daily panel goes straight onto the canvas.
  GameObject* parent = gameOverView ? gameOverView : canvas;
  r.daily = DailyRewardCtrl::Create(parent, DailyRewardCtrl::Style::Embedded);
  if (auto* rt = r.daily->GetComponent<RectTransform>()) rt->anchoredPosition = dailyOffset;

  GameObject* target = TopBar::BalanceTarget();
  if (!target) target = UI::CreateElement("balanceTarget", canvas, {10, 10}, {-380, -90}, {0.5f, 1});
  // With no target this effect can only play in place; a flight would log a warning and stop.
  r.small = MoneyEffect::Create(canvas, "moneyEffect", {0, 420}, nullptr);
  r.big = MoneyEffect::Create(canvas, "moneyBigEffect", {0, 120}, target);
  // The flying total lands on the top bar, so it draws above it.
  auto* cv = r.big->gameObject()->AddComponent<Canvas>();
  cv->overrideSorting = true;
  cv->sortingOrder = 60;

  return r;
}
