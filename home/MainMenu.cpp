/*
 * Decides which parts of the home screen are visible and passes button clicks on to the shop, the
 * settings, the guide, a game or the lucky draw. Start and UpdateBtns both apply the mode's rules,
 * and in money mode the reward widgets also depend on the cash-reward client, which may answer
 * late, so a coroutine polls for it and then refreshes them. Awake registers the link through
 * which the shop reports the chosen knife, before Start asks the shop to update. Widgets and
 * singletons are tested before use, so a missing one just loses its feature.
 */
#include "home/MainMenu.h"

#include <algorithm>
#include <cmath>

#include "ads/AdCtrl.h"
#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/Knife.h"
#include "core/SoundManager.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "engine/Tween.h"
#include "home/HomeLinks.h"
#include "shell/Widgets.h"
#include "home/KnifeShop.h"
#include "home/NewBieUI.h"
#include "home/SettingUI.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/FirstRewardUI.h"
#include "rewards/PropCtrl.h"
#include "services/GameMain.h"
#include "shell/CUtils.h"
#include "shell/CanvasHelper.h"
#include "shell/CompanySDKInterfaces.h"
#include "shell/GlobalConfig.h"
#include "shell/Timer.h"
#include "shell/Toast.h"

using namespace engine;

MainMenu* MainMenu::intance = nullptr;
bool MainMenu::showDailyTask = false;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("MainMenu", [] {
  MainMenu::intance = nullptr;
  MainMenu::showDailyTask = false;
});
}  // namespace

namespace {
constexpr const char* kLuckyDrawScene = "LuckyDrawScene";
constexpr const char* kNewbieKey = "newbie_show";
constexpr const char* kFirstRewardKey = "first_reward";

using widgets::Show;
void ButtonSound() {
  if (SoundManager* sm = SoundManager::instance) sm->PlaybtnSfx();
}
void ShowBanner(bool on) {
  if (AdCtrl* ads = AdCtrl::instance()) ads->ShowBannerAd(on);
}
}  // namespace

// The link looks up the current menu when it is called instead of capturing this one, so a report
// that arrives after the menu is gone does nothing.
void MainMenu::Awake() {
  intance = this;
  KnifeShop::links().showChosenKnife = [](const std::shared_ptr<engine::Sprite>& spr) {
    if (MainMenu* menu = intance) menu->ShowChosenKnife(spr);
  };
}

void MainMenu::OnDestroy() {
  // Clears the pointer only if it is still this menu's, so a newer menu that has already woken
  // stays registered.
  if (intance == this) intance = nullptr;
}

void MainMenu::SendStat(const std::string& op, const std::string& entrance, const std::string& tab) {
  CompanySDKInterfaces::Statistics::Upload103Statistics(CompanySDKInterfaces::Statistics::kGameFunId, op, "", entrance, tab);
}

bool MainMenu::LuckyDrawAvailable() {
  Engine* e = Engine::currentOrNull();
  return e && e->scenes().Has(kLuckyDrawScene);
}

bool MainMenu::IsShowRecommend() { return !GameMain::IsAppleModel() && PropCtrl::s_MaxLevelLife >= 6; }

bool MainMenu::IsDailyPanelOpen() const {
  GameObject* o = dailyTaskObj.get();
  return o && o->activeSelf();
}

void MainMenu::Start() {
  // The listeners hold a checked reference, not a raw pointer: a click that outlives the menu
  // finds null and is dropped.
  CompRef<MainMenu> self(this);
  auto bind = [&](const CompRef<Button>& b, void (MainMenu::*fn)()) {
    if (Button* btn = b.get())
      btn->onClick.AddListener([self, fn] {
        if (MainMenu* m = self.get()) (m->*fn)();
      });
  };
  bind(ggkBtn, &MainMenu::OpenGGK);
  bind(lhjBtn, &MainMenu::OpenLHJ);
  bind(zzpBtn, &MainMenu::OpenZZP);

  if (KnifeShop* shop = KnifeShop::intance) shop->UpdateUI();
  ShowBanner(true);
  if (GeneralFunction* bar = GeneralFunction::intance) bar->SetLifeShow(false);
  auto& links = HomeLinks::Get();
  // Hidden first in both modes; only the money branch below can bring it back.
  if (GameObject* w = recommendObj.get()) {
    if (links.recommendHide) links.recommendHide(w);
    else w->SetActive(false);
  }

  if (!GameMain::IsAppleModel()) {
    DailyPanelCheck();
    FirstRewardCheckOrWait();
    if (GameObject* w = recommendObj.get()) {
      if (IsShowRecommend()) {
        if (links.recommendUpdateUI) links.recommendUpdateUI(w, 2);
        else w->SetActive(true);
      } else if (links.recommendHide) {
        links.recommendHide(w);
      } else {
        w->SetActive(false);
      }
    }
    // Set after DailyPanelCheck, which reads the old value. Setting it earlier would stop the
    // panel from opening by itself on the first visit.
    showDailyTask = true;
    if (PropCtrl::IsSuperVersion3()) RandomLuckyDraw();
  }
  ApplyModeButtons();
  if (GameMain::IsAppleModel() || !BrivoSDK::IsUpdateSuccess()) Show(rewardBtn, false);
  else UpdateDailyBtn();
  GeneralFunction::UpdateUI();
}

void MainMenu::ApplyModeButtons() {
  const bool money = !GameMain::IsAppleModel();
  // The lucky-draw buttons need money mode, version 3 and the scene itself; cash-out and help need
  // only money mode.
  Show(ldGridObj, money && PropCtrl::IsSuperVersion3() && LuckyDrawAvailable());
  Show(cashBtn, money);
  Show(helpBtn, money);
}

void MainMenu::DailyPanelCheck() {
  // A missing key reads as 1, so a new player gets no daily panel until another value has been
  // stored.
  if (PlayerPrefs::GetInt(kNewbieKey, 1) == 1) return;  // the newcomer guide comes first
  // With reward type 1 and nothing to claim, the first visit opens the panel, but later ones, with
  // showDailyTask true, do not. A claimable reward opens it on either.
  if ((!showDailyTask && DailyRewardCtrl::GetRewardType() > 0) || DailyRewardCtrl::IsHasReward()) ShowDailyPanel();
}

void MainMenu::ShowDailyPanel() {
  Show(dailyTaskObj, true);
  if (DailyRewardCtrl* d = dailyCtrlObj.get()) d->UpdateUI();
}

void MainMenu::FirstRewardCheckOrWait() {
  if (BrivoSDK::IsUpdateSuccess()) {
    FirstRewardCheck();
    return;
  }
  // Start and UpdateBtns both come through here, so a poll that is already running is kept and no
  // second one is started.
  if (!waiting_.IsRunning()) waiting_ = StartCoroutine(WaitUserInfo());
}

void MainMenu::FirstRewardCheck() {
  if (PlayerPrefs::GetInt(kFirstRewardKey, 0) == 0) Show(firstRewardObj, true);
}

Routine MainMenu::WaitUserInfo() {
  // The cash-reward client answers some time after start-up; until then there is no balance to
  // show and nothing to claim.
  for (;;) {
    // Waits before testing, because the caller has just seen the client not ready. The poll has no
    // time limit.
    co_await Wait(1.f);
    if (BrivoSDK::IsUpdateSuccess()) break;
  }
  // Catches up on what Start had to hold back while the client had not answered: the daily button
  // and the first-reward panel.
  UpdateDailyBtn();
  FirstRewardCheck();
  GeneralFunction::UpdateUI();
}

void MainMenu::UpdateDailyBtn() {
  Show(rewardBtn, DailyRewardCtrl::GetRewardType() > 0);
  // The dot calls the player to the panel, so it stays off while the panel is open, even with a
  // reward waiting.
  Show(rewardRedBtn, !IsDailyPanelOpen() && DailyRewardCtrl::IsHasReward());
}

void MainMenu::UpdateBtns() {
  if (!GameMain::IsAppleModel()) {
    DailyPanelCheck();
    FirstRewardCheckOrWait();
    auto& links = HomeLinks::Get();
    Show(videoAdObj, links.isShowVideo && links.isShowVideo());
    showDailyTask = true;
    UpdateDailyBtn();
  }
  ApplyModeButtons();
  // UpdateDailyBtn runs only in the money branch, so money-free mode has to hide the button here.
  if (GameMain::IsAppleModel()) Show(rewardBtn, false);
  GeneralFunction::UpdateUI();
}

void MainMenu::RandomLuckyDraw() {
  auto& links = HomeLinks::Get();
  // -1 at start, 0 once the player left a game through its home button, 1 once the draw opened.
  if (LuckyDrawMenu::sFirstShow != 0) return;
  if (!LuckyDrawAvailable()) return;
  // Without the link t is -1: no statistic is sent, but the draw still opens, on page 0.
  int t = links.getRandomGameType ? links.getRandomGameType() : -1;
  if (t >= 0) SendStat("lhj_show", "3", "");
  OpenLuckyDraw(t);
}

void MainMenu::OpenLuckyDraw(int t) {
  if (!LuckyDrawAvailable()) {
    Log::warn("MainMenu: this build has no lucky-draw scene; the lucky draw stays closed");
    return;
  }
  // Only 1 and 2 pass through; anything else, such as the -1 from RandomLuckyDraw, becomes page 0.
  // The page travels in a static, so it must be set before the scene loads.
  int page = t == 2 ? 2 : (t == 1 ? 1 : 0);
  LuckyDrawMenu::sDeafultPage = page;
  if (GeneralFunction* bar = GeneralFunction::intance) bar->DestroySelf();
  Engine::current().scenes().LoadScene(kLuckyDrawScene);
}

void MainMenu::OpenGGK() {
  // The three buttons report the same operation with entrance 1; the automatic opening reports 3.
  SendStat("lhj_show", "1", "");
  OpenLuckyDraw(2);
}
void MainMenu::OpenLHJ() {
  SendStat("lhj_show", "1", "");
  OpenLuckyDraw(0);
}
void MainMenu::OpenZZP() {
  SendStat("lhj_show", "1", "");
  OpenLuckyDraw(1);
}

void MainMenu::OnPlayClick() {
  ButtonSound();
  if (GeneralFunction* bar = GeneralFunction::intance) bar->LoadSceneWithLoadingScreen("GameScene");
  else CUtils::LoadScene(1, true);
}

void MainMenu::RateGame() {
  ButtonSound();
  CUtils::OpenStore();
}

void MainMenu::OnGiftClick() {
  ButtonSound();
  // The upper bound is exclusive, so the default 40 and 70 give 40 to 69 apples.
  int n = Random::RangeInt(minGiftApple, maxGiftApple);
  Toast::Show("You got " + std::to_string(n) + " Apples", 1.5f);
  GameManager::SetApple(GameManager::Apple() + n);
  // The field is in minutes: the default 480 becomes 28800 seconds, or 8 hours.
  GameManager::SetNextGiftTime(DateTime::Now().AddSeconds(double(timeForNextGift) * 60.0));
  Show(giftBlackScreen, true);
  // The burst is a child of the dim, so the dim has to be active for it to be seen. It destroys
  // itself after 2 seconds, matching the timer below that hides the dim.
  if (GameObject* screen = giftBlackScreen.get()) InstantiateTemplate(giftParticle, screen);
  if (SoundManager* sm = SoundManager::instance) sm->PlaySingle(giftSfx);
  CompRef<MainMenu> self(this);
  Timer::Schedule(this, 2.f, [self] {
    if (MainMenu* m = self.get()) m->HideGiftParticle();
  });
  if (KnifeShop* shop = KnifeShop::intance) shop->UpdateUI();
}

void MainMenu::HideGiftParticle() { Show(giftBlackScreen, false); }

void MainMenu::OpenShopUI() {
  ButtonSound();
  if (KnifeShop* shop = KnifeShop::intance) shop->ShowShop();
  else Log::warn("MainMenu: no knife shop in this scene");
}

void MainMenu::OpenSettingUI() {
  ButtonSound();
  if (SettingUI* s = SettingUI::intance) s->ShowUI();
  else Log::warn("MainMenu: no settings panel in this scene");
}

void MainMenu::OnClikCloseDailyTask() {
  Show(dailyTaskObj, false);
  // Must follow the hiding above: UpdateDailyBtn keeps the red dot off while it finds the panel
  // open.
  UpdateDailyBtn();
}

void MainMenu::OnOpenMission() {
  if (DailyRewardCtrl::GetRewardType() == 0) {
    // Type 0 has two readings: once the client has answered there is nothing left today, before
    // that the answer is simply not in yet.
    Toast::Show(BrivoSDK::IsUpdateSuccess() ? "No more cash is available today." : "Please try later.", 1.5f);
    return;
  }
  ShowDailyPanel();
  Show(rewardRedBtn, false);
}

void MainMenu::OnOpenBrivo() {
  if (!CompanySDKInterfacesBrivo::IsSDKReady()) return;
  SendStat("knife_cashout", "", "2");
  ShowBanner(false);
  // The callback captures nothing from the menu, so the banner can come back even if the menu has
  // gone meanwhile.
  BrivoSDK::Instance()->OpenCashOut([] { ShowBanner(true); });
}

void MainMenu::OnShowNewbieObj() {
  if (NewBieUI* n = NewBieUI::s_Instance) n->SetShow(true);
}

void MainMenu::OnCloseNewBieObj() {
  if (NewBieUI* n = NewBieUI::s_Instance) n->SetShow(false);
}

void MainMenu::OnOpenTermOfUse() { CUtils::OpenURL(GlobalConfig::termsUseLink()); }

void MainMenu::ShowChosenKnife(const std::shared_ptr<Sprite>& spr) {
  for (const CompRef<Image>* r : {&selectedKnifeImage, &selectedKnifeImage2})
    if (Image* img = r->get()) {
      img->sprite = spr;
      // Sized after the sprite is assigned, since the size comes from it. A null sprite clears the
      // picture but leaves its size alone.
      if (spr) img->SetNativeSize();
    }
}
