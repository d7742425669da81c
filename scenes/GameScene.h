#pragma once
// "GameScene" (build index 1): the game. Its builder lays the scene out as an editor would have:
// camera, backgrounds, the target's and the knife's spawn points, the HUD, the continue offer and
// the game-over panel, and the controller wired to all of them.
namespace scenes {
// Registers the builder with the engine's scene list (the app calls it once at start-up).
void RegisterGameScene();
// Builds the scene's objects into the current world (what loading "GameScene" runs).
void BuildGameScene();
}  // namespace scenes
