/*
 * Creates dialogs from templates and tracks the open ones in a list whose last entry is the
 * newest, with current naming the one in front. ShowDialog decides what happens to the dialog
 * already in front, and Open registers the new one, listens to it and shows it. When a dialog
 * closes, its event leads to OnDialogClosed, which drops it from the list and brings back the one
 * below. Create builds the controller with its templates.
 */
#include "shell/DialogController.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Time.h"
#include "shell/CanvasHelper.h"
#include "shell/DialogOverlay.h"
#include "shell/Widgets.h"
#include "shell/YesNoDialog.h"

using namespace engine;

DialogController* DialogController::instance = nullptr;

// Back to the values of a fresh launch whenever an engine starts (in class scope, for the private
// back-key frame).
const bool DialogController::resetRegistered_ = engine::RegisterProcessReset("DialogController", [] {
  instance = nullptr;
  // No dialog has used the back key yet; a frame number left from an earlier engine could match a
  // frame of the new one.
  backKeyFrame_ = -1;
});

void DialogController::Awake() { instance = this; }

void DialogController::OnDestroy() {
  // A newer controller may already have replaced this one in Awake, and its pointer must survive.
  if (instance == this) instance = nullptr;
}

bool DialogController::BackKeyTaken() {
  // A dialog that closed on the back key this frame may no longer be current, so the noted frame
  // still reports the key as taken. Other screens thus get the same answer whether they update
  // before or after the dialog.
  if (backKeyFrame_ == Time::frameCount()) return true;
  DialogController* c = instance;
  Dialog* d = c ? c->current.get() : nullptr;
  return d && d->isShowing && d->enableEscape;
}

void DialogController::NoteBackKeyUsed() { backKeyFrame_ = Time::frameCount(); }

Dialog* DialogController::GetDialog(DialogType type) {
  const int i = int(type);
  // The enum value is the index into baseDialogs; an index out of range and an empty slot both end
  // in the warning and null.
  GameObject* tpl = i >= 0 && i < int(baseDialogs.size()) ? baseDialogs[size_t(i)].get() : nullptr;
  if (!tpl) {
    Log::warn("DialogController: no dialog template of kind", i);
    return nullptr;
  }
  // The copy becomes a child of the controller's object, not of the templates, and the template
  // itself stays unchanged.
  GameObject* copy = GameObject::Instantiate(tpl, gameObject());
  copy->transform().SetLocalPosition({0, 0});
  copy->transform().SetLocalRotation(0);
  copy->transform().SetAsLastSibling();
  // Kept inactive so the caller can fill in texts and callbacks first; Dialog::Show activates it.
  copy->SetActive(false);
  Dialog* d = copy->GetComponent<Dialog>();
  if (!d) {
    Log::warn("DialogController: template of kind", i, "has no dialog");
    GameObject::Destroy(copy);
    return nullptr;
  }
  // The requested kind overrides the copied one, so CloseDialog and IsDialogShowing find the
  // dialog by the kind it was asked for.
  d->dialogType = type;
  return d;
}

Dialog* DialogController::ShowDialog(DialogType type, DialogShow option) {
  Dialog* d = GetDialog(type);
  if (d) ShowDialog(d, option);
  return d;
}

void DialogController::ShowDialog(Dialog* dialog, DialogShow option) {
  if (!dialog) return;
  Dialog* cur = current.get();
  // The option matters when another dialog is in front. With none in front, or with the same
  // dialog passed again, just SHOW_PREVIOUS differs from a plain Open.
  if (cur && cur != dialog) {
    switch (option) {
      case DialogShow::DONT_SHOW_IF_OTHERS_SHOWING:
        // The refused copy is destroyed, as it was never put on the list; onDialogsOpened is not
        // raised either.
        GameObject::Destroy(dialog->gameObject());
        return;
      case DialogShow::REPLACE_CURRENT:
        // Close reaches OnDialogClosed before it returns, which removes cur and may show the
        // dialog below it. Open must come afterwards so that the new dialog ends up as current.
        cur->Close();
        Open(dialog);
        break;
      case DialogShow::STACK:
        // The hidden dialog stays on the list and is shown again when the ones above it have
        // closed.
        cur->Hide();
        Open(dialog);
        break;
      case DialogShow::SHOW_PREVIOUS:
        // This dialog is already on the list with its listeners attached; going through Open would
        // add both a second time.
        current = dialog;
        dialog->Show();
        break;
      case DialogShow::OVER_CURRENT:
        Open(dialog);
        break;
    }
  } else if (option == DialogShow::SHOW_PREVIOUS) {
    current = dialog;
    dialog->Show();
  } else {
    Open(dialog);
  }
  onDialogsOpened.Invoke();
}

void DialogController::Open(Dialog* d) {
  // Set before Show, because the dialog's open listeners run inside Show and may ask for the
  // current one.
  current = d;
  CompRef<DialogController> self(this);
  // Listeners are added before Show, which raises onDialogOpened right away, and hold checked
  // references in case the controller goes first.
  d->onDialogOpened.AddListener([self](Dialog* x) {
    if (DialogController* c = self.get()) c->OnDialogOpened(x);
  });
  d->onDialogClosed.AddListener([self](Dialog* x) {
    if (DialogController* c = self.get()) c->OnDialogClosed(x);
  });
  dialogs.push_back(d);
  // Later dialogs draw over earlier ones.
  d->transform().SetAsLastSibling();
  d->Show();
}

void DialogController::OnDialogOpened(Dialog*) {}

void DialogController::Remove(Dialog* d) {
  for (size_t i = dialogs.size(); i-- > 0;)
    if (dialogs[i].ptr == d) {
      dialogs.erase(dialogs.begin() + long(i));
      return;
    }
}

void DialogController::OnDialogClosed(Dialog* d) {
  // Forget references to dialogs that are already gone.
  std::erase_if(dialogs, [](const CompRef<Dialog>& r) { return !r; });
  // A dialog closing underneath leaves the one in front as it is.
  if (current.ptr != d) {
    Remove(d);
    return;
  }
  // Cleared first so that the ShowDialog call below finds no current dialog to replace or hide.
  current = {};
  Remove(d);
  if (dialogs.empty()) {
    onDialogsClosed.Invoke();
    return;
  }
  // With A and B on the list, closing B leaves A, which becomes current and is shown without being
  // added again. onDialogsClosed is raised only when the list has run empty.
  ShowDialog(dialogs.back().get(), DialogShow::SHOW_PREVIOUS);
}

YesNoDialog* DialogController::ShowYesNoDialog(const std::string& title, const std::string& content,
                                               std::function<void()> onYes, std::function<void()> onNo,
                                               DialogShow option) {
  // Null when there is no template or it is not a YesNoDialog, so the caller must check before
  // using the result.
  auto* d = dynamic_cast<YesNoDialog*>(GetDialog(DialogType::YesNo));
  if (!d) return nullptr;
  // Texts and callbacks are in place before ShowDialog makes the dialog visible.
  d->SetTexts(title, content);
  d->onYesClick = std::move(onYes);
  d->onNoClick = std::move(onNo);
  ShowDialog(d, option);
  return d;
}

void DialogController::CloseCurrentDialog() {
  if (Dialog* d = current.get()) d->Close();
}

void DialogController::CloseDialog(DialogType type) {
  for (size_t i = dialogs.size(); i-- > 0;)
    if (Dialog* d = dialogs[i].get(); d && d->dialogType == type && !d->closing()) {
      d->Close();
      return;
    }
}

// OnDialogClosed clears current when closing begins, so this can be false while the hide animation
// is still playing.
bool DialogController::IsDialogShowing() const { return current.get() != nullptr; }

bool DialogController::IsDialogShowing(DialogType type) const {
  Dialog* d = current.get();
  return d && d->dialogType == type;
}

namespace {

std::shared_ptr<AnimatorController> DialogAnimator() {
  // A weak reference lets all live dialogs share one controller without keeping it alive; it is
  // built anew once the last user has released it.
  static std::weak_ptr<AnimatorController> cached;
  if (auto c = cached.lock()) return c;
  auto c = std::make_shared<AnimatorController>();
  AnimationClip idle{"Idle", 0.1f};
  // Rests at the scale where "Show" begins, 0.6, so the card does not jump when the animation
  // starts.
  idle.Curve(AnimProperty::ScaleX, {{0, 0.6f}}).Curve(AnimProperty::ScaleY, {{0, 0.6f}});
  AnimationClip show{"Show", 0.3f};
  // Grows past full size to 1.06 at 0.18 s and settles at 1 by 0.3 s; the card's alpha is already
  // full at 0.12 s.
  show.Curve(AnimProperty::ScaleX, {{0, 0.6f}, {0.18f, 1.06f}, {0.3f, 1}})
      .Curve(AnimProperty::ScaleY, {{0, 0.6f}, {0.18f, 1.06f}, {0.3f, 1}})
      .Curve(AnimProperty::Alpha, {{0, 0}, {0.12f, 1}}, "card");
  AnimationClip hide{"Hide", 0.2f};
  hide.Curve(AnimProperty::ScaleX, {{0, 1}, {0.2f, 0.5f}})
      .Curve(AnimProperty::ScaleY, {{0, 1}, {0.2f, 0.5f}})
      .Curve(AnimProperty::Alpha, {{0, 1}, {0.2f, 0}}, "card");
  c->AddState("Idle", idle);
  c->AddState("Show", show);
  // The name must equal Dialog::hidingAnimation, "Hide" by default: HidingDelay looks it up and
  // gets 0.2 s. Under another name the delay would be 0 and the dialog would vanish without
  // animating.
  c->AddState("Hide", hide);
  // The trigger names must match those set in Dialog::Show and Dialog::Close.
  c->AddTransition("", "Show").Trigger("show");
  c->AddTransition("", "Hide").Trigger("hide");
  cached = c;
  return c;
}

// One dialog template: a card with a title and a message, kept inactive under `parent`.
GameObject* MakeCard(GameObject* parent, const std::string& name, const std::string& titleText,
                     const std::string& messageText) {
  GameObject* root = UI::CreateElement(name, parent, {860, 640});
  // The names are used for lookups: the alpha curves address "card", and Dialog::Bind searches for
  // "title" and "message".
  widgets::MakePanel("card", root, "ui/panel_small", {860, 640}, {0, 0}, 60);
  widgets::MakeText("title", root, titleText, 64, {760, 100}, {0, 215}, Color::RGB(255, 226, 110));
  Text* msg = widgets::MakeText("message", root, messageText, 44, {720, 220}, {0, 50});
  msg->outline = false;
  root->AddComponent<Animator>(DialogAnimator());
  return root;
}

}  // namespace

DialogController* DialogController::Create(GameObject* canvas) {
  // Without a given canvas the controller makes a top canvas of its own.
  GameObject* parent = canvas ? canvas : widgets::MakeTopCanvas("DialogCanvas", 800, false);
  GameObject* root = GameObject::Create("DialogController", parent);
  root->AddComponent<RectTransform>()->Stretch();
  auto* cv = root->AddComponent<Canvas>();
  cv->overrideSorting = true;
  cv->sortingOrder = 800;
  DialogOverlay::Create(root);

  GameObject* templates = UI::CreateElement("templates", root, {860, 640});
  auto* ctl = root->AddComponent<DialogController>();
  // One slot per kind; those not filled below stay empty, and GetDialog answers null for them.
  ctl->baseDialogs.resize(kDialogTypeCount);

  {  // yes / no
    GameObject* g = MakeCard(templates, "YesNoDialog", "Are you sure?", "");
    widgets::MakeArtButton("noBtn", g, "ui/button_red", "NO", {320, 120}, {-180, -200});
    widgets::MakeArtButton("yesBtn", g, "ui/button_green", "YES", {320, 120}, {180, -200});
    auto* d = g->AddComponent<YesNoDialog>();
    d->dialogType = DialogType::YesNo;
    g->SetActive(false);
    ctl->baseDialogs[size_t(DialogType::YesNo)] = g->ref();
  }
  {  // ok
    GameObject* g = MakeCard(templates, "OkDialog", "Notice", "");
    // This name makes Dialog::Bind attach the closing handler, so the plain Dialog needs no
    // further wiring.
    widgets::MakeArtButton("CloseBtn", g, "ui/button_green", "OK", {360, 120}, {0, -200});
    auto* d = g->AddComponent<Dialog>();
    d->dialogType = DialogType::Ok;
    g->SetActive(false);
    ctl->baseDialogs[size_t(DialogType::Ok)] = g->ref();
  }
  {  // quit game
    GameObject* g = MakeCard(templates, "QuitGameDialog", "Quit game?", "Your progress is saved.\nSee you soon!");
    widgets::MakeArtButton("noBtn", g, "ui/button_green", "STAY", {320, 120}, {-180, -200});
    widgets::MakeArtButton("yesBtn", g, "ui/button_red", "QUIT", {320, 120}, {180, -200});
    // Quitting is a yes/no question as well, so it uses the same component; dialogType keeps the
    // two kinds apart.
    auto* d = g->AddComponent<YesNoDialog>();
    d->dialogType = DialogType::QuitGame;
    g->SetActive(false);
    ctl->baseDialogs[size_t(DialogType::QuitGame)] = g->ref();
  }
  return ctl;
}
