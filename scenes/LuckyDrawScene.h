#pragma once
// "LuckyDrawScene" (build index 2): the slot machine, the spin wheel and the scratch cards as three
// tabs, with the money panel, the reward panel and the scene's sounds, laid out as an editor would.
namespace scenes {
// Registers the builder and connects the parts that call into the lucky draw: the bootstrap's day
// checks, the home menu's lucky-draw group and random draw, and the game-over panel's button.
void RegisterLuckyDrawScene();
void BuildLuckyDrawScene();
}  // namespace scenes
