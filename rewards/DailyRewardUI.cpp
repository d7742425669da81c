// The daily reward panel: five reward cells tied to stage levels of the day, a bar of today's
// highest cleared stage that lights the cells it reaches, a countdown to the next reward day, and
// the page that shows the money a claim credited.
#include <algorithm>
#include <cstdio>

#include "cashout/BrivoSDK.h"
#include "engine/Log.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/DataMgr.h"
#include "rewards/MoneyEffect.h"
#include "rewards/PropCtrl.h"
#include "rewards/RewardCtrl.h"
#include "rewards/RewardPanelArt.h"
#include "shell/CanvasHelper.h"
#include "shell/Toast.h"
#include "shell/TopBar.h"
#include "shell/Widgets.h"

using namespace engine;

namespace {
// The resting scale is also what Create gives a new cell, so a cell looks the same before and
// after its first SetCellLit(i, false).
constexpr float kLitScale = 1.3f;
constexpr float kRestScale = 0.8f;
// One step of 0.01 is asked for every 0.01 seconds, so moving the bar from 0.2 to 0.4 takes about
// 20 steps.
constexpr float kBarStep = 0.01f;
constexpr float kBarStepSeconds = 0.01f;
}  // namespace

std::string DailyRewardCtrl::GetLeftTimeStr() {
  // A negative remaining time is shown as zero. The hours are not wrapped into days: 3725 seconds
  // gives "01:02:05", and 90000 would give "25:00:00".
  int s = std::max(0, PropCtrl::GetRewardLeftTime());
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

void DailyRewardCtrl::Start() {
  started_ = true;
  if (GameObject* p = m_GetRewardPage.get()) p->SetActive(false);
  // The click handlers hold this reference instead of a bare pointer, so a click that arrives
  // after the component is gone finds null and does nothing.
  CompRef<DailyRewardCtrl> self(this);
  auto bind = [&](Button* b, int i) {
    if (!b) return;
    b->onClick.AddListener([self, i] {
      if (DailyRewardCtrl* d = self.get()) d->OnClickReward(i);
    });
  };
  // Both loops lead to OnClickReward with the position in the list as the cell index, so the lists
  // must be in cell order. An image without a Button of its own is skipped by bind.
  for (size_t i = 0; i < m_RewardImgList.size(); ++i)
    if (Image* img = m_RewardImgList[i].get()) bind(img->GetComponent<Button>(), int(i));
  for (size_t i = 0; i < m_CircleBtnList.size(); ++i) bind(m_CircleBtnList[i].get(), int(i));
  if (Button* c = closeBtn.get())
    c->onClick.AddListener([self] {
      if (DailyRewardCtrl* d = self.get()) d->gameObject()->SetActive(false);
    });
}

bool DailyRewardCtrl::IsClaimed(int lv) const {
  // The list holds stage levels, not cell indices or row ids, so a claim made in one tier also
  // counts for the same level in the other.
  const auto& l = PropCtrl::s_TodayRewardList;
  return std::find(l.begin(), l.end(), lv) != l.end();
}

void DailyRewardCtrl::ShowHint(int i, bool on) {
  if (i < 0 || size_t(i) >= m_ClickTipsList.size()) return;
  if (GameObject* g = m_ClickTipsList[size_t(i)].get()) g->SetActive(on);
}

bool DailyRewardCtrl::AnyHintShown() const {
  for (auto& r : m_ClickTipsList)
    if (GameObject* g = r.get(); g && g->activeSelf()) return true;
  return false;
}

bool DailyRewardCtrl::IsHintShown(int idx) const {
  if (idx < 0 || size_t(idx) >= m_ClickTipsList.size()) return false;
  GameObject* g = m_ClickTipsList[size_t(idx)].get();
  return g && g->activeSelf();
}

// There is no separate lit flag: the active state of the cell's rays is the record. While the
// money page is open OnLaunchBack has switched the rays off, so cells read as unlit until
// ClosePage restores them.
bool DailyRewardCtrl::IsCellLit(int idx) const {
  if (idx < 0 || size_t(idx) >= m_GetRewardEffectList.size()) return false;
  GameObject* g = m_GetRewardEffectList[size_t(idx)].get();
  return g && g->activeSelf();
}

void DailyRewardCtrl::SetCellLit(int i, bool on) {
  if (i < 0 || i >= kCells) return;
  if (size_t(i) < m_GetRewardEffectList.size())
    if (GameObject* g = m_GetRewardEffectList[size_t(i)].get()) g->SetActive(on);
  if (size_t(i) < m_CircleEffectList.size())
    if (GameObject* g = m_CircleEffectList[size_t(i)].get()) g->SetActive(on);
  if (size_t(i) < m_RewardImgList.size())
    if (Image* img = m_RewardImgList[size_t(i)].get()) {
      const float s = on ? kLitScale : kRestScale;
      img->transform().SetLocalScale({s, s});
      // A claimable cell wiggles now and then; the others keep still.
      if (auto* a = img->GetComponent<Animator>()) {
        a->SetEnabled(on);
        // Stopping the Animator in the middle of a wiggle could leave the picture tilted, so it is
        // set upright again.
        if (!on) img->transform().SetLocalRotation(0);
      }
    }
}

float DailyRewardCtrl::barValue() const {
  Image* bar = m_LevelProgressImage.get();
  return bar ? bar->fillAmount : 0;
}

void DailyRewardCtrl::SetBar(float v) {
  // The computed fill can pass 1: a highest stage of 30 in tier 1 gives 30 / 25 = 1.2, which is
  // drawn as a full bar.
  if (Image* bar = m_LevelProgressImage.get()) bar->fillAmount = std::clamp(v, 0.f, 1.f);
}

// Draws the cells as they stood at the previous update (s_LastMaxLevelToday), then lets RaiseBar
// play the progress made since, up to s_MaxLevelToday. It also rebuilds the level and event of
// each cell, which OnClickReward and RaiseBar work from, so it has to run before either is of use.
void DailyRewardCtrl::UpdateUI() {
  for (int i = 0; i < kCells; ++i) SetCellLit(i, false);

  const int tier = GetRewardType();
  const int firstRow = tier == 1 ? 1 : 2;
  // Level 0 and event -1 stand for a missing row. Such a cell is never lit, and OnClickReward
  // ignores a tap on it.
  m_IdxLevelList.assign(kCells, 0);
  m_IdxEventList.assign(kCells, -1);
  bool hinted = false;
  for (int i = 0; i < kCells; ++i) {
    const CDailyReward* row = DataMgr::GetDailyReward(firstRow + i);
    const int lv = row ? row->m_Level : 0;
    if (!row) Log::warn("daily reward panel: no daily row", firstRow + i);
    m_IdxLevelList[size_t(i)] = lv;
    if (row) m_IdxEventList[size_t(i)] = tier == 1 ? row->m_RewardType : row->m_SecondRewardType;
    if (size_t(i) < m_LevelTextList.size())
      if (Text* t = m_LevelTextList[size_t(i)].get()) t->SetText(lv > 0 ? "LV" + std::to_string(lv) : "LV-");
    ShowHint(i, false);
    Image* img = size_t(i) < m_RewardImgList.size() ? m_RewardImgList[size_t(i)].get() : nullptr;
    if (img)
      if (auto* a = img->GetComponent<Animator>()) a->SetEnabled(false);
    // The same index serves the coloured and the grey list, which Create fills in the same order.
    const size_t spr = size_t(sprArray[i]);
    GameObject* left = size_t(i) < m_LeftTimeList.size() && m_LeftTimeList[size_t(i)]
                           ? m_LeftTimeList[size_t(i)]->gameObject()
                           : nullptr;
    // A cell has three states: claimed (grey, with the countdown under it), claimable (coloured
    // and lit), and not reached yet (coloured and at rest). Claimed is tested first because a
    // claimed level normally also passes the next test.
    if (lv > 0 && IsClaimed(lv)) {
      if (img && spr < m_GreyRewardSprList.size()) img->sprite = m_GreyRewardSprList[spr];
      if (left) left->SetActive(true);
      SetCellLit(i, false);
    } else if (lv > 0 && PropCtrl::s_LastMaxLevelToday >= lv) {
      if (img && spr < m_RewardSprList.size()) img->sprite = m_RewardSprList[spr];
      if (left) left->SetActive(false);
      SetCellLit(i, true);
      // Only the first claimable cell gets the tap hint, so that one cell at a time calls for
      // attention.
      if (!hinted) {
        ShowHint(i, true);
        hinted = true;
      }
    } else {
      if (img && spr < m_RewardSprList.size()) img->sprite = m_RewardSprList[spr];
      if (left) left->SetActive(false);
      SetCellLit(i, false);
    }
  }

  // The bar spans 25 stages. In tier 2 it begins after stage 5, so a highest stage going from 10
  // to 15 moves it from (10 - 5) / 25 = 0.2 to 0.4. Below stage 5 that sum would be negative and
  // is held at 0.
  float start, target;
  if (tier == 1) {
    start = PropCtrl::s_LastMaxLevelToday / 25.f;
    target = PropCtrl::s_MaxLevelToday / 25.f;
  } else {
    start = std::max((PropCtrl::s_LastMaxLevelToday - 5) / 25.f, 0.f);
    target = std::max((PropCtrl::s_MaxLevelToday - 5) / 25.f, 0.f);
  }
  // This must follow both the cell loop and the start value. Done earlier, start would equal
  // target, and newly reached cells would be drawn lit at once instead of when the bar gets to
  // them.
  PropCtrl::s_LastMaxLevelToday = PropCtrl::s_MaxLevelToday;
  SetBar(start);

  // Without this each redraw would add another countdown, and an older RaiseBar would go on
  // writing its own values to the bar.
  StopAllCoroutines();
  if (!gameObject()->activeInHierarchy()) return;  // shown later; the routines start with UpdateUI then
  StartCoroutine(CountDown());
  StartCoroutine(RaiseBar(start, target));
}

Routine DailyRewardCtrl::CountDown() {
  auto write = [this] {
    const std::string s = GetLeftTimeStr();
    for (auto& t : m_LeftTimeList)
      if (Text* x = t.get()) x->SetText(s);
  };
  // Written once before the first wait, so the texts don't show an old time for a second.
  write();
  while (true) {
    co_await Wait(1);
    if (PropCtrl::s_IsCheckRefresh) {
      // Cleared before UpdateUI, because the countdown started there checks the same flag after
      // its first second and would otherwise redraw the panel again, and so on every second.
      PropCtrl::s_IsCheckRefresh = false;
      UpdateUI();  // stops this routine and starts a fresh one
      co_return;
    }
    write();
  }
}

Routine DailyRewardCtrl::RaiseBar(float start, float target) {
  float k = start;
  // When nothing was gained since the last update, start equals target, the loop is skipped and
  // only the final SetBar runs.
  while (k < target) {
    SetBar(k);
    k += kBarStep;
    for (int i = 0; i < kCells && size_t(i) < m_IdxLevelList.size(); ++i) {
      const int lv = m_IdxLevelList[size_t(i)];
      // Claims are looked up again on each step, so a cell the player claims while the bar is
      // still rising is not lit again.
      if (lv <= 0 || IsClaimed(lv)) continue;
      // Cell i lights at (i + 1) / 5, so the first at 0.2 and the last at 1. As k is raised before
      // this test and the loop ends only once k has reached target, a cell standing exactly at
      // target is still lit, even if the float sum of the steps falls slightly short of it.
      if (float(i + 1) / kCells <= k) {
        // Keeps to one hint: if UpdateUI or an earlier step has already shown one, the new cell is
        // lit without it.
        if (!AnyHintShown()) ShowHint(i, true);
        SetCellLit(i, true);
      }
    }
    co_await Wait(kBarStepSeconds);
  }
  // The last step may fall short of target or pass it, so the exact value is written at the end.
  SetBar(target);
}

void DailyRewardCtrl::OnClickReward(int idx) {
  if (idx < 0 || size_t(idx) >= m_IdxLevelList.size()) return;
  const int lv = m_IdxLevelList[size_t(idx)];
  if (lv <= 0 || IsClaimed(lv)) return;
  // Compares with s_MaxLevelToday, the real progress, so a cell can be claimed before the rising
  // bar has reached it.
  if (PropCtrl::s_MaxLevelToday < lv) {
    Toast::Show("Complete level " + std::to_string(lv) + " to get rewards", 1.5f);
    return;
  }
  // The event the cell was drawn with; the claim is recorded only once that event was sent, so a
  // cell that could pay nothing is never used up.
  const int event = size_t(idx) < m_IdxEventList.size() ? m_IdxEventList[size_t(idx)] : -1;
  if (!LaunchCellReward(lv, event)) return;
  m_LastGetLevel = lv;
  // From here on IsClaimed is true for this level, which turns away a second tap on the cell and
  // keeps RaiseBar from lighting it.
  PropCtrl::s_TodayRewardList.push_back(lv);
  PropCtrl::UpdateRewardList();

  // The claimed cell must go dark before the search below, or that search could find it again and
  // put the hint back on it.
  SetCellLit(idx, false);
  const size_t spr = size_t(sprArray[idx]);
  if (Image* img = m_RewardImgList[size_t(idx)].get(); img && spr < m_GreyRewardSprList.size())
    img->sprite = m_GreyRewardSprList[spr];
  if (size_t(idx) < m_LeftTimeList.size())
    if (Text* t = m_LeftTimeList[size_t(idx)].get()) t->gameObject()->SetActive(true);
  ShowHint(idx, false);
  // The hint moves on to the first cell that is still lit; if none is, no hint is set.
  for (int i = 0; i < kCells; ++i)
    if (IsCellLit(i)) {
      ShowHint(i, true);
      break;
    }
}

void DailyRewardCtrl::OnGetReward(int lv) {
  int event = GetLevelRewardEvent(lv);
  // The event a cell was drawn with replaces the one looked up for the current tier. The lookup
  // stands only for a level that is not on the panel.
  for (size_t i = 0; i < m_IdxLevelList.size() && i < m_IdxEventList.size(); ++i)
    if (m_IdxLevelList[i] == lv) event = m_IdxEventList[i];
  LaunchCellReward(lv, event);
}

bool DailyRewardCtrl::LaunchCellReward(int lv, int event) {
  // The answer can arrive after the panel has been destroyed, so the callback checks this
  // reference before it touches the panel.
  CompRef<DailyRewardCtrl> self(this);
  const bool launched = LaunchRewardEvent(event, [self](bool ok, const CustomEventResult& r) {
    if (DailyRewardCtrl* d = self.get()) d->OnLaunchBack(ok, r);
    else if (ok)
      if (BrivoSDK* s = BrivoSDK::Existing()) s->UpdateUserInfo(nullptr);  // the panel is gone: refresh anyway
  });
  if (!launched) Log::warn("daily reward panel: level", lv, "has no reward event to send (event", event, ")");
  return launched;
}

// Only a cash reward opens the money page; a successful reward of another type just refreshes the
// user info. The page then waits for a tap, which leads through OnClickGetPage to ClosePage.
void DailyRewardCtrl::OnLaunchBack(bool bSuccess, const CustomEventResult& reward) {
  if (!bSuccess) return;  // the claim stays recorded for the day
  if (reward.Reward.RewardType == RewardInCustomEvent::RewardTypeCash) {
    if (GameObject* page = m_GetRewardPage.get()) {
      page->SetActive(true);
      lastEffectActiveList.assign(kCells, false);
      for (int i = 0; i < kCells; ++i) {
        // The state must be saved before the rays are switched off on the next lines, since
        // IsCellLit reads it from them. Only rays and rings are hidden; the picture keeps its
        // scale and its wiggle.
        lastEffectActiveList[size_t(i)] = IsCellLit(i);
        if (size_t(i) < m_GetRewardEffectList.size())
          if (GameObject* g = m_GetRewardEffectList[size_t(i)].get()) g->SetActive(false);
        if (size_t(i) < m_CircleEffectList.size())
          if (GameObject* g = m_CircleEffectList[size_t(i)].get()) g->SetActive(false);
      }
      if (MoneyEffect* star = m_StarEffect.get()) star->gameObject()->SetActive(false);
      if (auto* b = page->GetComponent<Button>()) {
        // The page is reused for each reward. Without this, a page opened again before it was
        // tapped would hold two listeners and run the collect effect twice.
        b->onClick.RemoveAllListeners();
        CompRef<DailyRewardCtrl> self(this);
        b->onClick.AddListener([self] {
          if (DailyRewardCtrl* d = self.get()) d->OnClickGetPage();
        });
      }
      if (auto* a = page->GetComponent<Animator>()) a->Play("PageScale", 0);
      // The amount is shown as the text the service sent, with the currency sign put in front.
      if (Text* t = m_GetRewardText.get()) t->SetText(RewardCtrl::GetMoneyFlag() + reward.Reward.RewardContent);
    }
  }
  if (BrivoSDK* sdk = BrivoSDK::Instance()) sdk->UpdateUserInfo(nullptr);
}

void DailyRewardCtrl::OnClickGetPage() {
  GameObject* page = m_GetRewardPage.get();
  if (!page) return;
  auto* b = page->GetComponent<Button>();
  // The page stays open for two more seconds, and a second tap in that time would restart the
  // effects and schedule another close.
  if (b) b->onClick.RemoveAllListeners();
  if (Animator* a = m_GetRewardEffectAni.get()) {
    a->SetEnabled(true);
    a->Play("ItemScale", 0);
  }
  if (MoneyEffect* star = m_StarEffect.get()) {
    star->gameObject()->SetActive(true);
    star->FlyTarget(1);
  }
  // The close belongs to the page, so rebuilding the cells meanwhile cannot leave it open.
  CompRef<DailyRewardCtrl> self(this);
  Component* owner = b ? static_cast<Component*>(b) : static_cast<Component*>(this);
  owner->Invoke([self] {
    if (DailyRewardCtrl* d = self.get()) d->ClosePage();
  }, 2);
}

void DailyRewardCtrl::ClosePage() {
  // The saved list is empty until a money page has been opened, so without a full set of five the
  // cells are left as they are.
  if (lastEffectActiveList.size() == size_t(kCells))
    for (int i = 0; i < kCells; ++i) {
      const bool on = lastEffectActiveList[size_t(i)];
      if (size_t(i) < m_GetRewardEffectList.size())
        if (GameObject* g = m_GetRewardEffectList[size_t(i)].get()) g->SetActive(on);
      if (size_t(i) < m_CircleEffectList.size())
        if (GameObject* g = m_CircleEffectList[size_t(i)].get()) g->SetActive(on);
    }
  if (GameObject* page = m_GetRewardPage.get()) page->SetActive(false);
  if (Animator* a = m_GetRewardEffectAni.get()) {
    // The Animator is stopped and the prize put back to full size, so the next page doesn't open
    // with the scale at which the last animation ended.
    a->SetEnabled(false);
    a->transform().SetLocalScale({1, 1});
  }
  if (MoneyEffect* star = m_StarEffect.get()) {
    star->ResetPosition();
    star->transform().SetLocalPosition({1, 1});
    star->gameObject()->SetActive(false);
  }
}

// ---------------------------------------------------------------------------------------- build

DailyRewardCtrl* DailyRewardCtrl::Create(GameObject* parent, Style style) {
  GameObject* root = GameObject::Create("dailyTaskObj", parent);
  root->SetActive(false);
  auto* rootRect = root->AddComponent<RectTransform>();
  const Vec2 cardSize{1000, 760};
  // The holder is what the card's contents are built in. As a popup, root fills the parent and
  // carries the backdrop, with the card inside it; embedded, root is the card itself.
  GameObject* holder = root;
  if (style == Style::Popup) {
    rootRect->Stretch();
    widgets::MakeDim("dim", root, 0.72f);
    holder = UI::CreateElement("card", root, cardSize, {0, 40});
  } else {
    rootRect->Place({0.5f, 0.5f}, cardSize);
  }
  widgets::MakePanel("bg", holder, "ui/panel_small", cardSize, {0, 0}, 60);
  rewardart::MakeRibbon(holder, "DAILY REWARDS", {0, 372}, 640);
  Text* sub = widgets::MakeText("subtitle", holder, "Clear levels today to unlock cash", 40, {880, 60}, {0, 280});
  sub->outline = false;
  sub->color = Color::RGB(214, 205, 255);

  auto* ctl = root->AddComponent<DailyRewardCtrl>();
  // The order matters: sprArray picks from this list by index, so cells 0 and 1 show money, 2 and
  // 3 the coin, and 4 the gift. An index in sprArray must stay below the length of this list.
  ctl->m_RewardSprList = {widgets::Art("item/money"), widgets::Art("ui/coin"), widgets::Art("ui/gift")};
  for (auto& s : ctl->m_RewardSprList) ctl->m_GreyRewardSprList.push_back(rewardart::GreySprite(s));

  // The bar runs under the cells; cell i sits at the point (i + 1) / 5 of it.
  const float barLeft = -440, barWidth = 820, barY = -185, cellY = -10;
  // The bar is positioned by its centre, hence half the width is added: -440 + 410 = -30.
  GameObject* bar = UI::CreateElement("levelBar", holder, {barWidth, 44}, {barLeft + barWidth / 2, barY});
  widgets::MakeImage("bg", bar, "ui/bar_bg", {barWidth, 44});
  Image* fill = widgets::MakeImage("m_LevelProgressImage", bar, "ui/bar_fill", {barWidth, 44});
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillAmount = 0;
  ctl->m_LevelProgressImage = fill;

  for (int i = 0; i < kCells; ++i) {
    // The centres come out at -276, -112, 52, 216 and 380. Each column is 820 / 5 = 164 wide, so
    // neighbours touch without overlapping, and the last centre lies on the right end of the bar.
    const float x = barLeft + barWidth * float(i + 1) / kCells;
    // The whole column of a cell takes the tap (its picture and its marker on the bar are small
    // targets, the more so on the game-over card, which shows the panel scaled down).
    GameObject* cell = UI::CreateElement("cell" + std::to_string(i), holder, {barWidth / kCells, 420}, {x, cellY});
    cell->AddComponent<Image>()->color = Color::Clear();
    auto* cellBtn = cell->AddComponent<Button>();

    // Made before the reward picture so that it is drawn behind it.
    GameObject* rays = rewardart::MakeRays(cell, "rewardEffect", {280, 280}, {0, 40}, Color::RGB(255, 214, 90, 190))->gameObject();
    ctl->m_GetRewardEffectList.push_back(rays->ref());

    Image* reward = widgets::MakeImage("rewardImg" + std::to_string(i), cell, "", {140, 140}, {0, 40});
    reward->sprite = ctl->m_RewardSprList[size_t(ctl->sprArray[i])];
    reward->preserveAspect = true;
    auto* wiggle = reward->gameObject()->AddComponent<Animator>(rewardart::WiggleController());
    // A new cell starts at rest, as SetCellLit(i, false) would leave it.
    wiggle->SetEnabled(false);
    reward->transform().SetLocalScale({kRestScale, kRestScale});
    ctl->m_RewardImgList.push_back(reward);

    Text* left = widgets::MakeText("leftTime", cell, "00:00:00", 28, {160, 40}, {0, -60}, Color::RGB(200, 196, 230));
    left->outline = false;
    left->gameObject()->SetActive(false);
    ctl->m_LeftTimeList.push_back(left);

    // The marker on the bar: a pulsing ring when the cell can be claimed.
    const float my = barY - cellY;
    Image* ring = widgets::MakeImage("circleEffect", cell, "ui/circle", {90, 90}, {0, my});
    ring->color = Color::RGB(255, 220, 90);
    ring->gameObject()->AddComponent<Animator>(rewardart::PulseController());
    ring->gameObject()->SetActive(false);
    ctl->m_CircleEffectList.push_back(ring->gameObject()->ref());

    GameObject* marker = UI::CreateElement("circleBtn" + std::to_string(i), cell, {72, 72}, {0, my});
    auto* rim = marker->AddComponent<Image>(widgets::Art("ui/circle"));
    rim->color = Color::RGB(24, 16, 64);
    // The marker is only a picture; the tap is meant for the Button of the whole column.
    rim->raycastTarget = false;
    Image* dot = widgets::MakeImage("dot", marker, "ui/circle", {52, 52});
    dot->color = Color::RGB(255, 200, 60);
    // The column's Button is registered here, and Start binds it to the cell index by its place in
    // the list.
    ctl->m_CircleBtnList.push_back(cellBtn);

    Text* lv = widgets::MakeText("levelText", cell, "LV", 34, {160, 50}, {0, my - 72});
    ctl->m_LevelTextList.push_back(lv);

    GameObject* hint = UI::CreateElement("clickTips", cell, {150, 72}, {0, 166});
    Image* hintBg = widgets::MakePanel("bg", hint, "ui/button_red", {150, 72}, {0, 0}, 40);
    hintBg->raycastTarget = false;
    widgets::MakeText("text", hint, "TAP!", 38, {150, 68}, {0, 3});
    hint->AddComponent<Animator>(rewardart::BobController(14));
    hint->SetActive(false);
    ctl->m_ClickTipsList.push_back(hint->ref());
  }

  if (style == Style::Popup) {
    Button* close = widgets::MakeArtButton("CloseBtn", holder, "ui/button_red", "", {122, 122}, {445, 335});
    widgets::MakeImage("icon", close->gameObject(), "ui/close", {80, 80})->preserveAspect = true;
    ctl->closeBtn = close;
  }

  // The money page: over everything, a tap collects it.
  GameObject* page = UI::CreateElement("m_GetRewardPage", root, {1800, 2800});
  auto* pageRt = page->GetComponent<RectTransform>();
  pageRt->Stretch();
  pageRt->fillScreen = true;  // the whole window, whatever the panel's own size or scale
  auto* pageImg = page->AddComponent<Image>();
  pageImg->color = Color{0.02f, 0.01f, 0.08f, 0.9f};
  // The Button has no listener yet; OnLaunchBack adds one each time it opens the page.
  page->AddComponent<Button>();
  page->AddComponent<Animator>(rewardart::PageScaleController());
  // The glow first: it lies behind the ribbon it reaches.
  rewardart::MakeRays(page, "rays", {820, 820}, {0, 60}, Color::RGB(255, 226, 110, 170));
  rewardart::MakeRibbon(page, "CONGRATULATIONS", {0, 430}, 760);
  GameObject* prize = UI::CreateElement("prize", page, {600, 600}, {0, 60});
  widgets::MakeImage("icon", prize, "item/money", {320, 320}, {0, 70})->preserveAspect = true;
  Text* amount = widgets::MakeText("m_GetRewardText", prize, "", 120, {800, 150}, {0, -170}, Color::RGB(255, 222, 70));
  auto* prizeAnim = prize->AddComponent<Animator>(rewardart::ItemScaleController());
  // Kept off until the player taps the page, when OnClickGetPage enables it and plays "ItemScale".
  prizeAnim->SetEnabled(false);
  Text* tap = widgets::MakeText("tapText", page, "Tap to collect", 48, {800, 70}, {0, -330});
  tap->outline = false;
  page->SetActive(false);
  ctl->m_GetRewardPage = page->ref();
  ctl->m_GetRewardText = amount;
  ctl->m_GetRewardEffectAni = prizeAnim;

  GameObject* target = TopBar::BalanceTarget();
  // Without a balance display in the top bar, the money flies to an empty object placed high on
  // the left of the panel.
  if (!target) target = UI::CreateElement("starTarget", root, {10, 10}, {-380, 1200});
  MoneyEffect* star = MoneyEffect::Create(root, "m_StarEffect", {0, 130}, target, true);
  ctl->m_StarEffect = star;
  return ctl;
}
