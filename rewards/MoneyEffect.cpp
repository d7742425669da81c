#include "rewards/MoneyEffect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/Log.h"
#include "rewards/RewardCtrl.h"
#include "shell/CanvasHelper.h"
#include "shell/Widgets.h"

using namespace engine;

namespace {

std::string Fixed(float v, int decimals) {
  // The amount as its shortest float text first (0.005f is 0.005, not 0.00499999...), then
  // rounded with halves away from zero, as the game's money texts always have.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7g", double(v));
  const double d = std::strtod(buf, nullptr);
  const double scale = std::pow(10.0, decimals);
  const double r = std::round(d * scale) / scale;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
  return buf;
}

std::shared_ptr<AnimatorController> EffectController() {
  static std::weak_ptr<AnimatorController> cached;
  if (auto c = cached.lock()) return c;
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Idle", AnimationClip{"Idle", 0.1f});
  AnimationClip move{"MoneyMove", 1.2f};
  move.Curve(AnimProperty::PositionY, {{0, 0}, {0.9f, 110}, {1.2f, 130}})
      .Curve(AnimProperty::ScaleX, {{0, 0.4f}, {0.15f, 1.15f}, {0.3f, 1}})
      .Curve(AnimProperty::ScaleY, {{0, 0.4f}, {0.15f, 1.15f}, {0.3f, 1}})
      .Curve(AnimProperty::Alpha, {{0, 1}, {0.8f, 1}, {1.2f, 0}}, "moneyText")
      .Curve(AnimProperty::Alpha, {{0, 1}, {0.8f, 1}, {1.2f, 0}}, "moneyImage")
      .Curve(AnimProperty::Active, {{0, 1}, {1.19f, 1}, {1.2f, 0}});
  AnimationClip count{"Cash_Count", 0.45f};
  count.Curve(AnimProperty::ScaleX, {{0, 0}, {0.25f, 1.3f}, {0.45f, 1}})
      .Curve(AnimProperty::ScaleY, {{0, 0}, {0.25f, 1.3f}, {0.45f, 1}})
      .Curve(AnimProperty::Alpha, {{0, 1}}, "moneyText")
      .Curve(AnimProperty::Alpha, {{0, 1}}, "moneyImage");
  c->AddState("MoneyMove", move);
  c->AddState("Cash_Count", count);
  cached = c;
  return c;
}

}  // namespace

std::string MoneyEffect::GetMoneyStr(float gold) {
  if (gold > 999) return Fixed(gold, 0);
  if (gold > 99) return Fixed(gold, 1);
  if (gold > 9) return Fixed(gold, 2);
  if (gold > 0 && gold < 0.0099f) return Fixed(gold, 3);
  return Fixed(gold, 2);
}

MoneyEffect* MoneyEffect::Create(GameObject* parent, const std::string& name, Vec2 offset, GameObject* target,
                                 bool starIcon) {
  GameObject* root = UI::CreateElement(name, parent, {300, 110}, offset);
  root->SetActive(false);
  Image* img = starIcon ? widgets::MakeImage("moneyImage", root, "ui/star", {120, 120})
                        : widgets::MakeImage("moneyImage", root, "item/money", {96, 96}, {-90, 0});
  img->preserveAspect = true;
  Text* t = nullptr;
  if (!starIcon) {
    t = widgets::MakeText("moneyText", root, "", 56, {240, 100}, {70, 0}, Color::RGB(255, 226, 90));
    t->alignment = TextAnchor::MiddleLeft;
  }
  if (starIcon) {
    // A flying star lands on the top bar: it draws above the bar's canvas.
    auto* cv = root->AddComponent<Canvas>();
    cv->overrideSorting = true;
    cv->sortingOrder = 60;
  }
  auto* anim = root->AddComponent<Animator>(EffectController());
  auto* e = root->AddComponent<MoneyEffect>();
  e->moneyImage = img;
  e->moneyText = t;
  e->animator = anim;
  if (target) e->targetObj = target->ref();
  return e;
}

void MoneyEffect::OnEnable() {
  if (remembered_) return;
  remembered_ = true;
  startLocal_ = transform().localPosition();
  if (auto* rt = GetComponent<RectTransform>()) startAnchored_ = rt->anchoredPosition;
}

void MoneyEffect::SetText(float x) {
  if (Text* t = moneyText.get()) t->SetText(RewardCtrl::GetMoneyFlag() + " " + GetMoneyStr(x));
}

void MoneyEffect::ShowGetMoneyEffect(float x) {
  gameObject()->SetActive(true);
  SetText(x);
  if (Animator* a = animator.get()) a->Play("MoneyMove", 0);
}

void MoneyEffect::ShowFlyEffect(float x, int type) {
  (void)type;  // one money kind only
  gameObject()->SetActive(true);
  SetText(x);
  if (Animator* a = animator.get()) a->Play("Cash_Count", 0);
  FlyTarget(2);
}

void MoneyEffect::FlyTarget(float delay) {
  if (!gameObject()->activeInHierarchy()) gameObject()->SetActive(true);
  if (fly_.IsRunning()) StopCoroutine(fly_);
  fly_ = StartCoroutine(Fly(delay));
}

namespace {
// Canvas units -> screen pixels of the canvas that lays a UI element out (its topmost canvas).
float LayoutScale(const GameObject* o) {
  float s = 1;
  for (; o; o = o->parentObject())
    if (auto* c = o->GetComponent<Canvas>()) s = c->scaleFactor();
  return s > 0 ? s : 1;
}
}  // namespace

// UI effects fly in screen space (so the target may sit on another canvas, such as the top bar)
// and measure the way in their canvas's units; world effects compare local positions.
bool MoneyEffect::Positions(Vec2* self, Vec2* target) const {
  GameObject* t = targetObj.get();
  if (!t) return false;
  auto* mine = GetComponent<RectTransform>();
  auto* theirs = t->GetComponent<RectTransform>();
  if (mine && theirs) {
    const float k = LayoutScale(gameObject());
    *self = mine->screenPosition() / k;
    *target = theirs->screenRect().Center() / k;  // the middle of what it flies into
  } else {
    *self = transform().localPosition();
    *target = t->transform().localPosition();
  }
  return true;
}

void MoneyEffect::MoveTo(Vec2 p) {
  GameObject* t = targetObj.get();
  auto* mine = GetComponent<RectTransform>();
  if (mine && t && t->GetComponent<RectTransform>()) {
    // SetCanvasPosition reads units with the element's own canvas's factor: hand it screen
    // pixels in those units.
    const Vec2 screen = p * LayoutScale(gameObject());
    const float own = mine->canvas() ? mine->canvas()->scaleFactor() : 1;
    mine->SetCanvasPosition(screen / (own > 0 ? own : 1));
  } else {
    transform().SetLocalPosition(p);
  }
}

void MoneyEffect::ResetPosition() {
  transform().SetLocalPosition(startLocal_);
  if (auto* rt = GetComponent<RectTransform>()) rt->anchoredPosition = startAnchored_;
}

Routine MoneyEffect::Fly(float delay) {
  if (delay > 0) co_await Wait(delay);
  Vec2 self, target;
  if (!Positions(&self, &target)) {
    Log::warn("money effect", name(), "has no target to fly to");
    co_return;
  }
  while ((target - self).Length() > kArriveDistance) {
    MoveTo(self + (target - self) * kStepFraction);
    co_await NextFrame();
    if (!Positions(&self, &target)) co_return;  // the target went away
  }
  MoveTo(target);
  co_await Wait(1);
  ResetPosition();
  gameObject()->SetActive(false);
}
