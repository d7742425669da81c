#pragma once
// The bootstrap: the first of the game's components to run, on the first scene, kept for the life
// of the process. It loads the reward tables and daily state, starts the maker's services in their
// fixed order, decides whether the player is a common user (money-free mode) or came through a
// paid channel (money mode), and refreshes the reward day every minute.
#include <functional>
#include <string>

#include "engine/Object.h"
#include "engine/Routine.h"

class GameMain : public engine::Component {
 public:
  static GameMain* s_Instance;
  static bool IsCommonUser;
  static std::string dLastExitTime;

  // Steps that belong to parts linked in by their own modules (lucky draw, ads, home menu,
  // cross-promotion). An empty slot is skipped.
  struct Links {
    std::function<void()> createAdCtrl;        // the object "adctrl" with its AdCtrl component
    std::function<void(bool)> showBannerAd;    // AdCtrl.ShowBannerAd
    std::function<void()> ldInitData;          // LDDataCtrl.InitData
    std::function<void()> ldCheckRefreshDay;   // LDDataCtrl.CheckRefreshDay
    std::function<void()> mainMenuUpdateBtns;  // MainMenu.UpdateBtns, when a home menu exists
    std::function<void()> startCrossPromotion; // first use of CrossPromotionSdk.Instance
  };
  static Links& links();

  // Re-reads the user type once and classifies the player.
  void UpdateChannel();
  // True in money-free mode.
  static bool IsAppleModel();
  // Whole seconds since the last focus mark, and a new mark now (0 and no mark when none is set).
  static int GetGameSecond();
  static void ResetGameSecond();
  // Buttons: the cash-out screen and the detail screen of the cash-reward service.
  void OnShowBrivo();
  void OnShowBrivo2();

  // 8 and -1 are common users.
  static bool IsCommonUserType(int userType) { return userType == 8 || userType == -1; }

 protected:
  void Awake() override;
  void OnApplicationFocus(bool focus) override;
  void OnDestroy() override;

 private:
  void InitSDK();
  void WireRecommendDialog();
  void OnEnterGameByRecommend();
  void OnBrivoExit();
  engine::Routine ChannelRecheck();
  engine::Routine DayRefresh();
};
