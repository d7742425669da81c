// rewards-load: simulated players as concurrent clients of a running reward server.
//
//   rewards-load --server URL --clients N --seconds S [--models FILE] [--seed S]
//   rewards-load --bare DBURL --clients N --seconds S ...   the same work straight into the store
//
// Each client is one player of the economy simulator's models: it registers, claims its daily
// cells and the first reward, then plays stages (an event per money piece it cuts, a balance
// read after each stage) and now and then a lucky-draw prize, as fast as the server answers. An
// event whose request fails is sent again with the same key until it is answered. After the run
// every credit a client was told of is checked against the server's ledger:
//
//   load: clients=N requests=N credits=N credits_per_s=X p50_ms=X p99_ms=X errors=N lost=N doubled=N
//
// credits: events settled (paid or refused by a limit, each a row of the ledger); lost: answers a
// client was told that the ledger does not hold; doubled: paid rows of the ledger beyond those.
// Exit code 1 when anything was lost or doubled.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tools/economy/Simulator.h"
#include "engine/Hmac.h"
#include "engine/Paths.h"
#include "server/RewardClient.h"
#include "server/RewardStore.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string server, bare, models;
  int clients = 1;
  double seconds = 5;
  uint64_t seed = 1;
};

// One player's connection: over HTTP, or straight into the store.
class Player {
 public:
  virtual ~Player() = default;
  virtual bool Register() = 0;
  // 200 with the answer, or the failure's status (0 = no answer).
  virtual int Event(int64_t seq, int event, std::string& answer) = 0;
  virtual int Balance(int64_t& cashMicros) = 0;
  // Every row of the ledger: key -> (answer, kind).
  virtual bool Ledger(std::map<int64_t, std::pair<std::string, int>>& out) = 0;
};

class HttpPlayer : public Player {
 public:
  explicit HttpPlayer(const std::string& url) : c_(url) {}
  bool Register() override { return c_.Register().ok(); }
  int Event(int64_t seq, int event, std::string& answer) override {
    auto r = c_.Event(seq, event);
    if (r.ok()) answer = r.body.value("answer", "");
    return r.status;
  }
  int Balance(int64_t& cash) override {
    auto r = c_.Balance();
    if (r.ok()) cash = r.body.value("cash_micros", int64_t(0));
    return r.status;
  }
  bool Ledger(std::map<int64_t, std::pair<std::string, int>>& out) override {
    std::vector<nlohmann::json> rows;
    if (!c_.AllCredits(rows)) return false;
    for (auto& j : rows) out[j.value("seq", int64_t(-1))] = {j.value("answer", ""), j.value("kind", 0)};
    return true;
  }

 private:
  rewards::RewardClient c_;
};

class BarePlayer : public Player {
 public:
  explicit BarePlayer(rewards::RewardStore& s) : s_(s) {}
  bool Register() override {
    user_ = "LD" + engine::RandomHex(8);
    return s_.Register(user_, rewards::RewardClient::NowMs()) == rewards::Status::kOk;
  }
  int Event(int64_t seq, int event, std::string& answer) override {
    const int64_t now = rewards::RewardClient::NowMs();
    auto o = s_.Settle(Req(now), seq, event, now / 86'400'000, now);
    answer = o.answer;
    return o.status == rewards::Status::kOk ? 200 : 503;
  }
  int Balance(int64_t& cash) override {
    rewards::Balance b;
    auto st = s_.GetBalance(Req(rewards::RewardClient::NowMs()), b);
    cash = b.cashMicros;
    return st == rewards::Status::kOk ? 200 : 503;
  }
  bool Ledger(std::map<int64_t, std::pair<std::string, int>>& out) override {
    std::vector<rewards::CreditRow> rows;
    if (s_.AllCredits(user_, rows) != rewards::Status::kOk) return false;
    for (auto& r : rows) out[r.clientSeq] = {r.answer, r.kind};
    return true;
  }

 private:
  // The store records every request's signature as the server does; a fresh one each time.
  rewards::Signed Req(int64_t now) { return {user_, engine::RandomHex(32), now}; }
  rewards::RewardStore& s_;
  std::string user_;
};

struct Tally {
  int64_t requests = 0, credits = 0, errors = 0, lost = 0, doubled = 0;
  std::vector<double> latencyMs;
};

void RunClient(Player& p, const economy::PlayerModel& m, uint64_t seed, Clock::time_point end, Tally& t) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::map<int64_t, std::string> told;
  int64_t seq = 0;
  auto timed = [&](auto&& call) {
    const auto t0 = Clock::now();
    const int status = call();
    t.latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    ++t.requests;
    if (status != 200) ++t.errors;
    return status;
  };
  auto settle = [&](int event) {
    const int64_t key = ++seq;
    std::string answer;
    // Sent again with the same key until answered, a while past the end of the run at most.
    while (timed([&] { return p.Event(key, event, answer); }) != 200) {
      if (Clock::now() > end + std::chrono::seconds(30)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    told[key] = answer;
    ++t.credits;
  };
  for (int cell = 8; cell <= 12; ++cell)
    if (u(rng) < m.dailyClaim) settle(cell);
  if (u(rng) < m.firstReward) settle(18);
  while (Clock::now() < end) {
    for (int piece = 0; piece < 5 && Clock::now() < end; ++piece)
      if (u(rng) < m.pieceHit) settle(1 + int(rng() % 7));
    int64_t cash = 0;
    timed([&] { return p.Balance(cash); });
    if (u(rng) < m.luckyDraw * 0.2) settle(19 + int(rng() % 41));
  }
  // Reconciling: what the client was told against the ledger.
  std::map<int64_t, std::pair<std::string, int>> ledger;
  for (int tries = 0; !p.Ledger(ledger) && tries < 50; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const auto& [key, answer] : told) {
    auto it = ledger.find(key);
    if (it == ledger.end() || it->second.first != answer) ++t.lost;
  }
  for (const auto& [key, row] : ledger)
    if (row.second != 0 && !told.count(key)) ++t.doubled;
}

int Usage() {
  std::fprintf(stderr,
               "usage: rewards-load --server URL | --bare DBURL --clients N --seconds S [--models FILE] [--seed S]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.models = engine::Paths::DataDir() + "/economy/players.json";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--server") o.server = next();
    else if (a == "--bare") o.bare = next();
    else if (a == "--clients") o.clients = std::atoi(next().c_str());
    else if (a == "--seconds") o.seconds = std::atof(next().c_str());
    else if (a == "--models") o.models = next();
    else if (a == "--seed") o.seed = std::strtoull(next().c_str(), nullptr, 10);
    else return Usage();
  }
  if (o.server.empty() == o.bare.empty() || o.clients < 1 || !(o.seconds > 0)) return Usage();
  economy::Options eo;
  std::string error;
  if (!economy::LoadModels(o.models, &eo.models, &error)) {
    std::fprintf(stderr, "rewards-load: %s\n", error.c_str());
    return 2;
  }
  eo.players = o.clients;
  std::unique_ptr<rewards::RewardStore> store;
  if (!o.bare.empty()) {
    rewards::RewardStore::Config config;
    config.LoadLuckyDrawTable(engine::Paths::DataDir() + "/JsonFile/LuckyDrawReward.json");
    store = rewards::RewardStore::Open(o.bare, config, std::max(4, std::min(o.clients, 64)), &error);
    if (!store) {
      std::fprintf(stderr, "rewards-load: %s\n", error.c_str());
      return 2;
    }
  }
  std::vector<std::unique_ptr<Player>> players;
  for (int i = 0; i < o.clients; ++i) {
    if (store) players.push_back(std::make_unique<BarePlayer>(*store));
    else players.push_back(std::make_unique<HttpPlayer>(o.server));
    if (!players.back()->Register()) {
      std::fprintf(stderr, "rewards-load: client %d could not register\n", i);
      return 2;
    }
  }
  std::vector<Tally> tallies(size_t(o.clients));
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  std::vector<std::thread> threads;
  for (int i = 0; i < o.clients; ++i)
    threads.emplace_back([&, i] {
      RunClient(*players[size_t(i)], eo.models[size_t(economy::ModelOf(eo, i))], o.seed * 1000003 + uint64_t(i), end,
                tallies[size_t(i)]);
    });
  for (auto& t : threads) t.join();
  Tally all;
  for (auto& t : tallies) {
    all.requests += t.requests;
    all.credits += t.credits;
    all.errors += t.errors;
    all.lost += t.lost;
    all.doubled += t.doubled;
    all.latencyMs.insert(all.latencyMs.end(), t.latencyMs.begin(), t.latencyMs.end());
  }
  std::sort(all.latencyMs.begin(), all.latencyMs.end());
  auto pct = [&](double q) {
    return all.latencyMs.empty() ? 0.0 : all.latencyMs[std::min(all.latencyMs.size() - 1, size_t(q * double(all.latencyMs.size())))];
  };
  std::printf("load: clients=%d requests=%lld credits=%lld credits_per_s=%.0f p50_ms=%.3f p99_ms=%.3f errors=%lld lost=%lld "
              "doubled=%lld%s\n",
              o.clients, (long long)all.requests, (long long)all.credits, double(all.credits) / o.seconds, pct(0.5),
              pct(0.99), (long long)all.errors, (long long)all.lost, (long long)all.doubled,
              store ? (store->postgres() ? " mode=bare store=postgresql" : " mode=bare store=sqlite") : "");
  return all.lost || all.doubled ? 1 : 0;
}
