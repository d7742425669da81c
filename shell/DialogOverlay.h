#pragma once
// The dimming behind dialogs: on while any dialog is open, and it takes the taps meant for what
// lies behind.
#include "engine/Object.h"
#include "engine/UI.h"

class DialogOverlay : public engine::Component {
 public:
  engine::CompRef<engine::Image> image;
  static DialogOverlay* Create(engine::GameObject* parent);

 protected:
  void Start() override;
  void LateUpdate() override;
};
