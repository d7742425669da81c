#pragma once
// The lucky-draw screen, laid out as a scene editor would have saved it: the slot machine, the
// wheel and the scratch cards in the game area between the balance strip and the tab bar, the
// home button, and the reward panel on a canvas of its own.

class LDSoundCtrl;
class LuckyDrawMenu;

// The scene's sound player with the games' clips.
LDSoundCtrl* BuildLuckyDrawSounds();
// The canvases, the scene controller (not yet awake: its fields are set, it wakes when shown) and
// every panel it drives.
LuckyDrawMenu* BuildLuckyDrawMenu();
