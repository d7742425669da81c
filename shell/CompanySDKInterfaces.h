#pragma once
// Bridges to the maker's company services on the host side: statistics (protocols 19, 59, 101,
// 103, 105), the buy channel (acquisition channel, user type, attribution events) and the A/B test.
// Arguments go positionally in the host methods' order, which differs in places from ours.
#include <cstdint>
#include <string>
#include <vector>

namespace CompanySDKInterfaces {

struct Statistics {
  static constexpr const char* kHostClass = "com.korv.companysdk.statistic.KorvStatisticsManager";
  // The function id this game's protocol-103 events are filed under.
  static constexpr int32_t kGameFunId = 1962;
  static bool DidInit;
  static void Init(const std::string& appid = "");
  static void Upload19Statistics(bool isNewUser, const std::string& channel);
  // Always sends the configured protocol-103 function id, whatever `funID` says; the host takes
  // the tab before the entrance.
  static void Upload103Statistics(int32_t funID, const std::string& operationCode,
                                  const std::string& statisticsObject, const std::string& entrance,
                                  const std::string& tabId);
  static void Upload105Statistics(int32_t funID, const std::string& operationCode,
                                  const std::string& statisticsObject, const std::string& entrance,
                                  const std::string& tabId, const std::string& relatedObject,
                                  const std::string& adid);
  static void Upload101Statistics(int32_t funID, const std::string& operationCode,
                                  const std::string& statisticsObject, const std::string& entrance,
                                  const std::string& tabId, bool success);
  static void Upload59Statistics(const std::string& funID, const std::string& statisticsObject,
                                 const std::string& operationCode, int32_t result, const std::string& entrance,
                                 const std::string& position, const std::string& assObj,
                                 const std::string& remarks, const std::string& orderType, const std::string& tab);
  static void Upload59Statistics(const std::string& funID, const std::vector<std::string>& statisticsObject,
                                 const std::string& operationCode, int32_t result, const std::string& entrance,
                                 const std::string& position, const std::string& assObj,
                                 const std::string& remarks, const std::string& orderType, const std::string& tab);
  static void EnableLog(bool enable);
};

struct BuySDK {
  static constexpr const char* kHostClass = "com.korv.companysdk.buysdk.KorvBuySDKManager";
  static void Init(int32_t funId, const std::string& cid, const std::string& productKey,
                   const std::string& accessKey, bool isOldUserWithoutBuySDK);
  // The four-argument form of the other platform: nothing to do here.
  static void Init(int32_t funId, const std::string& afkey, const std::string& appid, const std::string& cid) {}
  static std::string GetChannel();
  // 8 and -1 mean a common user.
  static int32_t GetUserType();
  static void AFStaitistic(const std::string& name, const std::string& value, const std::string& eventType);
  static void SetDebugMode();
  static void SetAFDebugLog(bool enable);
};

struct ABTest {
  static constexpr const char* kHostClass = "com.korv.companysdk.abtest.KorvABTestManager";
  static void Init(int32_t cid, int32_t cid2);
  static void Fectch(const std::string& callbackObjectName, const std::string& callbackMethodName,
                     const std::vector<int32_t>& sids);
  static void Fectch(const std::string& callbackObjectName, const std::string& callbackMethodName,
                     const std::vector<int32_t>& sids, int32_t userType, const std::string& channel);
  static bool CanReadCfgValue();
  static bool ContainsKey(const std::string& key);
  static std::string GetStringCfgValue(const std::string& key);
  static int32_t GetIntCfgValue(const std::string& key);
  static void EnableLog(bool enable);
};

}  // namespace CompanySDKInterfaces
