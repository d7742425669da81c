/*
 * Builds the star-rating popup in code and turns the player's touch into a stored grade. Each
 * star's handler passes its own grade to the shared StarChanging, which lights the row and enables
 * the submit button; the submit handler then reads that grade back, stores it and may open the
 * store page. ShowOnTopBar reuses the panel the top bar refers to or builds one, and closing
 * merely deactivates it. Deactivation also resets the stars, so the grade has to be read before
 * the panel is hidden.
 */
#include "home/RatingPanel.h"

#include "core/GeneralFunction.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Texture.h"
#include "shell/Widgets.h"
#include "rewards/PropCtrl.h"
#include "services/GameMain.h"
#include "shell/CUtils.h"
#include "shell/CanvasHelper.h"
#include "shell/GlobalConfig.h"

using namespace engine;

namespace {
constexpr int kRatingCanvasOrder = 600;  // above the game-over popup, below toasts and fades
}

// ---------------------------------------------------------------------------------------------
// StarChanging

void StarChanging::Start() {
  // A grade chosen before Start runs is kept; with none, the row is brought to its empty state.
  if (Grade == 0) Clear();
}

void StarChanging::OnDisable() { Clear(); }

void StarChanging::Clear() {
  Grade = 0;
  for (const ObjRef& s : Stars)
    if (GameObject* o = s.get()) o->SetActive(false);
  if (Button* ok = OKBtn.get()) ok->interactable = false;
}

void StarChanging::ChangeStar(int grade) {
  if (grade < 1 || grade > 5) Log::error("StarChanging: star grade", grade, "is outside 1..5");
  Grade = grade;
  // A star is lit while its index is below the grade: grade 3 lights indexes 0, 1 and 2 and puts
  // out 3 and 4, so sliding back lowers the rating too.
  for (size_t i = 0; i < Stars.size(); ++i)
    if (GameObject* o = Stars[i].get()) o->SetActive(int(i) < grade);
  if (Button* ok = OKBtn.get()) ok->interactable = true;
}

// ---------------------------------------------------------------------------------------------
// StarClickHandler

void StarClickHandler::Send() {
  StarChanging* c = changer.get();
  // Without an assigned changer, the search climbs from the parent and stops at the first
  // StarChanging; if there is none, the touch is ignored.
  if (!c)
    for (GameObject* o = gameObject()->parentObject(); o && !c; o = o->parentObject()) c = o->GetComponent<StarChanging>();
  if (c) c->ChangeStar(Grade);
}

void StarClickHandler::OnPointerEnter(PointerEventData&) { Send(); }
void StarClickHandler::OnPointerDown(PointerEventData&) { Send(); }

// ---------------------------------------------------------------------------------------------
// RatingPanel

std::string RatingPanel::URL() { return CUtils::StorePageUrl(GlobalConfig::packName); }

bool RatingPanel::IsShouldShowPanel(int) {
  int grade = PlayerPrefs::GetInt(kGradeKey, 0);
  // Grades 0 (nothing stored), 3 and 4 fall through to the counter check below, where a count
  // above zero still refuses.
  if (grade == 1 || grade == 2 || grade == 5) return false;
  return PropCtrl::s_RatingShowCount <= 0;
}

void RatingPanel::Start() {
  CompRef<RatingPanel> self(this);
  if (Button* ok = OKBtn.get())
    ok->onClick.AddListener([self] {
      if (RatingPanel* p = self.get()) p->OnOKClick();
    });
  if (Button* c = CloseBtn.get())
    c->onClick.AddListener([self] {
      if (RatingPanel* p = self.get()) p->OnCloseClick();
    });
}

void RatingPanel::OnOKClick() {
  StarChanging* s = starChanging.get();
  // Taken before Hide, whose deactivation sets Grade back to 0.
  const int grade = s ? s->Grade : 0;
  PlayerPrefs::SetInt(kGradeKey, grade);
  // Saved before the store page opens, so the grade does not depend on the player coming back to
  // the game.
  PlayerPrefs::Save();
  if (GameMain::IsAppleModel() || grade == 5) CUtils::OpenURL(URL());
  Hide();
}

void RatingPanel::OnCloseClick() { Hide(); }

void RatingPanel::Hide() { gameObject()->SetActive(false); }

RatingPanel* RatingPanel::Create(GameObject* canvas) {
  GameObject* root = GameObject::Create("ratingPanel", canvas);
  root->AddComponent<RectTransform>()->Stretch();
  widgets::MakeDim("bg", root, 0.7f);
  Image* panel = widgets::MakePanel("panel", root, "ui/panel", {900, 860}, {0, 40}, 64);
  panel->borderTop = 170;
  GameObject* p = panel->gameObject();
  widgets::MakeText("title", p, "RATE US", 72, {600, 110}, {0, 350}, Color::RGB(255, 222, 89));
  Button* close = widgets::MakeIconButton("CloseBtn", p, "ui/close", {122, 122}, {405, 375});
  Text* msg = widgets::MakeText("message", p, "Enjoying the game?\nTap a star to rate it!", 46, {760, 150}, {0, 165});
  msg->bold = false;

  GameObject* row = UI::CreateElement("Stars", p, {800, 160}, {0, -20});
  auto* changing = row->AddComponent<StarChanging>();
  for (int i = 0; i < 5; ++i) {
    // Centres run from -312 to 312 in steps of 156, so the 150-wide slots leave gaps of 6 and a
    // sliding finger passes from one star to the next.
    GameObject* slot = UI::CreateElement("star" + std::to_string(i + 1), row, {150, 150}, {float(i - 2) * 156.f, 0});
    auto* dark = slot->AddComponent<Image>(Assets::LoadSprite("ui/star"));
    dark->color = Color{0.25f, 0.2f, 0.45f, 1};  // the unlit star, and the star's touch area
    auto* h = slot->AddComponent<StarClickHandler>();
    h->Grade = i + 1;
    h->changer = changing;
    Image* lit = widgets::MakeImage("lit", slot, "ui/star", {150, 150});
    lit->gameObject()->SetActive(false);
    changing->Stars.push_back(lit->gameObject()->ref());
  }
  Button* ok = widgets::MakeArtButton("OKBtn", p, "ui/button_green", "SUBMIT", {520, 140}, {0, -260});
  ok->interactable = false;
  changing->OKBtn = ok;

  auto* r = root->AddComponent<RatingPanel>();
  r->OKBtn = ok;
  r->CloseBtn = close;
  r->starChanging = changing;
  root->SetActive(false);
  return r;
}

RatingPanel* RatingPanel::ShowOnTopBar() {
  GeneralFunction* bar = GeneralFunction::intance;
  GameObject* obj = bar ? bar->ratingPanel.get() : nullptr;
  RatingPanel* panel = obj ? obj->GetComponent<RatingPanel>() : nullptr;
  if (!panel) {
    // The panel belongs to the bar: on the bar's canvas it draws over the game-over popup.
    GameObject* canvas = bar ? bar->BarCanvas() : nullptr;
    if (!canvas) canvas = widgets::MakeTopCanvas("RatingCanvas", kRatingCanvasOrder, false);
    panel = Create(canvas);
    // Remembered on the bar so that the next call finds this panel instead of building another.
    if (bar) bar->ratingPanel = panel->gameObject()->ref();
  }
  panel->gameObject()->SetActive(true);
  return panel;
}
