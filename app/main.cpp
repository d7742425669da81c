// The `knife` program: flags, window or headless, the frame loop.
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

const char* kUsage =
    "usage: knife [options]\n"
    "  --headless          no window; steps as fast as the CPU allows\n"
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
    "  --luckydraw         with --autoplay: the bot plays the lucky draw instead\n"
    "  --width W --height H   window or screenshot size in pixels (default 540x960)\n"
    "  --quiet             no debug log lines\n"
    "  --help              this text\n";

bool ParseInt64(const char* s, long long* out) {
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  if (!s[0] || *end) return false;
  *out = v;
  return true;
}

bool ParseDouble(const char* s, double* out) {
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (!s[0] || *end) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  app::Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "knife: %s needs a value\n%s", what, kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    long long n = 0;
    double d = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--headless") {
      opt.headless = true;
    } else if (a == "--frames") {
      if (!ParseInt64(next("--frames"), &n) || n < 0) { std::fprintf(stderr, "knife: bad --frames\n"); return 2; }
      opt.frames = n;
    } else if (a == "--seconds") {
      if (!ParseDouble(next("--seconds"), &d) || d < 0) { std::fprintf(stderr, "knife: bad --seconds\n"); return 2; }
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
      if (!ParseInt64(next("--seed"), &n)) { std::fprintf(stderr, "knife: bad --seed\n"); return 2; }
      opt.seed = uint64_t(n);
    } else if (a == "--input") {
      opt.inputFile = next("--input");
    } else if (a == "--mode") {
      opt.mode = next("--mode");
      if (opt.mode != "apple" && opt.mode != "money") { std::fprintf(stderr, "knife: --mode is apple or money\n"); return 2; }
    } else if (a == "--autoplay") {
      opt.autoplay = true;
    } else if (a == "--stages") {
      if (!ParseInt64(next("--stages"), &n) || n < 1) { std::fprintf(stderr, "knife: bad --stages\n"); return 2; }
      opt.stages = int(n);
    } else if (a == "--continues") {
      opt.continues = true;
    } else if (a == "--luckydraw") {
      opt.luckydraw = true;
    } else if (a == "--width") {
      if (!ParseInt64(next("--width"), &n) || n < 64) { std::fprintf(stderr, "knife: bad --width\n"); return 2; }
      opt.width = int(n);
    } else if (a == "--height") {
      if (!ParseInt64(next("--height"), &n) || n < 64) { std::fprintf(stderr, "knife: bad --height\n"); return 2; }
      opt.height = int(n);
    } else if (a == "--quiet") {
      opt.quiet = true;
    } else {
      std::fprintf(stderr, "knife: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (opt.quiet) engine::LOG_ENABLED = false;
  return app::Run(opt);
}
