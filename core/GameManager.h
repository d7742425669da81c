#pragma once
// The player's state, reachable from every scene. Two kinds of value live here:
//   - in-game values kept only in memory (score, stage, game-over flag), which the game-scene
//     controller resets at the start of every game;
//   - persistent values that read and write the preference store on every access (nothing is
//     cached, so a value set in one scene is what the next scene reads).
#include <memory>

#include "engine/Clock.h"
#include "engine/Object.h"

struct KnifeTemplate;

class GameManager : public engine::Component {
 public:
  // Preference keys (the store already holds players' values under these names).
  static constexpr const char* kHighScoreKey = "Player's HighScore";
  static constexpr const char* kAppleKey = "Player's Apple";
  static constexpr const char* kMoneyKey = "Player's Money";
  static constexpr const char* kSelectedKnifeKey = "SelectedKnifeIndex";
  static constexpr const char* kSoundKey = "GameSound";
  static constexpr const char* kVibrationKey = "GameVibration";
  static constexpr const char* kMusicKey = "GameMusic";
  static constexpr const char* kNextGiftKey = "LastBonusTime";

  // True once the last life of a game is lost: no knife is thrown or made, and a knife that sticks
  // neither counts towards the stage nor finishes it.
  static bool isGameOver;
  // The skin the shop has selected; the game throws it when set.
  static std::shared_ptr<const KnifeTemplate> selectedKnifeTemplate;

  // Knives stuck during the current game. Setting it refreshes the game HUD when a game runs.
  static int score();
  static void SetScore(int v);
  // Current stage, 1-based during a game; every fifth stage is a boss stage.
  static int Stage();
  static void SetStage(int v);

  static int HighScore();
  static void SetHighScore(int v);
  // Apples collected in money-free mode; setting it also redraws the top bar's apple count.
  static int Apple();
  static void SetApple(int v);
  static float Money();
  static void SetMoney(float v);
  static int SelectedKnifeIndex();
  static void SetSelectedKnifeIndex(int v);
  // Switches read as on exactly when the stored number is 1 (absent reads as on).
  static bool Sound();
  static void SetSound(bool on);
  static bool Vibration();
  static void SetVibration(bool on);
  // The music switch, apart from the effects' sound switch (a player may want one without the
  // other).
  static bool Music();
  static void SetMusic(bool on);
  // Stored as a file-time count in text; an absent or unreadable value reads as "now".
  static engine::DateTime NextGiftTime();
  static void SetNextGiftTime(engine::DateTime t);
  // Seconds until the next gift (zero or negative when it is due).
  static double RemendingTimeSpanForGift();
  static bool GiftAvalible();

  // The camera's view in world units: visible height and width; 0 without a main camera.
  static float ScreenHeight();
  static float ScreenWidth();
  // Width of the play area, world units: the screen's, but never wider than a 9:16 phone's of
  // the same height, so on tablets and in landscape windows the target keeps its phone size and
  // stays clear of the HUD above it.
  static float PlayWidth();

 private:
  static int _score;
  static int _stage;
  static const bool resetRegistered_;  // its initialiser registers the reset of the fields above
};
