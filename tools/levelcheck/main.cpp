// Level check: lets the bot play one stage of every normal template with every one of its layouts
// (and every boss look on the boss stages) and reports the pairs it could not clear.
//
//   levelcheck [--first N] [--count N] [--seed S] [--jobs N] [--verbose]
//   levelcheck --curve CSV [--stages N] [--seeds N]
//
// Prints one "levelcheck: FAIL ..." line per failure and a "levelcheck: runs=N failures=N ..."
// total (the game's own debug lines only with --verbose; warnings always). Exits 0 when
// everything was cleared, 1 when something was not, 2 on bad arguments.
//
// Templates are played in worker processes (--jobs, all cores by default). Each template starts
// from a fresh engine seeded with --seed, so what is printed (in template order) does not depend
// on how many workers there are or which one played what.
//
// With --curve it measures the difficulty curve instead: for stages 1..N (default 60), a few
// seeds each (default 7), the aiming bot's time and the lives a blind tapper loses, as CSV
// (tools/levelcheck/curve.py draws it).
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/AutoPlayer.h"
#include "core/LevelData.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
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
  std::fprintf(stderr,
               "usage: %s [--first N] [--count N] [--seed S] [--jobs N] [--verbose] | --curve CSV [--stages N] [--seeds N]\n",
               argv0);
  return 2;
}

// What one template's layouts came to.
struct TemplateResult {
  bool reported = false;
  int runs = 0, livesLost = 0;
  std::vector<std::string> failed;
};

// An engine as the bot's stages need it, with nothing saved before.
std::unique_ptr<engine::Engine> MakeEngine(uint64_t seed) {
  engine::EngineConfig cfg;
  cfg.backend = engine::Backend::None;
  cfg.seed = seed;
  cfg.memoryStore = true;  // no saved progress leaks in, and nothing to write to disk
  auto eng = std::make_unique<engine::Engine>(cfg);
  // Money-free play pays nothing: the cash-reward stand-in keeps its ledger in memory.
  eng->settings().Set("brivo.ledger_file", ":memory:");
  host::RegisterAll(*eng);
  scenes::RegisterGameScene();
  // Money-free play: a stage's outcome depends only on the target and the throws, not on how
  // the cash-reward stand-in answers.
  GameMain::IsCommonUser = true;
  DataMgr::Init();  // the reward tables the bootstrap would load: each stage looks its row up
  engine::Random::Global().Seed(seed);
  return eng;
}

TemplateResult CheckTemplate(int index, uint64_t seed) {
  auto eng = MakeEngine(seed);
  std::ostringstream ignored;  // the per-template total; the tool prints its own
  core::LevelCheckResult r = core::RunLevelCheck(*eng, ignored, index, 1);
  TemplateResult t;
  t.reported = true;
  t.runs = r.runs;
  t.livesLost = r.livesLost;
  t.failed = r.failed;
  return t;
}

// A worker's report of one template: "T index runs livesLost failures" and one "F text" a failure.
std::string Encode(int index, const TemplateResult& t) {
  std::string s = "T " + std::to_string(index) + " " + std::to_string(t.runs) + " " + std::to_string(t.livesLost) +
                  " " + std::to_string(t.failed.size()) + "\n";
  for (const std::string& f : t.failed) s += "F " + f + "\n";
  return s;
}

void Decode(const std::string& text, std::map<int, TemplateResult>* out) {
  std::istringstream in(text);
  std::string line;
  TemplateResult* cur = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("T ", 0) == 0) {
      std::istringstream f(line.substr(2));
      int index = -1, runs = 0, lives = 0;
      size_t n = 0;
      if (!(f >> index >> runs >> lives >> n)) continue;
      cur = &(*out)[index];
      cur->reported = true;
      cur->runs = runs;
      cur->livesLost = lives;
    } else if (line.rfind("F ", 0) == 0 && cur) {
      cur->failed.push_back(line.substr(2));
    }
  }
}

bool WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Plays `todo` in `jobs` forked workers that take the next template as they become free.
// Templates whose worker ended before reporting them stay unreported.
std::map<int, TemplateResult> RunInWorkers(const std::vector<int>& todo, int jobs, uint64_t seed) {
  std::map<int, TemplateResult> results;
  void* mem = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) {
    std::perror("levelcheck: mmap");
    return results;
  }
  auto* next = new (mem) std::atomic<int>(0);
  std::vector<pid_t> pids;
  std::vector<int> fds;
  std::vector<std::string> texts;
  std::cout.flush();
  for (int w = 0; w < jobs; ++w) {
    int p[2];
    if (::pipe(p) != 0) {
      std::perror("levelcheck: pipe");
      break;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
      std::perror("levelcheck: fork");
      ::close(p[0]);
      ::close(p[1]);
      break;
    }
    if (pid == 0) {
      ::close(p[0]);
      for (int fd : fds) ::close(fd);
      for (;;) {
        int k = next->fetch_add(1);
        if (k >= int(todo.size())) break;
        if (!WriteAll(p[1], Encode(todo[size_t(k)], CheckTemplate(todo[size_t(k)], seed)))) ::_exit(3);
      }
      ::close(p[1]);
      std::fflush(nullptr);
      ::_exit(0);
    }
    ::close(p[1]);
    pids.push_back(pid);
    fds.push_back(p[0]);
    texts.emplace_back();
  }
  // Read every pipe as it fills, so no worker waits on a full one.
  std::vector<pollfd> polls;
  for (int fd : fds) polls.push_back({fd, POLLIN, 0});
  size_t open = fds.size();
  while (open > 0) {
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      std::perror("levelcheck: poll");
      break;
    }
    for (size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].fd < 0 || !(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = ::read(polls[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        texts[i].append(buf, size_t(n));
        continue;
      }
      ::close(polls[i].fd);
      polls[i].fd = -1;
      --open;
    }
  }
  for (size_t i = 0; i < pids.size(); ++i) {
    int status = 0;
    while (::waitpid(pids[i], &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      std::fprintf(stderr, "levelcheck: worker %zu ended with status %d\n", i, status);
    Decode(texts[i], &results);
  }
  ::munmap(mem, sizeof(std::atomic<int>));
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  long long first = 0, count = -1, seed = 1, jobs = 0, curveStages = 60, curveSeeds = 7;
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
    long long* target = a == "--first"   ? &first
                        : a == "--count" ? &count
                        : a == "--seed"  ? &seed
                        : a == "--jobs"  ? &jobs
                        : a == "--stages" ? &curveStages
                        : a == "--seeds" ? &curveSeeds
                                         : nullptr;
    if (!target || i + 1 >= argc || !ParseInt(argv[i + 1], target)) return Usage(argv[0]);
    ++i;
  }
  if (first < 0 || seed < 0 || jobs < 0 || jobs > 1024 || curveStages < 1 || curveSeeds < 1) return Usage(argv[0]);
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());

  engine::LOG_ENABLED = verbose;

  // Read before any worker starts, and before any engine (and its threads) exists.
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
    auto eng = MakeEngine(uint64_t(seed));
    core::RunDifficultyCurve(*eng, csv, int(curveStages), int(curveSeeds));
    std::printf("levelcheck: difficulty curve of %lld stages x %lld seeds -> %s\n", curveStages, curveSeeds, curve.c_str());
    // Whole blind games from stage 1, one line at the end of the file.
    std::vector<int> reached = core::RunBlindGames(*eng, int(curveSeeds) * 3);
    csv << "# blind games from stage 1 ended on stages:";
    for (int r : reached) csv << " " << r;
    csv << "\n";
    return csv ? 0 : 1;
  }

  const int templates = int(data->circleTemplates.size());
  const int end = count < 0 ? templates : int(std::min<long long>(templates, first + count));
  std::vector<int> todo;
  for (long long i = first; i < end; ++i) todo.push_back(int(i));

  auto wall0 = std::chrono::steady_clock::now();
  std::map<int, TemplateResult> results;
  if (jobs <= 1 || todo.size() <= 1) {
    for (int i : todo) results[i] = CheckTemplate(i, uint64_t(seed));
  } else {
    results = RunInWorkers(todo, int(std::min<size_t>(size_t(jobs), todo.size())), uint64_t(seed));
  }
  int runs = 0, failures = 0, livesLost = 0;
  for (int i : todo) {
    const TemplateResult& t = results[i];
    if (!t.reported) {
      std::cout << "levelcheck: FAIL " << data->circleTemplates[size_t(i)].name << ": its worker ended before reporting\n";
      ++failures;
      continue;
    }
    runs += t.runs;
    livesLost += t.livesLost;
    failures += int(t.failed.size());
    for (const std::string& f : t.failed) std::cout << "levelcheck: FAIL " << f << "\n";
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  std::cout << "levelcheck: runs=" << runs << " failures=" << failures << " lives_lost=" << livesLost << "\n";
  std::cout << "levelcheck: " << (failures == 0 && runs > 0 ? "all cleared" : "NOT all cleared") << " ("
            << runs - failures << " of " << runs << " in " << wall << " s wall)" << std::endl;
  return failures == 0 && runs > 0 ? 0 : 1;
}
