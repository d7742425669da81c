// rewards-server: the reward service for many players.
//
//   rewards-server --listen 127.0.0.1:PORT --db sqlite:FILE | postgresql://... [--settings FILE]
//
// Settings (a JSON object; REWARDS_ACCOUNT_KEY and REWARDS_OPERATOR_KEY in the environment win):
//   account_key      required: the key every account's secret is derived from
//   operator_key     opens /ops and /ops.json (no key: the page stays closed)
//   country, currency_flag, dollar_rate, scale, local_currency   the players' currency
//   day_offset_days, window_seconds, body_limit, threads, pool
// Port 0 picks a free port; the line "rewards-server: listening on HOST:PORT" tells which.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "server/RewardServer.h"

namespace {

int Usage(const char* why) {
  std::fprintf(stderr,
               "rewards-server: %s\n"
               "usage: rewards-server --listen HOST:PORT --db sqlite:FILE|postgresql://... [--settings FILE]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string listen, db, settingsFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--listen") listen = next();
    else if (a == "--db") db = next();
    else if (a == "--settings") settingsFile = next();
    else return Usage(("unknown argument " + a).c_str());
  }
  const size_t colon = listen.rfind(':');
  if (listen.empty() || colon == std::string::npos) return Usage("--listen HOST:PORT is needed");
  if (db.empty()) return Usage("--db URL is needed");
  const std::string hostName = listen.substr(0, colon);
  char* end = nullptr;
  const long port = std::strtol(listen.c_str() + colon + 1, &end, 10);
  if (!end || *end || port < 0 || port > 65535) return Usage("the port is not a number 0..65535");

  nlohmann::json st = nlohmann::json::object();
  if (!settingsFile.empty()) {
    std::ifstream in(settingsFile);
    std::stringstream ss;
    ss << in.rdbuf();
    st = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!in || st.is_discarded() || !st.is_object()) return Usage(("cannot read the settings file " + settingsFile).c_str());
  }
  auto text = [&](const char* key, const std::string& def) {
    auto it = st.find(key);
    return it != st.end() && it->is_string() ? it->get<std::string>() : def;
  };
  auto number = [&](const char* key, double def) {
    auto it = st.find(key);
    return it != st.end() && it->is_number() ? it->get<double>() : def;
  };
  rewards::ServerSettings s;
  s.accountKey = text("account_key", "");
  s.operatorKey = text("operator_key", "");
  if (const char* k = std::getenv("REWARDS_ACCOUNT_KEY")) s.accountKey = k;
  if (const char* k = std::getenv("REWARDS_OPERATOR_KEY")) s.operatorKey = k;
  if (s.accountKey.size() < 16) return Usage("an account key of at least 16 characters is needed (settings or REWARDS_ACCOUNT_KEY)");
  s.dayOffsetMs = int64_t(number("day_offset_days", 0)) * 86'400'000;
  s.windowMs = int64_t(number("window_seconds", 300) * 1000);
  s.bodyLimit = size_t(std::max(256.0, number("body_limit", 16 * 1024)));
  s.threads = int(number("threads", 96));

  rewards::RewardStore::Config config;
  config.country.code = text("country", "US");
  config.country.flag = text("currency_flag", "$");
  config.country.dollarRate = number("dollar_rate", 1);
  config.country.scale = number("scale", 1);
  config.country.localCurrency = number("local_currency", 1);
  // The lucky draw's prizes, from the table the game ships.
  const std::string lucky = text("lucky_draw_table", engine::Paths::DataDir() + "/JsonFile/LuckyDrawReward.json");
  config.LoadLuckyDrawTable(lucky);

  std::string error;
  auto store = rewards::RewardStore::Open(db, config, int(number("pool", 64)), &error);
  if (!store) {
    std::fprintf(stderr, "rewards-server: the store cannot be used: %s\n", error.c_str());
    return 1;
  }
  // SIGINT and SIGTERM stop it cleanly; they are taken by one thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  rewards::RewardServer server(*store, s);
  const int bound = server.Bind(hostName, int(port));
  if (bound < 0) {
    std::fprintf(stderr, "rewards-server: cannot listen on %s\n", listen.c_str());
    return 1;
  }
  std::printf("rewards-server: listening on %s:%d store=%s\n", hostName.c_str(), bound,
              store->postgres() ? "postgresql" : "sqlite");
  std::fflush(stdout);
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.Stop();
  });
  stopper.detach();
  server.Listen();
  return 0;
}
