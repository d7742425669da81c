#pragma once
// What the command line asks of a run, and the run itself.
#include <cstdint>
#include <string>

namespace app {

struct Options {
  bool headless = false;
  bool realtime = false;   // a headless run paced to the wall clock like a window
  long long frames = -1;   // -1 = no frame limit
  double seconds = -1;     // -1 = no time limit
  std::string scene;
  std::string screenshot;
  std::string saveDir;
  std::string settingsFile;
  uint64_t seed = 0;
  std::string inputFile;
  std::string mode;        // "", "apple" or "money"
  bool autoplay = false;
  int stages = 1;
  bool continues = false;
  int loseEvery = 0;       // the bot plays to lose every N stages
  bool luckydraw = false;  // with autoplay: the bot plays the lucky draw
  bool stagesGiven = false;  // --stages was given (with --luckydraw: stages after the draw)
  int width = 540, height = 960;
  bool quiet = false;
  std::string recordFile;  // --record: write a session log of this run
  std::string replayFile;  // --replay: play a session log back
  std::string verifyFile;  // --verify: check a session's paid stages against --save-dir's ledger
  std::string serverUrl;   // --server: with --verify, against that install's account on a reward server
  bool listNames = false;  // print what can be clicked when the run ends
};

int Run(const Options& opt);

}  // namespace app
