// The cash-reward stand-in in server mode: every call of the library answered from the reward
// server through `BrivoRemote`, with the same answers and formats as the local service gives.
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "host/BrivoHost.h"
#include "host/HostArgs.h"

namespace host {

namespace {

std::string Figure(double v) { return BrivoService::FormatMicros(int64_t(std::llround(v * 1e6))); }

double Positive(const nlohmann::json& j, const char* key, double def) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() && it->get<double>() > 0 ? it->get<double>() : def;
}

}  // namespace

engine::HostResult BrivoHost::CallRemote(const std::string& method, const engine::HostArgs& args) {
  const bool ready = initialized_ && remote_->ready();
  // An answer, sent as a message once the server gave it. In a recorded or replayed session it
  // goes out at the frame the local service would answer (after the latency, in request order),
  // waiting there for the server if need be, so that the session plays the same either way.
  // `before(answer)` runs just before the message goes out.
  using Before = std::function<void(const std::string&)>;
  auto deliver = [this](const std::string& object, const std::string& cbMethod, Before before = nullptr) {
    auto slot = std::make_shared<std::optional<std::string>>();
    if (engine::InSessionTime()) {
      Answer(object, cbMethod, [this, slot, before] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!*slot && std::chrono::steady_clock::now() < until) {
          remote_->Tick();
          if (!*slot) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::string a = slot->value_or("0");
        if (before) before(a);
        return a;
      });
      return std::function<void(const std::string&)>([slot](const std::string& a) { *slot = a; });
    }
    return std::function<void(const std::string&)>([this, object, cbMethod, before](const std::string& a) {
      if (before) before(a);
      engine_.host().SendMessage(object, cbMethod, a);
    });
  };
  // A request answered by message once the server has answered (or at once when it cannot be made).
  auto request = [&](size_t objIndex, const std::string& verb, const std::string& target, nlohmann::json body,
                     std::function<std::string(int, const nlohmann::json&)> answer) -> engine::HostResult {
    auto obj = ArgString(args, objIndex), cb = ArgString(args, objIndex + 1);
    if (!obj || !cb) {
      engine::Log::warn("cash-reward host:", method, "without a callback object and method; no answer");
      return engine::HostResult::Failed();
    }
    // The runtime that ticks the client comes to be where the local service's would (its first
    // answer), so that a session shows the same objects in either mode.
    EnsureRuntime();
    remote_->Request(verb, target, body, [send = deliver(*obj, *cb), answer](int status, const nlohmann::json& j) {
      send(answer(status, j));
    });
    return {};
  };
  // The balance answer also carries the currency the server pays in.
  auto takeCurrency = [this](const nlohmann::json& j) {
    if (j.contains("country") && j["country"].is_string()) remoteCountry_.code = j["country"].get<std::string>();
    if (j.contains("flag") && j["flag"].is_string()) remoteCountry_.flag = j["flag"].get<std::string>();
    remoteCountry_.dollarRate = Positive(j, "dollar_rate", remoteCountry_.dollarRate);
    remoteCountry_.scale = Positive(j, "scale", remoteCountry_.scale);
    remoteCountry_.localCurrency = Positive(j, "local_currency", remoteCountry_.localCurrency);
  };

  if (method == "init") {
    if (args.size() != 10) engine::Log::warn("cash-reward host: init with", args.size(), "arguments");
    initialized_ = true;
    remote_->Start();
    // A recorded or replayed session starts registered, as the local service starts with its
    // account: what it plays must not hang on how long the registration took.
    if (engine::InSessionTime()) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!remote_->ready() && remote_->ok() && std::chrono::steady_clock::now() < until) {
        remote_->Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return {};
  }
  if (method == "isSDKReady") return Bool(ready);
  if (method == "getDid") return Str(ready ? remote_->userId() : "-1");

  if (method == "UpdateUserInfo") {
    return request(0, "GET", "/v1/balance", nullptr, [this, takeCurrency](int status, const nlohmann::json& j) {
      if (status != 200 || !j.is_object() || !j.contains("cash_micros") || !j["cash_micros"].is_number_integer() ||
          !j.contains("coins") || !j["coins"].is_number_integer())
        return std::string("0");
      takeCurrency(j);
      cash_ = double(j["cash_micros"].get<int64_t>()) / 1e6;
      coins_ = j["coins"].get<int64_t>();
      return std::string("1");
    });
  }
  if (method == "GetCash") return Str(cash_ < 0 ? "-1" : Figure(cash_));
  if (method == "GetCoin") return Int(coins_ < 0 ? -1 : int32_t(std::min<int64_t>(coins_, INT32_MAX)));
  if (method == "GetCurrencyFlag") return Str(cash_ < 0 ? "-1" : remoteCountry_.flag);
  if (method == "getCountry") return Str(cash_ < 0 ? "-1" : remoteCountry_.code);

  if (method == "updateCurrencyInfo") {
    return request(0, "GET", "/v1/balance", nullptr, [this, takeCurrency](int status, const nlohmann::json& j) {
      if (status != 200 || !j.is_object()) return std::string("0");
      takeCurrency(j);
      currencyKnown_ = true;
      return std::string("1");
    });
  }
  if (method == "getDollarCurrencyRate") return Str(currencyKnown_ ? Figure(remoteCountry_.dollarRate) : "-1");
  if (method == "getScale") return Str(currencyKnown_ ? Figure(remoteCountry_.scale) : "-1");
  if (method == "getLocalCurrency") return Str(currencyKnown_ ? Figure(remoteCountry_.localCurrency) : "-1");

  if (method == "launchEvent") {
    auto seq = ArgInt(args, 0);
    auto obj = ArgString(args, 1), cb = ArgString(args, 2);
    if (!seq || !obj || !cb) {
      engine::Log::warn("cash-reward host: launchEvent without an event number or callback; no answer");
      return engine::HostResult::Failed();
    }
    // Before the start-up call nothing is written: the event is not the service's yet.
    if (!initialized_) {
      Answer(*obj, *cb, [] { return std::string("0,-10001"); });
      return {};
    }
    EnsureRuntime();
    // A session's digest covers every credit as the local service's does: key, event, answer.
    const int event = *seq;
    auto key = std::make_shared<int64_t>(-1);
    auto send = deliver(*obj, *cb, [this, event, key](const std::string& answer) {
      if (*key < 0) return;
      engine::SessionDigest& d = engine_.digest();
      d.FeedInt(*key);
      d.FeedInt(event);
      d.Feed(answer);
    });
    if (!remote_->Launch(event, [key, send](int64_t k, const std::string& answer) {
          *key = k;
          send(answer);
        }))
      send("0,-10001");
    return {};
  }
  if (method == "uploadBrivoStatistics" || method == "setUIComponentStatus") return {};

  auto goods = [this](bool* valid) {
    return [this, valid](int status, const nlohmann::json& j) {
      *valid = status == 200 && j.is_object() && j.contains("goods") && j["goods"].is_string();
      if (*valid) {
        goodsText_ = j["goods"].get<std::string>();
        if (j.contains("withdrawals") && j["withdrawals"].is_number_integer()) withdrawals_ = j["withdrawals"].get<int64_t>();
      }
      return std::string(*valid ? "1" : "0");
    };
  };
  if (method == "updateGoodsInfo") return request(0, "GET", "/v1/goods", nullptr, goods(&goodsValid_));
  if (method == "isGoodsInfoValid") return Bool(ready && goodsValid_);
  if (method == "getGoodsInfo") return Str(ready && goodsValid_ ? goodsText_ : "");
  if (method == "updateGoodsRecovery") return request(0, "GET", "/v1/goods", nullptr, goods(&recoveryValid_));
  if (method == "isGoodsRecoveryValid") return Bool(ready && recoveryValid_);
  if (method == "getGoodsRecovery") return Str(ready && withdrawals_ >= 0 ? std::to_string(withdrawals_) : "-1");

  auto result = [](int status, const nlohmann::json& j) {
    return std::string(status == 200 && j.is_object() && j.value("result", "") == "1" ? "1" : "0");
  };
  if (method == "Redeem") {
    auto good = ArgInt(args, 2), cost = ArgInt(args, 3);
    nlohmann::json body;
    if (good && cost) body = {{"goods_id", *good}, {"cost_type", *cost}};
    else body = {{"goods_id", "?"}};  // refused by the server as malformed: answered "0"
    return request(0, "POST", "/v1/redeem", body, result);
  }
  if (method == "consume") {
    auto order = ArgString(args, 0), price = ArgString(args, 1);
    auto type = ArgInt(args, 2);
    nlohmann::json body;
    if (order && price && type) body = {{"order_id", *order}, {"price", *price}, {"price_type", *type}};
    else body = {{"order_id", 0}};
    return request(5, "POST", "/v1/consume", body, result);
  }

  return PageOrUnknown(method, ready);
}

}  // namespace host
