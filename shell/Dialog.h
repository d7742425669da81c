#pragma once
// A dialog: a panel that opens with a "show" animation and closes with a "hide" one, then removes
// itself. Dialogs are made from templates by the DialogController, which keeps them on a stack.
#include <memory>
#include <string>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/UI.h"

enum class DialogType { QuitGame = 0, Pause = 1, Settings = 2, YesNo = 3, Ok = 4, Shop = 5, Win = 6, RateGame = 7 };
constexpr int kDialogTypeCount = 8;

enum class DialogShow {
  DONT_SHOW_IF_OTHERS_SHOWING = 0,
  REPLACE_CURRENT = 1,
  STACK = 2,
  SHOW_PREVIOUS = 3,
  OVER_CURRENT = 4,
};

class Dialog : public engine::Component {
 public:
  engine::CompRef<engine::Animator> anim;  // triggers "show" and "hide"
  // The animator state that plays while closing; its clip length is the delay before removal.
  std::string hidingAnimation = "Hide";
  engine::CompRef<engine::Text> title;
  engine::CompRef<engine::Text> message;
  engine::UIEvent<Dialog*> onDialogOpened;
  engine::UIEvent<Dialog*> onDialogClosed;
  engine::UIEvent<> onDialogCompleteClosed;
  engine::UIEvent<> onButtonCloseClicked;
  DialogType dialogType = DialogType::Ok;
  bool enableAd = false;
  bool enableEscape = true;
  bool isShowing = false;

  void Show();
  void Close();
  // Takes the dialog off the screen without closing it (a dialog stacked under another).
  void Hide();
  // The close button: tells its listeners, then closes.
  void OnButtonCloseClicked();
  bool closing() const { return closing_; }
  // Seconds the hide animation takes (0 without one).
  float HidingDelay() const;

  std::unique_ptr<engine::Component> Clone() const override;

 protected:
  void Update() override;
  // Finds the dialog's parts by name among its children ("title", "message", "CloseBtn"), so a
  // copy made from a template points at its own parts. Runs once.
  virtual void Bind();
  void CopyDialogTo(Dialog& d) const;
  bool AnimIdle() const;
  bool bound_ = false;
  bool closing_ = false;
};

// Finds a descendant by name (active or not), depth first; null if none.
engine::GameObject* FindChildByName(engine::GameObject* root, const std::string& name);
