/*
 * Builds and runs the bar at the top of the screen, which stays across scene loads: counters for
 * apples or for cash and coins, three life hearts, a money notice, and the back key that quits on
 * a second press. Create assembles the objects, fills the component's fields and then activates
 * the bar; Awake claims intance, keeps the whole canvas alive and connects the callbacks. Those
 * callbacks look the bar up through intance when they fire, so they do nothing once it is gone.
 * Cash and coin figures are written by UpdateGoldInfo when the action registered with BrivoSDK
 * reports success.
 */
#include "core/GeneralFunction.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "core/GameManager.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "rewards/RewardCtrl.h"
#include "services/GameMain.h"
#include "shell/CUtils.h"
#include "shell/CanvasHelper.h"
#include "shell/DialogController.h"
#include "shell/Toast.h"
#include "shell/TopBar.h"
#include "shell/Widgets.h"

using namespace engine;

GeneralFunction* GeneralFunction::intance = nullptr;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("GeneralFunction", [] {
  GeneralFunction::intance = nullptr;
});
}  // namespace

namespace {

// A rounded dark pill holding an icon and a number.
Text* MakeCounter(GameObject* parent, const std::string& name, const std::string& icon, float width, Vec2 offset,
                  const std::string& labelName) {
  GameObject* pill = UI::CreateElement(name, parent, {width, 96}, offset, {0, 0.5f});
  // With the pivot at the left middle, the offset places the pill's left edge, so pills of
  // different widths line up from the left.
  pill->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  Image* bg = widgets::MakePanel("pill", pill, "ui/toast", {width, 96}, {0, 0}, 48);
  bg->GetComponent<RectTransform>()->Stretch();
  bg->raycastTarget = false;
  bg->color = Color{1, 1, 1, 0.9f};
  widgets::MakeImage("icon", pill, icon, {92, 92}, {6, 2}, {0, 0.5f})->preserveAspect = true;
  // The number starts 108 units in, past the icon, and is width - 120 wide: in a 300-unit pill it
  // spans 108 to 288, which leaves 12 units before the right edge.
  Text* t = widgets::MakeText(labelName, pill, "", 52, {width - 120, 90}, {108, 0}, Color::White(), {0, 0.5f});
  t->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  t->alignment = TextAnchor::MiddleLeft;
  return t;
}

}  // namespace

GeneralFunction* GeneralFunction::Create(GameObject*) {
  // A live bar is reused, so calling this again builds no second canvas.
  if (intance && !intance->destroyed()) return intance;
  GameObject* canvas = widgets::MakeTopCanvas("GeneralFunctionCanvas", 50, false);
  // Built inactive so the bar wakes with every field set.
  GameObject* bar = GameObject::Create("GeneralFunction", canvas);
  bar->SetActive(false);
  auto* rt = bar->AddComponent<RectTransform>();
  // Anchored to both top corners with a zero width delta, the bar is as wide as its parent at any
  // screen size; it is 170 units tall and hangs 12 below the top edge.
  rt->anchorMin = {0, 1};
  rt->anchorMax = {1, 1};
  rt->pivot = {0.5f, 1};
  rt->sizeDelta = {0, 170};
  rt->anchoredPosition = {0, -12};

  GameObject* apples = UI::CreateElement("appleModelPart", bar, {400, 110}, {36, 0}, {0, 0.5f});
  apples->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  Text* appleText = MakeCounter(apples, "applePill", "ui/apple_icon", 300, {0, 0}, "appleLbl2");

  GameObject* money = UI::CreateElement("moneyModelPart", bar, {640, 110}, {36, 0}, {0, 0.5f});
  money->GetComponent<RectTransform>()->pivot = {0, 0.5f};
  Text* cashText = MakeCounter(money, "cashPill", "item/money", 340, {0, 0}, "appleLbl");
  // The cash pill covers 0 to 340, so starting at 360 leaves a gap of 20, and the coin pill ends
  // at 610, inside the 640 of its group.
  Text* coins = MakeCounter(money, "coinPill", "ui/coin", 250, {360, 0}, "coinText");

  auto* gf = bar->AddComponent<GeneralFunction>();
  // The field names mislead: appleLbl holds the cash text, while the apple count is in appleLbl2.
  gf->appleLbl = cashText;
  gf->coinText = coins;
  gf->appleLbl2 = appleText;
  gf->appleModelPart = apples->ref();
  gf->moneyModelPart = money->ref();
  TopBar::balanceLabel = cashText;
  TopBar::appleLabel = appleText;

  GameObject* hearts = UI::CreateElement("lives", bar, {300, 100}, {-30, 0}, {1, 0.5f});
  hearts->GetComponent<RectTransform>()->pivot = {1, 0.5f};
  for (int i = 0; i < 3; ++i) {
    // Slots are laid out from the right edge, 96 units apart: life0 sits at -236, life1 at -140
    // and life2 at -44, so index 0 is the leftmost heart.
    GameObject* slot = UI::CreateElement("life" + std::to_string(i), hearts, {88, 88}, {-44.f - 96.f * (2 - i), 0},
                                         {1, 0.5f});
    Image* grey = widgets::MakeImage("lifeGreyImage", slot, "ui/heart_empty", {88, 88});
    Image* full = widgets::MakeImage("lifeImage", slot, "ui/heart_full", {88, 88});
    gf->lifeGreyImage.push_back(grey);
    gf->lifeImage.push_back(full);
  }

  // The minimum-money notice: a card under the bar; a tap puts it away.
  GameObject* notice = UI::CreateElement("superMoneyPanel", canvas, {940, 250}, {0, -330}, {0.5f, 1});
  widgets::MakePanel("card", notice, "ui/panel_small", {940, 250}, {0, 0}, 60)->raycastTarget = false;
  notice->AddComponent<Image>()->color = Color::Clear();  // the whole card is the button
  notice->AddComponent<Button>();
  widgets::MakeImage("icon", notice, "item/money", {110, 110}, {-385, 4})->preserveAspect = true;
  Text* nt = widgets::MakeText("noticeText", notice,
                               "Today's money pieces are at their smallest value.\nCome back tomorrow for bigger rewards!",
                               34, {760, 180}, {60, 4});
  nt->outline = false;
  notice->SetActive(false);
  gf->superMoneyPanel = notice->ref();

  bar->SetActive(true);
  return gf;
}

void GeneralFunction::Awake() {
  // A second bar destroys itself and returns before it registers anything, so the first one keeps
  // intance and its callbacks.
  if (intance && intance != this && !intance->destroyed()) {
    duplicate_ = true;
    GameObject::Destroy(gameObject());
    return;
  }
  intance = this;
  GameObject* root = gameObject();
  while (root->parentObject()) root = root->parentObject();
  // The notice is a sibling of the bar under the canvas, so the topmost object is the one to keep;
  // keeping the bar alone would leave the notice out.
  GameObject::DontDestroyOnLoad(root);

  if (GameObject* p = superMoneyPanel.get())
    if (auto* b = p->GetComponent<Button>())
      b->onClick.AddListener([] {
        if (GeneralFunction* g = GeneralFunction::intance) g->OnCloseMoneyPanel();
      });
  if (Text* t = appleLbl.get()) t->SetText("");
  // The apple count can be read at once, whereas the cash label stays blank until UpdateGoldInfo
  // gets a successful answer.
  if (Text* t = appleLbl2.get()) t->SetText(std::to_string(GameManager::Apple()));
  RegisterGoldListener();
  SetLifeShow(false);
  StartCoroutine(DelayedRefresh());
  UpdateView();
}

void GeneralFunction::OnDestroy() {
  // The check matters when a duplicate is destroyed: it must not clear the pointer to the live
  // bar.
  if (intance == this) intance = nullptr;
}

void GeneralFunction::RegisterGoldListener() {
  if (BrivoSDK* sdk = BrivoSDK::Instance())
    sdk->SetUpdateUserStaticAction([](bool ok) {
      if (GeneralFunction* g = GeneralFunction::intance) g->UpdateGoldInfo(ok);
    });
}

Routine GeneralFunction::DelayedRefresh() {
  // The service may not have answered the first requests of the start-up yet.
  for (int i = 0; i < 3; ++i) {
    // The wait comes first, so the three requests go out about 2, 4 and 6 seconds after Awake.
    co_await Wait(2);
    if (BrivoSDK* sdk = BrivoSDK::Instance()) sdk->UpdateUserInfo(nullptr);
  }
}

void GeneralFunction::Update() {
  if (!Input::GetKeyUp(KeyCode::Escape)) return;
  if (DialogController::BackKeyTaken()) return;  // the dialog on top closes with it
  // Unscaled time keeps the quit window the same length when the game's time scale is slowed or
  // zero.
  const float now = Time::unscaledTime();
  if (bEscPressed && now - EscTime < kQuitWindowSeconds) {
    Log::print("back pressed twice: quitting");
    Engine::current().Quit();
    return;
  }
  Toast::Show(kExitToast, 2);
  // A press after the window has passed counts as a first press again: it shows the toast and
  // restarts the window from now.
  EscTime = now;
  bEscPressed = true;
}

void GeneralFunction::UpdateUI() {
  if (GeneralFunction* g = intance) g->UpdateView();
}

// Both groups start at the same spot on the bar, so exactly one of them is active at a time.
void GeneralFunction::UpdateView() {
  const bool apple = GameMain::IsAppleModel();
  if (GameObject* a = appleModelPart.get()) a->SetActive(apple);
  if (GameObject* m = moneyModelPart.get()) m->SetActive(!apple);
}

void GeneralFunction::UpdateGoldInfo(bool success) {
  // On a failed update, or while the SDK is not ready, the labels keep the last figures shown.
  if (!success) return;
  if (!CompanySDKInterfacesBrivo::IsSDKReady()) return;
  if (Text* t = appleLbl.get()) t->SetText(RewardCtrl::GetMoneyFlag() + GetMoneyStr(BrivoSDK::GetCash()));
  if (Text* t = coinText.get()) t->SetText(std::to_string(BrivoSDK::GetCoin()));
}

// Each slot shows either its full or its grey heart: with life = 2, slots 0 and 1 are full and
// slot 2 is grey. Zero or less gives all grey, 3 or more all full. It also brings back hearts
// hidden by SetLifeShow(false).
void GeneralFunction::SetLife(int life) {
  for (size_t i = 0; i < lifeImage.size(); ++i) {
    const bool full = int(i) < life;
    if (Image* f = lifeImage[i].get()) f->gameObject()->SetActive(full);
    if (i < lifeGreyImage.size())
      if (Image* g = lifeGreyImage[i].get()) g->gameObject()->SetActive(!full);
  }
}

// Switches both images of every slot without regard to the life count; SetLife is what picks one
// of the two.
void GeneralFunction::SetLifeShow(bool show) {
  for (auto& f : lifeImage)
    if (Image* p = f.get()) p->gameObject()->SetActive(show);
  for (auto& g : lifeGreyImage)
    if (Image* p = g.get()) p->gameObject()->SetActive(show);
}

void GeneralFunction::OnShowMoneyPanel() {
  if (GameObject* p = superMoneyPanel.get()) p->SetActive(true);
}

void GeneralFunction::OnCloseMoneyPanel() {
  if (GameObject* p = superMoneyPanel.get()) p->SetActive(false);
}

GameObject* GeneralFunction::BarCanvas() const { return gameObject()->parentObject(); }

// Only hides the bar: the object and intance remain, so ShowSelf can bring it back. The notice has
// to be closed separately because it is not a child of the bar.
void GeneralFunction::DestroySelf() {
  gameObject()->SetActive(false);
  OnCloseMoneyPanel();
}

void GeneralFunction::ShowSelf() {
  gameObject()->SetActive(true);
  // Registers the action again and asks for fresh figures, since those on the labels may date from
  // before the bar was hidden.
  RegisterGoldListener();
  if (BrivoSDK* sdk = BrivoSDK::Instance()) sdk->UpdateUserInfo(nullptr);
}

std::string GeneralFunction::GetMoneyStr(float v) { return TopBar::MoneyStr(v); }

void GeneralFunction::LoadSceneByName(const std::string& name) {
  if (Engine* e = Engine::currentOrNull()) e->scenes().LoadScene(name);
}

void GeneralFunction::LoadSceneWithLoadingScreen(const std::string&) { CUtils::LoadScene(1, true); }

// Measures the slot that holds the heart, not the image, so it makes no difference whether the
// full heart is showing. A bad index or a missing image gives {0, 0}.
Vec2 GeneralFunction::GetLifePosition(int i) const {
  if (i < 0 || size_t(i) >= lifeImage.size()) return {};
  Image* img = lifeImage[size_t(i)].get();
  if (!img) return {};
  auto* rt = img->gameObject()->parentObject()->GetComponent<RectTransform>();
  return rt ? rt->canvasPosition() : Vec2{};
}
