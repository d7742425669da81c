/*
 * Runs the lucky-draw screen: the tabs of the three games, the reward panel, the balances and the
 * sound cues. Selecting a tab hides all game panels, then shows and prepares one; this is refused
 * while the shown game spins. A prize row given to ShowGetRewardPanel is checked and passed to the
 * reward panel, which books the grant and saves before it sends the event to the service. OK
 * closes that panel, asks for new balances and starts an effect flying to the money panel, whose
 * texts are rewritten when the service reports success.
 */
#include "luckydraw/LuckyDrawMenu.h"

#include <cmath>
#include <cstdio>

#include "ads/AdCtrl.h"
#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/SoundManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/SceneManager.h"
#include "luckydraw/GGKPanel.h"
#include "luckydraw/LDData.h"
#include "luckydraw/SlotMachine.h"
#include "luckydraw/SpinWheel.h"
#include "rewards/RewardCtrl.h"
#include "shell/CompanySDKInterfaces.h"
#include "shell/Toast.h"
#include "shell/Widgets.h"

using namespace engine;

LuckyDrawMenu* LuckyDrawMenu::sInstance = nullptr;
// Page that Start opens: 0 the slot machine, 1 the wheel, any other value, -1 included, the
// scratch cards.
int LuckyDrawMenu::sDeafultPage = -1;
int LuckyDrawMenu::sFirstShow = -1;
LDGetRewardPanel* LDGetRewardPanel::sInstance = nullptr;
LDMoneyPanel* LDMoneyPanel::sInstance = nullptr;
LDSoundCtrl* LDSoundCtrl::sInstance = nullptr;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("LuckyDrawMenu", [] {
  LuckyDrawMenu::sInstance = nullptr;
  LuckyDrawMenu::sDeafultPage = -1;
  LuckyDrawMenu::sFirstShow = -1;
  LDGetRewardPanel::sInstance = nullptr;
  LDMoneyPanel::sInstance = nullptr;
  LDSoundCtrl::sInstance = nullptr;
});
}  // namespace

namespace {

using widgets::Show;
using widgets::IsShown;
Animator* AnimatorOf(const CompRef<Button>& b) {
  Button* btn = b.get();
  return btn ? btn->GetComponent<Animator>() : nullptr;
}
void SetX(GameObject* o, float x) {
  if (!o) return;
  if (auto* rt = o->GetComponent<RectTransform>()) rt->anchoredPosition.x = x;
}
void SetWidth(GameObject* o, float w) {
  if (!o) return;
  if (auto* rt = o->GetComponent<RectTransform>()) rt->SetSizeWithCurrentAnchors(0, w);
}
}  // namespace

void LDUpload(const std::string& op) {
  CompanySDKInterfaces::Statistics::Upload103Statistics(CompanySDKInterfaces::Statistics::kGameFunId, op, "", "", "");
}

// A free play runs at once; a paid one runs only from the ad's callback, after the video event is
// uploaded. Without an ad component neither happens. adState is set to 0 on the paid path alone,
// before the ad is requested.
void LDPlayAfterAd(bool needsAd, const char* videoEvent, const char* game, int& adState,
                   std::function<void()> play) {
  if (!needsAd) {
    play();
    return;
  }
  adState = 0;
  AdCtrl* ads = AdCtrl::instance();
  if (!ads) {
    Log::warn(game, ": no ad component; the paid spin waits");
    return;
  }
  // The callback may run long after this call returns, so it owns play. videoEvent is kept as a
  // bare pointer, so its text must live as long as the callback, as a string literal does.
  ads->ShowContinueAds([videoEvent, play = std::move(play)] {
    LDUpload(videoEvent);
    play();
  });
}

// Returns whether a play is left. At zero or below, the count gives way to the next-time text and
// the grey button, and the ad and free labels stay as they were. Otherwise exactly one of those
// labels is on: rest 8 with needsAd shows "8/10" and the ad label.
bool LDShowPlayCount(int rest, bool needsAd, const CompRef<Text>& useCountText, const CompRef<Text>& nextTimeText,
                     const ObjRef& greyBtn, const ObjRef& watchAdText, const ObjRef& freeText) {
  // The "/10" is fixed text and has to agree with LuckyDrawCtrl::kPlaysPerDay.
  if (Text* t = useCountText.get()) t->SetText(std::to_string(rest) + "/10");
  Show(nextTimeText, false);
  if (rest <= 0) {
    Show(nextTimeText, true);
    Show(useCountText, false);
    Show(greyBtn, true);
    return false;
  }
  Show(useCountText, true);
  Show(greyBtn, false);
  Show(watchAdText, needsAd);
  Show(freeText, !needsAd);
  return true;
}

// ------------------------------------------------------------------------------- scene controller

void LuckyDrawMenu::Awake() {
  // Loaded here so that the data is ready before Start selects a game.
  if (!LDDataCtrl::bInit) LDDataCtrl::InitData();
  sFirstShow = 1;
  sInstance = this;
  if (Animator* a = bottomSelAni.get()) a->SetEnabled(false);
  for (const auto* b : {&lhjBtn, &zzpBtn, &ggkBtn})
    if (Animator* a = AnimatorOf(*b)) a->SetEnabled(false);
  // The listeners look the menu up through this reference at each click instead of holding a raw
  // this, so a click after the menu is gone does nothing.
  CompRef<LuckyDrawMenu> self(this);
  auto bind = [&](const CompRef<Button>& b, void (LuckyDrawMenu::*fn)()) {
    if (Button* btn = b.get())
      btn->onClick.AddListener([self, fn] {
        if (LuckyDrawMenu* m = self.get()) (m->*fn)();
      });
  };
  bind(lhjBtn, &LuckyDrawMenu::OnSelLhj);
  bind(zzpBtn, &LuckyDrawMenu::OnSelZzp);
  bind(ggkBtn, &LuckyDrawMenu::OnSelGgk);
  bind(homeBtn, &LuckyDrawMenu::OnClickHome);
}

void LuckyDrawMenu::OnDestroy() {
  // Cleared only if it still points here, so a menu that has since taken over stays registered.
  if (sInstance == this) sInstance = nullptr;
}

void LuckyDrawMenu::Start() {
  // Must precede the selection below: Select places the tab marker using the panelWidth measured
  // here.
  LayoutBottomBar();
  if (sDeafultPage == 0) OnSelLhj();
  else if (sDeafultPage == 1) OnSelZzp();
  else OnSelGgk();
  // Select has just enabled and started this animator; turning it off again keeps the bar from
  // animating when the screen opens.
  if (Animator* a = bottomSelAni.get()) a->SetEnabled(false);
  if (AdCtrl* ads = AdCtrl::instance()) ads->ShowBannerAd(false);
}

void LuckyDrawMenu::LayoutBottomBar() {
  Button* l = lhjBtn.get();
  GameObject* parent = l ? l->gameObject()->parentObject() : nullptr;
  auto* prt = parent ? parent->GetComponent<RectTransform>() : nullptr;
  const float w = prt ? prt->size().x : panelWidth;
  panelWidth = w;
  // With w = 720 each tab is 240 wide, the outer ones sit at -240 and 240, and the splits fall on
  // the borders at -120 and 120. The middle tab's x is not set here, so it must already be 0.
  for (const auto* b : {&lhjBtn, &zzpBtn, &ggkBtn})
    if (Button* btn = b->get()) SetWidth(btn->gameObject(), w / 3);
  SetWidth(selPartObj.get(), w / 3);
  if (l) SetX(l->gameObject(), -w / 3);
  if (Button* g = ggkBtn.get()) SetX(g->gameObject(), w / 3);
  SetX(leftSplitObj.get(), -w / 6);
  SetX(rightSplitObj.get(), w / 6);
}

// Only a visible panel is asked. With none shown the answer is false, which lets the first Select
// through.
bool LuckyDrawMenu::IsInSpining() const {
  if (IsShown(ggkGamePanel)) return ggkGamePanel->IsSpin();
  if (IsShown(zzpGamePanel)) return zzpGamePanel->IsSpin();
  if (IsShown(lhjGamePanel)) return lhjGamePanel->IsSpin();
  return false;
}

void LuckyDrawMenu::Select(int index) {
  // Choosing the open tab again is ignored, so its game is not reset.
  if (IsInSpining() || selPartIndex == index) return;
  selPartIndex = index;
  SetX(selPartObj.get(), index == 0 ? -panelWidth / 3 : index == 1 ? 0.f : panelWidth / 3);
  // Hiding all three first leaves exactly one panel visible afterwards, which IsInSpining depends
  // on.
  HideGamePanel();
  if (index == 0) {
    Show(lhjGamePanel, true);
    if (SlotMachine* s = lhjGamePanel.get()) s->ResetGame();
  } else if (index == 1) {
    Show(zzpGamePanel, true);
    if (SpinWheel* s = zzpGamePanel.get()) s->ResetGame();
  } else {
    Show(ggkGamePanel, true);
    if (GGKPanel* s = ggkGamePanel.get()) s->UpdateList();
  }
  if (Animator* a = bottomSelAni.get()) {
    a->SetEnabled(true);
    // Rebinding before Play makes the clip start over even if an earlier switch left it part way.
    a->Rebind();
    a->Play("BottomPart");
  }
  const CompRef<Button>* tab = index == 0 ? &lhjBtn : index == 1 ? &zzpBtn : &ggkBtn;
  if (Animator* a = AnimatorOf(*tab)) {
    a->SetEnabled(true);
    a->Rebind();
    a->Play("BtnAnimation");
  }
}

void LuckyDrawMenu::HideGamePanel() {
  Show(lhjGamePanel, false);
  Show(zzpGamePanel, false);
  Show(ggkGamePanel, false);
  for (const auto* b : {&lhjBtn, &zzpBtn, &ggkBtn}) {
    if (Animator* a = AnimatorOf(*b)) a->SetEnabled(false);
    // Stopping a tab's animation midway can leave the button scaled, so its size is put back.
    if (Button* btn = b->get()) btn->transform().SetLocalScale({1, 1});
  }
}

void LuckyDrawMenu::ShowBtns(bool bShow) {
  Show(bottomPart, bShow);
  Show(homeBtn, bShow);
}

void LuckyDrawMenu::OnClickHome() {
  // Leaving is refused during a spin, as changing tabs is, so the running game can finish.
  if (IsInSpining()) return;
  if (SoundManager* sm = SoundManager::instance) sm->PlaybtnSfx();
  Engine::current().scenes().LoadScene("HomeScene");
  if (GeneralFunction* bar = GeneralFunction::intance) bar->ShowSelf();
}

void LuckyDrawMenu::ShowGetRewardPanel(int rewardID) {
  const CLDRewardPool* row = JsonDataMgr::Row(rewardID);
  // An unknown or out-of-pool row stops here, before anything is shown, booked or sent to the
  // service.
  if (!row || rewardID < LDDataCtrl::startPoolIndex || rewardID > LDDataCtrl::endPoolIndex) {
    Log::warn("lucky draw: no prize row", rewardID, "- nothing shown, nothing paid");
    return;
  }
  // The menu's own panel is preferred; the registered one serves when there is no menu or its
  // reference is empty.
  LDGetRewardPanel* panel = sInstance ? sInstance->getRewardPanel.get() : LDGetRewardPanel::sInstance;
  if (!panel) panel = LDGetRewardPanel::sInstance;
  if (!panel) {
    Log::warn("lucky draw: no reward panel for prize row", rewardID);
    return;
  }
  panel->ShowReward(rewardID, row->m_RewardType, row->m_Value);
}

// ------------------------------------------------------------------------------- reward panel

bool LDGetRewardPanel::IsShown() const {
  // Tests the whole hierarchy, so a panel under a hidden parent counts as not shown.
  GameObject* o = mainObj.get();
  return o && o->activeInHierarchy();
}

void LDGetRewardPanel::ShowReward(int rewardID, int type, float value) {
  Show(mainObj, true);
  if (Animator* a = mainAni.get()) {
    a->Rebind();
    a->Play("GetReward");
  }
  // Both parts are hidden first because the previous prize may have left the other one on.
  Show(moneyPart, false);
  Show(coinPart, false);
  // Kept for OnClickOk, which uses the type to choose where the effect flies.
  rewardType = type;
  shownRewardID = rewardID;
  if (type == 1) {
    Show(moneyPart, true);
    if (DigitSpr* d = moneyDigit.get()) d->SetNumber(value);
  } else {
    Show(coinPart, true);
    // Coins are whole numbers, so any fraction of the value is dropped; money above keeps its
    // fraction.
    if (DigitSpr* d = coinDigit.get()) d->SetNumber(int(value));
  }
  Log::print("ldreward get", rewardID);
  // Counted against the row's limits at once, whatever the service answers, and on disk (with
  // the game's pending prize already cleared) before the service hears of it: the service
  // settles every event it received, also after a crash, so a prize it was told of must never
  // be pending again at the next start, or it would be paid twice.
  LDDataCtrl::GetRewardID(rewardID);
  PlayerPrefs::Save();
  if (BrivoSDK* sdk = BrivoSDK::Instance()) {
    // The callback captures nothing, so the answer may arrive after this panel is gone. A failure
    // only shows a toast here; the grant booked above stays booked.
    sdk->LaunchEvent(rewardID, [](bool ok, const CustomEventResult& r) {
      Log::print("ldreward success", ok, r.ErrorCode);
      if (!ok) Toast::Show(kNoNetworkToast, 1.5f);
    });
  }
}

void LDGetRewardPanel::OnClickOk() {
  Show(mainObj, false);
  // This only asks for the balances; the texts change later, when the answer reaches
  // LDMoneyPanel::UpdateValue.
  if (BrivoSDK* sdk = BrivoSDK::Instance()) sdk->UpdateUserInfo();
  // Without an OK button the effect starts from the canvas point (0, 0).
  Vec2 start{};
  if (Button* b = okBtn.get())
    if (auto* rt = b->GetComponent<RectTransform>()) start = rt->canvasPosition();
  if (LDMoneyPanel* m = LDMoneyPanel::sInstance) m->FlyEffect(start, rewardType, 0);
}

// ------------------------------------------------------------------------------- money panel

void LDMoneyPanel::Start() {
  sInstance = this;
  CompRef<LDMoneyPanel> self(this);
  for (const auto* b : {&coinBtn, &moneyBtn})
    if (Button* btn = b->get())
      btn->onClick.AddListener([self] {
        if (LDMoneyPanel* m = self.get()) m->OpenDetail();
      });
  // The service's answer can come after the panel is destroyed, so the callback checks self before
  // using it.
  if (BrivoSDK* sdk = BrivoSDK::Instance())
    sdk->SetUpdateUserStaticAction([self](bool ok) {
      if (LDMoneyPanel* m = self.get()) m->UpdateValue(ok);
    });
  // Shows the balances already held by the SDK class, without waiting for an answer.
  UpdateGoldInfo();
}

void LDMoneyPanel::OnDestroy() {
  if (sInstance == this) sInstance = nullptr;
}

void LDMoneyPanel::OpenDetail() {
  if (LuckyDrawMenu* m = LuckyDrawMenu::sInstance; m && m->IsInSpining()) return;
  if (!CompanySDKInterfacesBrivo::IsSDKReady()) {
    Log::print("brivo not open");
    return;
  }
  if (BrivoSDK* sdk = BrivoSDK::Instance()) sdk->OpenDetail([] {});
}

void LDMoneyPanel::UpdateGoldInfo() {
  if (Text* t = moneyText.get()) t->SetText(RewardCtrl::GetMoneyFlag() + GetMoneyStr(BrivoSDK::GetCash()));
  if (Text* t = coinText.get()) t->SetText(std::to_string(BrivoSDK::GetCoin()));
}

void LDMoneyPanel::UpdateValue(bool success) {
  Log::print(success, "brivo update", BrivoSDK::GetCountry(), BrivoSDK::GetCurrencyFlag(), BrivoSDK::GetCash());
  // On failure the last figures stay on screen.
  if (!success) {
    Log::print("brivo not open");
    return;
  }
  if (CompanySDKInterfacesBrivo::IsSDKReady()) UpdateGoldInfo();
}

std::string LDMoneyPanel::GetMoneyStr(float g) {
  char buf[48];
  // Both limits are exclusive: 12500 gives "12.50k", 10000 gives "10000.0", 1500 gives "1500.0"
  // and 999 gives "999.00".
  if (g > 10000) std::snprintf(buf, sizeof buf, "%.2fk", double(g) / 1000.0);
  else if (g > 999) std::snprintf(buf, sizeof buf, "%.1f", double(g));
  else std::snprintf(buf, sizeof buf, "%.2f", double(g));
  return buf;
}

void LDMoneyPanel::FlyEffect(Vec2 start, int type, float delay) {
  Log::print("!!!!FlyEffect");
  // The clone becomes a sibling of this panel, or its child when the panel has no parent.
  GameObject* parent = gameObject()->parentObject() ? gameObject()->parentObject() : gameObject();
  GameObject* fx = InstantiateTemplate(flyCloneEffect, parent);
  if (!fx) return;
  fx->transform().SetLocalScale({1, 1});
  fx->transform().SetLocalRotation(0);
  fx->SetActive(true);
  if (auto* rt = fx->GetComponent<RectTransform>()) rt->SetCanvasPosition(start);
  // Type 2 flies to the coin button, any other type to the money button.
  const CompRef<Button>& to = type == 2 ? coinBtn : moneyBtn;
  // With no button to aim at, target equals start and Fly removes the effect on its first step.
  Vec2 target = start;
  if (Button* b = to.get())
    if (auto* rt = b->GetComponent<RectTransform>()) target = rt->canvasPosition();
  // Counted before the coroutine starts; Fly takes it off again at its end, so flying is the
  // number of effects under way.
  ++flying;
  StartCoroutine(Fly(fx->ref(), target, delay));
}

// Moves the effect a tenth of the remaining distance each frame, so it slows as it nears the
// target: 100 units become 90, then 81. The pace follows the frame rate, not elapsed time.
Routine LDMoneyPanel::Fly(ObjRef effect, Vec2 target, float delay) {
  if (delay > 0) co_await Wait(delay);
  for (;;) {
    // Looked up again after every wait, since the effect may have been destroyed in between.
    GameObject* fx = effect.get();
    auto* rt = fx ? fx->GetComponent<RectTransform>() : nullptr;
    if (!rt) break;
    Vec2 p = rt->canvasPosition();
    // Steps of a tenth would never quite arrive, so within 0.1 the effect snaps to the target and
    // is removed. From 100 units that takes 66 steps.
    if ((target - p).Length() <= 0.1f) {
      rt->SetCanvasPosition(target);
      GameObject::Destroy(fx);
      break;
    }
    rt->SetCanvasPosition(p + (target - p) * 0.1f);
    co_await NextFrame();
  }
  // Both ways out of the loop pass here, so the count also drops when the effect vanished early.
  --flying;
}

// ------------------------------------------------------------------------------- sound cues

void LDSoundCtrl::Start() {
  sInstance = this;
  SetSoundState(GameManager::Sound());
}

void LDSoundCtrl::SetSoundState(bool on) {
  // Sound off only sets the volume to 0: cues are still played and recorded, but silently.
  if (AudioSource* s = audioSource.get()) s->volume = on ? 1.f : 0.f;
}

void LDSoundCtrl::Once(const std::shared_ptr<AudioClip>& c, const char* name) {
  // Recorded even when the source or the clip is missing, so played lists the cues requested, not
  // those heard.
  played.push_back(name);
  if (AudioSource* s = audioSource.get(); s && c) s->PlayOneShot(c);
}

void LDSoundCtrl::Replace(const std::shared_ptr<AudioClip>& c, const char* name) {
  played.push_back(name);
  if (AudioSource* s = audioSource.get(); s && c) {
    // Takes over the source's single clip, so SpinStart, Spin and SpinStop each cut off the one
    // before, while the cues sent through Once leave that clip in place.
    s->clip = c;
    s->Play();
  }
}

void LDSoundCtrl::StartSlot() { Once(slot, "StartSlot"); }
void LDSoundCtrl::JacketPot() { Once(jacketPot, "JacketPot"); }
void LDSoundCtrl::UnJacketPot() { Once(unJacketPot, "UnJacketPot"); }
void LDSoundCtrl::PopGGKPanel() { Once(popGGKPanel, "PopGGKPanel"); }
void LDSoundCtrl::SpinStart() { Replace(spinStart, "SpinStart"); }
void LDSoundCtrl::Spin() { Replace(spin, "Spin"); }
void LDSoundCtrl::SpinStop() { Replace(spinStop, "SpinStop"); }
