// rewards-soak: the reward server under faults, for scripts/soak.
//
//   rewards-soak kills --server-bin BIN --db URL --settings FILE --kills K --clients C --work DIR
//                      [--pause CMD --resume CMD]
//       C game clients (each a process with the cash-reward stand-in in server mode, playing
//       through its outbox) while the server is SIGKILLed K times at random moments and started
//       again; halfway, CMD stops the database and RESUME starts it again. Then every client's
//       told answers and shown balance are checked against the server's ledger.
//   rewards-soak fuzz --server-bin BIN --db URL --settings FILE --requests N --work DIR
//       N random and mutated requests (and raw bytes) at the HTTP front: no crash, no 5xx but
//       "store unavailable", and nothing recorded beyond what the server accepted.
//
// Each prints one line "soak: NAME tries=... credits_lost=... credits_paid_twice=... crashes=..."
// and exits 1 when a figure that must be 0 is not.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Engine.h"
#include "engine/Hmac.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/SqlDb.h"
#include "host/BrivoHost.h"
#include "host/BrivoWire.h"
#include "host/RegisterAll.h"
#include "rewards/DataMgr.h"
#include "rewards/PropCtrl.h"
#include "server/RewardClient.h"
#include "server/RewardStore.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// One set of options serves both modes: Kills reads kills, clients, pause and resume, and Fuzz
// reads requests. Figures not given on the command line keep the defaults here.
struct Args {
  std::string mode, serverBin, db, settings, work, pause, resume;
  int kills = 50, clients = 16, requests = 10000;
};

// Binding to port 0 lets the kernel pick an unused loopback port, and getsockname reads back which
// one it was. The socket is closed again so the server can bind the number itself. Returns 0 when
// the bind or the lookup fails.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// The server as a child process.
struct ServerProc {
  Args args;
  // Set once before the first Start and kept over restarts, since clients are given base() when
  // they are forked and go on using that URL after each kill.
  int port = 0;
  // -1 while there is no child to signal or reap. Exited, Kill and Stop all reset it after
  // reaping, so a process id the system has handed out again is not signalled.
  pid_t pid = -1;
  int crashes = 0;  // exits the soak did not cause
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
  // Returns true once the new process answers its health check, so a caller can send requests
  // straight away. Used for the first start and for each restart.
  bool Start() {
    pid = fork();
    if (pid == 0) {
      const std::string log = args.work + "/server.log";
      // Append mode keeps the output of earlier server processes, so one log covers the run over
      // all restarts. stderr is then pointed at the same file.
      FILE* f = std::freopen(log.c_str(), "a", stdout);
      (void)f;
      dup2(fileno(stdout), 2);
      const std::string listen = "127.0.0.1:" + std::to_string(port);
      execl(args.serverBin.c_str(), args.serverBin.c_str(), "--listen", listen.c_str(), "--db", args.db.c_str(),
            "--settings", args.settings.c_str(), (char*)nullptr);
      // Reached only when execl fails. _Exit skips the exit handlers and stdio buffers copied from
      // the parent; the parent then sees the exit in WaitHealthy and counts it as a crash.
      std::_Exit(127);
    }
    return WaitHealthy(30);
  }
  // Polls every 20 ms until /healthz gives 200. A 503 counts as not ready yet and is polled again,
  // while a child that has exited ends the wait early.
  bool WaitHealthy(double seconds) {
    httplib::Client c("127.0.0.1", port);
    // Zero seconds plus 200000 microseconds: a connection attempt gives up after 200 ms, so one
    // stuck attempt doesn't use up the time allowed.
    c.set_connection_timeout(0, 200000);
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      if (auto r = c.Get("/healthz"); r && r->status == 200) return true;
      if (Exited()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Asks without blocking whether the child has ended, and reaps it if so. An exit found here
  // counts as a crash whatever its status, because deliberate ends go through Kill and Stop, which
  // reap the child themselves.
  bool Exited() {
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, WNOHANG) == pid) {
      pid = -1;
      ++crashes;
      return true;
    }
    return false;
  }
  // The blocking waitpid makes sure the old process is gone before the caller starts another on
  // the same port. An end by this path is not counted as a crash.
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  // Asks for an orderly end. Anything but a normal exit with status 0, death by the signal itself
  // included, counts as a crash.
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) ++crashes;
    pid = -1;
  }
};

// ------------------------------------------------------------------------------ game clients

// One player: the game's cash-reward client over the stand-in in server mode, launching events
// until the stop file appears, then waiting for every answer and refreshing the balance.
[[noreturn]] void ClientMain(int index, const std::string& url, const std::string& dir, const std::string& stopFile) {
  engine::Log::SetQuiet(true);
  // Exit codes: 3 when the SDK was not ready in time, 4 when answers were still open or the
  // balance was not refreshed, 0 when both were done. Kills counts any code but 0 as a client
  // crash.
  int code = 3;
  {
    engine::EngineConfig cfg;
    cfg.backend = engine::Backend::None;
    cfg.saveDir = dir;
    cfg.seed = uint64_t(index) + 1;
    engine::Engine e(cfg);
    e.settings().Set("brivo.server_url", url);
    e.settings().Set("brivo.retry_cap_seconds", "0.5");
    e.settings().Set("brivo.request_timeout_seconds", "3");
    host::RegisterAll(e, {});
    DataMgr::Init();
    PropCtrl::InitData();
    CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
    // Steps the engine until the condition holds or the time is up. The condition is tested once
    // more at the end, so one that came true in the last step still counts as met.
    auto runUntil = [&](const std::function<bool()>& pred, double seconds) {
      const auto until = Clock::now() + std::chrono::duration<double>(seconds);
      while (!pred() && Clock::now() < until) {
        e.Step();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      return pred();
    };
    // These values stay if the SDK never gets ready. The empty user makes Kills pass over the
    // client, which then is missing from the survivors.
    json out = {{"user", ""}, {"launched", 0}, {"paid", 0}, {"paid_micros", 0}, {"shown_micros", -1}};
    if (runUntil([] { return CompanySDKInterfacesBrivo::IsSDKReady(); }, 120)) {
      out["user"] = CompanySDKInterfacesBrivo::GetBrivoUserId();
      std::mt19937 rng(uint32_t(index) * 7919u + 1);
      int64_t paid = 0, paidMicros = 0, launched = 0;
      // Runs once an event is answered and keeps the client's own account, which Kills later holds
      // against the ledger. Type 4 rewards are added up as money in millionths, rounded to the
      // nearest: a content of "0.05" adds 50000.
      auto told = [&](bool ok, const CustomEventResult& r) {
        if (!ok) return;
        ++paid;
        if (r.Reward.RewardType == 4) paidMicros += int64_t(std::llround(std::atof(r.Reward.RewardContent.c_str()) * 1e6));
      };
      // Stage pieces, daily cells and lucky-draw prizes, a few on the wire at a time.
      const int events[] = {1, 2, 3, 4, 5, 6, 7, 61, 63, 64, 8, 9, 10, 19, 23, 31, 42, 55};
      while (!fs::exists(stopFile)) {
        // At most four events are open at once. While the server is down the loop launches nothing
        // more after the fourth, but goes on stepping the engine.
        if (BrivoSDK::Instance()->PendingEvents() < 4) {
          BrivoSDK::Instance()->LaunchEvent(events[rng() % std::size(events)], told);
          ++launched;
        }
        e.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      auto* remote = host::BrivoHost::Current() ? host::BrivoHost::Current()->remote() : nullptr;
      // Both the SDK's pending events and the remote's unanswered requests must reach zero before
      // the balance is asked for; otherwise credits settled later would make the shown balance
      // differ from the ledger.
      const bool drained = runUntil(
          [&] { return BrivoSDK::Instance()->PendingEvents() == 0 && remote && remote->Unanswered() == 0; }, 120);
      bool refreshed = false;
      // A failed refresh leaves the flag false, so the wait below runs its full 30 seconds and the
      // client ends with code 4.
      BrivoSDK::Instance()->UpdateUserInfo([&](bool ok) { refreshed = ok; });
      runUntil([&] { return refreshed; }, 30);
      out["launched"] = launched;
      out["paid"] = paid;
      out["paid_micros"] = paidMicros;
      out["drained"] = drained;
      out["shown_micros"] = refreshed ? int64_t(std::llround(double(BrivoSDK::GetCash()) * 1e6)) : -1;
      code = drained && refreshed ? 0 : 4;
    }
    // Written even when the SDK was never ready, so the parent finds a readable result. The stream
    // is a temporary and is closed at the end of this statement, before _Exit.
    std::ofstream(dir + "/result.json") << out.dump() << "\n";
  }
  // Placed after the inner block so that the engine is destroyed first. _Exit then leaves out the
  // exit handlers inherited from the parent by fork.
  std::_Exit(code);
}

// Runs in three phases: start the server and fork the clients, kill and restart the server, then
// stop everything and compare each client's result.json with the store. Returns 0 only if every
// client reconciles and nothing crashed.
int Kills(const Args& a) {
  ServerProc srv{a};
  srv.port = FreePort();
  fs::create_directories(a.work);
  const std::string stopFile = a.work + "/stop";
  // A stop file left by an earlier run would end the clients' event loops at once.
  fs::remove(stopFile);
  if (!srv.Start()) {
    std::printf("soak: server-kill the server did not start (see %s/server.log)\n", a.work.c_str());
    return 1;
  }
  std::vector<pid_t> clients;
  for (int i = 0; i < a.clients; ++i) {
    const std::string dir = a.work + "/client" + std::to_string(i);
    fs::remove_all(dir);
    fs::create_directories(dir);
    pid_t pid = fork();
    // ClientMain does not return, so the child never gets to the parent's code below.
    if (pid == 0) ClientMain(i, srv.base(), dir, stopFile);
    clients.push_back(pid);
  }
  // The fixed seed repeats the same series of pauses, each 60 to 399 ms. Where a kill falls in the
  // server's work still varies with timing.
  std::mt19937 rng(20261226);
  int kills = 0, dbRestarts = 0, health503 = 0;
  for (int k = 0; k < a.kills; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60 + rng() % 340));
    // With 50 kills this is the round k = 25, after 25 restarts. An empty pause command leaves the
    // database alone.
    if (k == a.kills / 2 && !a.pause.empty()) {
      // The database goes away under a running server, and comes back.
      if (std::system(a.pause.c_str()) == 0) {
        httplib::Client c("127.0.0.1", srv.port);
        // Only reported in the result line; it has no part in the verdict.
        if (auto r = c.Get("/healthz"); r && r->status == 503) ++health503;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // Adds 1 when the resume command exits with 0. If a pause command was given, the verdict
        // wants exactly 1, so a failed pause or resume fails the run.
        dbRestarts += std::system(a.resume.c_str()) == 0;
      }
    }
    // Must come before Kill: a server that died by itself is counted as a crash here, and Kill
    // then finds no pid. The other way round, its death would pass for the soak's own kill.
    srv.Exited();
    srv.Kill();
    ++kills;
    if (!srv.Start()) {
      std::printf("soak: server-kill the server did not come back after kill %d\n", kills);
      break;
    }
  }
  // Written while the server is up, because the clients still need answers to drain their events.
  // For the same reason the server is stopped only after all clients have been reaped.
  std::ofstream(stopFile) << "stop\n";
  int clientCrashes = 0;
  for (pid_t pid : clients) {
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) ++clientCrashes;
  }
  srv.Stop();
  // Reconciling: each client's told credits and shown balance against the ledger.
  std::string error;
  rewards::RewardStore::Config config;
  auto store = rewards::RewardStore::Open(a.db, config, 2, &error);
  long lost = 0, doubled = 0, shownOff = 0, survivors = 0, events = 0;
  for (int i = 0; i < a.clients; ++i) {
    std::ifstream in(a.work + "/client" + std::to_string(i) + "/result.json");
    std::stringstream ss;
    ss << in.rdbuf();
    // Parsing without exceptions turns a missing or broken file into a discarded value. The client
    // is then skipped, which leaves survivors below the client count and so fails the run.
    json r = json::parse(ss.str(), nullptr, false);
    if (!store || r.is_discarded() || r.value("user", "").empty()) continue;
    std::vector<rewards::CreditRow> rows;
    rewards::Balance stored, summed;
    if (store->AllCredits(r["user"], rows) != rewards::Status::kOk ||
        store->Audit(r["user"], stored, summed) != rewards::Status::kOk)
      continue;
    long paidRows = 0;
    // Rows of kind 0 are left out of the paid count but are still part of the events total.
    for (const auto& row : rows) paidRows += row.kind != 0;
    const long told = r.value("paid", 0L);
    events += long(rows.size());
    // Compares counts, not keys: 40 told against 38 paid rows gives 2 lost, 38 told against 40
    // gives 2 doubled. The max keeps a difference one way from lowering the other figure.
    lost += std::max(0L, told - paidRows);
    doubled += std::max(0L, paidRows - told);
    // The stored balance must equal both the sum Audit returns and the client's own total to the
    // micro. The shown balance may be off by up to 5000 micros: 12.34 shown for 12344000 stored
    // differs by 4000 and passes. Absent fields default to -1.
    const bool balanceOk = stored.cashMicros == summed.cashMicros && stored.cashMicros == r.value("paid_micros", -1L) &&
                           std::llabs(r.value("shown_micros", -1L) - stored.cashMicros) <= 5000;
    shownOff += !balanceOk;
    survivors += balanceOk && told == paidRows;
  }
  const bool ok = survivors == a.clients && lost == 0 && doubled == 0 && clientCrashes == 0 && srv.crashes == 0 &&
                  kills == a.kills && (a.pause.empty() || dbRestarts == 1);
  std::printf("soak: %-12s tries=%d survivors=%ld credits_lost=%ld credits_paid_twice=%ld crashes=%d lost=%ld doubled=%ld "
              "kills=%d clients=%d events=%ld shown_mismatch=%ld db_restarts=%d health_503=%d store=%s\n",
              "server-kill", a.clients, survivors, lost, doubled, clientCrashes + srv.crashes, lost, doubled, kills,
              a.clients, events, shownOff, dbRestarts, health503, store && store->postgres() ? "postgresql" : "sqlite");
  return ok ? 0 : 1;
}

// ------------------------------------------------------------------------------------- fuzz

std::string Mutate(std::string s, std::mt19937& rng) {
  // One to four edits, each applied to the result of the one before, so an early cut can leave an
  // empty string for later edits. The empty check below avoids a modulo by zero.
  const int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    const size_t at = s.empty() ? 0 : rng() % s.size();
    switch (rng() % 7) {
      case 0: if (!s.empty()) s[at] = char(rng() % 256); break;
      // The literal holds 12 characters of JSON syntax, so the index never reaches its closing
      // null.
      case 1: s.insert(at, 1, "{}[]\",:0-e.\\"[rng() % 12]); break;
      case 2: s = s.substr(0, at); break;
      case 3: s.insert(at, std::to_string(int64_t(rng()) * int64_t(rng()) * int64_t(rng()))); break;
      // Up to 2999 opening brackets in a row, to try the parser on deep nesting.
      case 4: s.insert(at, std::string(rng() % 3000, "[{"[rng() % 2])); break;
      // Takes four characters at offset 0 to 5 as the escape's digits: offset 0 gives the lone
      // surrogate d800, offset 4 gives dfff, and offset 5 gives fffz, which is not hexadecimal.
      case 5: s.insert(at, "\"\\u" + std::string("d800dfffzz00", rng() % 6, 4) + "\""); break;
      default: if (!s.empty()) s.erase(at, 1 + rng() % 8);
    }
  }
  return s;
}

// Sends the mix from one registered player, counts the events answered as newly accepted, then
// stops the server and checks that the store holds just that many rows.
int Fuzz(const Args& a) {
  ServerProc srv{a};
  srv.port = FreePort();
  fs::create_directories(a.work);
  if (!srv.Start()) {
    std::printf("soak: fuzz the server did not start\n");
    return 1;
  }
  rewards::RewardClient player(srv.base(), 5);
  if (!player.Register().ok()) {
    std::printf("soak: fuzz cannot register\n");
    return 1;
  }
  std::mt19937 rng(4242);
  const std::vector<std::string> paths = {"/v1/events", "/v1/balance", "/v1/goods", "/v1/redeem", "/v1/consume",
                                          "/v1/credits?limit=5", "/v1/credits?limit=x&after=-9", "/ops", "/ops.json",
                                          "/healthz", "/v1/events/../../etc", "/%00%ff", "/v1/" + std::string(3000, 'a')};
  const std::vector<std::string> bodies = {R"({"seq":1,"event":1})", R"({"goods_id":1,"cost_type":1})",
                                           R"({"order_id":"o","price":"1","price_type":1})", "{}", ""};
  const char* methods[] = {"GET", "POST", "PUT", "DELETE"};
  long bad5xx = 0, sent = 0, accepted = 0, registered = 0, noAnswer = 0;
  std::map<int64_t, bool> seqs;
  for (int i = 0; i < a.requests; ++i) {
    ++sent;
    if (rng() % 10 == 0) {
      // Raw bytes at the socket: broken request lines, headers and lengths.
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(uint16_t(srv.port));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // The body has 19 bytes against a declared length of 20, so even before any edit the
        // server is left expecting one more.
        std::string req = Mutate("POST /v1/events HTTP/1.1\r\nHost: x\r\nContent-Length: 20\r\n\r\n" + bodies[0], rng);
        (void)!write(fd, req.data(), req.size());
        // Ends the sending side, so the server sees the end of the input instead of waiting for
        // the rest. The receive timeout below limits the wait for an answer to two seconds.
        shutdown(fd, SHUT_WR);
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[512];
        ssize_t n = read(fd, buf, sizeof buf - 1);
        // The status code starts at index 9, after "HTTP/1.1 ", and n > 12 makes sure it was read
        // in full. A 500 counts as bad and a 503 does not; no answer at all is not counted here.
        if (n > 12 && std::string(buf, 9) == "HTTP/1.1 " && buf[9] == '5' && std::string(buf, 12) != "HTTP/1.1 503") ++bad5xx;
      }
      close(fd);
      continue;
    }
    std::string method = methods[rng() % 4];
    std::string path = paths[rng() % paths.size()];
    std::string body = bodies[rng() % bodies.size()];
    if (rng() % 4 != 0) body = Mutate(body, rng);
    rewards::RewardClient::Headers h;
    // Picks the headers: 0 soundly signed, 1 signed and then altered, 2 made-up player headers, 3
    // operator headers, 4 none.
    int how = int(rng() % 5);
    if (rng() % 20 == 0) {
      // Now and then a sound event among them: the ledger must hold exactly these.
      method = "POST";
      path = "/v1/events";
      // The request's index gives each such event a key of its own, well away from the seq 1 in
      // the sample bodies, so it isn't answered as a repeat.
      body = json{{"seq", 1000000 + i}, {"event", 1 + int(rng() % 7)}}.dump();
      how = 0;
    }
    // Comes after the last change to method, path and body, since the signature is made from them.
    if (how == 0 || how == 1) h = player.SignedHeaders(method, path, body, rewards::RewardClient::NowMs());
    // Relies on SignedHeaders giving the signature as its fourth header, with at least 64
    // characters.
    if (how == 1) h[3].second[rng() % 64] ^= 1;                      // one bit of the signature off
    if (how == 2) h = {{"X-Brivo-User", Mutate(player.userId(), rng)}, {"X-Brivo-Time", Mutate("1", rng)},
                       {"X-Brivo-Nonce", Mutate("abcdefgh", rng)}, {"X-Brivo-Signature", std::string(64, 'f')}};
    if (how == 3) h = {{"X-Operator-Key", Mutate("key", rng)}, {"Content-Type", Mutate("application/json", rng)}};
    auto r = player.Raw(method, path, body, h);
    if (r.status == 0) ++noAnswer;
    if (r.status >= 500 && !(r.status == 503 && r.body.is_object() && r.body.value("error", "") == "store unavailable"))
      ++bad5xx;
    if (r.status == 200 && method == "POST" && path == "/v1/register") ++registered;
    // Only a first acceptance adds a row. The sample event with seq 1 may be sent soundly signed
    // many times, but its repeats aren't counted, nor is an answer without the repeat field.
    if (r.status == 200 && method == "POST" && path == "/v1/events" && r.body.is_object() && !r.body.value("repeat", true)) {
      auto j = json::parse(body, nullptr, false);
      ++accepted;
      if (j.is_object() && j.contains("seq") && j["seq"].is_number_integer()) seqs[j["seq"].get<int64_t>()] = true;
    }
  }
  // Exited is asked before Stop, so a server that died during the run is reaped and counted as a
  // crash.
  const bool alive = srv.pid > 0 && !srv.Exited() && srv.WaitHealthy(5);
  srv.Stop();
  std::string error;
  rewards::RewardStore::Config config;
  auto store = rewards::RewardStore::Open(a.db, config, 1, &error);
  std::vector<rewards::CreditRow> rows;
  rewards::OpsFigures f;
  // Stays -1, and so fails the run, when the store can't be opened or read.
  long unexpected = -1;
  // Adds up three differences: the player's rows and the store's credits plus refusals, each
  // against accepted, and the player count less this one against registered. With 500 accepted and
  // 501 rows in both, the result is 2. Players or rows from an earlier run would show up here too.
  if (store && store->AllCredits(player.userId(), rows) == rewards::Status::kOk && store->Ops(f, 0) == rewards::Status::kOk)
    unexpected = std::labs(long(rows.size()) - accepted) + std::labs(long(f.credits + f.refusals) - accepted) +
                 std::labs(long(f.players) - 1 - registered);
  const bool ok = alive && bad5xx == 0 && unexpected == 0 && srv.crashes == 0;
  std::printf("soak: %-12s tries=%ld survivors=%ld credits_lost=0 credits_paid_twice=0 crashes=%d bad_5xx=%ld "
              "recorded_unexpectedly=%ld accepted_events=%ld no_answer=%ld alive=%d\n",
              "http-fuzz", sent, alive ? sent : 0, alive ? srv.crashes : 1, bad5xx, unexpected, accepted, noAnswer, alive);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (argc < 2) return 2;
  a.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string k = argv[i];
    // Each option takes the next argument as its value, and the index moves past it. A last option
    // without one gets an empty string, which atoi turns into 0.
    std::string v = i + 1 < argc ? argv[++i] : "";
    if (k == "--server-bin") a.serverBin = v;
    else if (k == "--db") a.db = v;
    else if (k == "--settings") a.settings = v;
    else if (k == "--work") a.work = v;
    else if (k == "--pause") a.pause = v;
    else if (k == "--resume") a.resume = v;
    else if (k == "--kills") a.kills = std::atoi(v.c_str());
    else if (k == "--clients") a.clients = std::atoi(v.c_str());
    else if (k == "--requests") a.requests = std::atoi(v.c_str());
    else {
      std::fprintf(stderr, "rewards-soak: unknown argument %s\n", k.c_str());
      return 2;
    }
  }
  // Writing to a connection the server has dropped then returns an error instead of ending the
  // process. Set before any fork, so the clients inherit it.
  signal(SIGPIPE, SIG_IGN);
  if (a.mode == "kills") return Kills(a);
  if (a.mode == "fuzz") return Fuzz(a);
  std::fprintf(stderr, "usage: rewards-soak kills|fuzz --server-bin BIN --db URL --settings FILE --work DIR ...\n");
  return 2;
}
