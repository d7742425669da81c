#pragma once
// The economy simulator: simulated players play day after day through the game's own reward rules
// (stage money pieces, level reward types, the daily progress state, daily and first rewards,
// the lucky draw) against the cash-reward stand-in and its ledger, in process, with no scene and
// no drawing, on a clock the simulator moves. What a stage holds (its template, layout and money
// pieces) comes from the real level data; which pieces a player hits, how far a game goes and
// what else the player does come from a player model.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace economy {

// One kind of player, as the models file describes it.
struct PlayerModel {
  std::string name;
  double share = 1;               // fraction of the simulated players of this kind
  int sessionsMin = 1, sessionsMax = 1;  // games a day
  int stagesMin = 5, stagesMax = 5;      // stages a game goes before the player stops (if not lost first)
  double pieceHit = 0.5;          // chance that a money piece on the target is cut
  double stageLoss = 0.1;         // chance that a stage is lost (the game is over unless continued)
  double adRate = 0.5;            // chance of watching the rewarded ad that continues a lost game
  double luckyDraw = 0.5;         // chance a day of playing the lucky draw
  double dailyClaim = 1;          // chance of claiming the daily reward cells that are lit, after a game
  double firstReward = 1;         // chance of collecting the first reward on the first day
  double quitChance = 0.02;       // chance, at the end of each day, of never playing again
};

// Reads the models file: {"models": [{"name": ..., ...}, ...]}. False with a message on a bad file.
bool LoadModels(const std::string& path, std::vector<PlayerModel>* out, std::string* error);
bool ParseModels(const std::string& text, std::vector<PlayerModel>* out, std::string* error);

// One player's day.
struct DayRow {
  int player = 0;
  int type = 0;  // index into the models
  int day = 0;   // 1-based
  bool active = false;
  int sessions = 0, stages = 0, pieces = 0, hits = 0, ads = 0;
  int stageEvents = 0, events62 = 0, events63 = 0, luckyEvents = 0;
  double stagePay = 0, dailyPay = 0, firstPay = 0, luckyPay = 0;  // US dollars credited that day
  double balance = 0;  // US balance at the end of the day
  double pay() const { return stagePay + dailyPay + firstPay + luckyPay; }
};

struct Options {
  int players = 100;
  int days = 30;
  uint64_t seed = 1;
  std::vector<PlayerModel> models;
  int jobs = 1;         // worker processes (players are shared out among them)
  std::string scratch;  // a directory for the workers' results (default: a temporary one)
  // Every player of this model (index), when >= 0, instead of the shares.
  int onlyModel = -1;
  // Stages a day for every game, when > 0 (the bot comparison), instead of the model's range.
  int fixedStages = 0;
};

// The kind of player number `player` is (by the models' shares, spread evenly over the players).
int ModelOf(const Options& o, int player);

// Runs one player through all days on the engine it makes; appends one row a day.
void RunPlayer(const Options& o, int player, std::vector<DayRow>* rows);
// The memory the rows of one run may take (the tool refuses larger sizes).
constexpr double kMaxRowBytes = 2.0 * double(1 << 30);
// Runs every player (in `jobs` worker processes when more than one); rows ordered by player, day.
// The scratch directory it makes is removed however the run ends, also on SIGINT, SIGTERM or
// SIGHUP (the workers are stopped first).
bool Run(const Options& o, std::vector<DayRow>* rows, std::string* error);

// Reward events by what pays them.
enum class Source { Stage, Daily, First, Lucky };
Source SourceOf(int event);

struct Summary {
  int players = 0, days = 0;
  long long playerDays = 0, activeDays = 0;
  double payMean = 0, payMedian = 0, payP90 = 0, payP99 = 0;  // US a player a day, over days played
  double total = 0, stage = 0, daily = 0, first = 0, lucky = 0;
  long long stageEvents = 0, events62 = 0, events63 = 0;
  double maxBalance = 0;
  // Per player kind.
  struct Type {
    std::string name;
    int players = 0;
    double meanFinal = 0, maxBalance = 0;
    int maxBalanceDay = 0;      // first day the highest balance of the kind was reached
    int reached10 = 0, reached15 = 0, reachedCeiling = 0;   // players
    double days10 = 0, days15 = 0, daysCeiling = 0;         // median day of reaching it (0: nobody)
  };
  std::vector<Type> types;
};
Summary Summarize(const Options& o, const std::vector<DayRow>& rows);
std::string FormatSummary(const Options& o, const Summary& s);

// The CSV of rows: one line a player and day, with a header line.
bool WriteCsv(const std::string& path, const Options& o, const std::vector<DayRow>& rows, std::string* error);

constexpr double kCeiling = 17.9;

}  // namespace economy
