/*
 * Runs one dialog from opening to removal. Show activates the object, binds its parts, fires the
 * "show" trigger and tells the open listeners; Close fires "hide", tells the closed listeners and
 * destroys the object once the hide clip has had its time. The closing_ flag is set once and never
 * cleared, so a closed dialog cannot be shown again, whereas Hide merely deactivates it and allows
 * a later Show.
 */
#include "shell/Dialog.h"

#include "engine/Input.h"
#include "engine/Log.h"
#include "shell/CUtils.h"
#include "shell/DialogController.h"
#include "shell/Timer.h"

using namespace engine;

GameObject* FindChildByName(GameObject* root, const std::string& name) {
  if (!root) return nullptr;
  GameObject* found = nullptr;
  root->VisitTree([&](const GameObject* o) {
    // After the first match every further node is refused, so the earliest one in visiting order
    // wins. The root itself is never a match.
    if (found) return false;
    if (o != root && o->name() == name) {
      found = const_cast<GameObject*>(o);
      return false;
    }
    return true;
  });
  return found;
}

void Dialog::Bind() {
  if (bound_) return;
  bound_ = true;
  // References that are already set are kept; the lookup fills in the missing ones.
  if (!anim) anim = GetComponent<Animator>();
  if (!title)
    if (GameObject* g = FindChildByName(gameObject(), "title")) title = g->GetComponent<Text>();
  if (!message)
    if (GameObject* g = FindChildByName(gameObject(), "message")) message = g->GetComponent<Text>();
  if (GameObject* g = FindChildByName(gameObject(), "CloseBtn"))
    if (auto* b = g->GetComponent<Button>()) {
      // The listener holds a checked reference, not a raw this, so a click after the dialog is
      // gone does nothing.
      CompRef<Dialog> self(this);
      b->onClick.AddListener([self] {
        if (Dialog* d = self.get()) d->OnButtonCloseClicked();
      });
    }
}

bool Dialog::AnimIdle() const {
  Animator* a = anim.get();
  // No animator or no controller counts as idle, so dialogs without animation can still be shown.
  if (!a || !a->controller) return true;
  const std::string& s = a->GetCurrentState();
  // Only the opening and closing states make a dialog busy, and only until their clip has played
  // through.
  if (s != "Show" && s != hidingAnimation) return true;
  return a->normalizedTime() >= 1;
}

float Dialog::HidingDelay() const {
  Animator* a = anim.get();
  if (!a || !a->controller) return 0;
  const AnimatorState* st = a->controller->Find(hidingAnimation);
  return st ? st->clip.length : 0;
}

void Dialog::Show() {
  gameObject()->SetActive(true);
  // Binding must come before AnimIdle and the triggers, which need anim.
  Bind();
  if (closing_) return;
  if (!AnimIdle()) return;  // already on its way in
  isShowing = true;
  if (Animator* a = anim.get()) {
    // A leftover opposite trigger could otherwise start the hide animation right after opening.
    a->ResetTrigger("hide");
    a->SetTrigger("show");
  }
  onDialogOpened.Invoke(this);
  if (enableAd) Timer::Schedule(this, 0.3f, [] { CUtils::ShowInterstitialAd(); });
}

void Dialog::Hide() { gameObject()->SetActive(false); }

void Dialog::Close() {
  if (closing_) return;
  closing_ = true;
  isShowing = false;
  if (Animator* a = anim.get()) {
    a->ResetTrigger("show");
    a->SetTrigger("hide");
  }
  CompRef<Dialog> self(this);
  // Runs after the hide clip, or at once when there is no clip or the object is inactive. In the
  // immediate case onDialogCompleteClosed is raised before onDialogClosed; with a delay it comes
  // after.
  auto finish = [self] {
    Dialog* d = self.get();
    if (!d) return;
    d->onDialogCompleteClosed.Invoke();
    GameObject::Destroy(d->gameObject());
  };
  const float delay = HidingDelay();
  if (delay > 0 && gameObject()->activeInHierarchy()) Timer::Schedule(this, delay, finish);
  else finish();
  onDialogClosed.Invoke(this);
}

void Dialog::OnButtonCloseClicked() {
  onButtonCloseClicked.Invoke();
  Close();
}

void Dialog::Update() {
  if (!enableEscape || !isShowing || closing_) return;
  if (!Input::GetKeyUp(KeyCode::Escape)) return;
  // Only the dialog on top answers the back key.
  DialogController* c = DialogController::instance;
  // Without a controller there is no stack to consult, and any showing dialog may answer.
  if (c && c->current.get() != this) return;
  DialogController::NoteBackKeyUsed();
  Close();
}

void Dialog::CopyDialogTo(Dialog& d) const {
  // Settings are copied, but part references, listeners and the bound_ and closing_ flags are not,
  // so a copy starts fresh and binds to its own children.
  d.hidingAnimation = hidingAnimation;
  d.dialogType = dialogType;
  d.enableAd = enableAd;
  d.enableEscape = enableEscape;
  d.SetEnabled(enabled());
}

std::unique_ptr<Component> Dialog::Clone() const {
  auto d = std::make_unique<Dialog>();
  CopyDialogTo(*d);
  return d;
}
