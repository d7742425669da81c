/*
 * Animates a slot machine whose outcome is known before the reels move. ResetGame fetches the
 * pending prize, turns it into one symbol per reel and refreshes the play counter; Spin checks the
 * preconditions and goes through the ad step to DoSpin, which uses up a play and starts the reels.
 * Each reel runs two routines, one feeding symbols in above the window and one timing the stop.
 * The reel with id 2 reports back through CheckResult, and ShowResult marks the matches, opens the
 * reward panel and calls ResetGame for the next round.
 */
#include "luckydraw/SlotMachine.h"

#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "luckydraw/LDData.h"
#include "luckydraw/LDItems.h"
#include "luckydraw/LuckyDrawCtrl.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "shell/Widgets.h"

using namespace engine;

SlotMachine* SlotMachine::_instance = nullptr;

namespace {
// Back to the value of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("SlotMachine", [] { SlotMachine::_instance = nullptr; });
}  // namespace

namespace {
using widgets::Show;
}  // namespace

// ------------------------------------------------------------------------------- reel

Image* Column::MakeImage(const std::shared_ptr<Sprite>& s, float y) {
  // Without a cloner, or when it returns nothing, callers get null and go on with no image for
  // that slot.
  Image* img = cloneImage ? cloneImage(gameObject()) : nullptr;
  if (!img) return nullptr;
  img->sprite = s;
  img->transform().SetLocalPosition({0, y});
  return img;
}

void Column::ResetGame() {
  for (auto& r : imagePoolList)
    if (Image* i = r.get()) GameObject::Destroy(i->gameObject());
  imagePoolList.clear();
  transform().SetLocalPosition({0, 0});
  std::shared_ptr<Sprite> s;
  if (Image* cur = currentItem.get()) {
    // The symbol that last stopped in the window is carried over to a new image at 0, so the
    // picture stays the same while the reel jumps back to its start. Only a reel without a current
    // item draws a random symbol.
    s = cur->sprite;
    GameObject::Destroy(cur->gameObject());
  } else if (itemSprs && !itemSprs->empty()) {
    s = (*itemSprs)[size_t(Random::RangeInt(0, int(itemSprs->size())))];
  }
  currentItem = CompRef<Image>();
  if (Image* img = MakeImage(s, 0)) imagePoolList.push_back(img);
}

Image* Column::TakeImage() {
  if (imagePoolList.size() < 5) {
    Image* img = MakeImage(nullptr, 0);
    if (img) imagePoolList.push_back(img);
    return img;
  }
  // The oldest filler has scrolled out of the window: it comes round again at the top.
  CompRef<Image> oldest = imagePoolList.front();
  imagePoolList.erase(imagePoolList.begin());
  imagePoolList.push_back(oldest);
  return oldest.get();
}

void Column::SetReelY(float t01) {
  // The strip travels itemNum + 1 steps, and the result sits that many steps up, so the two
  // offsets cancel at t01 = 1. For id 0 that is 16 steps of 160, or 2560 units.
  const float n = float(itemNum + 1);
  transform().SetLocalPosition({0, -offsetY * n * std::min(1.f, std::max(0.f, t01))});
}

void Column::Spin() {
  transform().SetLocalPosition({0, 0});
  // Must agree with Duration(): ids 0, 1 and 2 get 15, 18 and 21, which last 1.6, 1.9 and 2.2
  // seconds, so the reels stop from the lowest id to the highest.
  itemNum = 3 * id + 15;
  spinning = true;
  StartCoroutine(StripBuilder());
  StartCoroutine(ScrollTimer());
}

Routine Column::StripBuilder() {
  const float D = Duration();
  const double t0 = Time::time();
  int k = itemNum, idx = 0;
  bool resultPlaced = false;
  const int L = itemSprs ? int(itemSprs->size()) : 0;
  for (;;) {
    const float t = float(Time::time() - t0);
    if (t >= D) break;
    if (k >= 2 && t > delayBetweenTwoSpawn * float(idx)) {
      k -= 1;
      if (Image* img = TakeImage()) {
        if (L > 0) {
          // k is 1 for the last filler, which must differ from the result. A shift of 1 to L - 1
          // modulo L cannot land on the result again: with L = 5, result 3 and shift 4 it picks 2.
          int s = k == 1 && L > 1 ? (resultIconIndex + Random::RangeInt(1, L)) % L : Random::RangeInt(0, L);
          img->sprite = (*itemSprs)[size_t(s)];
        }
        img->transform().SetLocalPosition({0, offsetY * float(idx + 1)});
      }
      idx += 1;
    }
    // Due one spawn interval before the end, at 1.5 of 1.6 seconds for id 0, so the result scrolls
    // into view during the last step. It is kept in currentItem rather than the pool, so TakeImage
    // cannot recycle it.
    if (!resultPlaced && t > delayBetweenTwoSpawn * float(itemNum)) {
      resultPlaced = true;
      std::shared_ptr<Sprite> s = L > 0 ? (*itemSprs)[size_t(std::clamp(resultIconIndex, 0, L - 1))] : nullptr;
      if (Image* img = MakeImage(s, offsetY * float(itemNum + 1))) {
        img->gameObject()->SetName("resultItem");
        currentItem = img;
      }
    }
    SetReelY(t / D);
    co_await NextFrame();
  }
}

// Works alongside StripBuilder, which also moves the reel, but this routine alone decides when the
// spin is over and sets the final position.
Routine Column::ScrollTimer() {
  const float D = Duration();
  for (float t = 0; t < D; t += 0.02f) {
    SetReelY(t / D);
    co_await Wait(0.02f);
  }
  // The result lies exactly in the window.
  SetReelY(1);
  spinning = false;
  // Reel 2 runs longest, so reels 0 and 1 have had their full time when it reports.
  if (id == 2)
    if (SlotMachine* m = machine.get()) m->CheckResult();
}

// ------------------------------------------------------------------------------- machine

void SlotMachine::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

void SlotMachine::Start() {
  CompRef<SlotMachine> self(this);
  if (Button* b = startGameBtn.get())
    b->onClick.AddListener([self] {
      if (SlotMachine* m = self.get()) m->Spin();
    });
  if (Button* b = helpBtn.get())
    b->onClick.AddListener([self] {
      if (SlotMachine* m = self.get()) Show(m->descriptionObject, true);
    });
  if (Button* b = closeHelpBtn.get())
    b->onClick.AddListener([self] {
      if (SlotMachine* m = self.get()) Show(m->descriptionObject, false);
    });
  for (auto& c : columns)
    if (Column* col = c.get()) {
      col->machine = this;
      col->itemSprs = &itemSprs;
    }
  started_ = true;
  ResetGame();
}

void SlotMachine::ResetGame() {
  if (Animator* a = machineAni.get()) a->SetEnabled(false);
  LuckyDrawCtrl& ctrl = LuckyDrawCtrl::Instance();
  const int rest = ctrl.GetLHJGameCount();
  // A false return starts the countdown unless one is running; a true return stops it.
  if (!LDShowPlayCount(rest, rest > 0 && ctrl.IsLHJWatchAd(rest), useCountText, nextTimeText, GreyBtn, watchAdText, freeText)) {
    if (!nextTimeTimer_.IsRunning()) nextTimeTimer_ = StartCoroutine(NextTime());
  } else if (nextTimeTimer_.IsRunning()) {
    StopCoroutine(nextTimeTimer_);
  }
  for (auto& e : rewardItemEffect) Show(e, false);
  rewardID = ctrl.GetLHJRewardID();
  resultIconList = CLHJItem::GetRewardIconList(rewardID);
  for (size_t i = 0; i < columns.size() && i < resultIconList.size(); ++i)
    if (Column* c = columns[i].get()) {
      c->itemSprs = &itemSprs;
      c->ResetGame();
      c->SetResult(resultIconList[i]);
    }
  // Comes last because a spin put off by DoSpin needs the prize and the reel results set above.
  if (adState == 1) DoSpin();
}

void SlotMachine::Spin() {
  adState = -1;
  LuckyDrawCtrl& ctrl = LuckyDrawCtrl::Instance();
  const int rest = ctrl.GetLHJGameCount();
  // Refused while a spin is running, without a pending prize or with no plays left.
  if (!canSpin || rewardID < 0 || rest <= 0) return;
  CompRef<SlotMachine> self(this);
  LDPlayAfterAd(ctrl.IsLHJWatchAd(rest), "lhj_video", "slot machine", adState, [self] {
    if (SlotMachine* m = self.get()) m->DoSpin();
  });
}

void SlotMachine::DoSpin() {
  if (!gameObject()->activeInHierarchy() && adState == 0) {
    adState = 1;  // the ad ended after the player left the tab: spin when it is shown again
    return;
  }
  if (!canSpin) return;
  LDUpload("lhj_play");
  adState = -1;
  if (Animator* a = machineAni.get()) {
    a->SetEnabled(true);
    a->Rebind();
    a->Play("Machine");
  }
  // Stays false until ShowResult is nearly done, which blocks a second spin while the reels turn
  // and the marks are shown.
  canSpin = false;
  if (LDSoundCtrl* s = LDSoundCtrl::sInstance) s->StartSlot();
  LuckyDrawCtrl::Instance().UseLHJGameCount();
  for (auto& c : columns)
    if (Column* col = c.get()) col->Spin();
}

void SlotMachine::CheckResult() {
  for (auto& e : rewardItemEffect) Show(e, false);
  StartCoroutine(ShowResult());
}

Routine SlotMachine::ShowResult() {
  if (LDSoundCtrl* s = LDSoundCtrl::sInstance) {
    if (rewardID == 19) s->JacketPot();
    else s->UnJacketPot();
  }
  auto hl = [this](size_t i) {
    if (i < rewardItemEffect.size()) Show(rewardItemEffect[i], true);
  };
  const auto& r = resultIconList;
  // Symbols 4,4,4 light marks 0, 2 and 4 in turn. For pairs, 4,4,7 lights 1 and 3, 7,4,4 lights 3
  // and 5, and 4,7,4 lights 1 and 5.
  if (r.size() == 3 && r[0] == r[1] && r[1] == r[2]) {
    hl(0);
    co_await Wait(0.2f);
    hl(2);
    co_await Wait(0.2f);
    hl(4);
    co_await Wait(0.5f);
  } else if (r.size() == 3 && (r[0] == r[1] || r[1] == r[2] || r[0] == r[2])) {
    if (r[0] == r[1]) hl(1), hl(3);
    else if (r[1] == r[2]) hl(3), hl(5);
    else hl(1), hl(5);
    co_await Wait(1.f);
  } else {
    co_await NextFrame();
  }
  canSpin = true;
  // Cleared before the panel reports the prize, so the store that the panel flushes with the
  // grant never holds a prize that was already launched.
  LuckyDrawCtrl::Instance().ClearLHJRewardID();
  // The member rewardID still holds the prize after the controller's copy is cleared. ResetGame
  // overwrites it, so the panel has to be opened first.
  LuckyDrawMenu::ShowGetRewardPanel(rewardID);
  ResetGame();
}

Routine SlotMachine::NextTime() { return LDNextTimeCountdown(nextTimeText); }
