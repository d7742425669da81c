#pragma once
// The bootstrap: the first of the game's components to run, on the first scene, kept for the life
// of the process. It loads the reward tables and daily state, starts the maker's services in their
// fixed order, decides whether the player is a common user (money-free mode) or came through a
// paid channel (money mode), and refreshes the reward day every minute.
#include <functional>
#include <string>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "shell/Link.h"

class GameMain : public engine::Component {
 public:
  static GameMain* s_Instance;
  static bool IsCommonUser;
  static std::string dLastExitTime;

  // Calls up to the modules above the bootstrap (ads, lucky draw, home menu, cross-promotion),
  // registered by the program's wiring and the scene builders. A step whose module is not part
  // of this run (no home menu yet, no ads in a test) is skipped.
  struct Links {
    Link<void()> createAdCtrl{"AdCtrl (the object \"adctrl\")"};
    Link<void(bool)> showBannerAd{"AdCtrl.ShowBannerAd"};
    Link<void()> ldInitData{"LDDataCtrl.InitData"};
    Link<void()> ldCheckRefreshDay{"LDDataCtrl.CheckRefreshDay"};
    Link<void()> mainMenuUpdateBtns{"MainMenu.UpdateBtns"};
    Link<void()> startCrossPromotion{"CrossPromotionSdk.Instance"};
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
