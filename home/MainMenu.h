#pragma once
// The home menu: the controller of "HomeScene". It starts a game, opens the knife shop, the
// settings, the newcomer guide, the terms of use, the cash-out page and the lucky draw, shows the
// daily reward panel and the first-reward panel when they apply, and turns the money features of
// the home screen on or off with the game's mode. It keeps no state of its own beyond what is on
// screen: everything it shows comes from the player state, the daily rules and the cash-reward
// client.
#include <memory>
#include <string>

#include "core/Templates.h"
#include "engine/Audio.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class DailyRewardCtrl;

class MainMenu : public engine::Component {
 public:
  static MainMenu* intance;
  // Set once the home menu has shown in money mode: from then on the daily panel opens by itself
  // only when a reward can be claimed.
  static bool showDailyTask;

  int timeForNextGift = 480;  // minutes
  int minGiftApple = 40;      // inclusive
  int maxGiftApple = 70;      // exclusive

  engine::CompRef<engine::Button> giftButton;
  engine::ObjRef giftBlackScreen;
  ObjectTemplate giftParticle;
  std::shared_ptr<engine::AudioClip> giftSfx;
  engine::ObjRef dailyTaskObj;
  engine::CompRef<DailyRewardCtrl> dailyCtrlObj;
  engine::CompRef<engine::Button> rewardBtn;
  engine::ObjRef rewardRedBtn;
  engine::ObjRef firstRewardObj;
  engine::ObjRef videoAdObj;
  engine::CompRef<engine::Button> cashBtn, helpBtn;
  engine::ObjRef recommendObj;
  engine::ObjRef ldGridObj;
  engine::CompRef<engine::Button> ggkBtn, lhjBtn, zzpBtn;
  // The chosen knife, shown large on the home screen (the shop keeps them current).
  engine::CompRef<engine::Image> selectedKnifeImage, selectedKnifeImage2;

  // Builds the home screen's menu under `canvas` (as the scene's editor would have laid it out).
  static MainMenu* Create(engine::GameObject* canvas);

  // Buttons.
  void OnPlayClick();
  void RateGame();
  void OnGiftClick();
  void HideGiftParticle();
  void OpenShopUI();
  void OpenSettingUI();
  void OnClikCloseDailyTask();
  void OnOpenMission();
  void OnOpenBrivo();
  void OnShowNewbieObj();
  void OnCloseNewBieObj();
  void OnOpenTermOfUse();
  void OpenGGK();
  void OpenLHJ();
  void OpenZZP();

  // The bootstrap calls this when the mode switches from money-free to money.
  void UpdateBtns();
  // True outside money-free mode once the player has cleared stage 6 at least once.
  static bool IsShowRecommend();
  void UpdateDailyBtn();
  // Opens the lucky-draw scene on page t (2 scratch cards, 1 spin wheel, else the slot machine).
  void OpenLuckyDraw(int t);
  // The shop tells the home screen which knife is chosen.
  void ShowChosenKnife(const std::shared_ptr<engine::Sprite>& spr);
  // True when the lucky-draw scene is part of this build.
  static bool LuckyDrawAvailable();
  bool IsDailyPanelOpen() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void DailyPanelCheck();
  void FirstRewardCheckOrWait();
  void FirstRewardCheck();
  void ShowDailyPanel();
  void RandomLuckyDraw();
  void ApplyModeButtons();
  void SendStat(const std::string& op, const std::string& entrance, const std::string& tab);
  engine::Routine WaitUserInfo();
  engine::RoutineHandle waiting_;
};
