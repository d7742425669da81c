#pragma once
// What the command line asks of a run, and the run itself.
#include <cstdint>
#include <string>

namespace app {

struct Options {
  bool headless = false;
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
  int width = 540, height = 960;
  bool quiet = false;
  bool listNames = false;  // print what can be clicked when the run ends
};

int Run(const Options& opt);

}  // namespace app
