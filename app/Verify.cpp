// `knife --verify`: replays a session, noting what each stage's money pieces earned, and holds that
// against the ledger of the save directory the session was recorded in (the comparison itself is
// CompareCredits).
#include <algorithm>
#include <cstdio>

#include "app/CreditCheck.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "app/SessionFormat.h"
#include "core/GameManager.h"
#include "engine/Engine.h"
#include "engine/SaveSnapshot.h"
#include "host/BrivoHost.h"
#include "host/BrivoService.h"
#include "rewards/RewardCtrl.h"

namespace app {

using namespace session;

namespace {

// The rows of a ledger image (read from a copy: the ledger checked is never written to).
bool LedgerRows(const std::string& bytes, std::vector<CreditRow>* rows, std::string* error) {
  ScratchDir dir("ledger");
  if (dir.path.empty() || !engine::SaveSnapshot::Write(dir.path + "/ledger.sqlite3", bytes, error)) {
    if (error->empty()) *error = "cannot make a scratch directory";
    return false;
  }
  host::BrivoService svc(dir.path + "/ledger.sqlite3", {}, [] { return int64_t(0); }, [] { return std::string("check"); });
  if (!svc.ok()) {
    *error = "the ledger cannot be read";
    return false;
  }
  *rows = svc.Credits();
  return true;
}

}  // namespace

int Verify(const Options& opt) {
  if (opt.saveDir.empty()) {
    std::fprintf(stderr, "knife: --verify needs --save-dir DIR, the save directory the session was recorded in\n");
    return 2;
  }
  SessionLog log;
  std::string err;
  if (!LoadSessionLog(opt.verifyFile, &log, &err)) {
    std::fprintf(stderr, "knife: verify refused: %s\n", err.c_str());
    return 2;
  }
  CreditCheckInput check;
  // Where the session began in the ledger.
  if (auto it = log.files.find(kLedgerFile); it != log.files.end()) {
    std::vector<CreditRow> before;
    if (!LedgerRows(it->second, &before, &err)) {
      std::fprintf(stderr, "knife: verify: the log's ledger: %s\n", err.c_str());
      return 2;
    }
    for (const CreditRow& r : before) check.startSeq = std::max(check.startSeq, r.seq);
  }

  // Replay, noting the ledger rows each stage's pieces made.
  int64_t seen = check.startSeq;
  auto newRows = [&seen]() {
    std::vector<CreditRow> out;
    if (host::BrivoHost* h = host::BrivoHost::Current())
      for (const CreditRow& r : h->service().Credits())
        if (r.seq > seen) out.push_back(r);
    for (const CreditRow& r : out) seen = std::max(seen, r.seq);
    return out;
  };
  PlayHooks hooks;
  hooks.started = [&](engine::Engine&) {
    RewardCtrl::stageMoneyObserver = [&](bool done, const std::vector<int>& types, int hit, const std::vector<int>& events) {
      std::vector<CreditRow> rows = newRows();
      if (!done) return;  // rows before a stage's pieces belong to other rewards
      StagePay s;
      s.stage = GameManager::Stage();
      s.types = types;
      s.hit = hit;
      s.events = events;
      for (const CreditRow& r : rows) s.seqs.push_back(r.seq);
      check.stages.push_back(std::move(s));
    };
  };
  hooks.finished = [&](engine::Engine&) {
    RewardCtrl::stageMoneyObserver = nullptr;
    host::BrivoHost* h = host::BrivoHost::Current();
    if (!h) return;
    // The service settles what it received but had not answered when the app next starts: that
    // is what those events are due.
    for (const CreditRow& r : h->service().Credits())
      if (r.seq > check.startSeq && r.status == "pending") check.inFlight.insert(r.seq);
    h->service().SettlePending();
    for (const CreditRow& r : h->service().Credits())
      if (r.seq > check.startSeq) check.due.push_back(r);
  };
  PlayResult played;
  if (!PlayLog(log, opt, hooks, &played, &err)) {
    RewardCtrl::stageMoneyObserver = nullptr;
    std::fprintf(stderr, "knife: verify: %s\n", err.c_str());
    return 2;
  }

  // The ledger of the save directory, read as it stands.
  std::string bytes;
  auto got = engine::SaveSnapshot::Database(opt.saveDir + "/" + kLedgerFile, &bytes, &err);
  if (got != engine::SaveSnapshot::Read::Ok) {
    std::fprintf(stderr, "knife: verify: no readable ledger in %s %s\n", opt.saveDir.c_str(), err.c_str());
    return 2;
  }
  if (!LedgerRows(bytes, &check.ledger, &err)) {
    std::fprintf(stderr, "knife: verify: %s: %s\n", opt.saveDir.c_str(), err.c_str());
    return 2;
  }
  check.endMs = log.startUnixMs + int64_t(double(log.frames) / 60.0 * 1000.0) + 1;

  CreditCheck result = CompareCredits(check);
  for (const std::string& line : result.lines) std::printf("verify: %s\n", line.c_str());
  if (!played.match) std::printf("verify: the replay did not reproduce the recording (digest %s, recorded %s)\n",
                                 played.digest.c_str(), log.digest.c_str());
  std::printf("verify: stages=%zu events_due=%d credited=%d mismatches=%zu\n", check.stages.size(), result.dueCount,
              result.credited, result.mismatches.size());
  std::fflush(stdout);
  return result.mismatches.empty() && played.match ? 0 : 1;
}

}  // namespace app
