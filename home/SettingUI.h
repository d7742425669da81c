#pragma once
// The settings panel: sound, music and vibration switches, the contact e-mail, the privacy policy and the
// terms of use, and a GM section for developers. The GM section credits nothing by itself but
// changes how games are played (endless lives, a start stage), so it exists only in developer
// builds (KNIFE_DEVELOPER_BUILD) with the setting "developer.panels" turned on; a release build never
// shows a way to reach it.
#include <functional>

#include "engine/Object.h"
#include "engine/UI.h"

// A two-state switch: a click flips it, shows the new state and runs the action.
class SelBtn : public engine::Component {
 public:
  bool isSelected = false;
  std::function<void()> OnValueChange;
  engine::ObjRef m_SelectedObj;    // shown when selected
  engine::ObjRef m_UnSelectedObj;  // shown when not

  // Sets and shows the state without running the action.
  void SetSelect(bool b);
  void UpdateUI();
  void OnClick();

  // A switch drawn as an ON / OFF pill.
  static SelBtn* Create(const std::string& name, engine::GameObject* parent, engine::Vec2 offset);

 protected:
  void Start() override;

 private:
  bool bound_ = false;
};

class SettingUI : public engine::Component {
 public:
  static SettingUI* intance;

  engine::ObjRef UIParent;  // the panel
  engine::ObjRef bg;        // its backdrop
  engine::CompRef<SelBtn> soundSelBtn, musicSelBtn, vibrationSelBtn;
  engine::CompRef<engine::Button> contactUsBtn, policyBtn, termsuseBtn;
  engine::ObjRef gmPartObj;
  engine::CompRef<engine::Toggle> gmModelToggle;
  engine::CompRef<engine::Text> levelInput;
  engine::CompRef<engine::Button> gmBtn;  // reveals the GM section; only made when allowed

  // Whether this build may show the GM section at all.
  static bool GmPanelAllowed();

  // Builds the panel (hidden) under `canvas`.
  static SettingUI* Create(engine::GameObject* canvas);

  void ShowUI();
  void CloseUI();
  void UpdateUI();
  void OnSoundChange();
  void OnMusicChange();
  void OnVibrationChange();
  void OnContactUs();
  void OnPolicy();
  void OnTermsOfUse();
  void ShowGmPart();
  bool IsShowing() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};
