/*
 * Runs the cash-reward client: a request stores the caller's completion and calls the host, and
 * the answer comes back later through a handler registered in Awake. The refresh handlers then
 * fetch the new figures from the host and write the usable ones to the preference store, which the
 * static getters read without touching the host. Launched events wait in a queue and are matched
 * to answers purely by order, so an entry must leave it exactly once. User information that brings
 * no cash figure is requested again after growing waits.
 */
#include "cashout/BrivoSDK.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "cashout/BrivoAnswers.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/HostBridge.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Routine.h"

using engine::Log::print;
namespace Prefs = engine::PlayerPrefs;

// May be empty, so it is tested before each call. It hears of an event before that event's own
// completion does.
std::function<void(int32_t, bool, const CustomEventResult&)> BrivoSDK::s_EventObserver;

namespace {

// The live client and the engine it belongs to; a client of an engine that is gone is no client.
engine::CompRef<BrivoSDK> g_instance;
// Only compared with the current engine, never dereferenced, so it may point to an engine that no
// longer exists.
engine::Engine* g_instanceEngine = nullptr;

float ReadFloat(const char* key, float def) {
  // The default takes the same text route as a stored value, so a missing key parses back to
  // exactly `def`. Only a stored text that is no number reaches the warning.
  std::string text = Prefs::GetString(key, BrivoAnswers::FormatFloat(def));
  if (auto v = BrivoAnswers::ParseFloat(text)) return *v;
  engine::Log::warn("stored", key, "is not a number:", text, "- using", def);
  return def;
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, which a plain char can hold; hence
  // the cast.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Both parameters are taken by value so that they live in the coroutine's frame; a reference could
// dangle once the caller has returned during the wait.
engine::Routine RunAfter(float seconds, std::function<void()> fn) {
  co_await engine::Wait(seconds);
  fn();
}

}  // namespace

// The engine comparison comes first, so after a change of engine the old client is not returned
// and Instance builds a new one.
BrivoSDK* BrivoSDK::Existing() {
  engine::Engine* e = engine::Engine::currentOrNull();
  if (!e || e != g_instanceEngine) return nullptr;
  return g_instance.get();
}

// Does not record the new component itself; Awake does that, together with registering the
// handlers.
BrivoSDK* BrivoSDK::Instance() {
  if (BrivoSDK* s = Existing()) return s;
  if (!engine::Engine::currentOrNull()) return nullptr;
  engine::GameObject* go = engine::GameObject::Create(kObjectName);
  engine::GameObject::DontDestroyOnLoad(go);
  return go->AddComponent<BrivoSDK>();
}

void BrivoSDK::Awake() {
  // A second client removes its own object and returns before binding, so the first one keeps the
  // handlers and the instance record.
  if (Existing() && Existing() != this) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  g_instance = engine::CompRef<BrivoSDK>(this);
  g_instanceEngine = &engine::Engine::current();
  auto& host = engine::Engine::current().host();
  // The names bound below must be spelled exactly like the method names the requests hand to the
  // host, since that text is all that links an answer to its handler.
  auto bind = [&](const char* method, void (BrivoSDK::*fn)(const std::string&)) {
    host.RegisterHandler(this, method, [this, fn](const std::string& s) { (this->*fn)(s); });
  };
  bind("OnUpdateUserInfoFinish", &BrivoSDK::OnUpdateUserInfoFinish);
  bind("OnUpdateCurrencyInfoFinish", &BrivoSDK::OnUpdateCurrencyInfoFinish);
  bind("OnLaunchEventFinish", &BrivoSDK::OnLaunchEventFinish);
  bind("OnUpdateGoodsInfoFinish", &BrivoSDK::OnUpdateGoodsInfoFinish);
  bind("OnRedeemFinish", &BrivoSDK::OnRedeemFinish);
  bind("OnWithdrawMoneyFinish", &BrivoSDK::OnWithdrawMoneyFinish);
  bind("OnUpdateGoodsRecoveryFinish", &BrivoSDK::OnUpdateGoodsRecoveryFinish);
  bind("OnConsumeFinish", &BrivoSDK::OnConsumeFinish);
  bind("OnReceiveBrivoNotification", &BrivoSDK::OnReceiveBrivoNotification);
}

void BrivoSDK::OnDestroy() {
  // A duplicate rejected by Awake also ends here, and it must not wipe the record of the live
  // client.
  if (g_instance.ptr == this) {
    g_instance = {};
    g_instanceEngine = nullptr;
  }
}

// ------------------------------------------------------------------------------------ requests

void BrivoSDK::Init() {
  StartCoroutine(RunAfter(0.1f, [this] {
    UpdateUserInfo();
    UpdateCurrencyInfo();
  }));
}

void BrivoSDK::UpdateUserInfo(BoolAction completion) {
  // One completion is held at a time, so a second call made before the answer replaces the first
  // caller's completion.
  OnUpdateUserInfoFinishAction = std::move(completion);
  RequestUserInfo();
}

void BrivoSDK::RequestUserInfo() {
  // Counts every attempt, including retries; OnLaunchEventFinish compares the count to see whether
  // a completion has already asked for a refresh.
  ++userInfoRequests_;
  // When the call itself fails no answer can be expected, so the retry has to be arranged here and
  // not in the handler.
  if (!CompanySDKInterfacesBrivo::UpdateUserInfo(kObjectName, "OnUpdateUserInfoFinish")) ScheduleRefreshRetry();
}

// The clamp bounds the shift: 0 failures give 1 s, 3 give 8 s, and 6 or more stay at 64 s.
float BrivoSDK::RefreshRetrySeconds(int failures) { return float(1 << std::clamp(failures, 0, 6)); }

void BrivoSDK::ScheduleRefreshRetry() {
  // One timer at a time: a failed send and a failed answer may both come here while a retry is
  // already waiting.
  if (refreshRetryPending_) return;
  refreshRetryPending_ = true;
  // Read before the increment, so the first failure waits 1 s and the second 2 s.
  const float wait = RefreshRetrySeconds(refreshFailures_);
  ++refreshFailures_;
  StartCoroutine(RunAfter(wait, [this] {
    // Cleared before the request, because that request can fail at once and come back to
    // ScheduleRefreshRetry; with the flag still set it would return early and the retries would
    // end.
    refreshRetryPending_ = false;
    RequestUserInfo();
  }));
}

void BrivoSDK::UpdateCurrencyInfo(BoolAction completion) {
  OnUpdateCurrencyInfoFinishAction = std::move(completion);
  CompanySDKInterfacesBrivo::UpdateCurrencyInfo(kObjectName, "OnUpdateCurrencyInfoFinish");
}

bool BrivoSDK::LaunchEvent(int32_t sequence, EventAction completion) {
  CompanySDKInterfacesBrivo::UploadBrivoStatistics(1, "", "", "", "");
  // Queued before the host is called, so an answer delivered during the call would already find
  // its event.
  launched_.push_back({sequence, std::move(completion)});
  if (CompanySDKInterfacesBrivo::LaunchEvent(sequence, kObjectName, "OnLaunchEventFinish")) return true;
  // Answers carry no id: an event the host never took must leave the queue now, or every later
  // answer would be handed to the event before it.
  engine::Log::warn("cash-reward event", sequence, "could not be sent; it fails at once");
  // The event just added sits at the back. It is taken out before the callbacks run, so a
  // completion that launches another event works on a queue without the failed one.
  Launched failed = std::move(launched_.back());
  launched_.pop_back();
  CustomEventResult record;
  record.ErrorCode = CustomEventResult::NO_AVAILABLE_DATA;
  if (s_EventObserver) s_EventObserver(failed.sequence, false, record);
  if (failed.completion) failed.completion(false, record);
  return false;
}

void BrivoSDK::UpdateGoodsInfo(BoolAction completion) {
  OnUpdateGoodsInfoFinishAction = std::move(completion);
  CompanySDKInterfacesBrivo::UpdateGoodsInfo(kObjectName, "OnUpdateGoodsInfoFinish");
}

void BrivoSDK::UpdateGoodsInfoWithGroupAndSequence(int32_t group, int32_t sequence, BoolAction completion) {
  // Shares its completion and its answer handler with UpdateGoodsInfo, so whichever of the two is
  // called last owns the completion.
  OnUpdateGoodsInfoFinishAction = std::move(completion);
  CompanySDKInterfacesBrivo::iOS::UpdateGoodsInfoWithGroupAndSequence(group, sequence, kObjectName,
                                                                      "OnUpdateGoodsInfoFinish");
}

void BrivoSDK::Redeem(int32_t goodId, BoolAction completion) {
  print("Redeem", goodId);
  OnRedeemFinishAction = std::move(completion);
  // A token purchase needs no payee, so account and nickname stay empty and the account type is
  // merely a filler for the host's fixed argument list.
  CompanySDKInterfacesBrivo::Redeem(kObjectName, "OnRedeemFinish", goodId, int32_t(CostType::Token), "",
                                    int32_t(PayAccountType::Alipay), "");
}

void BrivoSDK::WithdrawMoney(int32_t goodId, const std::string& payAccount, const std::string& nickname,
                             BoolAction completion, int32_t costType) {
  print("WithdrawMoney", goodId);  // never the payment account
  OnWithdrawMoneyFinishAction = std::move(completion);
  // Uses the same host operation as Redeem; the different answer method name is what brings the
  // result to the withdrawal completion. The default costType of 1 equals CostType::Cash.
  CompanySDKInterfacesBrivo::Redeem(kObjectName, "OnWithdrawMoneyFinish", goodId, costType, payAccount,
                                    int32_t(PayAccountType::Alipay), nickname);
}

void BrivoSDK::UpdateGoodsRecovery(BoolAction completion) {
  OnUpdateGoodsRecoveryFinishAction = std::move(completion);
  CompanySDKInterfacesBrivo::UpdateGoodsRecovery(kObjectName, "OnUpdateGoodsRecoveryFinish");
}

void BrivoSDK::Consume(const std::string& price, int32_t priceType, const std::string& goodsId, int32_t goodsType,
                       BoolAction completion) {
  OnConsumeFinishAction = std::move(completion);
  // A fresh id is made on each call, so calling Consume again places a new order instead of
  // repeating the earlier one.
  std::string orderId = GenerateOrderIdForConsume();
  CompanySDKInterfacesBrivo::Consume(orderId, price, priceType, goodsId, goodsType, kObjectName, "OnConsumeFinish");
}

void BrivoSDK::OpenPage(Action onExit) {
  OnBrivoExit = std::move(onExit);
  StartCoroutine(RunAfter(1.f, [this] {
    // The exit notification may arrive within this second; it empties OnBrivoExit, and the timer
    // then finds nothing to run.
    if (OnBrivoExit) OnBrivoExit();
  }));
}

void BrivoSDK::ShowSlot(int32_t sceneID, Action onExit) {
  CompanySDKInterfacesBrivo::ShowSlot(sceneID);
  OpenPage(std::move(onExit));
}
void BrivoSDK::OpenDetail(Action onExit) {
  CompanySDKInterfacesBrivo::OpenDetail();
  OpenPage(std::move(onExit));
}
void BrivoSDK::OpenGiftCard(Action onExit) {
  CompanySDKInterfacesBrivo::OpenGiftCard();
  OpenPage(std::move(onExit));
}
void BrivoSDK::OpenCashOut(Action onExit) {
  CompanySDKInterfacesBrivo::OpenCashOut();
  OpenPage(std::move(onExit));
}

// ------------------------------------------------------------------------------------ local copies

float BrivoSDK::GetCash() { return ReadFloat(KeyLocalBrivoCash, 0.f); }
float BrivoSDK::GetCash(float def) { return ReadFloat(KeyLocalBrivoCash, def); }
int32_t BrivoSDK::GetCoin() { return Prefs::GetInt(KeyLocalBrivoCoin, 0); }
int32_t BrivoSDK::GetCoin(int32_t def) { return Prefs::GetInt(KeyLocalBrivoCoin, def); }
std::string BrivoSDK::GetCurrencyFlag() { return Prefs::GetString(KeyLocalBrivoCurrencyFlag, "$"); }
std::string BrivoSDK::GetCurrencyFlag(const std::string& def) { return Prefs::GetString(KeyLocalBrivoCurrencyFlag, def); }
std::string BrivoSDK::GetCountry() { return Prefs::GetString(KeyLocalBrivoCountry, "US"); }
std::string BrivoSDK::GetCountry(const std::string& def) { return Prefs::GetString(KeyLocalBrivoCountry, def); }
float BrivoSDK::GetDollarCurrencyRate() { return ReadFloat(KeyLocalBrivoDollarCurrencyRate, 1.f); }
float BrivoSDK::GetDollarCurrencyRate(float def) { return ReadFloat(KeyLocalBrivoDollarCurrencyRate, def); }
float BrivoSDK::GetScale() { return ReadFloat(KeyLocalBrivoScale, 1.f); }
float BrivoSDK::GetScale(float def) { return ReadFloat(KeyLocalBrivoScale, def); }
float BrivoSDK::GetLocalCurrency() { return ReadFloat(KeyLocalBrivoLocalCurrency, 1.f); }
float BrivoSDK::GetLocalCurrency(float def) { return ReadFloat(KeyLocalBrivoLocalCurrency, def); }

bool BrivoSDK::IsUpdateSuccess() {
  // Uses Existing so that a mere question does not create the client. The flag is set only once an
  // answer has brought a cash figure of zero or more.
  BrivoSDK* s = Existing();
  return s && s->bUpdateSuccess;
}

bool BrivoSDK::IsGoodsInfoValid() const { return CompanySDKInterfacesBrivo::IsGoodsInfoValid(); }
bool BrivoSDK::IsGoodsRecoveryValid() const { return CompanySDKInterfacesBrivo::IsGoodsRecoveryValid(); }

// The pointer leads to the client's own list, whose items are replaced by the next goods refresh,
// so callers should not hold on to items. An empty list means no goods for that way; null means
// the way is unknown.
const std::vector<Goods>* BrivoSDK::GetGoodsInfo(int32_t redeemWay) const {
  switch (redeemWay) {
    case 0: return &GoodsRedeemByCashAndToken;
    case 1: return &GoodsRedeemByToken;
    case 2: return &GoodsRedeemByCash;
    default: return nullptr;
  }
}

// An empty or unreadable answer also gives 0, so 0 alone does not prove that the host reported
// zero.
int64_t BrivoSDK::GetGoodsRecovery() const {
  std::string text = CompanySDKInterfacesBrivo::GetGoodsRecovery();
  if (auto v = BrivoAnswers::ParseInt64(text)) return *v;
  engine::Log::warn("cash-reward goods recovery is not a number:", text);
  return 0;
}

void BrivoSDK::SetUIComponentStatus(bool showToken, bool showCash, bool showFeedback) {
  CompanySDKInterfacesBrivo::SetUIComponentStatus(showToken, showCash, showFeedback);
}

// Joins user id, seconds and six letters, for example "u1-1700000000-KQZRAB". The random letters
// tell apart orders made within the same second.
std::string BrivoSDK::GenerateOrderIdForConsume() {
  return CompanySDKInterfacesBrivo::GetBrivoUserId() + "-" + std::to_string(GetTimestamp()) + "-" +
         GenerateRandomString(6);
}

int64_t BrivoSDK::GetTimestamp() {
  // Integer division drops the milliseconds: 1700000000999 becomes 1700000000.
  return engine::UnixMs() / 1000;
}

std::string BrivoSDK::GenerateRandomString(int size) {
  std::string s;
  for (int i = 0; i < size; ++i) s += char('A' + engine::Random::RangeInt(0, 26));
  return s;
}

// ------------------------------------------------------------------------------------ answers

void BrivoSDK::OnUpdateUserInfoFinish(const std::string& result) {
  // The arguments themselves are two host calls, so they are skipped entirely when logging is off.
  if (engine::LOG_ENABLED)
    print("OnUpdateUserInfoFinish", CompanySDKInterfacesBrivo::GetCash(), CompanySDKInterfacesBrivo::GetCoin());
  bool ok = result == "1";
  bool gotCash = false;
  if (ok) {
    float cash = CompanySDKInterfacesBrivo::GetCash();
    // A negative figure means the host has none. The stored copy then stays as it was and,
    // although the answer was "1" and the completion hears true, a retry is scheduled.
    if (cash >= 0) {
      Prefs::SetString(KeyLocalBrivoCash, BrivoAnswers::FormatFloat(cash));
      bUpdateSuccess = true;
      gotCash = true;
    }
    int32_t coins = CompanySDKInterfacesBrivo::GetCoin();
    if (coins >= 0) Prefs::SetInt(KeyLocalBrivoCoin, coins);
    std::string country = CompanySDKInterfacesBrivo::getCountry();
    // An empty country or flag leaves the last known one in place.
    if (!country.empty()) Prefs::SetString(KeyLocalBrivoCountry, Upper(country));
    std::string flag = CompanySDKInterfacesBrivo::GetCurrencyFlag();
    if (!flag.empty()) Prefs::SetString(KeyLocalBrivoCurrencyFlag, flag);
  }
  // Resetting the count makes the next failure start again at a 1 s wait.
  if (gotCash) refreshFailures_ = 0;
  else ScheduleRefreshRetry();
  // Moved out and cleared before the call, so a completion that calls UpdateUserInfo can store a
  // new one without it being wiped afterwards. The explicit nullptr is needed because a moved-from
  // std::function has an unspecified state.
  if (auto done = std::move(OnUpdateUserInfoFinishAction)) {
    OnUpdateUserInfoFinishAction = nullptr;
    done(ok);
  }
  // Unlike the completion, this listener stays set and hears every later answer as well.
  if (OnUpdateUserStaticAction) OnUpdateUserStaticAction(ok);
}

void BrivoSDK::OnUpdateCurrencyInfoFinish(const std::string& result) {
  print("OnUpdateCurrencyInfoFinishAction " + result);
  bool ok = result == "1";
  if (ok) {
    bUpdateRateSuccess = true;
    float rate = CompanySDKInterfacesBrivo::GetDollarCurrencyRate();
    float scale = CompanySDKInterfacesBrivo::GetScale();
    float local = CompanySDKInterfacesBrivo::GetLocalCurrency();
    // Each figure is checked on its own and must be above zero, so a missing one (-1) keeps its
    // old copy while the others are updated.
    if (rate > 0) Prefs::SetString(KeyLocalBrivoDollarCurrencyRate, BrivoAnswers::FormatFloat(rate));
    if (scale > 0) Prefs::SetString(KeyLocalBrivoScale, BrivoAnswers::FormatFloat(scale));
    if (local > 0) Prefs::SetString(KeyLocalBrivoLocalCurrency, BrivoAnswers::FormatFloat(local));
    print("Current Brivo Currency Status:", GetDollarCurrencyRate(), GetScale(), GetLocalCurrency());
  }
  if (auto done = std::move(OnUpdateCurrencyInfoFinishAction)) {
    OnUpdateCurrencyInfoFinishAction = nullptr;
    done(ok);
  }
  // The same listener hears user and currency answers; the flag does not say which of them
  // arrived.
  if (OnUpdateUserStaticAction) OnUpdateUserStaticAction(ok);
}

void BrivoSDK::OnLaunchEventFinish(const std::string& result) {
  print("OnLaunchEventFinish " + result);
  if (launched_.empty()) {
    engine::Log::warn("cash-reward event answer with no event waiting:", result);
    return;
  }
  Launched waiting = std::move(launched_.front());
  // Removed before any callback runs, so a completion may launch further events. A malformed
  // answer uses up its entry too, which keeps later answers aligned with their events.
  launched_.pop_front();
  CustomEventResult record;
  bool ok = BrivoAnswers::ParseEventResult(result, record);
  if (s_EventObserver) s_EventObserver(waiting.sequence, ok, record);
  // If the count is 4 here and the completion calls UpdateUserInfo, it becomes 5 and the extra
  // request below is skipped.
  const int64_t requestsBefore = userInfoRequests_;
  if (waiting.completion) waiting.completion(ok, record);
  // Every confirmed credit is followed by a refresh, unless the caller asked for one itself.
  if (ok && userInfoRequests_ == requestsBefore) RequestUserInfo();
}

void BrivoSDK::OnUpdateGoodsInfoFinish(const std::string& result) {
  print("OnUpdateGoodsInfoFinish " + result);
  bool ok = result == "1";
  // When the host reports no valid goods, the earlier lists stay, though the completion still
  // hears true. Otherwise all three are replaced together, even by empty ones.
  if (ok && IsGoodsInfoValid()) {
    auto sets = BrivoAnswers::ParseGoodsList(CompanySDKInterfacesBrivo::GetGoodsInfo());
    GoodsRedeemByCash = std::move(sets.byCash);
    GoodsRedeemByToken = std::move(sets.byToken);
    GoodsRedeemByCashAndToken = std::move(sets.byCashAndToken);
  }
  if (OnUpdateGoodsInfoFinishAction) OnUpdateGoodsInfoFinishAction(ok);
}

void BrivoSDK::OnRedeemFinish(const std::string& result) {
  print("OnRedeemFinish " + result);
  if (OnRedeemFinishAction) OnRedeemFinishAction(result == "1");
}

void BrivoSDK::OnWithdrawMoneyFinish(const std::string& result) {
  print("OnWithdrawMoneyFinish " + result);
  if (OnWithdrawMoneyFinishAction) OnWithdrawMoneyFinishAction(result == "1");
}

void BrivoSDK::OnUpdateGoodsRecoveryFinish(const std::string& result) {
  print("OnUpdateGoodsRecoveryFinish " + result);
  if (OnUpdateGoodsRecoveryFinishAction) OnUpdateGoodsRecoveryFinishAction(result == "1");
}

void BrivoSDK::OnConsumeFinish(const std::string& result) {
  print("OnConsumeFinish " + result);
  // Taking the completion out makes it single-use: a repeated answer finds nothing to call.
  if (auto done = std::move(OnConsumeFinishAction)) {
    OnConsumeFinishAction = nullptr;
    done(result != "0");
  }
}

void BrivoSDK::OnReceiveBrivoNotification(const std::string& notificationName) {
  print("OnReceiveBrivoNotification " + notificationName);
  if (notificationName == "CSGiftExitNotificationName" && OnBrivoExit) {
    // Cleared before it runs, so an exit callback that opens another page keeps the callback it
    // has just stored.
    auto exit = std::move(OnBrivoExit);
    OnBrivoExit = nullptr;
    exit();
  }
}
