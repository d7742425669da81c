#pragma once
// The controller of "GameScene": runs one game from its start to the game-over panel. It resets the
// in-game state, places one target per stage, provides the knives, advances the stages with the
// boss intro and outro, keeps the HUD current, and handles lives, the continue offer and the
// game-over panel. Reachable process-wide as GamePlayManager::instance while the scene is loaded.
#include <memory>
#include <string>
#include <vector>

#include "core/Items.h"
#include "core/LevelData.h"
#include "core/Templates.h"
#include "engine/Audio.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class Circle;
class Knife;
class KnifeCounter;
struct KnifeTemplate;
class BGCtrl;
class RandomKnife;

class GamePlayManager : public engine::Component {
 public:
  static GamePlayManager* instance;
  static constexpr int gameLifeMaxCount = 3;
  static constexpr int rewardAdMaxCount = 5;
  static constexpr const char* kPlayGameCountKey = "PlayGameCount";
  static constexpr const char* kMaxLevelKey = "MaxLevel";
  // Games started since the app was launched.
  static int playAmount;
  // Level check only: the boss look every boss stage uses (-1 = a random one, as in a game).
  static int s_ForceBossIndex;

  // Run-time state.
  int gameLife = 3;
  int usedAdContinue = 5;
  float getMoneyValue = 0;  // US dollars booked from apples in this stage
  bool bNoThanks = false;
  bool bStartGame = false;
  bool bShowMoneyTips = false;
  engine::CompRef<Circle> currentCircle;
  engine::CompRef<Knife> currentKnife;
  int totalSpawnKnife = 0;
  std::string currentBossName;
  engine::RoutineHandle currentShowingAdsPopup;
  engine::RoutineHandle delayCorCloseSnow;
  float knifeScale = 0;
  float normalknifeScale = 0;

  // Editor values.
  std::shared_ptr<const LevelData> levelData;  // circleTemplates and newBossTemplates
  engine::ObjRef circleSpawnPoint;
  std::shared_ptr<const KnifeTemplate> knifeTemplate;
  engine::ObjRef KnifeSpawnPoint;
  float knifeHeightByScreen = 0.1f;
  ObjectTemplate AppleTemplate, BombItemTemplate, ShakeKnifeItemTemplate, FreezeItemTemplate, HPItemTemplate;
  bool isDebug = false;
  int cLevel = 1;

  // Display objects.
  engine::CompRef<engine::Text> lblScore, lblStage, lbsBossStage;
  std::vector<engine::CompRef<engine::Image>> stageIcons;
  engine::Color stageIconActiveColor = engine::Color::RGB(255, 214, 64);
  engine::Color stageIconNormalColor = engine::Color(1, 1, 1, 0.45f);
  engine::ObjRef normalStage, bossStage;
  engine::ObjRef stageBar;  // the row of stage icons, shown and hidden with the stage panels
  engine::ObjRef bossFightStart, bossFightEnd, bossFightEffect, bossDefeatEffect;
  std::vector<std::shared_ptr<engine::AudioClip>> bossFightStartSounds, bossFightEndSounds;
  // The tracks of plain and boss stages; the boss track starts with the boss's entrance.
  std::shared_ptr<engine::AudioClip> stageMusic, bossMusic;
  engine::CompRef<engine::Button> luckyDrawBtn;
  engine::ObjRef KnifeCounterObj;
  std::vector<engine::ObjRef> lifeTargets;
  engine::ObjRef backGroundObj, backGroundObj2, frozenBackGroundObj;
  engine::CompRef<RandomKnife> randomKnifeObj;
  engine::CompRef<CircleMoney> circleMoney;
  engine::ObjRef moneyEffect, moneyBigEffect;
  // Continue offer.
  engine::ObjRef adsShowView;
  engine::CompRef<engine::Image> adTimerImage;
  engine::CompRef<engine::Text> adSocreLbl, leftTimeText, gameOverMoneyText;
  engine::ObjRef gameOverMoneyImage, lastTimeCircle, moneyBrokenEffect;
  // Game-over panel.
  engine::ObjRef gameOverView;
  engine::CompRef<engine::Text> gameOverSocreLbl, gameOverStageLbl;
  engine::ObjRef newBestScore;
  engine::CompRef<engine::Text> gameOverBestLbl;  // "BEST n" under the score
  engine::CompRef<BGCtrl> gameOverBG;
  engine::ObjRef dailyRewardCtrl, recommendObj;

  void StartGame();
  void SetupGame();
  void SpawnCircle();
  void NextLevel();
  void ShowGetMoneyEffect(float x);
  void PlayBigMoneyEffect();
  float GetHasMoney() const { return getMoneyValue; }
  std::shared_ptr<const KnifeTemplate> GetKnifeTemplate() const;
  engine::Routine GenerateKnife();
  void OnThrowKnife();
  void ShowSnowEffect(bool show);
  void DelayCloseSnowEffect();
  void UpdateLable();
  void ShowScore(bool show);
  void OpenShop();
  void SettingClick();
  void RestartGame();
  void BackToHome();
  void OnOpenLuckyDraw();

  // Lives, the continue offer and the game-over panel.
  void GameOver();
  void OnLifeContinue();
  void OnAddLife();
  void UpdateLife();
  int GetGameLife() const { return gameLife; }
  engine::Routine ShowAdPopup();
  void OnShowContinuesAds();
  void OnShowAds();
  void AdShowSuccessfully();
  void CancleAdsShow();
  void ShowGameOverPopup();
  void HideCircle();
  void ShowCircle();

  // True while a boss intro or outro (with its random-knife offer) is playing.
  bool inBossTransition() const { return bossTransition_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine OnBossFightStart();
  engine::Routine OnBossFightEnd();
  engine::Routine SetupAfter(float seconds);
  engine::Routine DeclineRoutine();
  engine::Routine CloseSnowLater();
  void Upload(const std::string& op, const std::string& obj, const std::string& entrance, const std::string& tab);
  void SwitchBackgrounds(bool boss);
  void PlayStageMusic(bool boss);
  void PlayBossSound(const std::vector<std::shared_ptr<engine::AudioClip>>& list);
  bool bossTransition_ = false;
};
