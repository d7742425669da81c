// The `knife` program: flags, window or headless, the frame loop.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AppHooks.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Render.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"

namespace {

// Turns the command line into one app::Options and hands it to app::Run, whose return value
// becomes the exit status. Flags are read left to right; those with a value pull in the following
// argument, and numbers go through strict parsers with fixed ranges. Bad input ends the process
// with status 2 before the run starts, while the help flag ends it with 0 as soon as it is
// reached. Checks that span several flags wait until the loop is over, so the order of flags does
// not affect them. This text is written by hand beside the loop's branches, so a new flag needs an
// entry in both.
const char* kUsage =
    "usage: knife [options]\n"
    "  --headless          no window; steps as fast as the CPU allows\n"
    "  --realtime          with --headless: keep to the wall clock, a frame a 60th of a second, as\n"
    "                      a window does (for runs that wait on real transfers)\n"
    "  --frames N          stop after N frames\n"
    "  --seconds S         stop after S simulated seconds\n"
    "  --scene NAME        start in this scene (default: the first scene)\n"
    "  --screenshot FILE   write a PNG of the last frame\n"
    "  --save-dir DIR      where saves live (default: $XDG_DATA_HOME/knife)\n"
    "  --settings FILE     extra settings file (JSON object of \"key\": value)\n"
    "  --seed N            seed of the engine's random source\n"
    "  --input FILE        replay a script of timed input\n"
    "  --mode apple|money  player type reported by the simulated buy channel\n"
    "  --autoplay          let the bot play (with --stages N, --continues)\n"
    "  --stages N          stages the bot plays before it stops\n"
    "  --continues         the bot accepts continue offers\n"
    "  --lose-every N      the bot plays to lose every N stages (lives, continue offers, their ads)\n"
    "  --luckydraw         with --autoplay: the bot plays the lucky draw instead (and then\n"
    "                      --stages N stages, when that is given)\n"
    "  --width W --height H   window or screenshot size in pixels (default 540x960)\n"
    "  --record FILE       write a session log of this run (save state, settings, seed, input)\n"
    "  --replay FILE       play a session log back on a scratch save directory and compare\n"
    "  --verify FILE       replay a session and check its paid stages against --save-dir's ledger\n"
    "  --server URL        with --verify: against the account of --save-dir's install on that reward server\n"
    "  --quiet             no debug log lines\n"
    "  --list-names        when the run ends, print the names of what can be clicked on the\n"
    "                      screen (for \"click NAME\" lines of --input scripts)\n"
    "  --help              this text\n";

// Whole numbers in [lo, hi], written in full: "4294967296" for an int, "12x", " 5" and an
// empty text are refused rather than cut down or read in part.
bool ParseInt64(const char* s, long long lo, long long hi, long long* out) {
  const char* end = s + std::strlen(s);
  long long v = 0;
  auto [p, ec] = std::from_chars(s, end, v);
  // Each test catches a different case: "12x" parses as 12 but stops at the x, so p != end; twenty
  // nines overflow, which only ec reports, since v then keeps its 0 and could pass the range. On
  // failure *out is left untouched.
  if (ec != std::errc() || p != end || s == end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A finite decimal number in [lo, hi]; "nan" and "inf" are not numbers of seconds.
bool ParseDouble(const char* s, double lo, double hi, double* out) {
  const char* end = s + std::strlen(s);
  double v = 0;
  auto [p, ec] = std::from_chars(s, end, v);
  // from_chars accepts "nan", and NaN compares false with both limits, so the range tests alone
  // would let it through; isfinite stops it. Exponent forms pass: "1e3" is 1000.
  if (ec != std::errc() || p != end || s == end || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Ranges of the numeric flags. Ten years of simulated time and a trillion frames are far beyond
// any run; a window or screenshot above 16384 pixels is beyond what SDL renders.
constexpr long long kMaxFrames = 1'000'000'000'000LL;
// 10 x 365 x 86,400 seconds. The message for --seconds spells this limit out as text, so the two
// must change together.
constexpr double kMaxSeconds = 315'360'000.0;
// Must stay within int, because the values of --stages and --lose-every are narrowed to int after
// the range check.
constexpr long long kMaxStages = 100'000'000;
constexpr long long kMinSize = 64, kMaxSize = 16384;

// Never returns, so callers may use the parsed value right after the check without an else branch.
// A width of 10 prints: knife: bad --width '10': a whole number from 64 to 16384.
[[noreturn]] void Bad(const char* flag, const char* value, const std::string& want) {
  std::fprintf(stderr, "knife: bad %s '%s': %s\n", flag, value, want.c_str());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  app::Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances the loop's own index, so the value is not read again as a flag. The value is taken
    // whatever it looks like: "--scene --quiet" names a scene "--quiet" and leaves logging on.
    auto next = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "knife: %s needs a value\n%s", what, kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    long long n = 0;
    double d = 0;
    // Leaves its result in the n of this pass and returns it; a refused value exits inside Bad, so
    // the 0 that n starts with is never returned in its place.
    auto whole = [&](const char* flag, long long lo, long long hi) {
      const char* v = next(flag);
      if (!ParseInt64(v, lo, hi, &n))
        Bad(flag, v, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
      return n;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--headless") {
      opt.headless = true;
    } else if (a == "--realtime") {
      opt.realtime = true;
    } else if (a == "--frames") {
      opt.frames = whole("--frames", 0, kMaxFrames);
    } else if (a == "--seconds") {
      const char* v = next("--seconds");
      if (!ParseDouble(v, 0, kMaxSeconds, &d)) Bad("--seconds", v, "a number of seconds from 0 to 315360000");
      opt.seconds = d;
    } else if (a == "--scene") {
      opt.scene = next("--scene");
    } else if (a == "--screenshot") {
      opt.screenshot = next("--screenshot");
    } else if (a == "--save-dir") {
      opt.saveDir = next("--save-dir");
    } else if (a == "--settings") {
      opt.settingsFile = next("--settings");
    } else if (a == "--seed") {
      const char* v = next("--seed");
      const char* end = v + std::strlen(v);
      // Parsed here rather than by ParseInt64, whose signed result ends at 9223372036854775807,
      // half the range a seed may have. For an unsigned target from_chars takes no minus sign, so
      // "-1" is refused instead of wrapping round.
      uint64_t seed = 0;
      auto [p, ec] = std::from_chars(v, end, seed);
      if (ec != std::errc() || p != end || v == end) Bad("--seed", v, "a whole number from 0 to 18446744073709551615");
      opt.seed = seed;
    } else if (a == "--input") {
      opt.inputFile = next("--input");
    } else if (a == "--mode") {
      opt.mode = next("--mode");
      if (opt.mode != "apple" && opt.mode != "money") { std::fprintf(stderr, "knife: --mode is apple or money\n"); return 2; }
    } else if (a == "--autoplay") {
      opt.autoplay = true;
    } else if (a == "--stages") {
      opt.stages = int(whole("--stages", 1, kMaxStages));
      // Records that the count was asked for, which opt.stages alone does not tell; with
      // --luckydraw, StartRun uses this to decide whether the stage bot follows the lucky draw.
      opt.stagesGiven = true;
    } else if (a == "--lose-every") {
      // Unlike --stages, 0 is accepted here.
      opt.loseEvery = int(whole("--lose-every", 0, kMaxStages));
    } else if (a == "--continues") {
      opt.continues = true;
    } else if (a == "--luckydraw") {
      opt.luckydraw = true;
    } else if (a == "--width") {
      opt.width = int(whole("--width", kMinSize, kMaxSize));
    } else if (a == "--height") {
      opt.height = int(whole("--height", kMinSize, kMaxSize));
    } else if (a == "--record") {
      opt.recordFile = next("--record");
    } else if (a == "--replay") {
      opt.replayFile = next("--replay");
    } else if (a == "--verify") {
      opt.verifyFile = next("--verify");
    } else if (a == "--server") {
      opt.serverUrl = next("--server");
    } else if (a == "--quiet") {
      opt.quiet = true;
    } else if (a == "--list-names") {
      opt.listNames = true;
    } else {
      std::fprintf(stderr, "knife: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (opt.quiet) engine::LOG_ENABLED = false;
  // Counts the file names that are set: --record a with --replay b gives 1 + 1 = 2 and is refused.
  // Giving the same flag twice still counts once, as the later name replaces the earlier.
  if (int(!opt.recordFile.empty()) + int(!opt.replayFile.empty()) + int(!opt.verifyFile.empty()) > 1) {
    std::fprintf(stderr, "knife: --record, --replay and --verify go one at a time\n");
    return 2;
  }
  return app::Run(opt);
}
