/*
 * Fades a full-screen black image in and out by animator triggers, and uses that to hide scene
 * loads. GotoScene fades out and loads after the fade time, and the scene-loaded listener set in
 * OnEnable then fades back in. The animator state is the only record of being black, read through
 * IsFadedOut. Completions run on real-time waits of DURATION, which is also the clip length, and
 * are not signalled by the animator.
 */
#include "shell/ScreenFader.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/SceneManager.h"
#include "shell/CanvasHelper.h"
#include "shell/GTil.h"
#include "shell/Widgets.h"

using namespace engine;

ScreenFader* ScreenFader::instance = nullptr;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("ScreenFader", [] {
  ScreenFader::instance = nullptr;
});
}  // namespace

namespace {

// The weak pointer lets faders share one controller while something still holds it, and lets it be
// freed and built again after that.
std::shared_ptr<AnimatorController> FaderController() {
  static std::weak_ptr<AnimatorController> cached;
  if (auto c = cached.lock()) return c;
  auto c = std::make_shared<AnimatorController>();
  const float d = ScreenFader::DURATION;
  AnimationClip idle{"Idle", 0.1f};
  idle.Curve(AnimProperty::Alpha, {{0, 0}}, "fadeImage");
  AnimationClip out{"ScreenFader_Out", d};
  out.Curve(AnimProperty::Alpha, {{0, 0}, {d, 1}}, "fadeImage");
  AnimationClip in{"ScreenFader_In", d};
  in.Curve(AnimProperty::Alpha, {{0, 1}, {d, 0}}, "fadeImage");
  c->AddState("Idle", idle);
  c->AddState("ScreenFader_Out", out);
  c->AddState("ScreenFader_In", in);
  c->AddTransition("", "ScreenFader_Out").Trigger("fade_out");
  c->AddTransition("", "ScreenFader_In").Trigger("fade_in");
  // Only the fade-in runs on by itself. ScreenFader_Out has no timed exit, so the screen stays
  // black, and IsFadedOut true, until fade_in is triggered.
  c->AddTransition("ScreenFader_In", "Idle").ExitTime(1);
  cached = c;
  return c;
}

Routine After(float seconds, std::function<void()> fn) {
  co_await WaitRealtime(seconds);
  fn();
}

}  // namespace

ScreenFader* ScreenFader::Create(GameObject*) {
  if (instance && !instance->destroyed()) return instance;
  GameObject* canvas = widgets::MakeTopCanvas("ScreenFaderCanvas", 1000, true);
  GameObject* root = GameObject::Create("ScreenFader", canvas);
  root->AddComponent<RectTransform>()->Stretch();
  GameObject* imgObj = GameObject::Create("fadeImage", root);
  auto* imgRt = imgObj->AddComponent<RectTransform>();
  imgRt->Stretch();
  imgRt->fillScreen = true;
  auto* img = imgObj->AddComponent<Image>();
  img->color = Color{0, 0, 0, 0};
  img->raycastTarget = true;  // no taps reach the scene while it fades
  // Off until FadeOut turns it on, since an enabled image would catch taps even at alpha 0.
  img->SetEnabled(false);
  auto* anim = root->AddComponent<Animator>(FaderController());
  anim->updateUnscaled = true;
  auto* f = root->AddComponent<ScreenFader>();
  f->animator = anim;
  f->image = img;
  return f;
}

void ScreenFader::Awake() { instance = this; }

void ScreenFader::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void ScreenFader::OnEnable() {
  Engine* e = Engine::currentOrNull();
  if (!e || listener_) return;
  CompRef<ScreenFader> self(this);
  listener_ = e->scenes().AddSceneLoaded([self](const std::string&) {
    if (ScreenFader* f = self.get()) f->OnSceneLoaded();
  });
}

void ScreenFader::OnDisable() {
  if (Engine* e = Engine::currentOrNull(); e && listener_) e->scenes().RemoveSceneLoaded(listener_);
  listener_ = 0;
}

// The fader is kept across scene loads, so as host it lets the download go on through a scene
// change.
void ScreenFader::Start() { GTil::Start(this); }

bool ScreenFader::IsFadedOut() const {
  Animator* a = animator.get();
  return a && a->IsInState("ScreenFader_Out");
}

void ScreenFader::OnSceneLoaded() {
  if (IsFadedOut()) FadeIn(nullptr);
}

void ScreenFader::FadeOut(Action onComplete) {
  // A second fade-out while black would leave its trigger waiting and darken the next fade-in.
  if (Animator* a = animator.get(); a && !IsFadedOut()) {
    a->ResetTrigger("fade_in");
    a->SetTrigger("fade_out");
  }
  if (Image* i = image.get()) i->SetEnabled(true);
  // Called while already black, this still waits the full DURATION before running the action.
  if (onComplete) StartCoroutine(After(DURATION, std::move(onComplete)));
}

void ScreenFader::FadeIn(Action onComplete) {
  if (Animator* a = animator.get()) {
    a->ResetTrigger("fade_out");
    a->SetTrigger("fade_in");
  }
  CompRef<ScreenFader> self(this);
  StartCoroutine(After(DURATION, [self, onComplete = std::move(onComplete)] {
    // If a new FadeOut began within these 0.37 seconds, the image must stay on or its black would
    // vanish; onComplete runs either way.
    if (ScreenFader* f = self.get(); f && !f->IsFadedOut())
      if (Image* i = f->image.get()) i->SetEnabled(false);
    if (onComplete) onComplete();
  }));
}

void ScreenFader::GotoScene(int sceneIndex) {
  FadeOut([sceneIndex] {
    if (engine::Engine* e = engine::Engine::currentOrNull()) e->scenes().LoadScene(sceneIndex);
  });
}
