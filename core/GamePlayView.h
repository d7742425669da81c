#pragma once
// The game scene's panels, built on the stage controller's fields as a scene editor would have
// laid them out: the HUD (score, stage row, knives left, the money on the target, boss banners),
// the continue offer, and the game-over panel with its daily card and money effects.
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"

class BGCtrl;
class GamePlayManager;

namespace core {

// Where the target sits in the world (the camera's view is 10 units tall, the target where the
// background's light is brightest): the money panel on the target is anchored there.
inline constexpr engine::Vec2 kCirclePoint{0, 1.4f};

void BuildHud(GamePlayManager* gm, engine::GameObject* canvas);
void BuildContinue(GamePlayManager* gm, engine::GameObject* popups);
void BuildGameOver(GamePlayManager* gm, engine::GameObject* popups);

// A background whose picture turns to the boss one on boss stages (a world sprite or a UI image).
BGCtrl* AttachBackground(engine::GameObject* obj, const std::string& normal, const std::string& boss);

}  // namespace core
