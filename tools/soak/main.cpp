// The fault soak behind scripts/soak. Each mode runs one kind of fault many times and prints one
// line: tries, survivors, credits lost, credits paid twice, crashes (and what else it checked).
//
//   soak kills N DIR      N runs paying out while money flows, each SIGKILLed at a random moment,
//                         the service's day moved on by one each run; then a restart checks the
//                         ledger against every launch and every answer the runs were told
//   soak flaky N EVENTS   N runs against a service that fails half its answers after 5 s
//   soak ledger N DIR     N ledgers damaged in random ways under a client that knew their balance
//
// Exit code 0 when every figure that must be 0 is 0 and every try survived; 1 otherwise.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cashout/BrivoSDK.h"
#include "core/AutoPlayer.h"
#include "core/GameManager.h"
#include "core/GamePlayManager.h"
#include "core/Circle.h"
#include "engine/Clock.h"
#include "engine/SceneManager.h"
#include "engine/UI.h"
#include "luckydraw/LDData.h"
#include "luckydraw/LuckyDrawBot.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/RewardCtrl.h"
#include "scenes/GameScene.h"
#include "scenes/LuckyDrawScene.h"
#include "services/GameMain.h"
#include "shell/CanvasHelper.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/SqlDb.h"
#include "host/BrivoHost.h"
#include "host/RegisterAll.h"
#include "rewards/DataMgr.h"
#include "rewards/PropCtrl.h"
#include "tests/common/LaunchJournal.h"

namespace fs = std::filesystem;

namespace {

struct Figures {
  std::string name;
  long tries = 0, survivors = 0, lost = 0, paidTwice = 0, crashes = 0;
  std::string more;
  bool Ok() const { return survivors == tries && lost == 0 && paidTwice == 0 && crashes == 0; }
  void Print() const {
    std::printf("soak: %-12s tries=%ld survivors=%ld credits_lost=%ld credits_paid_twice=%ld crashes=%ld%s%s\n",
                name.c_str(), tries, survivors, lost, paidTwice, crashes, more.empty() ? "" : " ", more.c_str());
    std::fflush(stdout);
  }
};

engine::EngineConfig Config(const std::string& dir, uint64_t seed) {
  engine::EngineConfig cfg;
  cfg.backend = engine::Backend::None;
  cfg.saveDir = dir;
  cfg.seed = seed;
  return cfg;
}

void StartMoney() {
  DataMgr::Init();
  PropCtrl::InitData();
  CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
}

std::string AnswerText(bool ok, const CustomEventResult& r) {
  return ok ? "1," + std::to_string(r.Reward.RewardType) + "," + r.Reward.RewardContent
            : "0," + std::to_string(r.ErrorCode);
}

int64_t Micros(double v) { return int64_t(std::llround(v * 1e6)); }

// A balance as the player reads it: two decimals.
std::string Money(int64_t micros) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", double(micros) / 1e6);
  return buf;
}

// Money that keeps flowing whatever the day: the ten daily rewards (once a service day each),
// then stage pieces. Rewards stop at a balance ceiling, so a run that holds more than kSpendAt
// spends kSpend on goods (a debit) and the credits go on.
const int kEventCycle[] = {65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 61, 63};
constexpr float kSpendAt = 12.f;
const char* kSpend = "10";

// ------------------------------------------------------------------------------------ kills

[[noreturn]] void PayUntilKilled(const std::string& dir, const std::string& journalPath, int day) {
  engine::Log::SetQuiet(true);
  {
    engine::Engine e(Config(dir, uint64_t(day) + 1));
    e.settings().Set("brivo.latency_seconds", "0.03");
    e.settings().Set("brivo.day_offset", std::to_string(day));
    testutil::Journal journal(journalPath);
    host::RegisterAll(e, [&](const std::string& name, std::shared_ptr<engine::HostClass> cls) {
      if (name != host::BrivoHost::kClassName) return cls;
      return std::shared_ptr<engine::HostClass>(std::make_shared<testutil::LaunchJournal>(std::move(cls), &journal));
    });
    BrivoSDK::s_EventObserver = [&](int32_t event, bool ok, const CustomEventResult& r) {
      journal.Line("A " + std::to_string(event) + " " + AnswerText(ok, r));
    };
    journal.Line("R " + std::to_string(day));
    StartMoney();
    // What the player sees at the start is what the ledger holds, settled events included.
    if (e.RunUntil([] { return BrivoSDK::IsUpdateSuccess(); }, 5))
      journal.Line("B " + std::to_string(Micros(BrivoSDK::GetCash())) + " " +
                   std::to_string(host::BrivoHost::Current()->service().CashMicros()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    size_t next = 0;
    bool spending = false;
    for (int64_t frame = 0; std::chrono::steady_clock::now() < deadline; ++frame) {
      if (frame % 3 == 0) BrivoSDK::Instance()->LaunchEvent(kEventCycle[next++ % std::size(kEventCycle)]);
      if (!spending && BrivoSDK::GetCash() > kSpendAt) {
        spending = true;
        BrivoSDK::Instance()->Consume(kSpend, 1, "1", 1, [&spending](bool) { spending = false; });
      }
      e.Step();
    }
  }
  std::_Exit(2);
}

struct KillJournal {
  std::vector<int> launched;
  std::vector<std::pair<int, std::string>> told;
  std::vector<std::pair<int64_t, int64_t>> balances;  // shown, ledger at each run's start
  int runs = 0, runsWithCredits = 0;
};

KillJournal ReadKillJournal(const std::string& path) {
  KillJournal j;
  bool credited = false;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind;
    ls >> kind;
    if (kind == "R") {
      ++j.runs;
      credited = false;
    } else if (kind == "L") {
      int ev;
      if (ls >> ev) j.launched.push_back(ev);
    } else if (kind == "A") {
      int ev;
      std::string answer;
      if (ls >> ev >> answer) {
        j.told.push_back({ev, answer});
        if (answer[0] == '1' && !credited) {
          credited = true;
          ++j.runsWithCredits;
        }
      }
    } else if (kind == "B") {
      int64_t shown, ledger;
      if (ls >> shown >> ledger) j.balances.push_back({shown, ledger});
    }
  }
  return j;
}

Figures Kills(int tries, const std::string& root) {
  Figures f;
  f.name = "sigkill";
  const std::string dir = root + "/kills";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string journalPath = dir + "/journal.txt";
  std::mt19937 rng(20240601);
  for (int k = 0; k < tries; ++k) {
    ++f.tries;
    pid_t pid = fork();
    if (pid == 0) PayUntilKilled(dir, journalPath, k);
    usleep(useconds_t(std::uniform_int_distribution<int>(100'000, 350'000)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) continue;
    ++f.crashes;  // it died of something else, or ended on its own
  }
  KillJournal j = ReadKillJournal(journalPath);

  // The restart settles what the last run left and shows the ledger's balance.
  engine::Engine e(Config(dir, 99));
  e.settings().Set("brivo.latency_seconds", "0.03");
  e.settings().Set("brivo.day_offset", std::to_string(tries));
  host::RegisterAll(e);
  auto& service = host::BrivoHost::Current()->service();
  const auto rows = service.Credits();

  // Every ledger row is one launch, in launch order; rows that match no launch were paid twice.
  size_t li = 0;
  long unmatched = 0, pending = 0;
  int64_t credited = 0;
  for (const auto& row : rows) {
    size_t at = li;
    while (at < j.launched.size() && j.launched[at] != row.event) ++at;
    if (at == j.launched.size()) ++unmatched;
    else li = at + 1;
    pending += row.status != "answered";
    if (row.kind == 4) credited += row.amount;
  }
  // Every success a run was told of is a credit in the ledger, with the same answer.
  size_t ri = 0;
  long missing = 0, successes = 0;
  for (const auto& [event, answer] : j.told) {
    size_t at = ri;
    while (at < rows.size() && !(rows[at].event == event && rows[at].answer == answer)) ++at;
    const bool success = !answer.empty() && answer[0] == '1';
    successes += success;
    if (at == rows.size()) {
      missing += success;
      continue;
    }
    if (success && rows[at].kind == 0) ++missing;
    ri = at + 1;
  }
  f.lost = missing + pending;
  f.paidTwice = unmatched + std::max<long>(0, long(rows.size()) - long(j.launched.size()));
  long startMismatch = 0;
  for (auto [shown, ledger] : j.balances) startMismatch += std::llabs(shown - ledger) > 5000;
  StartMoney();
  e.RunUntil([] { return BrivoSDK::IsUpdateSuccess(); }, 5);
  const bool endEqual = std::llabs(Micros(BrivoSDK::GetCash()) - service.CashMicros()) <= 5000;
  f.survivors = f.tries - f.crashes;
  f.more = "launched=" + std::to_string(j.launched.size()) + " ledger_rows=" + std::to_string(rows.size()) +
           " confirmed_credits=" + std::to_string(successes) + " runs_with_credits=" +
           std::to_string(j.runsWithCredits) + "/" + std::to_string(j.runs) + " spent=" +
           Money(credited - service.CashMicros()) + " settled_after_kill=" +
           std::to_string(long(rows.size()) - long(j.told.size())) + " start_balance_checks=" +
           std::to_string(j.balances.size()) + " start_balance_mismatches=" + std::to_string(startMismatch) +
           " final_shown=" + Money(Micros(BrivoSDK::GetCash())) +
           " final_ledger=" + Money(service.CashMicros()) + (endEqual ? " shown=ledger" : " SHOWN!=LEDGER");
  if (startMismatch || !endEqual || j.told.size() < 50) f.survivors = std::min(f.survivors, f.tries - 1);
  return f;
}

// ------------------------------------------------------------------------------------ flaky

Figures Flaky(int runs, int events, const std::string& root) {
  Figures f;
  f.name = "flaky-slow";
  engine::Log::SetQuiet(true);
  double worstGap = 0;
  for (int r = 0; r < runs; ++r) {
    ++f.tries;
    const std::string dir = root + "/flaky-" + std::to_string(r);
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::Engine e(Config(dir, uint64_t(r) + 1));
    e.settings().Set("brivo.failure_rate", "0.5");
    e.settings().Set("brivo.latency_seconds", "5");
    e.settings().Set("brivo.seed", std::to_string(r + 1));
    host::RegisterAll(e);
    std::vector<std::string> told;
    BrivoSDK::s_EventObserver = [&](int32_t, bool ok, const CustomEventResult& res) { told.push_back(AnswerText(ok, res)); };
    StartMoney();
    e.RunSeconds(0.5);
    for (int i = 0; i < events; ++i) {
      BrivoSDK::Instance()->LaunchEvent(kEventCycle[size_t(i) % std::size(kEventCycle)]);
      e.RunSeconds(1.0);
    }
    e.RunUntil([] { return BrivoSDK::Existing()->PendingEvents() == 0; }, 600);
    auto& service = host::BrivoHost::Current()->service();
    // The balance shown catches up once a refresh gets through (retries back off up to 64 s).
    const int64_t ledger = service.CashMicros();
    e.RunUntil([&] { return std::llabs(Micros(BrivoSDK::GetCash()) - ledger) <= 5000; }, 600);
    const int64_t shown = Micros(BrivoSDK::GetCash());
    worstGap = std::max(worstGap, double(std::llabs(shown - ledger)) / 1e6);
    long credits = 0, toldSuccess = 0;
    for (const auto& row : service.Credits()) credits += row.kind != 0;
    for (const auto& t : told) toldSuccess += t[0] == '1';
    f.lost += std::max(0L, toldSuccess - credits);
    f.paidTwice += std::max(0L, credits - toldSuccess);
    if (std::llabs(shown - ledger) <= 5000 && long(told.size()) == events) ++f.survivors;
    BrivoSDK::s_EventObserver = {};
    if (r + 1 == runs)
      f.more = "failure_rate=0.5 latency_s=5 events_per_run=" + std::to_string(events) + " last_run_shown=" +
               Money(shown) + " last_run_ledger=" + Money(ledger);
    fs::remove_all(dir);
  }
  char gap[64];
  std::snprintf(gap, sizeof gap, " worst_shown_vs_ledger=%.2f", worstGap);
  f.more += gap;
  return f;
}

// ------------------------------------------------------------------------------------ damaged ledgers

// A child: pays 19 stage pieces (1.90), then damages its ledger one of six ways, starts again and
// reports what the client shows. Exit code 0 = nothing lost, 10 + n = n credits lost, 30 = a
// balance above the ledger's, 40 = a new account, 41 = an unavailable ledger that was changed.
[[noreturn]] void DamageOnce(const std::string& dir, int kind, uint64_t seed) {
  engine::Log::SetQuiet(true);
  const std::string path = dir + "/ledger.sqlite3";
  std::string user;
  {
    engine::Engine e(Config(dir, seed));
    e.settings().Set("brivo.latency_seconds", "0.01");
    host::RegisterAll(e);
    StartMoney();
    e.RunUntil([] { return BrivoSDK::IsUpdateSuccess(); }, 5);
    for (int i = 0; i < 19; ++i) BrivoSDK::Instance()->LaunchEvent(61);
    e.RunUntil([] { return BrivoSDK::Existing()->PendingEvents() == 0; }, 10);
    BrivoSDK::Instance()->UpdateUserInfo();
    e.RunSeconds(0.5);
    user = CompanySDKInterfacesBrivo::GetBrivoUserId();
  }
  std::mt19937_64 rng(seed);
  const auto size = int64_t(fs::file_size(path));
  const int64_t pages = std::max<int64_t>(1, size / 4096);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    auto at = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    switch (kind) {
      case 0: {  // one page of garbage past the header page
        f.seekp(std::streamoff(at(1, pages - 1) * 4096));
        std::string junk(4096, '\0');
        for (char& c : junk) c = char(rng());
        f.write(junk.data(), std::streamsize(junk.size()));
        break;
      }
      case 1:  // a torn copy: cut short past the first page
        f.close();
        fs::resize_file(path, uintmax_t(at(4096, size - 1)));
        break;
      case 2:  // bytes flipped here and there
        for (int i = 0; i < 24; ++i) {
          f.seekp(std::streamoff(at(100, size - 1)));
          f.put(char(rng()));
        }
        break;
      case 3:  // the header damaged
        f.seekp(0);
        f.write("not a ledger at all", 19);
        break;
      case 4: {  // the account row gone
        f.close();
        if (auto db = engine::SqlDb::Open(path, "soak ledger")) db->Exec("DELETE FROM account");
        break;
      }
      default: {  // a page of zeros
        f.seekp(std::streamoff(at(1, pages - 1) * 4096));
        std::string zeros(4096, '\0');
        f.write(zeros.data(), std::streamsize(zeros.size()));
        break;
      }
    }
  }
  std::ifstream in(path, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int code = 0;
  {
    engine::Engine e(Config(dir, seed + 1));
    e.settings().Set("brivo.latency_seconds", "0.01");
    host::RegisterAll(e);
    StartMoney();
    e.RunSeconds(3);
    const bool served = host::BrivoHost::Current()->service().ok();
    const int64_t shown = Micros(BrivoSDK::GetCash());
    if (shown < 1'900'000 - 5000) code = 10 + int(std::lround((1'900'000 - shown) / 1e5));
    else if (shown > 1'900'000 + 5000) code = 30;
    else if (served && CompanySDKInterfacesBrivo::GetBrivoUserId() != user) code = 40;
    if (!served && code == 0) {
      std::ifstream again(path, std::ios::binary);
      if (std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()) != before) code = 41;
    }
  }
  std::_Exit(code);
}

Figures Ledgers(int tries, const std::string& root) {
  Figures f;
  f.name = "damaged-ledger";
  long refused = 0, kinds[6] = {};
  for (int k = 0; k < tries; ++k) {
    ++f.tries;
    const std::string dir = root + "/ledger-" + std::to_string(k);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const int kind = k % 6;
    ++kinds[kind];
    pid_t pid = fork();
    if (pid == 0) DamageOnce(dir, kind, uint64_t(k) * 7919 + 1);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) {
      ++f.crashes;
    } else {
      const int code = WEXITSTATUS(status);
      if (code == 0) ++f.survivors;
      else if (code >= 10 && code < 30) f.lost += code - 10;
      else if (code == 30) ++f.paidTwice;
      else if (code == 40 || code == 41) ++f.lost;  // the account or the file itself was given up
      else ++f.crashes;
    }
    fs::remove_all(dir);
  }
  (void)refused;
  f.more = "kinds=page-garbage:" + std::to_string(kinds[0]) + ",truncated:" + std::to_string(kinds[1]) +
           ",flipped-bytes:" + std::to_string(kinds[2]) + ",header:" + std::to_string(kinds[3]) +
           ",account-row-gone:" + std::to_string(kinds[4]) + ",zero-page:" + std::to_string(kinds[5]) +
           " balance_before=1.9";
  return f;
}

// ------------------------------------------------------------------------------------ money loops

// A day of its own for every run: the tamper-proof clock the day rules read moves `days` days on,
// so each run starts a new lucky-draw and reward day (the service's day moves with brivo.day_offset).
void ShiftDays(int days) {
  engine::SafeClock::Sources src;
  const auto t0 = std::chrono::steady_clock::now();
  const engine::DateTime start = engine::DateTime::Now().AddSeconds(double(days) * 25 * 3600);
  src.device = [start, t0] {
    return start.AddSeconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  };
  src.monotonic = [t0] { return 1000 + std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
  src.bootId = [] { return std::string("soak"); };
  engine::SafeClock::SetGlobal(std::make_shared<engine::SafeClock>("", src));
}

// An integer of a store on disk, read as another process sees it (-1: absent or unreadable).
int64_t PrefOnDisk(const std::string& dir, const std::string& key) {
  auto db = engine::SqlDb::Open(dir + "/prefs.sqlite3", "soak prefs");
  if (!db) return -1;
  engine::SqlStmt st(db.get(), "SELECT value FROM prefs WHERE key = ?");
  return st && st.Bind(1, key).Row() ? st.Int(0) : -1;
}
std::string PrefTextOnDisk(const std::string& dir, const std::string& key) {
  auto db = engine::SqlDb::Open(dir + "/prefs.sqlite3", "soak prefs");
  if (!db) return "";
  engine::SqlStmt st(db.get(), "SELECT value FROM prefs WHERE key = ?");
  return st && st.Bind(1, key).Row() ? st.Text(0) : "";
}

// Ledger rows of events lo..hi by event: taken (settled or still pending, which the next start
// settles) and not taken (answered "no data": nothing credited).
std::map<int, long> TakenRows(const std::string& dir, int lo, int hi) {
  std::map<int, long> out;
  auto db = engine::SqlDb::Open(dir + "/ledger.sqlite3", "soak ledger");
  if (!db) return out;
  engine::SqlStmt st(db.get(), "SELECT event, COUNT(*) FROM credits WHERE event BETWEEN ? AND ? AND "
                               "(answer IS NULL OR answer != '0,-10001') GROUP BY event");
  st.Bind(1, lo).Bind(2, hi);
  while (st.Row()) out[int(st.Int(0))] = st.Int(1);
  return out;
}

// A child killed at a random moment of `wallSeconds`; false when it ended otherwise.
bool KillWithin(pid_t pid, std::mt19937& rng, int minMs, int maxMs) {
  usleep(useconds_t(std::uniform_int_distribution<int>(minMs, maxMs)(rng)) * 1000);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

engine::EngineConfig MoneyConfig(const std::string& dir, uint64_t seed, bool realTime) {
  engine::EngineConfig cfg = Config(dir, seed);
  cfg.paceToRealTime = realTime;
  return cfg;
}

// The settings of a money run: money mode, the service's latency, its day moved on by `run`.
void MoneySettings(engine::Engine& e, int run, const char* latency) {
  e.settings().Set("channel.mode", "money");
  e.settings().Set("brivo.latency_seconds", latency);
  e.settings().Set("brivo.day_offset", std::to_string(run));
  e.settings().Set("remote_ids.url", "");
}

// The app's start-up on the game scene, as the bot plays it.
void StartGame(engine::Engine& e) {
  GameMain::IsCommonUser = false;
  engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
  scenes::RegisterGameScene();
  e.RunSeconds(0.3);
}

// The lucky draw with the service slow (every prize still in flight when the kill comes), a new
// day each run. Afterwards every grant the game counted must be exactly one event the service
// received: counted and never received is a prize used up unpaid, received and not counted one
// the game could offer and pay again.
[[noreturn]] void LuckyDrawUntilKilled(const std::string& dir, int run) {
  engine::Log::SetQuiet(true);
  {
    ShiftDays(run);
    engine::Engine e(MoneyConfig(dir, uint64_t(run) + 1, false));
    MoneySettings(e, run, "1000");
    host::RegisterAll(e);
    scenes::RegisterLuckyDrawScene();
    GameMain::IsCommonUser = false;
    engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
    e.RunFrames(1);
    LuckyDrawMenu::sDeafultPage = int(run % 3);
    e.scenes().LoadSceneNow("LuckyDrawScene");
    LuckyDrawBot::Start(e);
    for (;;) {
      e.Step();
      usleep(500);  // about a player's pace: a kill lands mid-spin as often as between
    }
  }
}

Figures LuckyDrawKills(int tries, const std::string& root) {
  Figures f;
  f.name = "luckydraw-kill";
  const std::string dir = root + "/luckydraw-kills";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 rng(20261226);
  long inFlight = 0, wrongPayouts = 0;
  for (int k = 0; k < tries; ++k) {
    ++f.tries;
    pid_t pid = fork();
    if (pid == 0) LuckyDrawUntilKilled(dir, k);
    if (!KillWithin(pid, rng, 400, 3000)) ++f.crashes;
  }
  // A last start settles what the runs left pending, at the prizes' own payouts.
  {
    ShiftDays(tries);
    engine::Engine e(Config(dir, 7));
    e.settings().Set("brivo.day_offset", std::to_string(tries));
    host::RegisterAll(e);
    e.RunFrames(2);
    auto& service = host::BrivoHost::Current()->service();
    long wrong = 0;
    for (const auto& row : service.Credits()) {
      if (row.event < 19 || row.event > 59 || row.answer.empty() || row.answer[0] != '1') continue;
      const auto* p = service.GetPayout(row.event);
      if (!p) continue;
      const int64_t due = p->kind == 4 ? std::llround(p->amount * service.country().dollarRate * 1e6) : std::llround(p->amount);
      if (p->kind != row.kind || due != row.amount) ++wrong;  // settled at another table's payout
    }
    wrongPayouts = wrong;
    f.more = "wrong_payouts=" + std::to_string(wrong);
  }
  const auto taken = TakenRows(dir, 19, 59);
  long counted = 0, received = 0;
  for (int id = 19; id <= 59; ++id) {
    const long life = std::max<int64_t>(0, PrefOnDisk(dir, "ld_life_rewardpool_count" + std::to_string(id)));
    const long rows = taken.count(id) ? taken.at(id) : 0;
    counted += life;
    received += rows;
    if (life > rows) f.lost += life - rows;           // used up unpaid
    if (rows > life) f.paidTwice += rows - life;      // paid and still offered
  }
  inFlight = received;
  f.survivors = f.tries - f.crashes;
  f.more = "prizes_counted=" + std::to_string(counted) + " events_received=" + std::to_string(inFlight) +
           " latency_s=1000 used_up_unpaid=" + std::to_string(f.lost) + " " + f.more;
  if (received == 0) f.survivors = 0;  // no prize was ever in flight: the loop tested nothing
  if (wrongPayouts > 0) f.survivors = 0;  // a prize settled at another payout than its row's
  return f;
}

// Stages in money mode at the player's pace, each run killed in the 2.5 s between a stage's
// money going out and the next stage (where the clear used to be recorded). A stage whose first
// clear is paid in two runs was paid twice.
[[noreturn]] void StagesUntilKilled(const std::string& dir, const std::string& journalPath, int run) {
  engine::Log::SetQuiet(true);
  {
    ShiftDays(run);
    engine::Engine e(MoneyConfig(dir, uint64_t(run) + 11, true));
    MoneySettings(e, run, "0.05");
    testutil::Journal journal(journalPath);
    host::RegisterAll(e);
    RewardCtrl::stageMoneyObserver = [&](bool done, const std::vector<int>&, int, const std::vector<int>& events) {
      if (!done || events.empty()) return;
      const Circle* c = GamePlayManager::instance ? GamePlayManager::instance->currentCircle.get() : nullptr;
      journal.Line("P " + std::to_string(GameManager::Stage()) + " " + std::to_string(c && c->rewardType == 1 ? 1 : 0) +
                   " " + std::to_string(events.size()));
    };
    StartGame(e);
    core::AutoplayOptions o;
    o.stages = 100000;
    o.maxSimSeconds = 1e9;
    for (;;) {
      core::RunAutoplay(e, o);
      e.scenes().LoadSceneNow("GameScene");
    }
  }
}

Figures StageKills(int tries, const std::string& root) {
  Figures f;
  f.name = "stage-kill";
  const std::string dir = root + "/stage-kills";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string journalPath = dir + "/journal.txt";
  std::mt19937 rng(20261227);
  auto lines = [&] {
    std::vector<std::string> out;
    std::ifstream in(journalPath);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
  };
  long aimed = 0;
  for (int k = 0; k < tries; ++k) {
    ++f.tries;
    const size_t before = lines().size();
    pid_t pid = fork();
    if (pid == 0) StagesUntilKilled(dir, journalPath, k);
    // Waits for a stage's money to go out, then kills within the 2.5 s that follow.
    bool seen = false;
    for (int w = 0; w < 6000 && !seen; ++w) {
      seen = lines().size() > before;
      if (!seen) usleep(5000);
    }
    aimed += seen;
    if (!KillWithin(pid, rng, 0, 2400)) ++f.crashes;
  }
  std::map<int, int> firstClears;
  int highest = 0;
  for (const auto& l : lines()) {
    std::istringstream ls(l);
    std::string kind;
    int stage = 0, first = 0;
    if (ls >> kind >> stage >> first && kind == "P" && first == 1) {
      ++firstClears[stage];
      highest = std::max(highest, stage);
    }
  }
  for (const auto& [stage, n] : firstClears) f.paidTwice += n - 1;
  const int64_t cleared = PrefOnDisk(dir, "MaxLevel");
  const long progressLost = cleared < highest ? highest - cleared : 0;
  f.lost += progressLost;
  f.survivors = f.tries - f.crashes - (aimed < f.tries ? f.tries - aimed : 0);
  f.more = "kills_after_a_clear=" + std::to_string(aimed) + " first_clears=" + std::to_string(firstClears.size()) +
           " first_clears_paid_twice=" + std::to_string(f.paidTwice) + " highest_first_clear=" + std::to_string(highest) +
           " MaxLevel_on_disk=" + std::to_string(cleared) + " progress_lost=" + std::to_string(progressLost);
  return f;
}

// The daily reward panel claiming every lit cell with the service slow, killed at a random moment:
// every claim the store holds must be one event the service received, and no event may leave its
// cell claimable (the next start would pay it again).
[[noreturn]] void DailyUntilKilled(const std::string& dir, const std::string& journalPath, int run) {
  engine::Log::SetQuiet(true);
  {
    ShiftDays(run);
    engine::Engine e(MoneyConfig(dir, uint64_t(run) + 21, false));
    e.settings().Set("brivo.latency_seconds", "1000");
    e.settings().Set("brivo.day_offset", std::to_string(run));
    host::RegisterAll(e);
    CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
    // The balance the tiers need comes from the service once (a quick answer), then it slows.
    e.settings().Set("brivo.latency_seconds", "0.01");
    DataMgr::Init();
    PropCtrl::InitData();
    e.RunUntil([] { return BrivoSDK::IsUpdateSuccess(); }, 5);
    e.settings().Set("brivo.latency_seconds", "1000");
    engine::GameObject* canvas = engine::UI::CreateCanvas("Canvas");
    CanvasHelper::Attach(canvas);
    PropCtrl::s_MaxLevelToday = PropCtrl::s_LastMaxLevelToday = 60;
    DailyRewardCtrl* panel = DailyRewardCtrl::Create(canvas, DailyRewardCtrl::Style::Popup);
    panel->gameObject()->SetActive(true);
    panel->UpdateUI();
    e.RunSeconds(0.3);
    // A claim comes with a frame's input and the store commits at the frame's end: the time in
    // between is a frame's work (20 ms here, a slow phone's frame), which the kill is aimed at.
    testutil::Journal journal(journalPath);
    for (int frame = 0;; ++frame) {
      if (frame % 25 == 0) {
        const size_t before = PropCtrl::s_TodayRewardList.size();
        panel->OnClickReward((frame / 25) % DailyRewardCtrl::kCells);
        if (PropCtrl::s_TodayRewardList.size() > before) journal.Line("C " + std::to_string(run));
        usleep(20000);
      }
      e.Step();
      usleep(300);
    }
  }
}

Figures DailyKills(int tries, const std::string& root) {
  Figures f;
  f.name = "daily-kill";
  const std::string dir = root + "/daily-kills";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 rng(20261228);
  long claims = 0, received = 0;
  auto dailyRows = [&] {
    long n = 0;
    for (const auto& [event, rows] : TakenRows(dir, 8, 17)) n += rows;
    for (const auto& [event, rows] : TakenRows(dir, 65, 74)) n += rows;
    return n;
  };
  const std::string journalPath = dir + "/journal.txt";
  auto claimsJournalled = [&] {
    std::ifstream in(journalPath);
    std::string l;
    size_t n = 0;
    while (std::getline(in, l)) ++n;
    return n;
  };
  long aimed = 0;
  for (int k = 0; k < tries; ++k) {
    ++f.tries;
    const long rowsBefore = dailyRows();
    const size_t journalled = claimsJournalled();
    pid_t pid = fork();
    if (pid == 0) DailyUntilKilled(dir, journalPath, k);
    // Aimed at the frame of a claim: once its event is out, within the frame's 20 ms.
    const int wantClaims = 1 + k % 4;
    bool seen = false;
    for (int w = 0; w < 20000 && !seen; ++w) {
      seen = claimsJournalled() >= journalled + size_t(wantClaims);
      if (!seen) usleep(500);
    }
    aimed += seen;
    if (!KillWithin(pid, rng, 0, 15)) ++f.crashes;
    // This run's day: its claims on disk against the events the service received.
    const std::string list = PrefTextOnDisk(dir, "today_reward_list");
    const long claimed = long(std::count(list.begin(), list.end(), ';'));
    const long rows = dailyRows() - rowsBefore;
    claims += claimed;
    received += rows;
    if (claimed > rows) f.lost += claimed - rows;       // used up unpaid
    if (rows > claimed) f.paidTwice += rows - claimed;  // sent, yet claimable again
  }
  f.survivors = f.tries - f.crashes;
  if (received == 0) f.survivors = 0;
  if (aimed < f.tries) f.survivors = std::min(f.survivors, aimed);
  f.more = "claims=" + std::to_string(claims) + " events_received=" + std::to_string(received) +
           " claimable_again=" + std::to_string(f.paidTwice) + " kills_in_a_claims_frame=" + std::to_string(aimed) +
           " latency_s=1000";
  return f;
}

// Progress, then a damaged preference store: the next start must come back with the progress,
// from the store's last good copy.
[[noreturn]] void PlayStages(const std::string& dir, int stages, int run) {
  engine::Log::SetQuiet(true);
  int code = 0;
  {
    ShiftDays(run);
    engine::Engine e(MoneyConfig(dir, uint64_t(run) + 31, false));
    MoneySettings(e, run, "0.01");
    host::RegisterAll(e);
    StartGame(e);
    if (stages > 0) {
      core::AutoplayOptions o;
      o.stages = stages;
      code = core::RunAutoplay(e, o).stagesCleared == stages ? 0 : 5;
    }
  }
  std::_Exit(code);
}

Figures DamagedPrefs(int tries, const std::string& root) {
  Figures f;
  f.name = "damaged-prefs";
  std::mt19937_64 rng(20261229);
  long kinds[4] = {}, progressLost = 0, restored = 0;
  auto run = [&](const std::string& dir, int stages, int k) {
    pid_t pid = fork();
    if (pid == 0) PlayStages(dir, stages, k);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  for (int k = 0; k < tries; ++k) {
    ++f.tries;
    const std::string dir = root + "/prefs-" + std::to_string(k);
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (run(dir, 3, k) != 0) {
      ++f.crashes;
      continue;
    }
    const int64_t before = PrefOnDisk(dir, "MaxLevel");
    const std::string path = dir + "/prefs.sqlite3";
    const int kind = k % 4;
    ++kinds[kind];
    {
      const auto size = int64_t(fs::file_size(path));
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      auto at = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
      switch (kind) {
        case 0: {  // a page of garbage past the header
          file.seekp(std::streamoff(at(1, std::max<int64_t>(1, size / 4096 - 1)) * 4096));
          std::string junk(4096, '\0');
          for (char& c : junk) c = char(rng());
          file.write(junk.data(), std::streamsize(junk.size()));
          break;
        }
        case 1:  // cut to nothing
          file.close();
          fs::resize_file(path, 0);
          break;
        case 2:  // the header overwritten
          file.seekp(0);
          file.write("not a store any more", 20);
          break;
        default:  // bytes flipped here and there
          for (int i = 0; i < 32; ++i) {
            file.seekp(std::streamoff(at(100, size - 1)));
            file.put(char(rng()));
          }
          break;
      }
    }
    if (run(dir, 0, k) != 0) {
      ++f.crashes;
      continue;
    }
    const int64_t after = PrefOnDisk(dir, "MaxLevel");
    bool setAside = false;
    for (const auto& e : fs::directory_iterator(dir)) setAside = setAside || e.path().string().find(".corrupt-") != std::string::npos;
    restored += setAside;
    if (after < before) {
      ++progressLost;
      ++f.lost;
    } else {
      ++f.survivors;
    }
    fs::remove_all(dir);
  }
  f.more = "kinds=page-garbage:" + std::to_string(kinds[0]) + ",empty:" + std::to_string(kinds[1]) + ",header:" +
           std::to_string(kinds[2]) + ",flipped-bytes:" + std::to_string(kinds[3]) + " set_aside_and_restored=" +
           std::to_string(restored) + " progress_lost=" + std::to_string(progressLost);
  return f;
}

int Usage() {
  std::fprintf(stderr,
               "usage: soak kills N DIR | soak flaky N EVENTS DIR | soak ledger N DIR | soak luckydraw-kills N DIR |\n"
               "       soak stage-kills N DIR | soak daily-kills N DIR | soak damaged-prefs N DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  engine::Log::SetQuiet(true);
  engine::LOG_ENABLED = false;
  const std::string mode = argv[1];
  const int n = std::atoi(argv[2]);
  if (n < 1) return Usage();
  Figures f;
  if (mode == "kills") f = Kills(n, argv[3]);
  else if (mode == "flaky" && argc >= 5) f = Flaky(n, std::atoi(argv[3]), argv[4]);
  else if (mode == "ledger") f = Ledgers(n, argv[3]);
  else if (mode == "luckydraw-kills") f = LuckyDrawKills(n, argv[3]);
  else if (mode == "stage-kills") f = StageKills(n, argv[3]);
  else if (mode == "daily-kills") f = DailyKills(n, argv[3]);
  else if (mode == "damaged-prefs") f = DamagedPrefs(n, argv[3]);
  else return Usage();
  f.Print();
  return f.Ok() ? 0 : 1;
}
