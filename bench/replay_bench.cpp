// How fast a recorded session replays: a bot session of 20 money-mode stages (with lost lives,
// continues and their rewarded ads) is recorded once, then replayed by the program as an operator
// would run it. Reported as game seconds per wall second (`realtime_ratio`, target 100 or more;
// real time itself, 1.0, is the baseline), measured around the whole replay process (start-up,
// log reading and checks included).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Knife() { return std::string(KNIFE_BINARY_DIR_BENCH) + "/knife --headless --quiet "; }

bool RunCapture(const std::string& cmd, std::string* out) {
  std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  int st = pclose(p);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

void BM_ReplayTwentyStages(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("KNIFE_REMOTE_IDS_URL", "", 1);
  fs::path dir = fs::temp_directory_path() / ("knife-replay-bench-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string log = (dir / "session.log").string(), out;
  if (!RunCapture(Knife() + "--autoplay --mode money --stages 20 --continues --lose-every 4 --seed 3 --save-dir " +
                      (dir / "save").string() + " --record " + log,
                  &out)) {
    state.SkipWithError(("recording failed: " + out).c_str());
    return;
  }
  std::smatch m;
  double simSeconds = 0;
  if (std::regex_search(out, m, std::regex("run: frames=\\d+ sim_s=([0-9.]+)"))) simSeconds = std::stod(m[1].str());
  double wall = 0;
  bool matched = true;
  for (auto _ : state) {
    std::string r;
    auto t0 = std::chrono::steady_clock::now();
    bool ok = RunCapture(Knife() + "--replay " + log, &r);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    matched = matched && ok && r.find("match=1") != std::string::npos;
  }
  fs::remove_all(dir);
  if (!matched) state.SkipWithError("a replay did not match its recording");
  state.counters["sim_seconds"] = simSeconds;
  state.counters["realtime_ratio"] = wall > 0 ? simSeconds * double(state.iterations()) / wall : 0;
}
BENCHMARK(BM_ReplayTwentyStages)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
