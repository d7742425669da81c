#include "scenes/HomeScene.h"

#include "scenes/PromoLinks.h"

#include "core/GameLinks.h"
#include "core/GeneralFunction.h"
#include "core/SoundManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/UI.h"
#include "home/KnifeShop.h"
#include "home/MainMenu.h"
#include "home/NewBieUI.h"
#include "home/RatingPanel.h"
#include "home/SettingUI.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/FirstRewardUI.h"
#include "services/GameFirebaseRemoteConfig.h"
#include "services/GameMain.h"
#include "shell/CanvasHelper.h"
#include "shell/DialogController.h"
#include "shell/GameConfig.h"
#include "shell/GlobalConfig.h"
#include "shell/ScreenFader.h"
#include "shell/Toast.h"
#include "shell/Widgets.h"

using namespace engine;

namespace scenes {

namespace {

constexpr const char* kSceneName = "HomeScene";
constexpr int kBuildIndex = 0;

// The shop and settings panels of a scene that was built without them (the game scene opens
// them from its own buttons): made on first use on a canvas of their own above the scene's.
GameObject* PanelCanvas() {
  if (GameObject* c = GameObject::Find("HomePanelCanvas")) return c;
  return widgets::MakeTopCanvas("HomePanelCanvas", 40, false);
}

void LinkGameScene() {
  auto& links = GameLinks::Get();
  links.openShop = [] {
    KnifeShop* shop = KnifeShop::intance;
    if (!shop) shop = KnifeShop::Create(PanelCanvas());
    if (shop) shop->ShowShop();
  };
  links.openSettings = [] {
    SettingUI* s = SettingUI::intance;
    if (!s) s = SettingUI::Create(PanelCanvas());
    if (s) s->ShowUI();
  };
  links.isShowRecommend = [] { return MainMenu::IsShowRecommend(); };
  links.isShouldShowRatingPanel = [] { return RatingPanel::IsShouldShowPanel(0); };
  links.showRatingPanel = [] { RatingPanel::ShowOnTopBar(); };
  GameMain::links().mainMenuUpdateBtns = [] {
    if (MainMenu* m = MainMenu::intance) m->UpdateBtns();
  };
}

template <class T>
void BindClick(Button* b, T fn) {
  if (b) b->onClick.AddListener(std::move(fn));
}

}  // namespace

void BuildHomeScene() {
  // The first scene of a run carries the bootstrap; it stays for the whole run.
  if (!GameMain::s_Instance) GameObject::Create("GameMain")->AddComponent<GameMain>();
  SoundManager::Create();
  GameFirebaseRemoteConfig::EnsureInScene();

  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 5;
  cam->backgroundColor = Color::RGB(40, 26, 92);
  camObj->AddComponent<SceneMusic>()->track = AudioClip::Load("sound/music_home");

  GameObject* config = GameObject::Create("GameConfig");
  config->AddComponent<GameConfig>()->androidPackageID = GlobalConfig::packName;

  GameObject* canvas = UI::CreateCanvas("Canvas", 0, 0);
  CanvasHelper::Attach(canvas);
  GeneralFunction::Create(canvas);

  // The menu first: it must look at the newcomer flag before the guide clears it.
  MainMenu* menu = MainMenu::Create(canvas);
  KnifeShop::Create(canvas);
  SettingUI::Create(canvas);

  DailyRewardCtrl* daily = DailyRewardCtrl::Create(canvas, DailyRewardCtrl::Style::Popup);
  FirstReward* first = FirstReward::Create(canvas);
  NewBieUI* guide = NewBieUI::Create(canvas);
  CompRef<MainMenu> m(menu);
  if (daily) {
    menu->dailyTaskObj = daily->gameObject()->ref();
    menu->dailyCtrlObj = daily;
    BindClick(daily->closeBtn.get(), [m] {
      if (MainMenu* mm = m.get()) mm->OnClikCloseDailyTask();
    });
  }
  if (first) menu->firstRewardObj = first->gameObject()->ref();
  if (guide)
    BindClick(guide->closeBtn.get(), [m] {
      if (MainMenu* mm = m.get()) mm->OnCloseNewBieObj();
    });

  Toast::Create(nullptr);
  ScreenFader::Create();
  DialogController::Create(nullptr);
}

void RegisterHomeScene() {
  LinkGameScene();
  LinkHomePromotion();
  auto& reg = SceneManager::GlobalRegistry();
  bool listed = false;
  for (const auto& e : reg) listed = listed || e.name == kSceneName;
  if (!listed) reg.insert(reg.begin(), {kSceneName, kBuildIndex, [] { BuildHomeScene(); }});
  // An engine made before this call copied the list already: tell it as well.
  if (Engine* e = Engine::currentOrNull(); e && !e->scenes().Has(kSceneName))
    e->scenes().Register(kSceneName, kBuildIndex, [] { BuildHomeScene(); });
}

namespace {
// Registers the scene when the program starts, as an editor's build list would.
struct Registrar {
  Registrar() { RegisterHomeScene(); }
} registrar;
}  // namespace

}  // namespace scenes
