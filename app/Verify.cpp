// `knife --verify`: replays a session, noting what each stage's money pieces earned, and holds that
// against the ledger of the save directory the session was recorded in (the comparison itself is
// CompareCredits).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/CreditCheck.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "app/SessionFormat.h"
#include "core/GameManager.h"
#include "engine/Engine.h"
#include "engine/Hmac.h"
#include "engine/SaveSnapshot.h"
#include "engine/SqlDb.h"
#include "engine/Web.h"
#include "host/BrivoHost.h"
#include "host/BrivoService.h"
#include "host/BrivoWire.h"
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

// The credits of the save directory's install on a reward server, as ledger rows (key order).
bool ServerRows(const std::string& base, const std::string& saveDir, std::vector<CreditRow>* rows, std::string* error) {
  auto db = engine::SqlDb::Open(saveDir + "/brivo-client.sqlite3", "cash-reward client");
  std::string user, secret;
  if (db) {
    engine::SqlStmt s(db.get(), "SELECT user_id, secret FROM account WHERE id = 1");
    if (s.Row()) {
      user = s.Text(0);
      secret = s.Text(1);
    }
  }
  if (user.empty()) {
    *error = "no reward-server account in " + saveDir;
    return false;
  }
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  rows->clear();
  for (int64_t after = -1;;) {
    const std::string target = "/v1/credits?limit=1000&after=" + std::to_string(after);
    const std::string ts = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    const std::string nonce = engine::RandomHex(12);
    auto req = engine::WebRequest::Get(url + target);
    req->SetTimeout(20);
    req->SetHeader(host::wire::kUserHeader, user);
    req->SetHeader(host::wire::kTimeHeader, ts);
    req->SetHeader(host::wire::kNonceHeader, nonce);
    req->SetHeader(host::wire::kSignatureHeader, host::wire::Sign(secret, "GET", target, user, ts, nonce, ""));
    req->Send();
    while (!req->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto j = nlohmann::json::parse(req->text(), nullptr, false);
    if (req->responseCode() != 200 || !j.is_object() || !j.contains("credits") || !j["credits"].is_array()) {
      *error = "the server did not give the account's credits (" +
               (req->responseCode() ? std::to_string(req->responseCode()) : req->error()) + ")";
      return false;
    }
    for (const auto& c : j["credits"]) {
      CreditRow r{c.value("seq", int64_t(0)), c.value("event", 0), "answered", c.value("answer", ""), c.value("kind", 0),
                  c.value("amount", int64_t(0)), c.value("ms", int64_t(0))};
      after = std::max(after, r.seq);
      rows->push_back(std::move(r));
    }
    if (j["credits"].size() < 1000) return true;
  }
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

  if (!opt.serverUrl.empty()) {
    // The account's rows on the server; the session's are those the install made after it began.
    if (!ServerRows(opt.serverUrl, opt.saveDir, &check.ledger, &err)) {
      std::fprintf(stderr, "knife: verify: %s\n", err.c_str());
      return 2;
    }
    check.endMs = INT64_MAX;
    // Rows the server made before the session began belong to earlier ones.
    for (const CreditRow& r : check.ledger)
      if (r.launchedMs < log.startUnixMs) check.startSeq = std::max(check.startSeq, r.seq);
    CreditCheck result = CompareCredits(check);
    for (const std::string& line : result.lines) std::printf("verify: %s\n", line.c_str());
    if (!played.match) std::printf("verify: the replay did not reproduce the recording (digest %s, recorded %s)\n",
                                   played.digest.c_str(), log.digest.c_str());
    std::printf("verify: stages=%zu events_due=%d credited=%d mismatches=%zu server=%s\n", check.stages.size(),
                result.dueCount, result.credited, result.mismatches.size(), opt.serverUrl.c_str());
    std::fflush(stdout);
    return result.mismatches.empty() && played.match ? 0 : 1;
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
