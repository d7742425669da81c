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

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Settings.h"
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
  Figures f{"sigkill"};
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
  Figures f{"flaky-slow"};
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
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "DELETE FROM account", nullptr, nullptr, nullptr);
        sqlite3_close(db);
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
  Figures f{"damaged-ledger"};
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

int Usage() {
  std::fprintf(stderr, "usage: soak kills N DIR | soak flaky N EVENTS DIR | soak ledger N DIR\n");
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
  else return Usage();
  f.Print();
  return f.Ok() ? 0 : 1;
}
