/*
 * Builds and controls the how-to-play guide, a dimmed panel with four numbered steps. Create
 * leaves the visible part hidden under a root that carries the component; Start then opens it once
 * for a money-mode player and fits the panel to the screen's shape. After that SetShow opens and
 * closes it. Whether it has been shown is kept in the preferences, so it survives a restart.
 */
#include "home/NewBieUI.h"

#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/Render.h"
#include "services/GameMain.h"
#include "shell/CanvasHelper.h"
#include "shell/Widgets.h"

using namespace engine;

NewBieUI* NewBieUI::s_Instance = nullptr;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("NewBieUI", [] {
  NewBieUI::s_Instance = nullptr;
});
}  // namespace

void NewBieUI::Start() {
  // The first guide to start keeps the slot; before any Start the pointer is null, so callers must
  // test it.
  if (!s_Instance) s_Instance = this;
  // The key is cleared only when the guide really opens. A start in money-free mode leaves it at
  // 1, and the guide still appears at a later start in money mode.
  if (PlayerPrefs::GetInt(kShowKey, 1) == 1 && !GameMain::IsAppleModel()) {
    SetShow(true);
    PlayerPrefs::SetInt(kShowKey, 0);
  }
  if (GameObject* s = scalePart.get()) {
    // 9:16, used when there is no engine or the renderer reports an empty size. The casts below
    // matter: 1080 / 1920 in integers would be 0.
    float aspect = 0.5625f;
    if (Engine* e = Engine::currentOrNull()) {
      int w = e->renderer().width(), h = e->renderer().height();
      if (w > 0 && h > 0) aspect = float(w) / float(h);
    }
    float k = ScaleFor(aspect);
    s->transform().SetLocalScale({k, k});
  }
}

void NewBieUI::OnDestroy() {
  if (s_Instance == this) s_Instance = nullptr;
}

void NewBieUI::SetShow(bool v) {
  if (GameObject* m = mainPart.get()) m->SetActive(v);
}

bool NewBieUI::IsShow() const {
  GameObject* m = mainPart.get();
  return m && m->activeSelf();
}

NewBieUI* NewBieUI::Create(GameObject* canvas) {
  GameObject* root = GameObject::Create("NewBieUI", canvas);
  root->AddComponent<RectTransform>()->Stretch();
  GameObject* main = GameObject::Create("mainPart", root);
  main->AddComponent<RectTransform>()->Stretch();
  widgets::MakeDim("bg", main, 0.75f);
  // Only this element is scaled. The dim is its sibling, so it goes on covering the whole screen
  // at any scale.
  GameObject* content = UI::CreateElement("scalePart", main, {940, 1400});
  Image* panel = widgets::MakePanel("panel", content, "ui/panel", {940, 1400}, {0, 0}, 64);
  panel->borderTop = 170;
  GameObject* p = panel->gameObject();
  widgets::MakeText("title", p, "HOW TO PLAY", 70, {700, 110}, {0, 625}, Color::RGB(255, 222, 89));

  struct Step {
    const char* icon;
    const char* text;
  };
  const Step steps[] = {
      {"knife/knife_icon_0", "Tap the screen to throw a knife into the turning target."},
      {"ui/heart_empty", "Don't hit a knife that is already stuck: it costs a life."},
      {"item/money", "Cut the money pieces on the rim: every stage pays cash."},
      {"ui/coin", "Clear stages each day for daily rewards, then cash out!"},
  };
  for (int i = 0; i < 4; ++i) {
    // Centres fall at 400, 165, -70 and -305; cards 200 high leave gaps of 35, and the last ends
    // at -405, above the button's top edge at -505.
    float y = 400 - float(i) * 235;
    Image* card = widgets::MakeImage("step" + std::to_string(i + 1), p, "ui/toast", {820, 200}, {0, y});
    card->color = Color{1, 1, 1, 0.6f};
    GameObject* c = card->gameObject();
    Image* disc = widgets::MakeImage("disc", c, "ui/circle", {150, 150}, {-315, 0});
    disc->color = Color{0.35f, 0.25f, 0.75f, 1};
    Image* icon = widgets::MakeImage("icon", c, steps[i].icon, {110, 110}, {-315, 0});
    icon->preserveAspect = true;
    widgets::MakeText("number", c, std::to_string(i + 1), 40, {60, 60}, {-255, 55}, Color::RGB(255, 214, 64));
    Text* t = widgets::MakeText("text", c, steps[i].text, 40, {560, 180}, {95, 0});
    t->alignment = TextAnchor::MiddleLeft;
    t->bold = false;
  }
  Button* ok = widgets::MakeArtButton("CloseBtn", p, "ui/button_green", "GOT IT", {520, 150}, {0, -580});

  auto* n = root->AddComponent<NewBieUI>();
  n->mainPart = main->ref();
  n->scalePart = content->ref();
  n->closeBtn = ok;
  // Hides the child, not the root, so the component's own object stays active and Start can decide
  // whether to show the guide.
  main->SetActive(false);
  return n;
}
