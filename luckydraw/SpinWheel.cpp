/*
 * Spins a wheel onto a sector that was chosen beforehand. Start builds the sectors, labels them
 * from a random list of prize kinds and calls ResetGame, which refreshes the play counter and lets
 * PreparePrize pick a sector showing the pending prize. Spin goes through the ad step to DoSpin,
 * which turns that sector into a target angle, and SpinRoutine eases the wheel there, shows the
 * effect, opens the reward panel and resets for the next round.
 */
#include "luckydraw/SpinWheel.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "luckydraw/LDData.h"
#include "luckydraw/LDItems.h"
#include "luckydraw/LuckyDrawCtrl.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "shell/Widgets.h"

using namespace engine;

namespace {
using widgets::Show;
constexpr float kDegToRad = 3.14159265358979f / 180.f;
}  // namespace

float SpinWheel::WheelAngle() const {
  GameObject* w = spinningWheelTransform.get();
  return w ? w->transform().localRotation() : 0.f;
}

void SpinWheel::Start() {
  spinning = false;
  anglePerItem = 18;
  CompRef<SpinWheel> self(this);
  if (Button* b = startGameBtn.get())
    b->onClick.AddListener([self] {
      if (SpinWheel* w = self.get()) w->Spin();
    });
  // Sectors must exist before they are labelled, and the labels must be drawn before ResetGame,
  // because PreparePrize searches faceRewardList for the prize.
  BuildSectors();
  LabelSectors();
  started_ = true;
  ResetGame();
}

void SpinWheel::BuildSectors() {
  GameObject* wheel = spinningWheelTransform.get();
  if (!wheel || !rewardItemObj) return;
  // Counts from the current list size, so a repeated call adds only what is missing.
  while (int(rewardItemList.size()) < itemMaxAmount) {
    const int i = int(rewardItemList.size());
    GameObject* s = rewardItemObj(wheel);
    if (!s) break;
    s->SetName("sector" + std::to_string(i));
    const float a = anglePerItem * float(i);
    // Sector 0 sits at the bottom of the wheel and the rest follow counter-clockwise: sector 5, at
    // 90 degrees, lands at (676, 0).
    s->transform().SetLocalPosition({kLabelRadius * std::sin(a * kDegToRad), -kLabelRadius * std::cos(a * kDegToRad)});
    s->transform().SetLocalRotation(a);
    s->transform().SetLocalScale({1, 1});
    rewardItemList.push_back(s->ref());
  }
}

void SpinWheel::LabelSectors() {
  faceRewardList = CZZPItem::GetRandomList();
  const auto& kinds = CZZPItem::ZZPItemList();
  for (size_t i = 0; i < rewardItemList.size() && i < faceRewardList.size(); ++i) {
    GameObject* s = rewardItemList[i].get();
    if (!s) continue;
    const CZZPItem& k = kinds[size_t(faceRewardList[i])];
    if (auto* img = s->GetComponent<Image>(); img && rewardIcon.size() >= 2) img->sprite = rewardIcon[k.type == 1 ? 0 : 1];
    if (Transform* t = s->transform().Find("Text"))
      if (auto* txt = t->gameObject()->GetComponent<Text>()) txt->SetText(LDValueText(k.value));
  }
}

void SpinWheel::ResetGame() {
  LuckyDrawCtrl& ctrl = LuckyDrawCtrl::Instance();
  const int rest = ctrl.GetZZPGameCount();
  if (!LDShowPlayCount(rest, rest > 0 && ctrl.IsZZPWatchAd(rest), useCountText, nextTimeText, GreyBtn, watchAdText, freeText)) {
    if (!nextTimeTimer_.IsRunning()) nextTimeTimer_ = StartCoroutine(NextTime());
  } else if (nextTimeTimer_.IsRunning()) {
    StopCoroutine(nextTimeTimer_);
  }
  PreparePrize();
  if (adState == 1) DoSpin();
}

void SpinWheel::PreparePrize() {
  rewardID = LuckyDrawCtrl::Instance().GetZZPRewardID();
  const int k = CZZPItem::GetRewardFaceID(rewardID);
  std::vector<int> match;
  for (size_t i = 0; i < faceRewardList.size(); ++i)
    if (faceRewardList[i] == k) match.push_back(int(i));
  // Several sectors can show the same kind, so one is drawn at random: if sectors 2 and 11 match,
  // either may be the stop. With no match any sector is taken.
  resultIndex = match.empty() ? Random::RangeInt(0, itemMaxAmount) : match[size_t(Random::RangeInt(0, int(match.size())))];
  Show(smallRewardEffect, false);
  Show(bigRewardEffect, false);
}

void SpinWheel::Spin() {
  if (spinning) return;
  adState = -1;
  LuckyDrawCtrl& ctrl = LuckyDrawCtrl::Instance();
  const int rest = ctrl.GetZZPGameCount();
  if (rewardID < 0 || rest <= 0) return;
  CompRef<SpinWheel> self(this);
  LDPlayAfterAd(ctrl.IsZZPWatchAd(rest), "zzp_video", "spin wheel", adState, [self] {
    if (SpinWheel* w = self.get()) w->DoSpin();
  });
}

void SpinWheel::DoSpin() {
  // When the ad ended while the wheel was hidden, the spin is put off and ResetGame starts it
  // later.
  if (!gameObject()->activeInHierarchy() && adState == 0) {
    adState = 1;
    return;
  }
  if (spinning) return;
  adState = -1;
  LDUpload("zzp_play");
  itemNumber = resultIndex;
  LuckyDrawCtrl::Instance().UseZZPGameCount();
  const int turns = Random::RangeInt(3, 5);
  const int duration = Random::RangeInt(4, 6);
  // Turning back by the sector's own angle brings it to the bottom. With 3 turns and sector 5 the
  // target is 1080 + 360 - 90 = 1350, that is 270 degrees, and 90 + 270 makes a full turn.
  const float target = 360.f * float(turns) + 360.f - anglePerItem * float(itemNumber);
  // Marked at once, so a second press in this very frame cannot start another spin.
  spinning = true;
  StartCoroutine(SpinRoutine(float(duration), target));
}

Routine SpinWheel::SpinRoutine(float duration, float target) {
  if (LDSoundCtrl* s = LDSoundCtrl::sInstance) s->SpinStart();
  spinning = true;
  GameObject* wheelObj = spinningWheelTransform.get();
  ObjRef wheel = wheelObj ? wheelObj->ref() : ObjRef();
  float start = std::fmod(WheelAngle(), 360.f);
  // Brought into 0 to 360 so the wheel turns forward: even the smallest target, 3 turns with
  // sector 19, is 1098. From 270 to 1350 the delta is 1080.
  if (start < 0) start += 360.f;
  const float delta = target - start;
  std::function<float(float)> curve = [](float t) { return t; };
  if (!animationCurves.empty()) curve = animationCurves[size_t(Random::RangeInt(0, int(animationCurves.size())))];
  co_await Wait(0.3f);
  if (LDSoundCtrl* s = LDSoundCtrl::sInstance) s->Spin();
  for (float timer = 0; timer < duration; timer += Time::deltaTime()) {
    if (GameObject* w = wheel.get()) w->transform().SetLocalRotation(start + delta * curve(timer / duration));
    co_await NextFrame();
  }
  // Sets the exact angle, since the last frame of the loop stops short of the full duration and a
  // curve need not end at 1.
  if (GameObject* w = wheel.get()) w->transform().SetLocalRotation(start + delta);
  if (LDSoundCtrl* s = LDSoundCtrl::sInstance) s->SpinStop();
  if (rewardID >= 34 && rewardID <= 36) {
    Show(bigRewardEffect, true);
    if (LDSoundCtrl* s = LDSoundCtrl::sInstance) s->JacketPot();
    co_await Wait(3.f);
  } else {
    Show(smallRewardEffect, true);
    if (LDSoundCtrl* s = LDSoundCtrl::sInstance) s->UnJacketPot();
    co_await Wait(1.f);
  }
  // Cleared before ResetGame, because DoSpin returns at once while this is set. The panel call
  // must also come before ResetGame, which replaces rewardID with the next prize.
  spinning = false;
  LuckyDrawCtrl::Instance().ClearZZPRewardID();
  LuckyDrawMenu::ShowGetRewardPanel(rewardID);
  ResetGame();
}

Routine SpinWheel::NextTime() { return LDNextTimeCountdown(nextTimeText); }
