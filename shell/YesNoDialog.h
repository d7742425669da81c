#pragma once
// A dialog with a yes and a no button; either runs its action, clicks, and closes the dialog.
#include <functional>
#include <string>

#include "shell/Dialog.h"

class YesNoDialog : public Dialog {
 public:
  std::function<void()> onYesClick;
  std::function<void()> onNoClick;

  void SetTexts(const std::string& titleText, const std::string& content);
  void OnYesClick();
  void OnNoClick();

  std::unique_ptr<engine::Component> Clone() const override;

 protected:
  void Bind() override;
};
