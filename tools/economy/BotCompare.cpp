/*
 * Plays the real game with its bot, runs the simulator's "bot" model over the same number of
 * players, days and stages, and reports the two totals side by side. A real day runs in a forked
 * child that sends its counts back through a pipe. One player's days share a save directory, so
 * they must run in order, and the stage money is read from that player's ledger afterwards. The
 * simulator starts only when all real days have succeeded, and the caller's result is filled only
 * when both halves have.
 */
#include "tools/economy/BotCompare.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "ads/AdCtrl.h"
#include "core/AutoPlayer.h"
#include "core/Circle.h"
#include "core/GamePlayManager.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/SaveSnapshot.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "host/BrivoService.h"
#include "host/RegisterAll.h"
#include "scenes/GameScene.h"
#include "scenes/HomeScene.h"
#include "services/GameMain.h"

namespace economy {

namespace fs = std::filesystem;

namespace {

// Crosses the pipe as raw bytes, so it must hold plain values only, no strings or pointers. Since
// ok starts as false, an early return counts as a failed day.
struct DayResult {
  long long stages = 0, pieces = 0, hits = 0;
  bool ok = false;
};

constexpr int64_t kStartUnixMs = 1'736'150'400'000;  // the simulator's first morning

// One day of the real game: a fresh process opens the save directory, the bot plays `stages`
// stages from stage 1, and the process ends (as a player closing the game).
DayResult PlayRealDay(const std::string& saveDir, uint64_t seed, int day, int stages) {
  int fds[2];
  DayResult r;
  if (pipe(fds) != 0) return r;
  // Empties the output buffers before the fork, so the child has no copy of pending text to print
  // a second time.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    close(fds[0]);
    DayResult mine;
    {
      engine::EngineConfig cfg;
      cfg.backend = engine::Backend::None;
      cfg.seed = seed;
      cfg.saveDir = saveDir;
      engine::Engine eng(cfg);
      eng.settings().Set("channel.mode", "money");
      eng.settings().Set("remote_ids.url", "");
      // Days follow one another on the game's clocks: each day's run starts a day after the last.
      const double dayStart = double(day - 1) * 86400.0;
      engine::Engine* e = &eng;
      // The wall clock starts at the day's offset and advances with the engine: day 3 begins
      // 172800 seconds after the first morning.
      engine::SetSessionTime(engine::SessionTime{kStartUnixMs + int64_t(dayStart * 1000), [e] { return e->time().unscaledTime(); }});
      engine::SafeClock::Sources src;
      src.device = [] { return engine::DateTime::Now(); };
      // Starts at the day's offset instead of 0, so readings keep rising from one day's process to
      // the next under the single boot id below.
      src.monotonic = [e, dayStart] { return dayStart + e->time().unscaledTime(); };
      src.bootId = [] { return std::string("bot-compare"); };
      engine::SafeClock::SetGlobal(std::make_shared<engine::SafeClock>(saveDir + "/clock.json", src));
      host::RegisterAll(eng);
      GameMain::links().createAdCtrl = [] { engine::GameObject::Create("adctrl")->AddComponent<AdCtrl>(); };
      GameMain::links().showBannerAd = [](bool show) {
        if (AdCtrl* a = AdCtrl::instance()) a->ShowBannerAd(show);
      };
      scenes::RegisterHomeScene();
      scenes::RegisterGameScene();
      if (eng.scenes().LoadSceneNow("GameScene")) {
        if (!GameMain::s_Instance) engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
        core::AutoplayOptions a;
        a.stages = stages;
        core::AutoPlayer* bot = core::StartAutoplay(eng, a);
        engine::CompRef<core::AutoPlayer> ref(bot);
        engine::CompRef<Circle> seen;
        int lastPieces = 0, lastHits = 0;
        while (ref && !ref->stats.finished && eng.Step()) {
          Circle* c = GamePlayManager::instance ? GamePlayManager::instance->currentCircle.get() : nullptr;
          // Counts are added up when the target changes, because the old one can no longer be
          // asked by then; the two last values hold what was seen on it.
          if (c != seen.get()) {
            mine.pieces += lastPieces;
            mine.hits += lastHits;
            lastPieces = lastHits = 0;
            seen = engine::CompRef<Circle>(c);
          }
          if (c && !c->bursting) {
            lastPieces = c->appleCount;
            lastHits = c->hitAppleCount;
          } else if (c) {
            // While the target bursts, the piece count stays frozen and hits can only go up. If 4
            // hits were seen before and 5 during the burst, 5 count; a drop to 0 is ignored.
            lastHits = std::max(lastHits, c->hitAppleCount);
          }
        }
        // The last target counts once its stage is cleared (a target still in play does not).
        if (ref && ref->stats.stagesCleared >= stages && seen && seen->bursting) {
          mine.pieces += lastPieces;
          mine.hits += lastHits;
        }
        // Answers still on their way are part of the day.
        eng.RunSeconds(2.0);
        mine.stages = ref ? ref->stats.stagesCleared : 0;
        mine.ok = ref && ref->stats.stagesCleared >= stages;
      }
      // The clock's sources point into the engine, so the clock is dropped while the engine still
      // exists.
      engine::SafeClock::SetGlobal(nullptr);
    }
    engine::SetSessionTime(std::nullopt);
    ssize_t w = write(fds[1], &mine, sizeof mine);
    // Leaves without running the exit handlers and static destructors inherited from the parent.
    // The parent takes any code but 0 as a failed day.
    _exit(w == ssize_t(sizeof mine) ? 0 : 3);
  }
  // Without this the parent would hold a write end itself, and the read below would wait forever
  // if the child died before writing.
  close(fds[1]);
  ssize_t got = read(fds[0], &r, sizeof r);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != ssize_t(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) r.ok = false;
  return r;
}

// Stage money in a ledger: the cash of answered stage-piece events.
double StageMoney(const std::string& ledgerPath) {
  std::string bytes, err;
  // A ledger that can't be read adds 0 to the total and raises no error.
  if (engine::SaveSnapshot::Database(ledgerPath, &bytes, &err) != engine::SaveSnapshot::Read::Ok) return 0;
  std::string copy = ledgerPath + ".read";
  if (!engine::SaveSnapshot::Write(copy, bytes, &err)) return 0;
  double sum = 0;
  {
    // Works on the copy, so opening the service leaves the game's own ledger alone. The block
    // closes the service before the copy is removed.
    host::BrivoService svc(copy, {}, [] { return int64_t(0); }, [] { return std::string("read"); });
    // Amounts are in millionths: 2500000 adds 2.5.
    for (const auto& row : svc.Credits())
      if (row.status == "answered" && row.kind == 4 && SourceOf(row.event) == Source::Stage) sum += double(row.amount) / 1e6;
  }
  std::error_code ec;
  fs::remove(copy, ec);
  return sum;
}

}  // namespace

bool CompareWithBot(const Options& opt, int stages, BotComparison* out, std::string* error) {
  int bot = -1;
  for (size_t i = 0; i < opt.models.size(); ++i)
    if (opt.models[i].name == "bot") bot = int(i);
  if (bot < 0) {
    *error = "the models have no \"bot\" model";
    return false;
  }
  std::string tmpl = (fs::temp_directory_path() / "knife-botcompare-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    *error = "cannot make a scratch directory";
    return false;
  }
  const std::string root = tmpl;
  BotComparison c;
  bool ok = true;
  for (int p = 0; p < opt.players && ok; ++p) {
    const std::string dir = root + "/seed-" + std::to_string(p);
    fs::create_directories(dir);
    for (int d = 1; d <= opt.days; ++d) {
      // Gives each player and day a repeatable seed, distinct within a run of up to 31 days: seed
      // 7, player 2, day 3 gives 7000 + 62 + 3 = 7065.
      DayResult r = PlayRealDay(dir, opt.seed * 1000 + uint64_t(p) * 31 + uint64_t(d), d, stages);
      if (!r.ok) {
        *error = "the bot's game failed on seed " + std::to_string(p) + " day " + std::to_string(d);
        ok = false;
        break;
      }
      c.realStages += r.stages;
      c.realPieces += r.pieces;
      c.realHits += r.hits;
    }
    c.realStageMoney += StageMoney(dir + "/ledger.sqlite3");
  }
  std::error_code ec;
  // Runs before the check of ok, so the scratch directory also goes after a failed day.
  fs::remove_all(root, ec);
  if (!ok) return false;

  // A changed copy: players and days carry over from the caller, while the model and the stages
  // per day are pinned to what the bot played.
  Options o = opt;
  o.onlyModel = bot;
  o.fixedStages = stages;
  o.jobs = 1;
  std::vector<DayRow> rows;
  if (!Run(o, &rows, error)) return false;
  for (const DayRow& r : rows) {
    c.simStageMoney += r.stagePay;
    c.simPieces += r.pieces;
    c.simHits += r.hits;
    c.simStages += r.stages;
  }
  *out = c;
  return true;
}

bool CompareWithBot(const Options& o, int stages, std::FILE* report) {
  BotComparison c;
  std::string err;
  if (!CompareWithBot(o, stages, &c, &err)) {
    std::fprintf(stderr, "economy: %s\n", err.c_str());
    return false;
  }
  // With no pieces the rate is 0, which avoids a division by zero.
  auto rate = [](long long hits, long long pieces) { return pieces ? double(hits) / double(pieces) : 0.0; };
  std::fprintf(report, "compare: %d seeds x %d days x %d stages a day\n", o.players, o.days, stages);
  std::fprintf(report, "compare: real game (bot): stages=%lld pieces=%lld hits=%lld hit_rate=%.3f stage_money=$%.2f\n",
               c.realStages, c.realPieces, c.realHits, rate(c.realHits, c.realPieces), c.realStageMoney);
  std::fprintf(report, "compare: simulator (bot model): stages=%lld pieces=%lld hits=%lld hit_rate=%.3f stage_money=$%.2f\n",
               c.simStages, c.simPieces, c.simHits, rate(c.simHits, c.simPieces), c.simStageMoney);
  std::fprintf(report, "compare: difference %+.2f%%\n", c.differencePercent());
  return true;
}

}  // namespace economy
