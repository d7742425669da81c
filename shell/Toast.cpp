/*
 * Shows short messages one at a time, in the order they were asked for. Show finds the live
 * instance and ShowMessage queues; ShowNext takes the front message, sizes the box, turns the
 * children on and sets a timer for Hide, which plays the fade and then calls ShowNext again.
 * isShowing spans that whole cycle, fade included, and holds later messages back in queue_. The
 * timers run on the toast itself and reach it through a CompRef, so a destroyed toast is left
 * alone.
 */
#include "shell/Toast.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "shell/CanvasHelper.h"
#include "shell/Timer.h"
#include "shell/Widgets.h"

using namespace engine;

Toast* Toast::instance = nullptr;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("Toast", [] {
  Toast::instance = nullptr;
});
}  // namespace

namespace {

std::shared_ptr<AnimatorController> ToastController() {
  static std::weak_ptr<AnimatorController> cached;
  if (auto c = cached.lock()) return c;
  auto c = std::make_shared<AnimatorController>();
  AnimationClip hidden{"Hidden", 0.1f};
  hidden.Curve(AnimProperty::Alpha, {{0, 0}}, "backgroundTransform/bg").Curve(AnimProperty::Alpha, {{0, 0}}, "messageTransform");
  AnimationClip in{"Show", 0.22f};
  // The box pops in: its scale goes from 0.7 to 1.06 while the alpha rises, then settles at 1 by
  // 0.22 seconds. The flat PositionY curves undo the rise of 30 that Hide ends on, so the next
  // message starts from the usual place.
  in.Curve(AnimProperty::Alpha, {{0, 0}, {0.15f, 1}}, "backgroundTransform/bg")
      .Curve(AnimProperty::Alpha, {{0, 0}, {0.15f, 1}}, "messageTransform")
      .Curve(AnimProperty::ScaleX, {{0, 0.7f}, {0.15f, 1.06f}, {0.22f, 1}}, "backgroundTransform")
      .Curve(AnimProperty::ScaleY, {{0, 0.7f}, {0.15f, 1.06f}, {0.22f, 1}}, "backgroundTransform")
      .Curve(AnimProperty::PositionY, {{0, 0}}, "backgroundTransform")
      .Curve(AnimProperty::PositionY, {{0, 0}}, "messageTransform");
  AnimationClip out{"Hide", 0.6f};
  out.Curve(AnimProperty::Alpha, {{0, 1}, {0.6f, 0}}, "backgroundTransform/bg")
      .Curve(AnimProperty::Alpha, {{0, 1}, {0.6f, 0}}, "messageTransform")
      .Curve(AnimProperty::PositionY, {{0, 0}, {0.6f, 30}}, "backgroundTransform")
      .Curve(AnimProperty::PositionY, {{0, 0}, {0.6f, 30}}, "messageTransform");
  c->AddState("Hidden", hidden);
  c->AddState("Show", in);
  c->AddState("Hide", out);
  // Both follow the one bool: true leads into Show, false from Show to Hide. Nothing leads back to
  // Hidden; Hide ends at alpha 0 and the children are switched off after it.
  c->AddTransition("", "Show").If("show", true);
  c->AddTransition("Show", "Hide").If("show", false);
  cached = c;
  return c;
}

}  // namespace

Toast* Toast::Create(GameObject* canvas) {
  GameObject* parent = canvas ? canvas : widgets::MakeTopCanvas("ToastCanvas", 900, false);
  GameObject* root = GameObject::Create("Toast", parent);
  root->AddComponent<RectTransform>()->Stretch();
  // Drawn above every panel of the scene, and never in the way of a tap.
  auto* cv = root->AddComponent<Canvas>();
  cv->overrideSorting = true;
  cv->sortingOrder = 900;

  // Box and text share one centre point, so the box grows around the text both ways.
  GameObject* box = UI::CreateElement("backgroundTransform", root, {600, 62}, {0, 330}, {0.5f, 0});
  box->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
  GameObject* bg = GameObject::Create("bg", box);
  auto* bgRect = bg->AddComponent<RectTransform>();
  bgRect->Stretch();
  bgRect->sizeDelta = {36, 56};  // the pill reaches a little past the text box on every side
  auto* bgImg = bg->AddComponent<Image>(widgets::Art("ui/toast"));
  bgImg->type = ImageType::Sliced;
  bgImg->borderLeft = bgImg->borderRight = 58;
  bgImg->borderTop = bgImg->borderBottom = 58;
  bgImg->raycastTarget = false;

  Text* msg = widgets::MakeText("messageTransform", root, "", 44, {860, 200}, {0, 330}, Color::White(), {0.5f, 0});
  msg->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
  msg->outline = false;
  msg->horizontalWrap = true;
  msg->lineSpacing = 1.05f;

  auto* anim = root->AddComponent<Animator>(ToastController());
  anim->updateUnscaled = true;
  auto* t = root->AddComponent<Toast>();
  t->backgroundTransform = box->ref();
  t->messageTransform = msg->gameObject()->ref();
  t->SetChildrenActive(false);
  return t;
}

void Toast::Awake() {
  instance = this;
  // Children may not exist yet when the toast is being built; Create hides them once they do.
  SetChildrenActive(false);
}

void Toast::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void Toast::Show(const std::string& msg, float time) {
  if (!instance) {
    Log::warn("toast without a toast object in the scene:", msg);
    return;
  }
  instance->ShowMessage(msg, time);
}

void Toast::ShowMessage(const std::string& msg, float time) {
  queue_.emplace_back(msg, time);
  ShowNext();
}

Text* Toast::MessageText() const {
  GameObject* m = messageTransform.get();
  return m ? m->GetComponent<Text>() : nullptr;
}

std::string Toast::currentText() const {
  // The Text keeps the last message after hiding, so isShowing decides whether it still counts.
  if (!isShowing) return "";
  Text* t = MessageText();
  return t ? t->text() : "";
}

// Only the children are switched; the root stays active, since ShowNext does nothing on an
// inactive one.
void Toast::SetChildrenActive(bool on) {
  for (const ObjRef& r : transform().children())
    if (GameObject* g = r.get()) g->SetActive(on);
}

void Toast::ShowNext() {
  if (queue_.empty() || isShowing) return;
  if (!gameObject()->activeInHierarchy()) return;  // shown once the toast is back on screen
  // Copied out of the queue, because pop_front destroys the element.
  auto [msg, time] = queue_.front();
  queue_.pop_front();

  Text* text = MessageText();
  if (text) text->SetText(msg);
  GameObject* box = backgroundTransform.get();
  RectTransform* boxRect = box ? box->GetComponent<RectTransform>() : nullptr;
  // The text's height plus 10, capped at kMaxBoxHeight; without a Text the box gets the 62 it was
  // created with.
  float height = text ? std::min(text->preferredHeight() + 10, kMaxBoxHeight) : 62;
  if (boxRect) boxRect->SetSizeWithCurrentAnchors(1, height);
  // The width follows a frame later, once the text has its layout for this message.
  CompRef<Toast> self(this);
  Timer::Schedule(this, 0, [self, height] {
    Toast* t = self.get();
    if (!t) return;
    Text* tx = t->MessageText();
    GameObject* b = t->backgroundTransform.get();
    RectTransform* rt = b ? b->GetComponent<RectTransform>() : nullptr;
    if (!tx || !rt) return;
    float wrapWidth = tx->GetComponent<RectTransform>() ? tx->GetComponent<RectTransform>()->size().x : 860;
    // The width is the text's own, up to its wrap width, plus 80: with the 860 from Create, a text
    // 300 wide gives 380 and one 1200 wide gives 940. The bg image stretches 36 beyond that.
    rt->sizeDelta = {std::min(tx->preferredWidth(), wrapWidth) + 80, height};
  });

  SetChildrenActive(true);
  if (auto* anim = GetComponent<Animator>()) anim->SetBool("show", true);
  isShowing = true;
  Timer::Schedule(this, time, [self] {
    if (Toast* t = self.get()) t->Hide();
  });
}

void Toast::Hide() {
  if (auto* anim = GetComponent<Animator>()) anim->SetBool("show", false);
  CompRef<Toast> self(this);
  // The message is not over yet: isShowing stays set while the fade plays, so one arriving now
  // waits in the queue.
  Timer::Schedule(this, kHideSeconds, [self] {
    Toast* t = self.get();
    if (!t) return;
    t->SetChildrenActive(false);
    // Must be cleared before ShowNext, which returns at once while it is set and would leave the
    // next message waiting.
    t->isShowing = false;
    t->ShowNext();
  });
}
