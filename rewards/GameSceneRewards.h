#pragma once
// The reward pieces of the game scene in one call for its builder: the daily reward panel inside
// the game-over view, the small money effect that pops up over the target for each paid apple,
// and the big one that flies the stage's money into the top bar. The builder hands them to the
// game-scene controller, which calls them directly.
#include "engine/Object.h"

class DailyRewardCtrl;
class MoneyEffect;

struct GameSceneRewards {
  DailyRewardCtrl* daily = nullptr;  // the game-over view's panel (hidden until game over)
  MoneyEffect* small = nullptr;      // one paid apple
  MoneyEffect* big = nullptr;        // the stage's money flying home

  // `canvas`: the scene's canvas; `gameOverView`: the game-over panel the daily card sits in;
  // `dailyOffset`: the card's place in that view.
  static GameSceneRewards Attach(engine::GameObject* canvas, engine::GameObject* gameOverView,
                                 engine::Vec2 dailyOffset = {0, -260});
};
