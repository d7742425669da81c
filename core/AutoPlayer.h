#pragma once
// The bot that plays the game as a player would: it watches the target turn and the knives stuck
// in it, and taps when the knife it throws will land in a free gap; it answers the continue offer
// (accepting only when allowed to), picks a skin when one is offered, and stops after a number of
// cleared stages or at the game-over panel.
//
//   knife --headless --autoplay --stages 100 [--seed S] [--continues]
//
// prints, as its last line,
//   autoplay: stages_cleared=N lives_lost=N continues=N knives=N sim_s=X wall_s=X game_over=0|1
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace engine { class Engine; }
class Circle;
class Knife;

namespace core {

// Physics steps a knife thrown now flies before its blade reaches the target's rim (the physics
// integrates velocity first); what the bot and the tests aim by.
int StepsToRim(const Circle& c, const Knife& k);

struct AutoplayOptions {
  int stages = 1;           // stop after this many cleared stages
  bool continues = false;   // accept continue offers (watch the ad)
  double maxSimSeconds = 0; // give up after this much game time (0: 90 s a stage, plus a minute)
  // Every this many stages (0: never) the bot throws into stuck knives until the game is over,
  // so runs see lost lives, the continue offer and its rewarded ad.
  int loseEvery = 0;
  // Above 0: the bot does not look at all. It taps at a steady beat of this many seconds, as a
  // player who never aims would (a beat with no knife standing ready is lost), so a run shows
  // what a stage costs someone who does not aim.
  double blindTapSeconds = 0;
};

struct AutoplayStats {
  int stagesCleared = 0;
  int livesLost = 0;
  int continues = 0;
  int knives = 0;      // knives thrown
  double simSeconds = 0;
  double wallSeconds = 0;
  bool gameOver = false;  // the game-over panel was reached
  bool finished = false;  // done: stages cleared, game over, or out of time
  bool timedOut = false;
};

// The bot as a component on a kept object (it survives scene loads).
class AutoPlayer : public engine::Component {
 public:
  AutoplayOptions options;
  AutoplayStats stats;

  // The running bot, or null.
  static AutoPlayer* current;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Track();
  void HandlePanels();
  void ConsiderThrow();
  double startTime_ = -1;
  int lastStage_ = 0;
  int lastLife_ = -1;
  bool wasGameOver_ = false;
  double nextPanelAction_ = 0;
  double adSeenAt_ = -1;  // when the ad on screen appeared
  double waitingSince_ = -1;
  int knifeSeen_ = 0;
  int lostOnStage_ = 0;  // the last stage on which the bot played to lose
  double nextBeat_ = -1;  // blind taps: when the next beat falls
};

// Adds the bot to a running engine (the app calls it for --autoplay). The bot starts playing once
// "GameScene" is loaded; load it first (or let the bot press play on the home menu).
AutoPlayer* StartAutoplay(engine::Engine& e, const AutoplayOptions& options);
// True once the bot has finished (false when no bot runs).
bool AutoplayFinished();
// The bot's summary line ("autoplay: ..."), with the wall time of the run.
std::string AutoplaySummary(double wallSeconds);
// Loads "GameScene", plays until the bot is done and returns what it did (tests, benchmarks, the
// level check).
AutoplayStats RunAutoplay(engine::Engine& e, const AutoplayOptions& options);

// Level check: for every normal template and every layout (and every boss look), starts a game at
// a stage that uses it and lets the bot play that stage. Writes one line per failure and a total
// to `out`; returns the number of template/layout pairs that could not be cleared.
struct LevelCheckResult {
  int runs = 0;
  int failures = 0;
  int livesLost = 0;
  std::vector<std::string> failed;  // "Wood12 layout 7 (stage 12): ..."
};
// `first` and `count` pick a run of normal templates (count -1: to the end).
LevelCheckResult RunLevelCheck(engine::Engine& e, std::ostream& out, int first = 0, int count = -1);

// The difficulty curve: for each stage 1..`stages`, `seeds` games started at that stage (layout and
// boss look as a game draws them), once with the aiming bot and once with blind taps every
// `blindTapSeconds`. Writes CSV to `csv`: one row per stage and seed,
//   stage,seed,bot_seconds,bot_cleared,bot_lives_lost,blind_lives_lost,blind_cleared
// where bot_seconds is the game time the bot took from the target's entrance to the next stage.
void RunDifficultyCurve(engine::Engine& e, std::ostream& csv, int stages, int seeds, double blindTapSeconds = 0.5);
// Whole games of blind taps from stage 1 (three lives, no continue): the stage each of `seeds`
// games ended on, as a game of someone who never aims would.
std::vector<int> RunBlindGames(engine::Engine& e, int seeds, double blindTapSeconds = 0.5);

}  // namespace core
