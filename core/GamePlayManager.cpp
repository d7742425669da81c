/*
 * Runs one game from its first target to the game-over panel. StartGame resets the counters,
 * SetupGame spawns a target and starts GenerateKnife, and each throw starts that routine again for
 * the next knife. NextLevel raises the stage and comes back to SetupGame, after a short pause or
 * through the boss intro or ending. GameOver takes a life and, when none is left, offers a
 * continue with a countdown or opens the final panel. The target must exist before knives are
 * made, because GenerateKnife takes their number from it.
 */
#include "core/GamePlayManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ads/AdCtrl.h"
#include "ads/AdsHelper.h"
#include "ads/AdsManager.h"
#include "core/BGCtrl.h"
#include "core/Circle.h"
#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/Knife.h"
#include "core/RandomKnife.h"
#include "core/SoundManager.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/MoneyEffect.h"
#include "rewards/PropCtrl.h"
#include "rewards/RewardCtrl.h"
#include "services/GameMain.h"
#include "shell/CompanySDKInterfaces.h"
#include "shell/Toast.h"
#include "shell/Widgets.h"

using namespace engine;

GamePlayManager* GamePlayManager::instance = nullptr;
// Games begun since the engine started. Being static, it keeps counting when RestartGame reloads
// the scene.
int GamePlayManager::playAmount = 0;
// A negative value leaves the boss to chance; zero or more picks that boss in SpawnCircle.
int GamePlayManager::s_ForceBossIndex = -1;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("GamePlayManager", [] {
  GamePlayManager::instance = nullptr;
  GamePlayManager::playAmount = 0;
  GamePlayManager::s_ForceBossIndex = -1;
});
}  // namespace

namespace {
using widgets::Show;
void SetText(const CompRef<Text>& t, const std::string& s) {
  if (Text* p = t.get()) p->SetText(s);
}
// The component of a panel the scene builder handed over, or null.
template <class T>
T* Find(const ObjRef& r) {
  GameObject* o = r.get();
  return o ? o->GetComponent<T>() : nullptr;
}
// The balance as the statistics event carries it ("#0.0"): one decimal, halves away from zero.
std::string OneDecimalText(float v) {
  // Rounding before printing matters for exact halves: 0.25 becomes 2.5, rounds to 3 and prints as
  // 0.3, where printing alone may round half to even and give 0.2.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f", std::round(double(v) * 10.0) / 10.0);
  return buf;
}
}  // namespace

void GamePlayManager::Awake() {
  if (!instance) instance = this;
  // The link finds the controller through instance at the time of the call and does not capture
  // this, so a call made after the game scene has gone does nothing.
  AdCtrl::links().cancleAdsShow = [] {
    if (GamePlayManager* g = instance) g->CancleAdsShow();
  };
  if (GameMain::s_Instance) GameMain::s_Instance->UpdateChannel();
  GeneralFunction::UpdateUI();
  if (Button* b = luckyDrawBtn.get()) {
    b->gameObject()->SetActive(!GameMain::IsAppleModel() && PropCtrl::IsSuperVersion3());
    b->onClick.AddListener([this] { OnOpenLuckyDraw(); });
  }
}

void GamePlayManager::OnDestroy() {
  // Only the registered controller clears the pointer; a second one being destroyed must not
  // unregister the first.
  if (instance == this) instance = nullptr;
}

void GamePlayManager::Start() {
  StartGame();
  if (AdCtrl* ads = AdCtrl::instance()) ads->ShowBannerAd(true);
}

void GamePlayManager::Update() {
  // The whole screen is the throw button; a tap on a UI control belongs to that control.
  bool tap = Input::GetMouseButtonDown(0) && !UI::IsPointerOverUI();
  if (tap || Input::GetKeyDown(KeyCode::Space)) OnThrowKnife();
}

void GamePlayManager::Upload(const std::string& op, const std::string& obj, const std::string& entrance,
                             const std::string& tab) {
  CompanySDKInterfaces::Statistics::Upload103Statistics(CompanySDKInterfaces::Statistics::kGameFunId, op, obj, entrance, tab);
}

void GamePlayManager::StartGame() {
  ++playAmount;
  ShowScore(true);
  Upload("knife_game_open", std::to_string(playAmount), RewardCtrl::GetMoneyFlag(), OneDecimalText(RewardCtrl::GetMyMoneyUS()));
  PlayerPrefs::SetInt(kPlayGameCountKey, PlayerPrefs::GetInt(kPlayGameCountKey, 0) + 1);
  Show(moneyEffect, false);
  ShowSnowEffect(false);
  GameManager::SetScore(0);
  GameManager::SetStage(1);
  GameManager::isGameOver = false;
  getMoneyValue = 0;
  bNoThanks = false;
  bStartGame = false;
  // Counts down: it holds the ad continues still left, and GameOver stops offering them at zero.
  usedAdContinue = rewardAdMaxCount;
  gameLife = gameLifeMaxCount;
  RandomKnife::ResetData();
  RandomKnife::AddUseKnife(GameManager::SelectedKnifeIndex());
  // This large number also gets past the cap in OnAddLife, which applies only below 100 lives.
  if (PropCtrl::s_IsGmModel) gameLife = 99999;
  if (GeneralFunction* bar = GeneralFunction::intance) bar->SetLife(gameLife);
  // Layout knives are scaled by this before the first knife of the game is made.
  normalknifeScale = GameManager::ScreenHeight() * knifeHeightByScreen / 3.14f;
  int start = isDebug ? cLevel : PropCtrl::s_StartLevel;
  // Stages count from 1, so a start level of 0 or less begins at stage 1.
  GameManager::SetStage(std::max(1, start));
  SetupGame();
}

// Sets up the stage held in GameManager, so callers set the stage first. The order inside matters
// too: the counter reads its knife total from the new target, and totalSpawnKnife must be zero
// before GenerateKnife compares it with that total.
void GamePlayManager::SetupGame() {
  bStartGame = false;
  SpawnCircle();
  ShowSnowEffect(false);
  Circle* c = currentCircle.get();
  if (KnifeCounter* kc = KnifeCounter::intance) kc->setUpCounterAmount(c ? c->totalKnife : 0);
  totalSpawnKnife = 0;
  StartCoroutine(GenerateKnife());
}

void GamePlayManager::SwitchBackgrounds(bool boss) {
  for (const ObjRef* r : {&backGroundObj, &backGroundObj2})
    if (GameObject* o = r->get())
      if (auto* bg = o->GetComponent<BGCtrl>()) bg->SwitchBG(boss);
}

void GamePlayManager::PlayStageMusic(bool boss) {
  if (SoundManager* sm = SoundManager::instance) sm->PlayMusic(boss ? bossMusic : stageMusic);
}

// Chooses a template for the current stage and builds the target from it. A boss stage draws from
// the boss list; if that list is empty it falls through to the ordinary templates. With no
// template at all it logs an error and leaves currentCircle as it was.
void GamePlayManager::SpawnCircle() {
  const int stage = GameManager::Stage();
  const bool boss = LevelRules::IsBossStage(stage);
  SwitchBackgrounds(boss);
  PlayStageMusic(boss);
  if (!levelData) levelData = LevelData::Default();
  const CircleTemplate* tpl = nullptr;
  if (boss && !levelData->newBossTemplates.empty()) {
    int count = int(levelData->newBossTemplates.size());
    int i = Random::RangeInt(0, count);
    // The remainder keeps a forced index inside the list: 7 with three bosses gives 1.
    if (s_ForceBossIndex >= 0) i = s_ForceBossIndex % count;
    tpl = &levelData->newBossTemplates[size_t(i)];
    currentBossName = LevelRules::BossDisplayName(tpl->name);
    // The stage was set before the boss was drawn, so the label has to be written again now that
    // the name is known.
    UpdateLable();
  } else if (!levelData->circleTemplates.empty()) {
    // An index past the end of the list uses the last template, so high stages still get a target.
    size_t idx = std::min(size_t(LevelRules::TemplateIndex(stage)), levelData->circleTemplates.size() - 1);
    tpl = &levelData->circleTemplates[idx];
  }
  if (!tpl) {
    Log::error("GamePlayManager: no target templates; the stage cannot be set up");
    return;
  }
  GameObject* spawn = circleSpawnPoint.get();
  Circle* c = Circle::Create(*tpl, spawn);
  GameObject* obj = c->gameObject();
  obj->transform().SetLocalPosition({0, 0});
  obj->transform().SetLocalRotation(0);
  // Entrance: from a fifth of its size, bouncing to half the screen's width at most.
  float w = GameManager::PlayWidth();
  float b = 0;
  if (SpriteRenderer* sr = c->spriteRenderer.get()) b = sr->drawSize().x;
  // Shrinks wide art and never enlarges small art. With a play width of 5.6, a sprite 4 wide gets
  // 2.8 / 4 = 0.7, while one 2 wide would get 1.4 and is held at 1.
  float m = b > 0 ? std::min(w * 0.5f / b, 1.f) : 1.f;
  obj->transform().SetLocalScale({0.2f, 0.2f});
  // The target may be destroyed before the 0.3 s entrance ends, so the callback holds a reference
  // it can check instead of a bare pointer.
  CompRef<Circle> ref(c);
  Tweens::Scale(obj, m, 0.3f).SetEase(Ease::OutBounce).OnComplete([ref] {
    if (Circle* cc = ref.get()) cc->CreateShadow();
  });
  currentCircle = c;
  c->SetLevel(stage);
  // Records the final size, because the transform itself still starts from 0.2 at this point.
  c->circleScale = m;
}

// The first skin found wins: the one chosen through RandomKnife (a negative index means none),
// then the shop's selection, then this controller's own template, then the built-in default.
std::shared_ptr<const KnifeTemplate> GamePlayManager::GetKnifeTemplate() const {
  if (RandomKnife::chooseKnifeIdx >= 0) return KnifeTemplate::Shop(RandomKnife::chooseKnifeIdx);
  if (GameManager::selectedKnifeTemplate) return GameManager::selectedKnifeTemplate;
  return knifeTemplate ? knifeTemplate : KnifeTemplate::Default();
}

// Waits until the spawn point is free, then makes the next knife. It ends without one when the
// spawn point or target is missing, the stage's knives are used up or the game is over.
Routine GamePlayManager::GenerateKnife() {
  // A thrown knife stays a child of the spawn point until it sticks or has faded after a bounce.
  for (;;) {
    GameObject* spawn = KnifeSpawnPoint.get();
    if (!spawn) co_return;
    bool occupied = false;
    for (const ObjRef& r : spawn->transform().children())
      if (GameObject* o = r.get(); o && !o->destroyed()) occupied = true;
    if (!occupied) break;
    co_await NextFrame();
  }
  // Fetched only after the wait, since the target or the spawn point may have changed or gone in
  // the frames between.
  Circle* c = currentCircle.get();
  GameObject* spawn = KnifeSpawnPoint.get();
  if (!c || !spawn || totalSpawnKnife >= c->totalKnife || GameManager::isGameOver) co_return;
  ++totalSpawnKnife;
  auto tpl = GetKnifeTemplate();
  GameObject* k = tpl->Instantiate(spawn);
  // Starts two units below its resting place; the tween further down slides it up to 0 in a tenth
  // of a second.
  k->transform().SetLocalPosition({0, -2});
  k->transform().SetLocalRotation(0);
  float spriteH = 0;
  if (auto* sr = k->GetComponent<SpriteRenderer>()) spriteH = sr->drawSize().y;
  // Scales the knife to a share of the screen height, treating sprites shorter than 2.8 as 2.8 so
  // that they are not blown up. If the wanted height is 1.4, a sprite 4 high gets 0.35 and one 2
  // high gets 0.5 instead of 0.7.
  knifeScale = GameManager::ScreenHeight() * knifeHeightByScreen / std::max(2.8f, spriteH);
  normalknifeScale = GameManager::ScreenHeight() * knifeHeightByScreen / 3.14f;
  k->transform().SetLocalScale({knifeScale, knifeScale});
  Tweens::LocalMoveY(k, 0, 0.1f);
  k->SetName("Knife" + std::to_string(totalSpawnKnife));
  currentKnife = k->GetComponent<Knife>();
  c->UpdateKnifeScale();
}

// Throws the knife in hand. Without one, or with one already marked isFire, the tap is ignored, so
// fast tapping cannot throw the same knife twice.
void GamePlayManager::OnThrowKnife() {
  Knife* k = currentKnife.get();
  if (!k || k->isFire) return;
  if (KnifeCounter* kc = KnifeCounter::intance) kc->setHitedKnife(totalSpawnKnife);
  k->ThrowKnife();
  // SetupGame clears this flag, so the event goes out once for each target set up, at its first
  // throw.
  if (!bStartGame) {
    Upload("knife_game_begin", "", "", std::to_string(GameManager::Stage()));
    bStartGame = true;
  }
  // Started at once, but the routine itself waits until the thrown knife has left the spawn point.
  StartCoroutine(GenerateKnife());
}

// Closes a won stage: clears the target, records the win, raises the stage and picks the way to
// the next one. From stage 3 the next target follows after 0.3 s, from 4 the boss intro plays
// first, and from 5 the boss ending does.
void GamePlayManager::NextLevel() {
  // The sum counts one stage's money, so it starts again here.
  getMoneyValue = 0;
  if (Circle* c = currentCircle.get()) c->DestroyMeAndAllKnives();
  const int stage = GameManager::Stage();
  if (!GameMain::IsAppleModel() && PlayerPrefs::GetInt(kMaxLevelKey, 0) < stage) PlayerPrefs::SetInt(kMaxLevelKey, stage);
  PropCtrl::AddTodayWinCount();
  if (PropCtrl::s_TodayWinCount == 5 && PropCtrl::s_LoginDays == 1)
    CompanySDKInterfaces::BuySDK::AFStaitistic("", "", "active_user");
  ShowSnowEffect(false);
  Upload("knife_game_win", std::to_string(PropCtrl::s_LoginDays), "", std::to_string(stage));
  // Must run before UpdateTodayMaxLevel below, which records this stage as reached. The event
  // carries the boss number: stage 10 gives 2.
  if (LevelRules::IsBossStage(stage) && stage > PropCtrl::s_MaxLevelToday)
    Upload("knife_daily_completed", std::to_string(stage / 5), "", "");
  PropCtrl::UpdateTodayMaxLevel(stage);
  if (!LevelRules::IsBossStage(stage)) {
    GameManager::SetStage(stage + 1);
    if (!LevelRules::IsBossStage(stage + 1)) StartCoroutine(SetupAfter(0.3f));
    else StartCoroutine(OnBossFightStart());
  } else {
    // Raised before the ending plays, so the SetupGame at its end builds the stage after the boss.
    GameManager::SetStage(stage + 1);
    StartCoroutine(OnBossFightEnd());
  }
}

Routine GamePlayManager::SetupAfter(float seconds) {
  co_await Wait(seconds);
  SetupGame();
}

void GamePlayManager::PlayBossSound(const std::vector<std::shared_ptr<AudioClip>>& list) {
  if (list.empty() || !SoundManager::instance) return;
  // The last clip of a list is kept for other uses: pick among the others.
  int n = int(list.size());
  // Four clips give an index from 0 to 2; a single clip is played as it is.
  int i = n > 1 ? Random::RangeInt(0, n - 1) : 0;
  SoundManager::instance->PlaySingle(list[size_t(i)], 1.0f);
}

// Shows the boss intro for two seconds and then sets up the stage. Background and music change at
// the start so that the intro already has the boss look; SpawnCircle sets them again afterwards.
Routine GamePlayManager::OnBossFightStart() {
  bossTransition_ = true;
  Show(bossFightStart, true);
  Show(bossFightEffect, true);
  SwitchBackgrounds(true);
  PlayStageMusic(true);
  PlayBossSound(bossFightStartSounds);
  co_await Wait(2.f);
  Show(bossFightStart, false);
  Show(bossFightEffect, false);
  bossTransition_ = false;
  SetupGame();
}

Routine GamePlayManager::OnBossFightEnd() {
  bossTransition_ = true;
  // Cleared so that the label does not show the beaten boss's name during the next boss intro,
  // before a new one is drawn.
  currentBossName.clear();
  if (AdCtrl* ads = AdCtrl::instance()) ads->HandleAdInWinDialog(nullptr);
  Show(bossFightEnd, true);
  Show(bossDefeatEffect, true);
  PlayBossSound(bossFightEndSounds);
  co_await Wait(2.f);
  Show(bossFightEnd, false);
  Show(bossDefeatEffect, false);
  if (RandomKnife* rk = randomKnifeObj.get()) {
    rk->ShowView(true);
    rk->StartRandom();
  }
  // Holds back the next stage until the knife panel closes, checking every half second. The panel
  // is looked up afresh each time, and a missing one ends the wait.
  for (;;) {
    RandomKnife* rk = randomKnifeObj.get();
    if (!rk || !rk->IsShow()) break;
    co_await Wait(0.5f);
  }
  bossTransition_ = false;
  SetupGame();
}

// Adds to the stage's sum in the unit x comes in; only the displayed amounts are converted to
// local money, so PlayBigMoneyEffect can convert the whole sum once.
void GamePlayManager::ShowGetMoneyEffect(float x) {
  getMoneyValue += x;
  float local = RewardCtrl::GetLocalMoney(x);
  Show(moneyEffect, true);
  if (MoneyEffect* e = Find<MoneyEffect>(moneyEffect)) e->ShowGetMoneyEffect(local);
  if (CircleMoney* m = circleMoney.get()) m->AddMoney(local);
}

void GamePlayManager::PlayBigMoneyEffect() {
  if (getMoneyValue <= 0) return;
  // bShowMoneyTips keeps the money panel from opening again on a later win.
  if (PropCtrl::IsMinMoneyCountSuper() && !bShowMoneyTips) {
    if (GeneralFunction* bar = GeneralFunction::intance) bar->OnShowMoneyPanel();
    bShowMoneyTips = true;
  }
  Show(moneyBigEffect, true);
  if (MoneyEffect* e = Find<MoneyEffect>(moneyBigEffect))
    e->ShowFlyEffect(RewardCtrl::GetLocalMoney(getMoneyValue), RewardCtrl::GetMoneyType());
}

// Swaps the normal background for the frozen one or back. Hiding also destroys the falling snow
// and clears its shared reference; it can be repeated without harm, so stage setup, wins and game
// over use it as a reset.
void GamePlayManager::ShowSnowEffect(bool show) {
  Show(backGroundObj, !show);
  if (GameObject* frozen = frozenBackGroundObj.get()) {
    frozen->SetActive(show);
    if (auto* anim = frozen->GetComponent<Animator>()) anim->Play("Props_frozen", 0);
  }
  if (!show) {
    if (GameObject* snow = FreezeItem::s_SnowEffect.get()) GameObject::Destroy(snow);
    FreezeItem::s_SnowEffect = {};
  }
}

void GamePlayManager::DelayCloseSnowEffect() {
  // Drops the earlier timer so that a new freeze gets its full five seconds: one that starts at
  // second 3 ends at 8, not at 5.
  StopCoroutine(delayCorCloseSnow);
  delayCorCloseSnow = StartCoroutine(CloseSnowLater());
}

Routine GamePlayManager::CloseSnowLater() {
  co_await Wait(5.f);
  ShowSnowEffect(false);
}

void GamePlayManager::UpdateLable() {
  const int stage = GameManager::Stage();
  SetText(lblScore, std::to_string(GameManager::score()));
  const bool boss = LevelRules::IsBossStage(stage);
  Show(normalStage, !boss);
  Show(bossStage, boss);
  const int n = int(stageIcons.size());
  if (!boss) {
    SetText(lblStage, "LEVEL " + std::to_string(stage));
    for (int i = 0; i < n; ++i)
      if (Image* img = stageIcons[size_t(i)].get()) {
        img->gameObject()->SetActive(true);
        // Lights the stages reached in the current round: with five icons, stage 3 lights three
        // and stage 7 lights two.
        img->color = i < stage % n ? stageIconActiveColor : stageIconNormalColor;
      }
  } else {
    for (int i = 0; i < n; ++i)
      if (Image* img = stageIcons[size_t(i)].get()) {
        // A boss stage keeps only the last icon, lit.
        img->gameObject()->SetActive(i == n - 1);
        if (i == n - 1) img->color = stageIconActiveColor;
      }
    SetText(lbsBossStage, currentBossName);
  }
}

// Shows or hides the in-game HUD as a whole. When showing, it picks the normal or boss label by
// the current stage; when hiding, both go.
void GamePlayManager::ShowScore(bool show) {
  const bool boss = LevelRules::IsBossStage(GameManager::Stage());
  Show(normalStage, show && !boss);
  Show(bossStage, show && boss);
  Show(stageBar, show);
  Show(KnifeCounterObj, show);
  if (Text* t = lblScore.get()) t->gameObject()->SetActive(show);
}

void GamePlayManager::OpenShop() {
  if (SoundManager::instance) SoundManager::instance->PlaybtnSfx();
  GameLinks::Get().openShop();
}

void GamePlayManager::SettingClick() {
  if (SoundManager::instance) SoundManager::instance->PlaybtnSfx();
  GameLinks::Get().openSettings();
}

void GamePlayManager::RestartGame() {
  Upload("knife_game_replay", "", "", std::to_string(GameManager::Stage()));
  if (SoundManager::instance) SoundManager::instance->PlaybtnSfx();
  Engine::current().scenes().LoadScene("GameScene");
}

void GamePlayManager::BackToHome() {
  Upload("knife_home_return", "", "", std::to_string(GameManager::Stage()));
  if (SoundManager::instance) SoundManager::instance->PlaybtnSfx();
  GameLinks::Get().prepareHomeFromGame();
  Engine::current().scenes().LoadScene("HomeScene");
}

void GamePlayManager::OnOpenLuckyDraw() {
  // A build without the lucky-draw scene keeps the player where they are, top bar and all.
  if (!Engine::current().scenes().Has("LuckyDrawScene")) {
    Log::warn("GamePlayManager: this build has no lucky-draw scene; the lucky draw stays closed");
    return;
  }
  Upload("lhj_show", "", "2", "");
  GameLinks::Get().prepareLuckyDrawFromGame();
  if (GeneralFunction* bar = GeneralFunction::intance) bar->DestroySelf();
  Engine::current().scenes().LoadScene("LuckyDrawScene");
}

// ------------------------------------------------------------------ lives, continue, game over

void GamePlayManager::GameOver() {
  // Called for every lost life, not just the last: with lives left the stage simply goes on.
  gameLife -= 1;
  if (GeneralFunction* bar = GeneralFunction::intance) bar->SetLife(gameLife);
  if (gameLife > 0) {
    OnLifeContinue();
    return;
  }
  // Set before anything else here, so that a GenerateKnife still waiting for the spawn point ends
  // without making a knife.
  GameManager::isGameOver = true;
  HideCircle();
  ShowSnowEffect(false);
  if (BGCtrl* bg = gameOverBG.get()) bg->SwitchBG(LevelRules::IsBossStage(GameManager::Stage()));
  Upload("knife_game_fail", "", "", std::to_string(GameManager::Stage()));
  if (usedAdContinue <= 0) ShowGameOverPopup();
  else currentShowingAdsPopup = StartCoroutine(ShowAdPopup());
}

void GamePlayManager::OnLifeContinue() {
  // Gives back the knife that failed. If it was the 7th of 7, the count drops to 6 and
  // GenerateKnife can make another; otherwise the stage would run out of knives unfinished.
  totalSpawnKnife -= 1;
  if (KnifeCounter* kc = KnifeCounter::intance) kc->setHitedKnife(totalSpawnKnife);
}

void GamePlayManager::OnAddLife() {
  gameLife += 1;
  // Ordinary play is capped at the maximum, while the 99999 lives set in StartGame are left to
  // grow. The life bar is redrawn separately by UpdateLife.
  if (gameLife < 100) gameLife = std::min(gameLife, gameLifeMaxCount);
}

void GamePlayManager::UpdateLife() {
  if (GeneralFunction* bar = GeneralFunction::intance) bar->SetLife(gameLife);
}

// Offers the continue while a ring runs down for about ten seconds. In apple mode the seconds are
// shown as text; otherwise the stage's money takes their place.
Routine GamePlayManager::ShowAdPopup() {
  Show(adsShowView, true);
  ShowScore(false);
  SetText(adSocreLbl, std::to_string(GameManager::score()));
  const bool appleModel = GameMain::IsAppleModel();
  Show(gameOverMoneyImage, true);
  Show(lastTimeCircle, true);
  if (appleModel) {
    SetText(gameOverMoneyText, "");
    Show(gameOverMoneyImage, false);
    if (Text* t = leftTimeText.get()) t->gameObject()->SetActive(true);
  } else {
    SetText(gameOverMoneyText, RewardCtrl::GetMoneyFlag() + CircleMoney::GetMoneyStr(RewardCtrl::GetLocalMoney(getMoneyValue)));
    if (Text* t = leftTimeText.get()) t->gameObject()->SetActive(false);
  }
  if (SoundManager::instance) SoundManager::instance->PlayTimerSound();
  float t = 1;
  // Steps are kept on a 0.1 s grid from the start: waiting 0.1 s after each step would add the
  // rest of a frame every time and stretch the ten seconds by a sixth at 60 Hz.
  const double start = Time::time();
  for (int step = 1; t > 0; ++step) {
    if (Image* img = adTimerImage.get()) img->fillAmount = t;
    // The ring value doubles as the clock: 1 shows 10 and 0.55 shows 5.
    SetText(leftTimeText, std::to_string(int(t * 10)));
    // The small allowance lets a frame that lands just short of the grid point count, instead of
    // waiting one more frame.
    const double due = start + 0.1 * step - 1e-4;
    co_await Until([due] { return Time::time() >= due; });
    t -= 0.01f;
  }
  // Letting the time run out counts as declining.
  CancleAdsShow();
  if (SoundManager::instance) SoundManager::instance->StopTimerSound();
}

void GamePlayManager::OnShowContinuesAds() {
  CommonCode::AdsManager* ads = CommonCode::AdsManager::instance();
  // Checked before anything is changed, so without a video the countdown goes on and no continue
  // is spent.
  if (!ads || !ads->isRewardedVideoValid(AdsHelper::ADMOB_REWARDVIDEO_ID())) {
    if (Toast::instance) Toast::instance->ShowMessage("Sorry.no videos.Please try later.", 1.5f);
    return;
  }
  if (SoundManager::instance) {
    SoundManager::instance->StopTimerSound();
    SoundManager::instance->PlaybtnSfx();
  }
  usedAdContinue -= 1;
  // Stops the countdown, which would otherwise decline the offer while the ad is playing.
  StopCoroutine(currentShowingAdsPopup);
  if (AdCtrl* ctrl = AdCtrl::instance()) {
    ctrl->ShowContinueAds([] {
      if (GamePlayManager::instance) GamePlayManager::instance->AdShowSuccessfully();
    });
  }
}

void GamePlayManager::OnShowAds() {
  if (SoundManager::instance) {
    SoundManager::instance->StopTimerSound();
    SoundManager::instance->PlaybtnSfx();
  }
  usedAdContinue -= 1;
  StopCoroutine(currentShowingAdsPopup);
}

// Puts the player back into the same stage with full lives, taking back the failed knife as
// OnLifeContinue does.
void GamePlayManager::AdShowSuccessfully() {
  gameLife = gameLifeMaxCount;
  if (GeneralFunction* bar = GeneralFunction::intance) bar->SetLife(gameLife);
  // Turns the continues left into the number of this revival, held between 1 and 3: two left gives
  // 1, none left gives 3.
  Upload("knife_game_relive", std::to_string(std::min(std::max(3 - usedAdContinue, 1), 3)), "",
         std::to_string(GameManager::Stage()));
  Show(adsShowView, false);
  totalSpawnKnife -= 1;
  // Must be cleared before GenerateKnife starts below, since that routine makes nothing while the
  // flag is set.
  GameManager::isGameOver = false;
  if (KnifeCounter* kc = KnifeCounter::intance) kc->setHitedKnife(totalSpawnKnife);
  ShowCircle();
  GameObject* spawn = KnifeSpawnPoint.get();
  bool empty = true;
  if (spawn)
    for (const ObjRef& r : spawn->transform().children())
      if (GameObject* o = r.get(); o && !o->destroyed()) empty = false;
  // The routine from the last throw may have ended because of the game-over flag, so a new one is
  // needed; if a knife is still there, a second must not be added.
  if (empty) StartCoroutine(GenerateKnife());
}

void GamePlayManager::CancleAdsShow() {
  // The button and the countdown can both get here; the flag lets only the first through until
  // ShowCircle clears it.
  if (bNoThanks) return;
  bNoThanks = true;
  StopCoroutine(currentShowingAdsPopup);
  StartCoroutine(DeclineRoutine());
}

Routine GamePlayManager::DeclineRoutine() {
  Show(gameOverMoneyImage, false);
  Show(lastTimeCircle, false);
  if (!GameMain::IsAppleModel()) {
    Show(moneyBrokenEffect, true);
    co_await Wait(2.f);
    Show(moneyBrokenEffect, false);
  }
  // A revival during the two-second effect clears the flag through ShowCircle, and the game-over
  // panel must then not open over the resumed game.
  if (!bNoThanks) co_return;
  if (SoundManager::instance) {
    SoundManager::instance->StopTimerSound();
    SoundManager::instance->PlaybtnSfx();
  }
  Show(adsShowView, false);
  ShowGameOverPopup();
}

// Fills and opens the final panel, then shows either the rating panel or the closing ad, so that
// the two do not meet.
void GamePlayManager::ShowGameOverPopup() {
  ShowScore(false);
  Show(gameOverView, true);
  const GameLinks& links = GameLinks::Get();
  bool daily = DailyRewardCtrl::GetRewardType() > 0 && !GameMain::IsAppleModel();
  Show(dailyRewardCtrl, daily);
  if (DailyRewardCtrl* d = daily ? Find<DailyRewardCtrl>(dailyRewardCtrl) : nullptr) d->UpdateUI();
  if (GeneralFunction* bar = GeneralFunction::intance) bar->SetLifeShow(false);
  SetText(gameOverSocreLbl, std::to_string(GameManager::score()));
  SetText(gameOverStageLbl, "Level " + std::to_string(GameManager::Stage()));
  // Equalling the best score also counts as a new best. The best label is written after this, so
  // it shows the updated value.
  if (GameManager::score() >= GameManager::HighScore()) {
    GameManager::SetHighScore(GameManager::score());
    Show(newBestScore, true);
  } else {
    Show(newBestScore, false);
  }
  SetText(gameOverBestLbl, "BEST " + std::to_string(GameManager::HighScore()));
  if (links.isShowRecommend()) {
    // The banner makes way for the recommendation widget.
    if (AdCtrl* ads = AdCtrl::instance()) ads->ShowBannerAd(false);
    links.showGameOverRecommend(true);
  } else {
    links.showGameOverRecommend(false);
    Show(recommendObj, false);
  }
  if (links.isShouldShowRatingPanel() && GameManager::Stage() > 5) {
    PropCtrl::OnShowRatingPanel();
    links.showRatingPanel();
  } else if (AdCtrl* ads = AdCtrl::instance()) {
    ads->HandleAdInWinDialog(nullptr);
  }
}

void GamePlayManager::HideCircle() {
  Circle* c = currentCircle.get();
  if (!c) return;
  c->gameObject()->SetActive(false);
  if (CircleMoney* m = circleMoney.get()) m->gameObject()->SetActive(false);
  // The shadow is switched separately from the target's own object, here and in ShowCircle.
  c->SetShadowShow(false);
}

void GamePlayManager::ShowCircle() {
  if (Circle* c = currentCircle.get()) {
    c->gameObject()->SetActive(true);
    c->SetShadowShow(true);
  }
  if (!GameMain::IsAppleModel())
    if (CircleMoney* m = circleMoney.get()) m->gameObject()->SetActive(true);
  ShowScore(true);
  // Lets a later countdown be declined again, and cancels a DeclineRoutine that is still waiting.
  bNoThanks = false;
  Show(gameOverView, false);
}
