#pragma once
// "HomeScene" (build index 0): the home menu. Its builder lays the scene out as an editor would
// have: the bootstrap on first start, the top bar, the menu, the knife shop, settings, the
// newcomer guide, the daily reward and first-reward panels, toasts and the screen fader.
namespace scenes {
// Registers the builder with the engine's scene list and connects the home parts the game scene
// calls (shop, settings, rating panel); the app calls it once at start-up.
void RegisterHomeScene();
// Builds the scene's objects into the current world (what loading "HomeScene" runs).
void BuildHomeScene();
}  // namespace scenes
