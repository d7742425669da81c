#pragma once
// Fills the home menu's and the game-over panel's cross-promotion slots (the widget, the home
// video panel) and the bootstrap's cross-promotion start.
namespace scenes {
void LinkHomePromotion();
void LinkGameOverPromotion();
// GameMain starts the cross-promotion client (the program and whole-app tests; scene tests leave
// it to the widget's first use).
void LinkCrossPromotionStart();
}  // namespace scenes
