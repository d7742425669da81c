#pragma once
// The simulator checked against the game: the bot plays the real game scene a number of stages a
// day for some days, on the same seeds, and the stage money it was paid is set beside what the
// simulator pays its "bot" player model for the same days and stage counts.
#include <cstdio>

#include "tools/economy/Simulator.h"

namespace economy {

struct BotComparison {
  double realStageMoney = 0, simStageMoney = 0;  // US dollars, all seeds and days
  long long realPieces = 0, realHits = 0, realStages = 0;
  long long simPieces = 0, simHits = 0, simStages = 0;
  double differencePercent() const {
    return realStageMoney > 0 ? 100.0 * (simStageMoney - realStageMoney) / realStageMoney : 0.0;
  }
};

// `o.players` seeds, `o.days` days, `stages` stages a day; the simulator side uses the model named
// "bot". False (with a message) when the model is missing or a game run fails.
bool CompareWithBot(const Options& o, int stages, BotComparison* out, std::string* error);
// Runs the comparison and prints it.
bool CompareWithBot(const Options& o, int stages, std::FILE* report);

}  // namespace economy
