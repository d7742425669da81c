#pragma once
// Opens dialogs from one template per kind and keeps them on a stack: a dialog can replace the one
// on screen, stack over it (the one below comes back when it closes), open over it, or be refused
// while another shows.
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/UIEvent.h"
#include "shell/Dialog.h"

class YesNoDialog;

class DialogController : public engine::Component {
 public:
  static DialogController* instance;

  engine::CompRef<Dialog> current;          // the dialog on top
  std::vector<engine::ObjRef> baseDialogs;  // one template per DialogType, by its number
  engine::UIEvent<> onDialogsOpened;
  engine::UIEvent<> onDialogsClosed;
  std::vector<engine::CompRef<Dialog>> dialogs;  // the stack, bottom first

  // Builds the controller under `canvas` with its dimming overlay and the app's dialog templates
  // (yes/no, ok, quit game).
  static DialogController* Create(engine::GameObject* canvas);

  // A new dialog of that kind from its template (hidden until shown); null (logged) without one.
  Dialog* GetDialog(DialogType type);
  Dialog* ShowDialog(DialogType type, DialogShow option = DialogShow::REPLACE_CURRENT);
  void ShowDialog(Dialog* dialog, DialogShow option = DialogShow::REPLACE_CURRENT);
  YesNoDialog* ShowYesNoDialog(const std::string& title, const std::string& content, std::function<void()> onYes,
                               std::function<void()> onNo, DialogShow option = DialogShow::REPLACE_CURRENT);
  void CloseCurrentDialog();
  // Closes the topmost open dialog of that kind.
  void CloseDialog(DialogType type);
  bool IsDialogShowing() const;
  bool IsDialogShowing(DialogType type) const;

  // True when this frame's back key belongs to a dialog (one on top that closes with it, or one
  // that just closed with it), so the back-twice-to-quit rule leaves it alone.
  static bool BackKeyTaken();
  static void NoteBackKeyUsed();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Open(Dialog* d);
  void OnDialogOpened(Dialog* d);
  void OnDialogClosed(Dialog* d);
  void Remove(Dialog* d);
  static inline int64_t backKeyFrame_ = -1;
  static const bool resetRegistered_;  // its initialiser registers the reset of the fields above
};
