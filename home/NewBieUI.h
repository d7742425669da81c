#pragma once
// The newcomer guide: a help panel that opens by itself once, on the first start in money mode,
// and again whenever the home menu's help button asks for it.
#include "engine/Object.h"
#include "engine/UI.h"

class NewBieUI : public engine::Component {
 public:
  static constexpr const char* kShowKey = "newbie_show";
  static NewBieUI* s_Instance;

  engine::ObjRef mainPart;   // the guide
  engine::ObjRef scalePart;  // its content, made smaller on wide screens
  engine::CompRef<engine::Button> closeBtn;  // bound by the scene to the home menu's close

  void SetShow(bool v);
  bool IsShow() const;
  // The content's scale for a screen of width / height `aspect`.
  static float ScaleFor(float aspect) { return aspect >= 0.73f ? 0.8f : 1.0f; }

  // The guide (hidden) under `canvas`.
  static NewBieUI* Create(engine::GameObject* canvas);

 protected:
  void Start() override;
  void OnDestroy() override;
};
