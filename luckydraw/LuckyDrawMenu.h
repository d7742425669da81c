#pragma once
// The lucky-draw scene's controller and its shared panels: three tabs (slot machine, spin wheel,
// scratch cards) over a bottom bar, the home button, the money panel with the cash-reward balances,
// the reward panel that every prize ends in (it credits the prize through the cash-reward service
// and counts the grant), and the scene's sound cues.
#include <functional>
#include <memory>
#include <string>

#include "engine/Animator.h"
#include "engine/AudioClip.h"
#include "engine/Audio.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "core/Templates.h"

class SlotMachine;
class SpinWheel;
class GGKPanel;
class DigitSpr;
class LDGetRewardPanel;

class LuckyDrawMenu : public engine::Component {
 public:
  static LuckyDrawMenu* sInstance;
  static int sDeafultPage;
  static int sFirstShow;

  engine::CompRef<engine::Button> lhjBtn, zzpBtn, ggkBtn, homeBtn;
  engine::ObjRef selPartObj, leftSplitObj, rightSplitObj, bottomPart;
  engine::CompRef<engine::Animator> bottomSelAni;
  engine::CompRef<SlotMachine> lhjGamePanel;
  engine::CompRef<SpinWheel> zzpGamePanel;
  engine::CompRef<GGKPanel> ggkGamePanel;
  engine::CompRef<LDGetRewardPanel> getRewardPanel;

  float panelWidth = 1080;
  int selPartIndex = -1;

  static void ShowGetRewardPanel(int rewardID);
  bool IsInSpining() const;
  void ShowBtns(bool bShow);
  void OnSelLhj() { Select(0); }
  void OnSelZzp() { Select(1); }
  void OnSelGgk() { Select(2); }
  void HideGamePanel();
  void OnClickHome();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Select(int index);
  void LayoutBottomBar();
};

class LDGetRewardPanel : public engine::Component {
 public:
  static LDGetRewardPanel* sInstance;
  static constexpr const char* kNoNetworkToast = "Sorry.No network connection.\nPlease try later.";
  engine::ObjRef mainObj, moneyPart, coinPart;
  engine::CompRef<DigitSpr> moneyDigit, coinDigit;
  engine::CompRef<engine::Animator> mainAni;
  engine::CompRef<engine::Button> okBtn;
  int rewardType = 1;
  int shownRewardID = -1;

  void ShowReward(int rewardID, int type, float value);
  void OnClickOk();
  bool IsShown() const;

 protected:
  void Awake() override { sInstance = this; }
  void OnDestroy() override {
    if (sInstance == this) sInstance = nullptr;
  }
};

class LDMoneyPanel : public engine::Component {
 public:
  static LDMoneyPanel* sInstance;
  engine::CompRef<engine::Text> moneyText, coinText;
  engine::CompRef<engine::Button> moneyBtn, coinBtn;
  ObjectTemplate flyCloneEffect;

  void FlyEffect(engine::Vec2 startCanvasPosition, int type, float delay);
  void UpdateGoldInfo();
  void UpdateValue(bool success);
  static std::string GetMoneyStr(float gold);
  // Effects still flying (tests).
  int flying = 0;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine Fly(engine::ObjRef effect, engine::Vec2 target, float delay);
  void OpenDetail();
};

class LDSoundCtrl : public engine::Component {
 public:
  static LDSoundCtrl* sInstance;
  engine::CompRef<engine::AudioSource> audioSource;
  std::shared_ptr<engine::AudioClip> slot, jacketPot, unJacketPot, spinStart, spin, spinStop, popGGKPanel;

  void SetSoundState(bool bOpen);
  void StartSlot();
  void JacketPot();
  void UnJacketPot();
  void SpinStart();
  void Spin();
  void SpinStop();
  void PopGGKPanel();
  // The cue names played so far, for tests.
  std::vector<std::string> played;

 protected:
  void Start() override;
  void OnDestroy() override {
    if (sInstance == this) sInstance = nullptr;
  }

 private:
  void Once(const std::shared_ptr<engine::AudioClip>& c, const char* name);
  void Replace(const std::shared_ptr<engine::AudioClip>& c, const char* name);
};

// Statistics of the lucky draw ("lhj_play", "zzp_video", ...).
void LDUpload(const std::string& op);

// Starts a play of the slot machine or the wheel: at once, or, when this play of the day asks for
// a video, once a rewarded ad has been watched to its end (then `videoEvent` is reported first).
// `adState` becomes 0 while the ad is awaited; `game` names the game in the log.
void LDPlayAfterAd(bool needsAd, const char* videoEvent, const char* game, int& adState,
                   std::function<void()> play);

// The play counter of the slot machine or the wheel ("left/10"): with no play left the grey button
// and the countdown text, else whether the next play asks for a video. True when a play is left.
bool LDShowPlayCount(int rest, bool needsAd, const engine::CompRef<engine::Text>& useCountText,
                     const engine::CompRef<engine::Text>& nextTimeText, const engine::ObjRef& greyBtn,
                     const engine::ObjRef& watchAdText, const engine::ObjRef& freeText);
