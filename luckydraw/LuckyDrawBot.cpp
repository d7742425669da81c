#include "luckydraw/LuckyDrawBot.h"

#include <algorithm>
#include <cstdio>

#include "cashout/BrivoSDK.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "luckydraw/GGKPanel.h"
#include "luckydraw/LuckyDrawCtrl.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "luckydraw/ScratchMask.h"
#include "luckydraw/SlotMachine.h"
#include "luckydraw/SpinWheel.h"

using namespace engine;

LuckyDrawBot* LuckyDrawBot::current = nullptr;

namespace {
// Back to the value of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("LuckyDrawBot", [] { LuckyDrawBot::current = nullptr; });
}  // namespace

namespace {
bool Clicked(const std::string& name) {
  if (!UI::FindActiveByName(name)) return false;
  return InputScript::Click(Engine::current(), name);
}
bool Active(const ObjRef& r) {
  GameObject* o = r.get();
  return o && o->activeInHierarchy();
}
// Ad retries before the bot gives a game up (no ad ready for a long time).
constexpr int kMaxAdTries = 8;
}  // namespace

LuckyDrawBot* LuckyDrawBot::Start(Engine& e) {
  (void)e;
  return GameObject::Create("LuckyDrawBot")->AddComponent<LuckyDrawBot>();
}

void LuckyDrawBot::Awake() {
  current = this;
  GameObject::DontDestroyOnLoad(gameObject());
}

void LuckyDrawBot::OnDestroy() {
  if (current == this) current = nullptr;
}

std::string LuckyDrawBot::Summary(double wallSeconds) {
  if (!current) return {};
  const auto& s = current->stats;
  char buf[256];
  std::snprintf(buf, sizeof buf, "luckydraw: lhj=%d zzp=%d ggk=%d prizes=%d cash=%s coins=%d wall_s=%.2f", s.lhj, s.zzp,
                s.ggk, s.prizes, LDMoneyPanel::GetMoneyStr(BrivoSDK::GetCash()).c_str(), BrivoSDK::GetCoin(),
                wallSeconds);
  return buf;
}

void LuckyDrawBot::Track() {
  if (SlotMachine* m = SlotMachine::_instance) {
    if (m->IsSpin() && !slotWasSpinning_) ++stats.lhj;
    slotWasSpinning_ = m->IsSpin();
  }
  LuckyDrawMenu* menu = LuckyDrawMenu::sInstance;
  if (SpinWheel* w = menu ? menu->zzpGamePanel.get() : nullptr) {
    if (w->IsSpin() && !wheelWasSpinning_) ++stats.zzp;
    wheelWasSpinning_ = w->IsSpin();
  }
  if (LDGetRewardPanel* p = LDGetRewardPanel::sInstance) {
    const bool shown = p->IsShown();
    if (shown && !rewardWasShown_) stats.prizeRows.push_back(p->shownRewardID);
    rewardWasShown_ = shown;
  }
  if (LuckyDrawCtrl::sInstance) {
    const auto& used = LuckyDrawCtrl::sInstance->ggkUsedList;
    const int n = int(std::count(used.begin(), used.end(), true));
    if (usedCards_ >= 0 && n > usedCards_) stats.ggk += n - usedCards_;
    usedCards_ = n;
  }
}

bool LuckyDrawBot::HandleOverlays(double now) {
  // A full-screen ad: an interstitial is closed at once, a rewarded ad is sat out until it pays.
  if (GameObject* close = UI::FindActiveByName("adCloseBtn")) {
    GameObject* page = close->parentObject();
    Transform* cd = page ? page->transform().Find("adCountdown") : nullptr;
    Text* t = cd ? cd->gameObject()->GetComponent<Text>() : nullptr;
    if (!(t && t->text().rfind("Reward in", 0) == 0)) Clicked("adCloseBtn");
    next_ = now + 0.5;
    return true;
  }
  if (Clicked("brivoCloseBtn")) {
    next_ = now + 0.5;
    return true;
  }
  if (LDGetRewardPanel* p = LDGetRewardPanel::sInstance; p && p->IsShown()) {
    // A player reads the prize before confirming it.
    if (rewardSeen_ < 0) rewardSeen_ = now;
    if (now - rewardSeen_ > 0.8 && Clicked("okBtn")) {
      ++stats.prizes;
      rewardSeen_ = -1;
      next_ = now + 0.4;
    }
    return true;
  }
  rewardSeen_ = -1;
  return false;
}

void LuckyDrawBot::NextGame() {
  ++game_;
  adTries_ = 0;
  lastRest_ = -1;
}

void LuckyDrawBot::Update() {
  if (stats.finished) return;
  const double now = Time::time();
  stats.simSeconds = now;
  Track();
  if (now > maxSimSeconds) {
    Log::warn("luckydraw bot: out of time after", now, "s");
    stats.timedOut = stats.finished = true;
    return;
  }
  // A stroke in progress goes on, one pointer step a frame.
  if (strokeAt_ < stroke_.size()) {
    Engine& e = Engine::current();
    if (strokeAt_ == 0) InputScript::Down(e, stroke_[0]);
    else if (strokeAt_ + 1 == stroke_.size()) InputScript::Up(e, stroke_[strokeAt_]);
    else InputScript::Move(e, stroke_[strokeAt_]);
    ++strokeAt_;
    return;
  }
  if (now < next_) return;
  if (HandleOverlays(now)) return;
  LuckyDrawMenu* menu = LuckyDrawMenu::sInstance;
  if (!menu) {
    if (Engine::current().scenes().activeScene() != "LuckyDrawScene") Engine::current().scenes().LoadScene("LuckyDrawScene");
    next_ = now + 0.5;
    return;
  }
  if (game_ >= games.size()) {
    // Done: wait for the service's answers and the refresh of the balances that the last prize's
    // OK asked for. The bot acts on the game only through input, as a player does: a recorded
    // session replays without it.
    BrivoSDK* sdk = BrivoSDK::Existing();
    if (sdk && sdk->PendingEvents() > 0) return;
    if (doneAt_ < 0) {
      doneAt_ = now;
      return;
    }
    if (now - doneAt_ > 1.0) stats.finished = true;
    return;
  }
  switch (games[game_]) {
    case 0:
    case 1: PlayCounted(now, games[game_]); break;
    default: PlayCards(now); break;
  }
}

void LuckyDrawBot::PlayCounted(double now, int part) {
  LuckyDrawMenu* menu = LuckyDrawMenu::sInstance;
  if (menu->selPartIndex != part) {
    Clicked(part == 0 ? "lhjBtn" : "zzpBtn");
    next_ = now + 0.5;
    return;
  }
  SlotMachine* m = part == 0 ? menu->lhjGamePanel.get() : nullptr;
  SpinWheel* w = part == 0 ? nullptr : menu->zzpGamePanel.get();
  if (m ? m->IsSpin() : (!w || w->IsSpin())) return;
  LuckyDrawCtrl& ctrl = LuckyDrawCtrl::Instance();
  const int rest = m ? ctrl.GetLHJGameCount() : ctrl.GetZZPGameCount();
  const int rewardID = m ? m->rewardID : w->rewardID;
  if (rest <= 0 || rewardID < 0 || adTries_ > kMaxAdTries) {
    NextGame();
    return;
  }
  // The same count after a press: the ad was not ready (or did not pay); try again later.
  if (rest == lastRest_) ++adTries_;
  lastRest_ = rest;
  Clicked("startGameBtn");
  next_ = now + 1.0;
}

void LuckyDrawBot::PlanStroke() {
  // Zig-zag rows across the rub-off layer, as a finger would go, with a new row every stroke.
  GGKPanel* panel = GGKPanel::sInstance;
  ScratchCard* card = panel ? panel->scratchCard.get() : nullptr;
  RawImage* mask = card ? card->maskImage.get() : nullptr;
  auto* rt = mask ? mask->GetComponent<RectTransform>() : nullptr;
  if (!rt) return;
  Rect r = rt->screenRect();
  Vec2 a = UI::ScreenToCanvas({r.x, r.y}), b = UI::ScreenToCanvas({r.x + r.w, r.y + r.h});
  const float w = b.x - a.x, h = b.y - a.y;
  stroke_.clear();
  strokeAt_ = 0;
  const int rows = 6;
  const float y0 = a.y + h * (0.5f + float(strokes_ % rows)) / float(rows);
  const float dir = strokes_ % 2 == 0 ? 1.f : -1.f;
  const int steps = 18;
  for (int i = 0; i <= steps; ++i) {
    float t = float(i) / float(steps);
    float x = dir > 0 ? a.x + w * (0.04f + 0.92f * t) : a.x + w * (0.96f - 0.92f * t);
    float wobble = h * 0.03f * float((i % 4) - 1.5f);
    stroke_.push_back({x, y0 + wobble});
  }
  ++strokes_;
}

void LuckyDrawBot::PlayCards(double now) {
  LuckyDrawMenu* menu = LuckyDrawMenu::sInstance;
  GGKPanel* panel = menu->ggkGamePanel.get();
  if (!panel) {
    NextGame();
    return;
  }
  if (Active(panel->unlockPanel)) {
    if (adTries_ > kMaxAdTries) {
      Clicked("thanksBtn");
      NextGame();
      return;
    }
    ++adTries_;
    Clicked("unlockBtn");
    next_ = now + 1.0;
    return;
  }
  if (panel->IsSpin()) {
    ScratchCard* card = panel->scratchCard.get();
    if (!card || card->rewardCollected) {
      Clicked("closeBtn");
      next_ = now + 0.5;
      return;
    }
    PlanStroke();
    return;
  }
  if (menu->selPartIndex != 2) {
    Clicked("ggkBtn");
    next_ = now + 0.5;
    return;
  }
  // The first cover still in the list (the list shrinks from the top as cards are used).
  for (auto& c : panel->cardList)
    if (ThemeCard* t = c.get(); t && t->gameObject()->activeInHierarchy()) {
      strokes_ = 0;
      InputScript::Click(Engine::current(), t->gameObject()->name());
      next_ = now + 0.6;
      return;
    }
  NextGame();
}
