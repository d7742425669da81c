#pragma once
// The app-side client of the cash-reward service. One component on the scene object "BrivoSDK"
// (made on first use, kept across scene loads), which is also the object the host answers to.
// It keeps a copy of the player's cash, coins, country and currency figures in the preference store
// so that every screen can show them at once, also offline, and turns the host's answer texts into
// result records for the callers' completions.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cashout/BrivoTypes.h"
#include "engine/Object.h"

class BrivoSDK : public engine::Component {
 public:
  using Action = std::function<void()>;
  using BoolAction = std::function<void(bool)>;
  using EventAction = std::function<void(bool, const CustomEventResult&)>;

  static constexpr const char* KeyLocalBrivoCash = "BrivoSDK.LocalBrivoCash";
  static constexpr const char* KeyLocalBrivoCoin = "BrivoSDK.LocalBrivoCoin";
  static constexpr const char* KeyLocalBrivoCountry = "BrivoSDK.LocalBrivoCountry";
  static constexpr const char* KeyLocalBrivoCurrencyFlag = "BrivoSDK.LocalBrivoCurrencyFlag";
  static constexpr const char* KeyLocalBrivoDollarCurrencyRate = "BrivoSDK.KeyLocalBrivoDollarCurrencyRate";
  static constexpr const char* KeyLocalBrivoScale = "BrivoSDK.KeyLocalBrivoScale";
  static constexpr const char* KeyLocalBrivoLocalCurrency = "BrivoSDK.KeyLocalBrivoLocalCurrency";
  static constexpr const char* kObjectName = "BrivoSDK";

  // The one client of the running engine, created on first use (null when no engine runs).
  static BrivoSDK* Instance();
  // The client if it exists already; never creates one.
  static BrivoSDK* Existing();

  Action OnBrivoExit;
  BoolAction OnUpdateUserInfoFinishAction;
  BoolAction OnUpdateUserStaticAction;
  bool bUpdateSuccess = false;
  bool bUpdateRateSuccess = false;
  BoolAction OnUpdateCurrencyInfoFinishAction;
  BoolAction OnUpdateGoodsInfoFinishAction;
  BoolAction OnRedeemFinishAction;
  BoolAction OnWithdrawMoneyFinishAction;
  BoolAction OnUpdateGoodsRecoveryFinishAction;
  BoolAction OnConsumeFinishAction;
  std::vector<Goods> GoodsRedeemByCash;
  std::vector<Goods> GoodsRedeemByToken;
  std::vector<Goods> GoodsRedeemByCashAndToken;

  // Started by the host bridge's start-up call: refreshes user and currency information.
  void Init();

  // Requests; answers arrive as host messages to this object.
  void UpdateUserInfo(BoolAction completion = nullptr);
  void UpdateCurrencyInfo(BoolAction completion = nullptr);
  // Each launched event keeps its own completion; the host answers events in the order they were
  // launched, so each answer goes to the oldest event still waiting.
  // Returns false when the host could not take the event: its completion has then already been
  // told of the failure and no answer is waited for.
  bool LaunchEvent(int32_t sequence, EventAction completion = nullptr);
  void UpdateGoodsInfo(BoolAction completion);
  void UpdateGoodsInfoWithGroupAndSequence(int32_t group, int32_t sequence, BoolAction completion);
  void Redeem(int32_t goodId, BoolAction completion);
  void WithdrawMoney(int32_t goodId, const std::string& payAccount, const std::string& nickname,
                     BoolAction completion, int32_t costType = 1);
  void UpdateGoodsRecovery(BoolAction completion);
  void Consume(const std::string& price, int32_t priceType, const std::string& goodsId, int32_t goodsType,
               BoolAction completion);

  // The service's pages; `onExit` runs one second after opening (the host sends no exit notice here).
  void ShowSlot(int32_t sceneID, Action onExit);
  void OpenDetail(Action onExit);
  void OpenGiftCard(Action onExit);
  void OpenCashOut(Action onExit);

  // The local copies (last values the service reported; defaults on a fresh install).
  static float GetCash();
  static float GetCash(float def);
  static int32_t GetCoin();
  static int32_t GetCoin(int32_t def);
  static std::string GetCurrencyFlag();
  static std::string GetCurrencyFlag(const std::string& def);
  static std::string GetCountry();
  static std::string GetCountry(const std::string& def);
  static float GetDollarCurrencyRate();
  static float GetDollarCurrencyRate(float def);
  static float GetScale();
  static float GetScale(float def);
  static float GetLocalCurrency();
  static float GetLocalCurrency(float def);
  // True once a user-information refresh has succeeded in this process.
  static bool IsUpdateSuccess();

  void SetUpdateUserStaticAction(BoolAction action) { OnUpdateUserStaticAction = std::move(action); }
  bool IsGoodsInfoValid() const;
  bool IsGoodsRecoveryValid() const;
  // 0 = cash and token, 1 = token, 2 = cash; any other way has no set.
  const std::vector<Goods>* GetGoodsInfo(int32_t redeemWay) const;
  int64_t GetGoodsRecovery() const;

  static void SetUIComponentStatus(bool showToken, bool showCash, bool showFeedback);
  static std::string GenerateOrderIdForConsume();
  static int64_t GetTimestamp();
  static std::string GenerateRandomString(int size);

  // Answer handlers (host messages).
  void OnUpdateUserInfoFinish(const std::string& result);
  void OnUpdateCurrencyInfoFinish(const std::string& result);
  void OnLaunchEventFinish(const std::string& result);
  void OnUpdateGoodsInfoFinish(const std::string& result);
  void OnRedeemFinish(const std::string& result);
  void OnWithdrawMoneyFinish(const std::string& result);
  void OnUpdateGoodsRecoveryFinish(const std::string& result);
  void OnConsumeFinish(const std::string& result);
  void OnReceiveBrivoNotification(const std::string& notificationName);

  // Seconds before the next try of a failed balance refresh: 1, 2, 4 ... 64.
  static float RefreshRetrySeconds(int failures);
  // Number of launched events whose answer has not arrived yet.
  size_t PendingEvents() const { return launched_.size(); }
  // Diagnostics for crash and soak tests: told of every event answer with the launched sequence.
  static std::function<void(int32_t sequence, bool success, const CustomEventResult&)> s_EventObserver;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  struct Launched {
    int32_t sequence;
    EventAction completion;
  };
  void OpenPage(Action onExit);
  // Asks for the balances without touching the callers' completion.
  void RequestUserInfo();
  // A failed refresh is tried again after 1, 2, 4 ... 64 s until one succeeds, so the balance
  // shown catches up with the service.
  void ScheduleRefreshRetry();
  std::deque<Launched> launched_;
  int refreshFailures_ = 0;
  bool refreshRetryPending_ = false;
  int64_t userInfoRequests_ = 0;
};
