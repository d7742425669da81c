/*
 * Builds the settings panel and keeps its switches in step with the stored options. Create lays
 * out the objects and fills in the component's references; Start then attaches the handlers
 * through them. A click on a switch flips its own state first and then runs its callback, which
 * copies that state into GameManager and lets SoundManager react. In the other direction, UpdateUI
 * pushes the stored values into the switches without running the callbacks. The root object stays
 * active throughout; opening and closing toggle the panel and its backdrop beneath it.
 */
#include "home/SettingUI.h"

#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Settings.h"
#include "engine/Texture.h"
#include "shell/Widgets.h"
#include "rewards/PropCtrl.h"
#include "services/KorvRecommenDialog.h"
#include "shell/CUtils.h"
#include "shell/CanvasHelper.h"
#include "shell/GlobalConfig.h"

using namespace engine;

SettingUI* SettingUI::intance = nullptr;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("SettingUI", [] {
  // A pointer left from the previous engine would make Awake refuse to register the new panel.
  SettingUI::intance = nullptr;
});
}  // namespace

namespace {
using widgets::Show;
}  // namespace

// ---------------------------------------------------------------------------------------------
// SelBtn

void SelBtn::Start() {
  UpdateUI();
  // A second listener would flip the switch twice per click and leave it where it was, so binding
  // happens once even if Start runs again.
  if (bound_) return;
  bound_ = true;
  CompRef<SelBtn> self(this);
  if (auto* b = GetComponent<Button>())
    b->onClick.AddListener([self] {
      if (SelBtn* s = self.get()) s->OnClick();
    });
}

void SelBtn::OnClick() {
  isSelected = !isSelected;
  UpdateUI();
  // Runs last, because the callbacks read isSelected and expect the new value.
  if (OnValueChange) OnValueChange();
}

void SelBtn::SetSelect(bool b) {
  isSelected = b;
  UpdateUI();
}

void SelBtn::UpdateUI() {
  Show(m_SelectedObj, isSelected);
  Show(m_UnSelectedObj, !isSelected);
}

SelBtn* SelBtn::Create(const std::string& name, GameObject* parent, Vec2 offset) {
  const Vec2 size{230, 122};  // 44 points tall: a thumb's width
  GameObject* g = UI::CreateElement(name, parent, size, offset);
  g->AddComponent<Image>()->color = Color::Clear();
  g->AddComponent<Button>();
  // Both states are complete pills of the same size in the same place, and UpdateUI shows one of
  // them. The knob sits right of centre for ON and left for OFF: at 64 an 84-wide knob spans 22 to
  // 106, inside the pill's half width of 115, with the label on the other side.
  auto make = [&](const char* objName, const char* art, const char* label, float knobX, float textX) {
    Image* pill = widgets::MakeImage(objName, g, art, size);
    pill->type = ImageType::Sliced;
    pill->borderLeft = pill->borderRight = 70;
    pill->borderTop = pill->borderBottom = 50;
    GameObject* o = pill->gameObject();
    Image* knob = widgets::MakeImage("knob", o, "ui/circle", {84, 84}, {knobX, 5});
    knob->color = Color{1, 1, 1, 0.95f};
    widgets::MakeText("Text", o, label, 40, {130, 80}, {textX, 5});
    return o;
  };
  GameObject* on = make("on", "ui/button_green", "ON", 64, -34);
  GameObject* off = make("off", "ui/button_grey", "OFF", -64, 30);
  auto* s = g->AddComponent<SelBtn>();
  s->m_SelectedObj = on->ref();
  s->m_UnSelectedObj = off->ref();
  // Both pills were created visible; this hides the ON one at once, without waiting for Start.
  s->UpdateUI();
  return s;
}

// ---------------------------------------------------------------------------------------------
// SettingUI

bool SettingUI::GmPanelAllowed() {
#ifdef KNIFE_DEVELOPER_BUILD
  // A developer build alone is not enough: the setting counts as off when it is absent.
  return Settings::Global().GetBool("developer.panels", false);
#else
  return false;
#endif
}

void SettingUI::Awake() {
  // The first panel to wake keeps the slot; a later one works but is not reachable through it.
  if (!intance) intance = this;
}

void SettingUI::OnDestroy() {
  // Destroying a panel that never held the slot must not clear the one that does.
  if (intance == this) intance = nullptr;
}

void SettingUI::Start() {
  CompRef<SettingUI> self(this);
  // Skips a button that was not assigned. The listener holds a CompRef and looks the panel up at
  // click time, so a click after the panel is gone does nothing.
  auto bind = [&](const CompRef<Button>& b, void (SettingUI::*fn)()) {
    if (Button* btn = b.get())
      btn->onClick.AddListener([self, fn] {
        if (SettingUI* s = self.get()) (s->*fn)();
      });
  };
  bind(contactUsBtn, &SettingUI::OnContactUs);
  bind(policyBtn, &SettingUI::OnPolicy);
  bind(termsuseBtn, &SettingUI::OnTermsOfUse);
  if (SelBtn* s = soundSelBtn.get())
    s->OnValueChange = [self] {
      if (SettingUI* u = self.get()) u->OnSoundChange();
    };
  if (SelBtn* m = musicSelBtn.get())
    m->OnValueChange = [self] {
      if (SettingUI* u = self.get()) u->OnMusicChange();
    };
  if (SelBtn* v = vibrationSelBtn.get())
    v->OnValueChange = [self] {
      if (SettingUI* u = self.get()) u->OnVibrationChange();
    };
  // Loading the stored values after the callbacks are set is harmless, since SetSelect does not
  // run them.
  UpdateUI();
  Show(gmPartObj, false);
  if (Toggle* t = gmModelToggle.get()) {
    // Set without notifying, as the value comes from the very flag the listener writes.
    t->SetIsOnWithoutNotify(PropCtrl::s_IsGmModel);
    t->onValueChanged.AddListener([](bool on) { PropCtrl::s_IsGmModel = on; });
  }
  if (Text* t = levelInput.get()) t->SetText(std::to_string(PropCtrl::s_StartLevel));
  if (Button* b = gmBtn.get()) {
    // Checked here as well as in Create, so a button assigned in some other way is hidden too when
    // the section is not allowed.
    b->gameObject()->SetActive(GmPanelAllowed());
    bind(gmBtn, &SettingUI::ShowGmPart);
  }
}

void SettingUI::UpdateUI() {
  if (SelBtn* s = soundSelBtn.get()) s->SetSelect(GameManager::Sound());
  if (SelBtn* m = musicSelBtn.get()) m->SetSelect(GameManager::Music());
  if (SelBtn* v = vibrationSelBtn.get()) v->SetSelect(GameManager::Vibration());
}

void SettingUI::OnMusicChange() {
  SelBtn* m = musicSelBtn.get();
  if (!m) return;
  GameManager::SetMusic(m->isSelected);
  // The music refresh follows the store, so that it works from the new setting.
  if (SoundManager* sm = SoundManager::instance) sm->RefreshMusic();
}

void SettingUI::OnSoundChange() {
  SelBtn* s = soundSelBtn.get();
  if (!s) return;
  GameManager::SetSound(s->isSelected);
  // Switching sound on answers with a click sound, played after the setting is stored; switching
  // it off stays silent.
  if (s->isSelected)
    if (SoundManager* sm = SoundManager::instance) sm->PlaybtnSfx();
}

void SettingUI::OnVibrationChange() {
  SelBtn* v = vibrationSelBtn.get();
  if (!v) return;
  GameManager::SetVibration(v->isSelected);
  // The same kind of sample: a vibration when the switch goes on, nothing when it goes off.
  if (v->isSelected)
    if (SoundManager* sm = SoundManager::instance) sm->playVibrate();
}

void SettingUI::OnContactUs() {
  KorvUtil::sendEmailWithCustomCommonInfo(GlobalConfig::contactEmail(), GlobalConfig::gameName, {},
                                          "My problem / suggestion is: ",
                                          "Please don't delete the important info below!--");
}

void SettingUI::OnPolicy() { CUtils::OpenURL(GlobalConfig::policyLink()); }
void SettingUI::OnTermsOfUse() { CUtils::OpenURL(GlobalConfig::termsUseLink()); }

void SettingUI::ShowGmPart() {
  // The method is public, so it checks for itself instead of relying on the button being hidden.
  if (!GmPanelAllowed()) {
    Log::warn("SettingUI: the GM section is not available in this build");
    return;
  }
  // Start wrote this text once; it is written again because the start level may have changed
  // since.
  if (Text* t = levelInput.get()) t->SetText(std::to_string(PropCtrl::s_StartLevel));
  Show(gmPartObj, true);
}

void SettingUI::ShowUI() {
  Show(UIParent, true);
  Show(bg, true);
  // Options changed elsewhere while the panel was closed show up here.
  UpdateUI();
}

void SettingUI::CloseUI() {
  Show(UIParent, false);
  Show(bg, false);
}

bool SettingUI::IsShowing() const {
  GameObject* p = UIParent.get();
  // Looks at the panel's own flag, not its parents'; a panel that is unset or gone counts as not
  // showing.
  return p && p->activeSelf();
}

// ---------------------------------------------------------------------------------------------
// Layout

SettingUI* SettingUI::Create(GameObject* canvas) {
  GameObject* root = GameObject::Create("SettingUI", canvas);
  root->AddComponent<RectTransform>()->Stretch();
  Image* dim = widgets::MakeDim("bg", root, 0.7f);
  dim->gameObject()->SetActive(false);

  Image* panel = widgets::MakePanel("UIParent", root, "ui/panel", {900, 1120}, {0, 0}, 64);
  panel->borderTop = 170;
  GameObject* p = panel->gameObject();
  widgets::MakeText("title", p, "SETTINGS", 72, {600, 110}, {0, 478}, Color::RGB(255, 222, 89));
  Button* close = widgets::MakeIconButton("CloseBtn", p, "ui/close", {122, 122}, {405, 505});

  // On a 780-wide plate the icon spans -362 to -278 and the label -265 to 75, which leaves the
  // right side free for a switch spanning 130 to 360.
  auto row = [&](const char* label, const char* icon, float y) {
    Image* plate = widgets::MakeImage(std::string(label) + "Row", p, "ui/toast", {780, 118}, {0, y});
    plate->color = Color{1, 1, 1, 0.55f};
    widgets::MakeImage("icon", plate->gameObject(), icon, {84, 84}, {-320, 0})->preserveAspect = true;
    Text* t = widgets::MakeText("label", plate->gameObject(), label, 50, {340, 100}, {-95, 0});
    t->alignment = TextAnchor::MiddleLeft;
  };
  row("Sound", "ui/sound", 330);
  row("Music", "ui/music", 196);
  row("Vibration", "ui/vibrate", 62);
  // The switches are children of the panel, not of the plates, so each y must be changed together
  // with its row's.
  SelBtn* sound = SelBtn::Create("soundSelBtn", p, {245, 330});
  SelBtn* music = SelBtn::Create("musicSelBtn", p, {245, 196});
  SelBtn* vibration = SelBtn::Create("vibrationSelBtn", p, {245, 62});

  Button* contact = widgets::MakeArtButton("contactUsBtn", p, "ui/button_blue", "CONTACT US", {640, 120}, {0, -88});
  Button* policy =
      widgets::MakeArtButton("policyBtn", p, "ui/button_orange", "PRIVACY POLICY", {640, 120}, {0, -222});
  Button* terms = widgets::MakeArtButton("termsuseBtn", p, "ui/button_orange", "TERMS OF USE", {640, 120}, {0, -356});
  Text* version = widgets::MakeText("version", p, "Zantor v1.0", 28, {300, 44}, {0, -490}, Color{1, 1, 1, 0.5f});
  version->bold = false;

  auto* s = root->AddComponent<SettingUI>();
  s->UIParent = p->ref();
  s->bg = dim->gameObject()->ref();
  s->soundSelBtn = sound;
  s->musicSelBtn = music;
  s->vibrationSelBtn = vibration;
  s->contactUsBtn = contact;
  s->policyBtn = policy;
  s->termsuseBtn = terms;

  // The GM section: a developer's card over the lower buttons. It and its opener are built only
  // where the build allows them.
  if (GmPanelAllowed()) {
    Button* gm = widgets::MakeArtButton("gmBtn", p, "ui/button_grey", "GM", {120, 70}, {-350, -500});
    Image* card = widgets::MakePanel("gmPartObj", p, "ui/panel_small", {760, 420}, {0, -200}, 48);
    GameObject* c = card->gameObject();
    widgets::MakeText("title", c, "GM", 56, {400, 80}, {0, 150}, Color::RGB(255, 120, 120));
    GameObject* tg = UI::CreateElement("gmModelToggle", c, {360, 90}, {0, 40});
    Image* box = widgets::MakeImage("box", tg, "ui/cell", {80, 80}, {-130, 0});
    // The box is the toggle's target graphic and has to receive touches.
    box->raycastTarget = true;
    Image* check = widgets::MakeImage("check", box->gameObject(), "ui/check", {70, 70});
    widgets::MakeText("label", tg, "Endless lives", 40, {260, 80}, {50, 0});
    auto* toggle = tg->AddComponent<Toggle>();
    toggle->graphic = check;
    toggle->targetGraphic = box;
    widgets::MakeText("levelLabel", c, "Start level", 40, {300, 70}, {-120, -80});
    Text* level = widgets::MakeText("levelInput", c, "1", 44, {200, 70}, {160, -80});
    Button* hide = widgets::MakeArtButton("gmCloseBtn", c, "ui/button_red", "OK", {200, 80}, {0, -160});
    c->SetActive(false);
    // One reference serves both the card's OK button and gmPartObj, so the card that Start and
    // ShowGmPart toggle is the one OK hides.
    ObjRef cardRef = c->ref();
    hide->onClick.AddListener([cardRef] {
      if (GameObject* o = cardRef.get()) o->SetActive(false);
    });
    // Where the section is not built these four stay empty, and Start skips them through its null
    // checks.
    s->gmBtn = gm;
    s->gmPartObj = cardRef;
    s->gmModelToggle = toggle;
    s->levelInput = level;
  }

  p->SetActive(false);
  CompRef<SettingUI> ref(s);
  // Bound here and not in Start, because the component keeps no reference to the close button.
  close->onClick.AddListener([ref] {
    if (SettingUI* u = ref.get()) u->CloseUI();
  });
  return s;
}
