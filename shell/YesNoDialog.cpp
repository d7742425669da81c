/*
 * Connects the buttons, found by child name, to handlers that run the caller's action, play the
 * click and then close the dialog.
 */
#include "shell/YesNoDialog.h"

#include "shell/CUtils.h"

using namespace engine;

void YesNoDialog::Bind() {
  // A second set of listeners would run the action twice per press.
  if (bound_) return;
  Dialog::Bind();
  // The listeners hold this checked reference, so a press after the dialog is gone finds null.
  CompRef<YesNoDialog> self(this);
  if (GameObject* g = FindChildByName(gameObject(), "yesBtn"))
    if (auto* b = g->GetComponent<Button>())
      b->onClick.AddListener([self] {
        if (YesNoDialog* d = self.get()) d->OnYesClick();
      });
  if (GameObject* g = FindChildByName(gameObject(), "noBtn"))
    if (auto* b = g->GetComponent<Button>())
      b->onClick.AddListener([self] {
        if (YesNoDialog* d = self.get()) d->OnNoClick();
      });
}

void YesNoDialog::SetTexts(const std::string& titleText, const std::string& content) {
  Bind();
  if (Text* t = title.get()) t->SetText(titleText);
  if (Text* m = message.get()) m->SetText(content);
}

void YesNoDialog::OnYesClick() {
  // A dialog already closing ignores further presses.
  if (closing_) return;
  if (onYesClick) onYesClick();
  CUtils::PlayButtonSound();
  Close();
}

void YesNoDialog::OnNoClick() {
  if (closing_) return;
  if (onNoClick) onNoClick();
  CUtils::PlayButtonSound();
  Close();
}

std::unique_ptr<Component> YesNoDialog::Clone() const {
  auto d = std::make_unique<YesNoDialog>();
  CopyDialogTo(*d);
  return d;
}
