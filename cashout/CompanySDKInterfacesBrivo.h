#pragma once
// The thin bridge to the cash-reward host library: every operation is one static call of the host
// class by method name, arguments in the host's order. Answers to requests come later as host
// messages to the scene object the caller names (the client, BrivoSDK).
#include <cstdint>
#include <string>

struct CompanySDKInterfacesBrivo {
  static constexpr const char* kHostClass = "com.korv.companysdk.brivosdk.KorvBrivoSDK";

  static void OpenDetail();
  static void OpenGiftCard();
  static void OpenCashOut();
  static void ShowSlot(int32_t sceneID);
  static bool IsSDKReady();
  // False when the call did not reach the host: no answer will come for it.
  static bool UpdateUserInfo(const std::string& objName, const std::string& methodName);
  // -1 when the host has no value.
  static float GetCash();
  static int32_t GetCoin();
  // Empty when the host has no value.
  static std::string GetCurrencyFlag();
  static std::string getCountry();
  static void UpdateCurrencyInfo(const std::string& objName, const std::string& methodName);
  static float GetDollarCurrencyRate();
  static float GetScale();
  static float GetLocalCurrency();
  // False when the call did not reach the host: no answer will come for it.
  static bool LaunchEvent(int32_t sequence, const std::string& callbackObjectName,
                          const std::string& callbackMethodName);
  static void UpdateGoodsInfo(const std::string& callbackObjectName, const std::string& callbackMethodName);
  static bool IsGoodsInfoValid();
  static std::string GetGoodsInfo();
  static void Redeem(const std::string& callbackObjectName, const std::string& callbackMethodName, int32_t goodId,
                     int32_t costType, const std::string& payAccount, int32_t payAccountType,
                     const std::string& nickname);
  static void UpdateGoodsRecovery(const std::string& callbackObjectName, const std::string& callbackMethodName);
  static bool IsGoodsRecoveryValid();
  static std::string GetGoodsRecovery();
  static void UploadBrivoStatistics(int32_t id = 1, const std::string& sender = "", const std::string& tab = "",
                                    const std::string& pos = "", const std::string& associatedObj = "");
  static std::string GetBrivoUserId();
  static void Consume(const std::string& orderId, const std::string& price, int32_t priceType,
                      const std::string& goodsId, int32_t goodsType, const std::string& callbackObjectName,
                      const std::string& callbackMethodName);
  static void SetUIComponentStatus(bool showToken, bool showCash, bool showFeedback);

  struct Android {
    static bool DidInit;
    // Starts the host library, then the client (BrivoSDK.Init).
    static void Init(const std::string& cid, const std::string& dataChannel, int32_t idFor105, int32_t userFrom,
                     const std::string& apiKey, const std::string& apiSecret, bool enableLog, bool testServer,
                     const std::string& apiKeyForUpload, const std::string& apiSecretForUpload);
  };

  // The other mobile platform's calls: nothing to do on this one.
  struct iOS {
    static void Init(const std::string& appId, const std::string& key, const std::string& secret,
                     const std::string& buyChannel, int32_t userSource, const std::string& channelId,
                     int32_t id19, bool enableLog, bool testServer, const std::string& dataChannel,
                     const std::string& rewardedVideoId, const std::string& uploadKey,
                     const std::string& uploadSecret, const std::string& productKey, const std::string& accessKey,
                     bool chineseVersion, const std::string& paymentAppId, const std::string& exchangeGroup = "-999",
                     const std::string& exchangeSequence = "-999") {}
    static void UpdateGoodsInfoWithGroupAndSequence(int32_t group, int32_t sequence,
                                                    const std::string& callbackObjectName,
                                                    const std::string& callbackMethodName) {}
    static void RegisterBrivoNotification(const std::string& objName, const std::string& methodName) {}
    static void ExternalOnAdShowed() {}
    static void ExternalOnAdClicked() {}
    static void ExternalOnAdClosed() {}
    static void ExternalOnAdVideoCompletePlaying() {}
    static void ApplicationDidBecomeActive() {}
    static void ApplicationDidEnterBackground() {}
  };
};
