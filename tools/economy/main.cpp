// economy --players N --days D [--seed S] [--models FILE] [--jobs J] [--no-plots] --out DIR
//
// Runs simulated players through the game's reward rules and the cash-reward stand-in, writes
// DIR/player_days.csv and DIR/summary.txt, prints the summary and draws the curves (PNG files in
// DIR, by tools/economy/plot.py with matplotlib).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <chrono>
#include <thread>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "tools/economy/BotCompare.h"
#include "tools/economy/Simulator.h"

// Turns the command line into one simulator run or one comparison with the bot. A full run keeps a
// fixed order, since each step needs the one before: make the output folder, check that the rows
// fit in memory, simulate, write the CSV, summarize, print and save the summary, then start the
// plot script on the folder. Bad options, models or output folders and oversized runs exit with 2,
// later failures with 1.
extern char** environ;

namespace {

const char* kUsage =
    "usage: economy --players N --days D [--seed S] [--models FILE] [--jobs J] [--no-plots] --out DIR\n"
    "       economy --compare-bot [--players N] [--days D] [--stages K] [--seed S] [--models FILE]\n"
    "  --players N     simulated players (default 100)\n"
    "  --days D        days each plays (default 30)\n"
    "  --seed S        seed of the run (default 1)\n"
    "  --models FILE   player models (default data/economy/players.json)\n"
    "  --jobs J        worker processes (default: one per core)\n"
    "  --no-plots      skip the PNG plots\n"
    "  --out DIR       where player_days.csv, summary.txt and the plots go\n"
    "  --compare-bot   the stage money of the bot model against the bot playing the real game\n"
    "                  (--stages K a day, default 20; --players N seeds, default 8; --days D, default 5)\n";

// Accepts one whole decimal number. The s[0] test rejects an empty argument, which strtoll alone
// would read as 0. A number too large for long long comes back as the largest one, so the caller's
// range check has to catch it.
bool ParseInt(const char* s, long long* out) {
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  if (!s[0] || *end) return false;
  *out = v;
  return true;
}

// Draws the plots: the script is run directly (no shell), with the output folder as its argument.
bool Plot(const std::string& dir) {
  std::string script = std::string(KNIFE_SOURCE_DIR) + "/tools/economy/plot.py";
  if (const char* s = std::getenv("KNIFE_ECONOMY_PLOT")) script = s;
  // The Debian interpreter, which python3-matplotlib belongs to (a python3 earlier on PATH, such as
  // a per-user one, may lack it); KNIFE_PYTHON names another.
  std::string py = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  if (const char* p = std::getenv("KNIFE_PYTHON"); p && *p) py = p;
  // No shell splits these strings, so a folder name with spaces stays one argument. The list must
  // end with a null pointer.
  char* argv[] = {py.data(), script.data(), const_cast<char*>(dir.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, py.c_str(), nullptr, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "economy: cannot run python3 for the plots\n");
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal and a nonzero exit both count as failure; WEXITSTATUS means something only
  // once WIFEXITED holds.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "economy: the plot script failed (is python3-matplotlib installed?)\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  economy::Options o;
  // hardware_concurrency may return 0 when the core count is unknown, hence at least one worker.
  o.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
  std::string models = engine::Paths::DataDir() + "/economy/players.json", out;
  bool plots = true, compare = false;
  int stages = 20;
  bool playersGiven = false, daysGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i onto the value it returns, so the loop does not read that value again as an option.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "economy: %s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    long long n = 0;
    // Both limits are inclusive. Every upper limit passed below is under the long long maximum, so
    // an overflowed number is rejected too.
    auto number = [&](long long lo, long long hi) {
      if (!ParseInt(value(), &n) || n < lo || n > hi) {
        std::fprintf(stderr, "economy: bad %s\n", a.c_str());
        std::exit(2);
      }
      return n;
    };
    if (a == "--players") { o.players = int(number(1, 10'000'000)); playersGiven = true; }
    else if (a == "--days") { o.days = int(number(1, 3650)); daysGiven = true; }
    else if (a == "--seed") o.seed = uint64_t(number(0, (1ll << 62)));
    else if (a == "--jobs") o.jobs = int(number(1, 1024));
    else if (a == "--stages") stages = int(number(1, 200));
    else if (a == "--models") models = value();
    else if (a == "--out") out = value();
    else if (a == "--no-plots") plots = false;
    else if (a == "--compare-bot") compare = true;
    else if (a == "--help" || a == "-h") { std::fputs(kUsage, stdout); return 0; }
    else { std::fprintf(stderr, "economy: unknown option %s\n%s", a.c_str(), kUsage); return 2; }
  }
  engine::Log::SetQuiet(true);
  std::string err;
  if (!economy::LoadModels(models, &o.models, &err)) {
    std::fprintf(stderr, "economy: %s\n", err.c_str());
    return 2;
  }
  // The comparison needs no --out, so it branches off before that check. Its smaller defaults
  // apply only where no value was given; the flags tell a typed --players 100 from the untouched
  // default of 100.
  if (compare) {
    if (!playersGiven) o.players = 8;
    if (!daysGiven) o.days = 5;
    return economy::CompareWithBot(o, stages, stdout) ? 0 : 1;
  }
  if (out.empty()) {
    std::fprintf(stderr, "economy: --out DIR is needed\n%s", kUsage);
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "economy: cannot create %s\n", out.c_str());
    return 2;
  }
  // Every player-day is a row held until the summary (and, with worker processes, written and
  // read back once): a size whose rows alone would pass the limit is refused before it starts.
  const double rowBytes = double(o.players) * double(o.days) * (sizeof(economy::DayRow) * 2 + sizeof(double));
  // With a DayRow of 96 bytes, a player-day counts as 96 * 2 + 8 = 200 bytes: 10,000 players for
  // 365 days come to 730 MB and run, for 1,500 days to 3 GB and are refused. The product is taken
  // in double because players times days can pass the range of int.
  if (rowBytes > economy::kMaxRowBytes) {
    std::fprintf(stderr,
                 "economy: --players %d --days %d would hold about %.1f GiB of rows; the limit is %.1f GiB - "
                 "fewer players or fewer days\n",
                 o.players, o.days, rowBytes / double(1 << 30), economy::kMaxRowBytes / double(1 << 30));
    return 2;
  }
  std::vector<economy::DayRow> rows;
  auto t0 = std::chrono::steady_clock::now();
  if (!economy::Run(o, &rows, &err)) {
    std::fprintf(stderr, "economy: %s\n", err.c_str());
    return 1;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!economy::WriteCsv(out + "/player_days.csv", o, rows, &err)) {
    std::fprintf(stderr, "economy: %s\n", err.c_str());
    return 1;
  }
  economy::Summary s = economy::Summarize(o, rows);
  std::string text = economy::FormatSummary(o, s);
  char speed[160];
  std::snprintf(speed, sizeof speed, "ran %lld player-days in %.2f s with %d worker processes (%.0f player-days a second)\n",
                s.playerDays, wall, o.jobs, wall > 0 ? double(s.playerDays) / wall : 0.0);
  std::fputs(text.c_str(), stdout);
  std::fputs(speed, stdout);
  {
    // The inner block closes the file before the plot script starts. The speed line is left out of
    // it, as it differs from run to run.
    std::ofstream f(out + "/summary.txt", std::ios::binary | std::ios::trunc);
    f << text;
    if (!f) {
      std::fprintf(stderr, "economy: cannot write %s/summary.txt\n", out.c_str());
      return 1;
    }
  }
  // A failed plot changes only the exit code; the CSV and the summary stay in the folder.
  if (plots && !Plot(out)) return 1;
  return 0;
}
