/*
 * Forwards the cash-reward operations to static methods of one host class and turns the loosely
 * typed results into plain values. Everything goes through Call; missing or unusable results
 * become -1 or an empty text, which BrivoSDK checks before it overwrites a stored copy. Operations
 * with a longer course take an object and a method name, and their outcome arrives later as a
 * message to that object. Android::Init sends the start-up call first and then lets the client
 * make its first refresh.
 */
#include "cashout/CompanySDKInterfacesBrivo.h"

#include "cashout/BrivoAnswers.h"
#include "cashout/BrivoSDK.h"
#include "engine/Log.h"
#include "services/HostCall.h"

using engine::HostArgs;
using engine::HostResult;

bool CompanySDKInterfacesBrivo::Android::DidInit = false;

namespace {

// The method name is passed on unchanged and its capitals are not uniform ("GetCash", "getScale"),
// so each name must stay as the host spells it.
HostResult Call(const std::string& method, HostArgs args = {}) {
  return HostCall::Static(CompanySDKInterfacesBrivo::kHostClass, method, std::move(args));
}

// A text answer, or nullopt for "not available" (nothing, or "-1").
std::optional<std::string> TextAnswer(const HostResult& r) {
  // Any result that is not a string, even a number, counts as not available. An empty string
  // passes through, so callers have to deal with it.
  if (auto* s = std::get_if<std::string>(&r.value)) {
    if (*s == "-1") return std::nullopt;
    return *s;
  }
  return std::nullopt;
}

// A decimal figure: -1 when the host has none or sends something that is not a number.
float NumberAnswer(const std::string& method) {
  // "12.5" gives 12.5, while "", "-1" and "abc" all give -1; only "abc" is logged. That is why
  // callers treat negative results as no figure and must not store them.
  auto text = TextAnswer(Call(method));
  if (!text || text->empty()) return -1.f;
  auto v = BrivoAnswers::ParseFloat(*text);
  if (!v) {
    engine::Log::warn("cash-reward host answered", method, "with a non-number:", *text);
    return -1.f;
  }
  return *v;
}

std::string StringAnswer(const std::string& method) { return TextAnswer(Call(method)).value_or(""); }

}  // namespace

void CompanySDKInterfacesBrivo::OpenDetail() { Call("openDetail"); }
void CompanySDKInterfacesBrivo::OpenGiftCard() { Call("openGiftCard"); }
void CompanySDKInterfacesBrivo::OpenCashOut() { Call("openCashOut"); }
void CompanySDKInterfacesBrivo::ShowSlot(int32_t sceneID) { Call("showSlot", {sceneID}); }
bool CompanySDKInterfacesBrivo::IsSDKReady() { return Call("isSDKReady").AsBool(false); }

bool CompanySDKInterfacesBrivo::UpdateUserInfo(const std::string& objName, const std::string& methodName) {
  // True only means that the call went through; whether the refresh worked is told to the named
  // method. On false BrivoSDK schedules a retry.
  return !Call("UpdateUserInfo", {objName, methodName}).failed;
}

float CompanySDKInterfacesBrivo::GetCash() { return NumberAnswer("GetCash"); }

int32_t CompanySDKInterfacesBrivo::GetCoin() {
  HostResult r = Call("GetCoin");
  int32_t v = -1;
  // The count may come as an integer or as text: 300 and "300" both give 300. "12.5" gives -1, as
  // ParseInt32 wants a whole number, and every negative value is reduced to -1.
  if (auto* i = std::get_if<int32_t>(&r.value)) v = *i;
  else if (auto* s = std::get_if<std::string>(&r.value)) v = BrivoAnswers::ParseInt32(*s).value_or(-1);
  return v < 0 ? -1 : v;
}

std::string CompanySDKInterfacesBrivo::GetCurrencyFlag() { return StringAnswer("GetCurrencyFlag"); }
std::string CompanySDKInterfacesBrivo::getCountry() { return StringAnswer("getCountry"); }

void CompanySDKInterfacesBrivo::UpdateCurrencyInfo(const std::string& objName, const std::string& methodName) {
  Call("updateCurrencyInfo", {objName, methodName});
}

float CompanySDKInterfacesBrivo::GetDollarCurrencyRate() { return NumberAnswer("getDollarCurrencyRate"); }
float CompanySDKInterfacesBrivo::GetScale() { return NumberAnswer("getScale"); }
float CompanySDKInterfacesBrivo::GetLocalCurrency() { return NumberAnswer("getLocalCurrency"); }

bool CompanySDKInterfacesBrivo::LaunchEvent(int32_t sequence, const std::string& callbackObjectName,
                                            const std::string& callbackMethodName) {
  // The result decides whether BrivoSDK keeps the event queued, so false must mean that no answer
  // will follow.
  return !Call("launchEvent", {sequence, callbackObjectName, callbackMethodName}).failed;
}

void CompanySDKInterfacesBrivo::UpdateGoodsInfo(const std::string& callbackObjectName,
                                                const std::string& callbackMethodName) {
  Call("updateGoodsInfo", {callbackObjectName, callbackMethodName});
}

bool CompanySDKInterfacesBrivo::IsGoodsInfoValid() { return Call("isGoodsInfoValid").AsBool(false); }

std::string CompanySDKInterfacesBrivo::GetGoodsInfo() {
  HostResult r = Call("getGoodsInfo");
  // Read directly and not through TextAnswer, so "-1" is passed on; ParseGoodsList then skips it
  // as an item with too few fields.
  if (auto* s = std::get_if<std::string>(&r.value)) return *s;
  return "";
}

void CompanySDKInterfacesBrivo::Redeem(const std::string& callbackObjectName, const std::string& callbackMethodName,
                                       int32_t goodId, int32_t costType, const std::string& payAccount,
                                       int32_t payAccountType, const std::string& nickname) {
  // Arguments are matched by position. The callback names come first here but last in Consume, so
  // the two lists must not be brought into line with each other.
  Call("Redeem", {callbackObjectName, callbackMethodName, goodId, costType, payAccount, payAccountType, nickname});
}

void CompanySDKInterfacesBrivo::UpdateGoodsRecovery(const std::string& callbackObjectName,
                                                    const std::string& callbackMethodName) {
  Call("updateGoodsRecovery", {callbackObjectName, callbackMethodName});
}

bool CompanySDKInterfacesBrivo::IsGoodsRecoveryValid() { return Call("isGoodsRecoveryValid").AsBool(false); }

std::string CompanySDKInterfacesBrivo::GetGoodsRecovery() {
  HostResult r = Call("getGoodsRecovery");
  // Left as text because BrivoSDK parses it as a 64-bit number; an empty text makes it log a
  // warning and report 0.
  if (auto* s = std::get_if<std::string>(&r.value)) return *s;
  return "";
}

void CompanySDKInterfacesBrivo::UploadBrivoStatistics(int32_t id, const std::string& sender, const std::string& tab,
                                                      const std::string& pos, const std::string& associatedObj) {
  Call("uploadBrivoStatistics", {id, sender, tab, pos, associatedObj});
}

std::string CompanySDKInterfacesBrivo::GetBrivoUserId() {
  HostResult r = Call("getDid");
  // This text becomes the first part of every order id; without one, the id starts with "-".
  if (auto* s = std::get_if<std::string>(&r.value)) return *s;
  return "";
}

void CompanySDKInterfacesBrivo::Consume(const std::string& orderId, const std::string& price, int32_t priceType,
                                        const std::string& goodsId, int32_t goodsType,
                                        const std::string& callbackObjectName,
                                        const std::string& callbackMethodName) {
  Call("consume", {orderId, price, priceType, goodsId, goodsType, callbackObjectName, callbackMethodName});
}

void CompanySDKInterfacesBrivo::SetUIComponentStatus(bool showToken, bool showCash, bool showFeedback) {
  Call("setUIComponentStatus", {showToken, showCash, showFeedback});
}

void CompanySDKInterfacesBrivo::Android::Init(const std::string& cid, const std::string& dataChannel,
                                              int32_t idFor105, int32_t userFrom, const std::string& apiKey,
                                              const std::string& apiSecret, bool enableLog, bool testServer,
                                              const std::string& apiKeyForUpload,
                                              const std::string& apiSecretForUpload) {
  Call("init", {cid, dataChannel, idFor105, userFrom, apiKey, apiSecret, enableLog, testServer, apiKeyForUpload,
                apiSecretForUpload});
  // Set whatever the result of the init call, so it records that the start was requested, not that
  // it succeeded.
  DidInit = true;
  // Must follow the init call, since the client's first refresh asks the same host class for data.
  // Instance creates the client if needed and gives null when no engine runs, in which case no
  // refresh is started.
  if (BrivoSDK* sdk = BrivoSDK::Instance()) sdk->Init();
}
