#include "host/BrivoHost.h"

#include <chrono>
#include <filesystem>
#include <cmath>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Paths.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "host/HostArgs.h"

namespace host {

namespace {

BrivoHost* g_current = nullptr;
engine::Engine* g_currentEngine = nullptr;

class BrivoHostRuntime : public engine::Component {
 public:
  BrivoHost* host = nullptr;

 protected:
  void Update() override {
    if (host) host->Tick();
  }
};

// The device clock (or, in a recorded session, the session's clock on game time).
int64_t SystemMs() { return engine::UnixMs(); }

std::string Figure(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

BrivoHost::BrivoHost(engine::Engine& e, std::function<int64_t()> nowMs) : engine_(e) {
  auto& st = e.settings();
  BrivoService::Country c;
  c.code = st.GetString("brivo.country", "US");
  c.flag = st.GetString("brivo.currency_flag", "$");
  c.dollarRate = st.GetDouble("brivo.dollar_rate", 1);
  c.scale = st.GetDouble("brivo.scale", 1);
  c.localCurrency = st.GetDouble("brivo.local_currency", 1);
  // A new account's id comes from the engine's seeded random source, so a seed gives one player.
  auto makeId = [&e] {
    std::string id = "BV";
    for (int i = 0; i < 10; ++i) id += char('0' + e.random().Range(0, 10));
    return id;
  };
  // The ledger's file in the save directory; ":memory:" keeps it in memory (simulations).
  std::string ledger = st.GetString("brivo.ledger_file", "ledger.sqlite3");
  const std::string serverUrl = st.GetString("brivo.server_url", "");
  if (!serverUrl.empty()) {
    remote_ = std::make_unique<BrivoRemote>(e, serverUrl, [this] { return Fails(); });
    ledger = ":memory:";  // the money is the server's
  }
  if (ledger != ":memory:") ledger = e.saveDir() + "/" + std::filesystem::path(ledger).filename().string();
  // brivo.day_offset moves the service's clock by whole days, so soak runs can start each run on
  // a new service day and the day limits do not stop the payouts.
  const int64_t offsetMs = int64_t(st.GetInt("brivo.day_offset", 0)) * 86'400'000;
  if (!nowMs) nowMs = SystemMs;
  if (offsetMs) nowMs = [clock = std::move(nowMs), offsetMs] { return clock() + offsetMs; };
  service_ = std::make_unique<BrivoService>(ledger, c, nowMs, makeId);
  service_->onSettled = [&e](int64_t seq, int event, const std::string& answer) {
    engine::SessionDigest& d = e.digest();
    d.FeedInt(seq);
    d.FeedInt(event);
    d.Feed(answer);
  };
  if (int n = service_->SettlePending())
    engine::Log::warn("cash-reward service: settled", n, "events received before the app last stopped");
  // The lucky draw's prizes are configured from its table when the game ships one.
  if (std::filesystem::exists(engine::Paths::DataDir() + "/JsonFile/LuckyDrawReward.json"))
    if (auto lucky = engine::Resources::LoadText("JsonFile/LuckyDrawReward")) service_->LoadLuckyDrawPayouts(*lucky);
  g_current = this;
  g_currentEngine = &e;
}

BrivoHost::~BrivoHost() {
  // The runtime object may outlive this library (unregistered or replaced): it must not tick it.
  if (engine::GameObject* g = runtime_.get()) {
    if (auto* rt = g->GetComponent<BrivoHostRuntime>()) rt->host = nullptr;
    engine::GameObject::Destroy(g);
  }
  if (engine::GameObject* o = overlay_.get()) engine::GameObject::Destroy(o);
  if (g_current == this) {
    g_current = nullptr;
    g_currentEngine = nullptr;
  }
}

BrivoHost* BrivoHost::Current() {
  return engine::Engine::currentOrNull() && engine::Engine::currentOrNull() == g_currentEngine ? g_current : nullptr;
}

double BrivoHost::Now() const { return engine_.time().unscaledTime(); }

bool BrivoHost::Fails() {
  double rate = engine_.settings().GetDouble("brivo.failure_rate", 0);
  if (rate <= 0) return false;
  // The engine's one seeded source: a session's failures follow from its seed.
  return engine_.random().Range(0.f, 1.f) < rate;
}

void BrivoHost::EnsureRuntime() {
  if (runtime_) return;
  engine::GameObject* g = engine::GameObject::Create("BrivoHost");
  engine::GameObject::DontDestroyOnLoad(g);
  g->AddComponent<BrivoHostRuntime>()->host = this;
  runtime_ = g->ref();
}

void BrivoHost::Answer(const std::string& object, const std::string& method, std::function<std::string()> answer) {
  EnsureRuntime();
  double latency = std::max(0.0, engine_.settings().GetDouble("brivo.latency_seconds", 0.2));
  double due = std::max(Now() + latency, lastDue_);  // never overtakes an earlier answer
  lastDue_ = due;
  pending_.push_back({due, object, method, std::move(answer)});
}

void BrivoHost::Tick() {
  if (remote_) remote_->Tick();
  while (!pending_.empty() && pending_.front().due <= Now()) {
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    engine_.host().SendMessage(p.object, p.method, p.answer());
  }
  UpdateOverlay();
}

void BrivoHost::OpenPage(const std::string& page) {
  if (!initialized_) return;
  page_ = page;
  EnsureRuntime();
  BuildOverlay();
}

void BrivoHost::ClosePage() {
  page_.clear();
  DestroyOverlay();
}

engine::HostResult BrivoHost::Call(const std::string& method, const engine::HostArgs& args) {
  if (remote_) return CallRemote(method, args);
  const bool ready = initialized_ && service_->ok();
  // Requests answered by message: callback object and method are the first two arguments.
  // A request it cannot answer is refused at once, so the caller knows no answer will come.
  auto request = [&](size_t objIndex, std::function<std::string()> answer,
                     const char* notReady = "0") -> engine::HostResult {
    auto obj = ArgString(args, objIndex), cb = ArgString(args, objIndex + 1);
    if (!obj || !cb) {
      engine::Log::warn("cash-reward host:", method, "without a callback object and method; no answer");
      return engine::HostResult::Failed();
    }
    if (!ready) answer = [notReady] { return std::string(notReady); };
    Answer(*obj, *cb, std::move(answer));
    return {};
  };

  if (method == "init") {
    if (args.size() != 10) engine::Log::warn("cash-reward host: init with", args.size(), "arguments");
    initialized_ = true;
    return {};
  }
  if (method == "isSDKReady") return Bool(ready);
  if (method == "getDid") return Str(ready ? service_->userId() : "-1");

  if (method == "UpdateUserInfo") {
    return request(0, [this] {
      if (Fails()) return std::string("0");
      int64_t cash = 0, coins = 0;
      if (!service_->Balances(cash, coins)) return std::string("0");  // never a balance it could not read
      cash_ = double(cash) / 1e6;
      coins_ = coins;
      return std::string("1");
    });
  }
  if (method == "GetCash") return Str(cash_ < 0 ? "-1" : Figure(cash_));
  if (method == "GetCoin") return Int(coins_ < 0 ? -1 : int32_t(std::min<int64_t>(coins_, INT32_MAX)));
  if (method == "GetCurrencyFlag") return Str(cash_ < 0 ? "-1" : service_->country().flag);
  if (method == "getCountry") return Str(cash_ < 0 ? "-1" : service_->country().code);

  if (method == "updateCurrencyInfo") {
    return request(0, [this] {
      if (Fails()) return std::string("0");
      currencyKnown_ = true;
      return std::string("1");
    });
  }
  if (method == "getDollarCurrencyRate") return Str(currencyKnown_ ? Figure(service_->country().dollarRate) : "-1");
  if (method == "getScale") return Str(currencyKnown_ ? Figure(service_->country().scale) : "-1");
  if (method == "getLocalCurrency") return Str(currencyKnown_ ? Figure(service_->country().localCurrency) : "-1");

  if (method == "launchEvent") {
    auto seq = ArgInt(args, 0);
    if (!seq) {
      // A call the host cannot read fails without an answer; an answer would be taken by the
      // client for one of its own events, which are answered strictly in order.
      engine::Log::warn("cash-reward host: launchEvent without an event number; no answer");
      return engine::HostResult::Failed();
    }
    if (!ready) return request(1, nullptr, "0,-10001");
    int64_t row = service_->RecordLaunch(*seq);
    return request(1, [this, row] { return service_->Settle(row, Fails()); });
  }
  if (method == "uploadBrivoStatistics") return {};

  if (method == "updateGoodsInfo") {
    return request(0, [this] {
      goodsValid_ = !Fails();
      return std::string(goodsValid_ ? "1" : "0");
    });
  }
  if (method == "isGoodsInfoValid") return Bool(ready && goodsValid_);
  if (method == "getGoodsInfo") return Str(ready && goodsValid_ ? service_->GoodsText() : "");

  if (method == "Redeem") {
    auto good = ArgInt(args, 2), cost = ArgInt(args, 3);
    if (!good || !cost) return request(0, [] { return std::string("0"); });
    int g = *good, c = *cost;
    return request(0, [this, g, c] { return Fails() ? std::string("0") : service_->Redeem(g, c); });
  }
  if (method == "updateGoodsRecovery") {
    return request(0, [this] {
      recoveryValid_ = !Fails();
      return std::string(recoveryValid_ ? "1" : "0");
    });
  }
  if (method == "isGoodsRecoveryValid") return Bool(ready && recoveryValid_);
  if (method == "getGoodsRecovery") return Str(ready ? std::to_string(service_->Withdrawals()) : "-1");

  if (method == "consume") {
    auto order = ArgString(args, 0), price = ArgString(args, 1);
    auto type = ArgInt(args, 2);
    if (!order || !price || !type) return request(5, [] { return std::string("0"); });
    std::string o = *order, p = *price;
    int t = *type;
    return request(5, [this, o, p, t] { return Fails() ? std::string("0") : service_->Consume(o, p, t); });
  }
  if (method == "setUIComponentStatus") return {};

  return PageOrUnknown(method, ready);
}

engine::HostResult BrivoHost::PageOrUnknown(const std::string& method, bool ready) {
  if (method == "openCashOut") { OpenPage("cashout"); return {}; }
  if (method == "openDetail") { OpenPage("detail"); return {}; }
  if (method == "openGiftCard") { OpenPage("giftcard"); return {}; }
  if (method == "showSlot") {
    OpenPage("slot");
    return Bool(ready);
  }
  engine::Log::warn("cash-reward host: unknown method", method);
  return {};
}

}  // namespace host
