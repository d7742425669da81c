/*
 * Turns typed calls into positional argument lists for three host classes, one each for
 * statistics, the buy channel and the A/B test. Stat, Buy and AB pick the host class, and
 * HostCall::Static does the call. Senders drop the result, while getters convert it and fall back
 * to a fixed value when the host gives no usable answer. DidInit is the one piece of state kept
 * here. Argument order is part of the contract with the host, so an entry in a braced list must
 * not be moved to match the C++ parameters.
 */
#include "shell/CompanySDKInterfaces.h"

#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "shell/GlobalConfig.h"
#include "shell/HostCall.h"

using engine::HostArgs;
using engine::HostResult;

namespace CompanySDKInterfaces {

namespace {
HostResult Stat(const std::string& m, HostArgs a = {}) { return HostCall::Static(Statistics::kHostClass, m, std::move(a)); }
HostResult Buy(const std::string& m, HostArgs a = {}) { return HostCall::Static(BuySDK::kHostClass, m, std::move(a)); }
HostResult AB(const std::string& m, HostArgs a = {}) { return HostCall::Static(ABTest::kHostClass, m, std::move(a)); }

// Any result that does not hold a string, a failed call included, becomes an empty string, so
// callers cannot tell a failure from an empty answer.
std::string Text(const HostResult& r) {
  if (auto* s = std::get_if<std::string>(&r.value)) return *s;
  return "";
}
}  // namespace

bool Statistics::DidInit = false;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("Statistics", [] {
  // Statics outlive an engine within one process; without this, a second engine would start with
  // the flag still true from the first.
  Statistics::DidInit = false;
});
}  // namespace

void Statistics::Init(const std::string&) {
  Stat("init");
  // Set whatever the host answered: true means Init was called, not that the host class exists.
  // The app id argument is ignored.
  DidInit = true;
}

void Statistics::Upload19Statistics(bool isNewUser, const std::string& channel) {
  Stat("upload19Statistics", {isNewUser, channel});
}

void Statistics::Upload103Statistics(int32_t, const std::string& operationCode, const std::string& statisticsObject,
                                     const std::string& entrance, const std::string& tabId) {
  // The log line prints the entrance before the tab, while the call below sends the tab first;
  // keep this in mind when comparing the two.
  engine::Log::print("upload103", operationCode, statisticsObject, entrance, tabId);
  // The first parameter is unnamed and unused, and the id comes from GlobalConfig::ID_103. Tab and
  // entrance trade places relative to the parameters; both are strings, so the compiler would not
  // notice a wrong order.
  Stat("upload103Statistics", {int32_t(GlobalConfig::ID_103), operationCode, statisticsObject, tabId, entrance});
}

void Statistics::Upload105Statistics(int32_t funID, const std::string& operationCode,
                                     const std::string& statisticsObject, const std::string& entrance,
                                     const std::string& tabId, const std::string& relatedObject,
                                     const std::string& adid) {
  // As with protocol 103, the tab goes before the entrance, but here the caller's function id is
  // sent.
  Stat("upload105Statistics", {funID, operationCode, statisticsObject, tabId, entrance, relatedObject, adid});
}

void Statistics::Upload101Statistics(int32_t funID, const std::string& operationCode,
                                     const std::string& statisticsObject, const std::string& entrance,
                                     const std::string& tabId, bool success) {
  // Unlike protocols 103 and 105, the entrance goes before the tab here, in the same order as the
  // parameters.
  Stat("upload101Statistics", {funID, operationCode, statisticsObject, entrance, tabId, success});
}

void Statistics::Upload59Statistics(const std::string& funID, const std::string& statisticsObject,
                                    const std::string& operationCode, int32_t result, const std::string& entrance,
                                    const std::string& position, const std::string& assObj,
                                    const std::string& remarks, const std::string& orderType,
                                    const std::string& tab) {
  // The function id is a string in this protocol, not an integer, and the order matches the
  // parameters.
  Stat("upload59Statistics",
       {funID, statisticsObject, operationCode, result, entrance, position, assObj, remarks, orderType, tab});
}

void Statistics::Upload59Statistics(const std::string& funID, const std::vector<std::string>& statisticsObject,
                                    const std::string& operationCode, int32_t result, const std::string& entrance,
                                    const std::string& position, const std::string& assObj,
                                    const std::string& remarks, const std::string& orderType,
                                    const std::string& tab) {
  std::string joined;
  for (size_t i = 0; i < statisticsObject.size(); ++i) {
    // The separator goes before every entry but the first, so {"a", "b", "c"} becomes "a#b#c", one
    // entry stays as it is and an empty list gives an empty string. Entries are not escaped, so a
    // "#" inside one looks like a separator.
    if (i) joined += "#";
    joined += statisticsObject[i];
  }
  // The joined value is a std::string, which selects the overload above rather than this one
  // again.
  Upload59Statistics(funID, joined, operationCode, result, entrance, position, assObj, remarks, orderType, tab);
}

void Statistics::EnableLog(bool enable) { Stat("enableLog", {enable}); }

void BuySDK::Init(int32_t funId, const std::string& cid, const std::string& productKey, const std::string& accessKey,
                  bool isOldUserWithoutBuySDK) {
  Buy("init", {funId, cid, productKey, accessKey, isOldUserWithoutBuySDK});
}

std::string BuySDK::GetChannel() { return Text(Buy("getChannel")); }

int32_t BuySDK::GetUserType() {
  HostResult r = Buy("getUserType");
  // Accepts the answer only if it holds a 32-bit integer; other types also end in the -1 below.
  if (auto* i = std::get_if<int32_t>(&r.value)) return *i;
  return -1;  // no buy-channel host: the player counts as a common user
}

void BuySDK::AFStaitistic(const std::string& name, const std::string& value, const std::string& eventType) {
  Buy("afStaitistic", {name, value, eventType});
}

void BuySDK::SetDebugMode() { Buy("SetDebugMode"); }
void BuySDK::SetAFDebugLog(bool enable) { Buy("setAFDebugLog", {enable}); }

void ABTest::Init(int32_t cid, int32_t cid2) { AB("init", {cid, cid2}); }

void ABTest::Fectch(const std::string& callbackObjectName, const std::string& callbackMethodName,
                    const std::vector<int32_t>& sids) {
  // The host receives the callback as an object name and a method name, not as a function; no
  // result is returned from here.
  AB("fectch", {callbackObjectName, callbackMethodName, sids});
}

void ABTest::Fectch(const std::string& callbackObjectName, const std::string& callbackMethodName,
                    const std::vector<int32_t>& sids, int32_t userType, const std::string& channel) {
  // Same host method name as the shorter form; the host gets five arguments instead of three.
  AB("fectch", {callbackObjectName, callbackMethodName, sids, userType, channel});
}

bool ABTest::CanReadCfgValue() { return AB("canReadCfgValue").AsBool(false); }
bool ABTest::ContainsKey(const std::string& key) { return AB("containsKey", {key}).AsBool(false); }
// An empty string can mean a missing key, an empty value or no host; ContainsKey helps to tell
// these apart.
std::string ABTest::GetStringCfgValue(const std::string& key) { return Text(AB("getStringCfgValue", {key})); }
// Zero is likewise both a possible value and the fallback.
int32_t ABTest::GetIntCfgValue(const std::string& key) { return AB("getIntCfgValue", {key}).AsInt(0); }
void ABTest::EnableLog(bool enable) { AB("enableLog", {enable}); }

}  // namespace CompanySDKInterfaces
