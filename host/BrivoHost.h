#pragma once
// Stand-in for the cash-reward host library "com.korv.companysdk.brivosdk.KorvBrivoSDK": the
// whole call surface the game's bridge uses, backed by the local reward service and its ledger.
// Requests are answered as host messages after a latency ("brivo.latency_seconds") and fail at a
// rate ("brivo.failure_rate"), both settings; answers go out in the order the requests came.
// Balances and currency figures read by the Get* calls are those of the last successful refresh,
// as the real library caches them. Its pages (cash-out, detail, gift card, slot) are an overlay
// with the balances and a close button.
//
// With "brivo.server_url" set, the money lives on the reward server instead (`BrivoRemote`): the
// same calls and answers, spoken over the network; the local ledger is then not used.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/HostBridge.h"
#include "host/BrivoRemote.h"
#include "host/BrivoService.h"

namespace engine { class Engine; }

namespace host {

class BrivoHost : public engine::HostClass {
 public:
  static constexpr const char* kClassName = "com.korv.companysdk.brivosdk.KorvBrivoSDK";

  // `nowMs`: the service's clock for its days (empty = the system clock).
  explicit BrivoHost(engine::Engine& e, std::function<int64_t()> nowMs = {});
  ~BrivoHost() override;
  engine::HostResult Call(const std::string& method, const engine::HostArgs& args) override;

  BrivoService& service() { return *service_; }
  // The reward server's client, when the stand-in speaks to one.
  BrivoRemote* remote() { return remote_.get(); }
  bool initialized() const { return initialized_; }
  // The page on screen ("cashout", "detail", "giftcard", "slot") or empty.
  const std::string& page() const { return page_; }
  void ClosePage();
  size_t pendingAnswers() const { return pending_.size(); }

  // Sends the answers that are due; run every frame by the stand-in's runtime object.
  void Tick();
  // The stand-in registered on the running engine, if any.
  static BrivoHost* Current();

 private:
  struct Pending {
    double due;
    std::string object, method;
    std::function<std::string()> answer;  // decides the answer when it is due
  };
  void Answer(const std::string& object, const std::string& method, std::function<std::string()> answer);
  engine::HostResult CallRemote(const std::string& method, const engine::HostArgs& args);
  // The service's pages, and the answer to a method the library does not have.
  engine::HostResult PageOrUnknown(const std::string& method, bool ready);
  bool Fails();
  double Now() const;
  void EnsureRuntime();
  void OpenPage(const std::string& page);
  void BuildOverlay();
  void UpdateOverlay();
  void DestroyOverlay();

  engine::Engine& engine_;
  std::unique_ptr<BrivoService> service_;
  std::unique_ptr<BrivoRemote> remote_;
  // What the reward server last told (server mode).
  BrivoService::Country remoteCountry_;
  std::string goodsText_;
  int64_t withdrawals_ = -1;
  bool initialized_ = false;
  std::deque<Pending> pending_;
  double lastDue_ = 0;
  // Figures of the last successful refresh (-1 = none yet).
  double cash_ = -1;
  int64_t coins_ = -1;
  bool currencyKnown_ = false;
  bool goodsValid_ = false, recoveryValid_ = false;
  std::string page_;
  engine::ObjRef runtime_, overlay_;
};

}  // namespace host
