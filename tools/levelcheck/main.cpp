// Level check: lets the bot play one stage of every normal template with every one of its layouts
// (and every boss look on the boss stages) and reports the pairs it could not clear.
//
//   levelcheck [--first N] [--count N] [--seed S] [--verbose]
//   levelcheck --curve CSV [--stages N] [--seeds N]
//
// Prints one "levelcheck: FAIL ..." line per failure and a "levelcheck: runs=N failures=N ..."
// total (the game's own debug lines only with --verbose; warnings always). Exits 0 when
// everything was cleared, 1 when something was not, 2 on bad arguments.
//
// With --curve it measures the difficulty curve instead: for stages 1..N (default 60), a few
// seeds each (default 7), the aiming bot's time and the lives a blind tapper loses, as CSV
// (tools/levelcheck/curve.py draws it).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "core/AutoPlayer.h"
#include "core/LevelData.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "host/RegisterAll.h"
#include "rewards/DataMgr.h"
#include "scenes/GameScene.h"
#include "services/GameMain.h"

namespace {

bool ParseInt(const char* s, long long* out) {
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  if (!s[0] || *end) return false;
  *out = v;
  return true;
}

int Usage(const char* argv0) {
  std::fprintf(stderr, "usage: %s [--first N] [--count N] [--seed S] [--verbose] | --curve CSV [--stages N] [--seeds N]\n",
               argv0);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long long first = 0, count = -1, seed = 1, curveStages = 60, curveSeeds = 7;
  bool verbose = false;
  std::string curve;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--verbose") {
      verbose = true;
      continue;
    }
    if (a == "--curve" && i + 1 < argc) {
      curve = argv[++i];
      continue;
    }
    long long* target = a == "--first"    ? &first
                        : a == "--count"  ? &count
                        : a == "--seed"   ? &seed
                        : a == "--stages" ? &curveStages
                        : a == "--seeds"  ? &curveSeeds
                                          : nullptr;
    if (!target || i + 1 >= argc || !ParseInt(argv[i + 1], target)) return Usage(argv[0]);
    ++i;
  }
  if (first < 0 || seed < 0 || curveStages < 1 || curveSeeds < 1) return Usage(argv[0]);

  engine::LOG_ENABLED = verbose;

  engine::EngineConfig cfg;
  cfg.backend = engine::Backend::None;
  cfg.seed = uint64_t(seed);  // a fresh save directory each run: no saved progress leaks in
  engine::Engine eng(cfg);
  host::RegisterAll(eng);
  scenes::RegisterGameScene();
  // Money-free play: a stage's outcome depends only on the target and the throws, not on how
  // the cash-reward stand-in answers.
  GameMain::IsCommonUser = true;
  DataMgr::Init();  // the reward tables the bootstrap would load: each stage looks its row up
  engine::Random::Global().Seed(uint64_t(seed));

  auto data = LevelData::Default();
  if (!data || data->circleTemplates.empty()) {
    std::fprintf(stderr, "levelcheck: no level data loaded\n");
    return 1;
  }
  std::printf("levelcheck: %zu normal templates, %zu boss looks\n", data->circleTemplates.size(),
              data->newBossTemplates.size());
  std::fflush(stdout);

  if (!curve.empty()) {
    std::ofstream csv(curve);
    if (!csv) {
      std::fprintf(stderr, "levelcheck: cannot write %s\n", curve.c_str());
      return 1;
    }
    core::RunDifficultyCurve(eng, csv, int(curveStages), int(curveSeeds));
    std::printf("levelcheck: difficulty curve of %lld stages x %lld seeds -> %s\n", curveStages, curveSeeds, curve.c_str());
    // Whole blind games from stage 1, one line at the end of the file.
    std::vector<int> reached = core::RunBlindGames(eng, int(curveSeeds) * 3);
    csv << "# blind games from stage 1 ended on stages:";
    for (int r : reached) csv << " " << r;
    csv << "\n";
    return csv ? 0 : 1;
  }

  auto wall0 = std::chrono::steady_clock::now();
  core::LevelCheckResult r = core::RunLevelCheck(eng, std::cout, int(first), int(count));
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  std::cout << "levelcheck: " << (r.failures == 0 && r.runs > 0 ? "all cleared" : "NOT all cleared") << " ("
            << r.runs - r.failures << " of " << r.runs << " in " << wall << " s wall)" << std::endl;
  return r.failures == 0 && r.runs > 0 ? 0 : 1;
}
