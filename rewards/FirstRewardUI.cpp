/*
 * Builds the welcome-gift panel and runs its claim from tap to paid mark. Create assembles the
 * hidden widgets and Start fills in the offer; a tap then launches several reward events, each
 * answer refreshes the balance, and a confirmed balance near the gift's value stores the mark.
 * Flags on the component keep the answers from repeating the result page or the toast. Callbacks
 * hold a CompRef and test it, since an answer may come when the panel is gone.
 */
#include "rewards/FirstRewardUI.h"

#include "cashout/BrivoSDK.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "rewards/MoneyEffect.h"
#include "rewards/RewardCtrl.h"
#include "rewards/RewardPanelArt.h"
#include "shell/CanvasHelper.h"
#include "shell/Toast.h"
#include "shell/TopBar.h"
#include "shell/Widgets.h"

using namespace engine;

bool FirstReward::IsPaid() { return PlayerPrefs::GetInt(kPaidKey, 0) == 1; }

// The dollar gift times the local rate: at a rate of 7, MoneyStr gets 70.
std::string FirstReward::GiftText() {
  return RewardCtrl::GetMoneyFlag() + TopBar::MoneyStr(kGiftUS * RewardCtrl::GetMoneyK());
}

void FirstReward::Start() {
  CompRef<FirstReward> self(this);
  if (Button* b = m_ClickOutBtn.get())
    b->onClick.AddListener([self] {
      if (FirstReward* f = self.get()) f->OnGetReward();
    });
  if (Text* t = m_MoneyText.get()) t->SetText(GiftText());
  if (GameObject* p = m_GetRewardPage.get()) p->SetActive(false);
}

void FirstReward::OnGetReward() {
  // Nothing here clears bClick, so one panel launches its events once, even after it was closed
  // and shown again.
  if (bClick) return;
  bAni = false;
  bMessage = false;
  StartCoroutine(Collect());
  CompRef<FirstReward> self(this);
  // Closes the panel after ten seconds even if no answer arrives.
  Invoke([self] {
    if (FirstReward* f = self.get()) f->ClosePage();
  }, 10);
  bClick = true;
}

// Spreads the launches 0.2 seconds apart, so the fifth goes out about 0.8 seconds after the first.
// Answers arrive on their own and may overlap later launches.
Routine FirstReward::Collect() {
  for (int i = 0; i < kLaunchCount; ++i) {
    CompRef<FirstReward> self(this);
    if (BrivoSDK* sdk = BrivoSDK::Instance())
      sdk->LaunchEvent(kEvent, [self](bool ok, const CustomEventResult& r) {
        if (FirstReward* f = self.get()) f->OnLaunchBack(ok, r);
        else if (BrivoSDK* s = BrivoSDK::Existing()) s->UpdateUserInfo(nullptr);  // the panel is gone: still show the money
      });
    co_await Wait(0.2f);
  }
}

// Runs once per answer. The balance is fetched again after a failure too, since another launch of
// the same claim may have paid.
void FirstReward::OnLaunchBack(bool bSuccess, const CustomEventResult&) {
  CompRef<FirstReward> self(this);
  if (BrivoSDK* sdk = BrivoSDK::Instance())
    sdk->UpdateUserInfo([self](bool ok) {
      if (FirstReward* f = self.get()) f->UpdateBack(ok);
    });
  if (bSuccess) {
    // Only the first success opens the result page; later ones would restart its animation and the
    // star's flight.
    if (!bAni) {
      bAni = true;
      if (GameObject* p = m_GetRewardPage.get()) p->SetActive(true);
      if (Animator* a = m_GetRewardEffectAni.get()) a->Play("ItemScale", 0);
      if (MoneyEffect* star = m_StarEffect.get()) {
        star->gameObject()->SetActive(true);
        star->FlyTarget(1);
      }
      if (Text* t = m_MoneyText2.get()) t->SetText(GiftText());
    }
  } else if (!bMessage) {
    bMessage = true;
    Toast::Show(kFailToast, 1.5f);
  }
  // The first answer sets the closing time: answers at 1 and 1.5 seconds ask for a close at 3 and
  // 3.5, and the second finds the panel hidden. A panel already closed starts no timer.
  if (gameObject()->activeInHierarchy())
    Invoke([self] {
      if (FirstReward* f = self.get()) f->ClosePage();
    }, 2);
}

void FirstReward::UpdateBack(bool bSuccess) {
  // Only a balance that the service confirmed counts: a stale copy must not mark the gift paid.
  if (!bSuccess) return;
  // Tests the whole balance, which may still be short while some events are unpaid: 6 dollars
  // leaves the mark unset, 9.85 sets it.
  if (RewardCtrl::GetMyMoneyUS() >= kPaidThresholdUS) {
    PlayerPrefs::SetInt(kPaidKey, 1);
    PlayerPrefs::Save();
  }
}

void FirstReward::ClosePage() { gameObject()->SetActive(false); }

FirstReward* FirstReward::Create(GameObject* canvas) {
  GameObject* root = GameObject::Create("firstRewardObj", canvas);
  root->AddComponent<RectTransform>()->Stretch();
  root->SetActive(false);
  widgets::MakeDim("dim", root, 0.75f);

  GameObject* card = UI::CreateElement("card", root, {920, 1180}, {0, 30});
  widgets::MakePanel("bg", card, "ui/panel", {920, 1180}, {0, 0}, 80);
  // The glow first: it lies behind the words it reaches.
  rewardart::MakeRays(card, "rays", {620, 620}, {0, 90}, Color::RGB(255, 214, 90, 150));
  rewardart::MakeRibbon(card, "WELCOME GIFT", {0, 520});
  Text* sub = widgets::MakeText("subtitle", card, "A cash gift for new players!", 46, {800, 80}, {0, 380});
  sub->outline = false;
  sub->color = Color::RGB(214, 205, 255);
  widgets::MakeImage("cashIcon", card, "item/money", {340, 340}, {0, 110})->preserveAspect = true;
  Text* amount = widgets::MakeText("m_MoneyText", card, "", 120, {800, 150}, {0, -170}, Color::RGB(255, 222, 70));
  Button* claim = widgets::MakeArtButton("m_ClickOutBtn", card, "ui/button_green", "CLAIM", {520, 170}, {0, -370});
  Text* note = widgets::MakeText("note", card, "Cash out any time with Brivo", 36, {800, 60}, {0, -495});
  note->outline = false;
  note->color = Color::RGB(170, 160, 220);

  // The result page: over the offer, with the amount popping and a star flying to the balance.
  GameObject* page = UI::CreateElement("m_GetRewardPage", card, {920, 1180});
  widgets::MakePanel("bg", page, "ui/panel", {920, 1180}, {0, 0}, 80);
  rewardart::MakeRays(page, "rays", {760, 760}, {0, 60}, Color::RGB(255, 230, 120, 170));
  rewardart::MakeRibbon(page, "CONGRATULATIONS", {0, 520});
  GameObject* prize = UI::CreateElement("prize", page, {600, 600}, {0, 40});
  widgets::MakeImage("icon", prize, "item/money", {300, 300}, {0, 90})->preserveAspect = true;
  Text* got = widgets::MakeText("m_GetRewardText", prize, "You got", 56, {600, 80}, {0, -110});
  Text* amount2 = widgets::MakeText("m_MoneyText2", prize, "", 120, {700, 150}, {0, -220}, Color::RGB(255, 222, 70));
  // Sits on the prize group, so one scale clip pops the icon and both texts together.
  auto* prizeAnim = prize->AddComponent<Animator>(rewardart::ItemScaleController());
  Text* added = widgets::MakeText("added", page, "Added to your balance", 40, {800, 60}, {0, -420});
  added->outline = false;
  added->color = Color::RGB(214, 205, 255);

  GameObject* target = TopBar::BalanceTarget();
  // Stands in when the top bar has no balance element; without any target the star's flight would
  // end before it moved, with a warning.
  if (!target) target = UI::CreateElement("starTarget", root, {10, 10}, {-380, -90}, {0.5f, 1});
  MoneyEffect* star = MoneyEffect::Create(page, "m_StarEffect", {0, 130}, target, true);

  auto* f = root->AddComponent<FirstReward>();
  f->m_MoneyText = amount;
  f->m_MoneyText2 = amount2;
  f->m_ClickOutBtn = claim;
  f->m_GetRewardPage = page->ref();
  page->SetActive(false);  // the result page waits for a claim; hidden now so it never takes the tap meant for CLAIM
  f->m_GetRewardText = got;
  f->m_GetRewardEffectAni = prizeAnim;
  f->m_StarEffect = star;
  return f;
}
