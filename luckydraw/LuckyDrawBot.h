#pragma once
// The bot that plays the lucky draw as a player would:
//
//   knife --headless --autoplay --luckydraw [--seed S]
//
// It opens the scene, uses every slot-machine play and every spin of the wheel (sitting out the
// rewarded ad where a play asks for one), scratches every card it may with real strokes of the
// pointer (unlocking more with an ad when the allowance is used), confirms each prize, and prints
//   luckydraw: lhj=N zzp=N ggk=N prizes=N cash=X coins=N wall_s=X
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine { class Engine; }

struct LuckyDrawBotStats {
  int lhj = 0;     // slot-machine spins played
  int zzp = 0;     // wheel spins played
  int ggk = 0;     // cards scratched and collected
  int prizes = 0;  // reward panels confirmed
  std::vector<int> prizeRows;  // the row of each prize shown, in order
  double simSeconds = 0;
  bool finished = false;
  bool timedOut = false;
};

class LuckyDrawBot : public engine::Component {
 public:
  static LuckyDrawBot* current;
  LuckyDrawBotStats stats;
  double maxSimSeconds = 1500;
  // Games to play: 0 slot machine, 1 wheel, 2 scratch cards (all three by default).
  std::vector<int> games = {0, 1, 2};

  static LuckyDrawBot* Start(engine::Engine& e);
  static bool Finished() { return current && current->stats.finished; }
  // The summary line, with the run's wall time.
  static std::string Summary(double wallSeconds);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Track();
  bool HandleOverlays(double now);
  // The slot machine (part 0) or the wheel (part 1): opens its tab, then presses start while plays
  // are left and a prize is drawn.
  void PlayCounted(double now, int part);
  void PlayCards(double now);
  void NextGame();
  void PlanStroke();

  size_t game_ = 0;
  double next_ = 0;
  double rewardSeen_ = -1;
  bool slotWasSpinning_ = false, wheelWasSpinning_ = false, rewardWasShown_ = false;
  int usedCards_ = -1;
  int adTries_ = 0;
  int lastRest_ = -1;
  std::vector<engine::Vec2> stroke_;  // canvas points still to draw
  size_t strokeAt_ = 0;
  int strokes_ = 0;
  double doneAt_ = -1;
};
