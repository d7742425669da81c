/*
 * Builds the lucky-draw scene and hooks it into the rest of the game. At program start the
 * registrar stores callbacks in the shared link tables, through which the bootstrap, home menu and
 * game reach the lucky draw, and lists the scene's builder. The builder runs later, on each load,
 * and sets up the bootstrap if absent, then camera, resources, sounds and menu.
 */
#include "scenes/LuckyDrawScene.h"

#include "core/GameLinks.h"
#include "core/SoundManager.h"
#include "engine/AudioClip.h"
#include "engine/Engine.h"
#include "engine/Sprite.h"
#include "engine/SceneManager.h"
#include "home/HomeLinks.h"
#include "luckydraw/GGKPanel.h"
#include "luckydraw/LDData.h"
#include "luckydraw/LuckyDrawCtrl.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "luckydraw/LuckyDrawView.h"
#include "services/GameMain.h"
#include "shell/Toast.h"

using namespace engine;

namespace scenes {

namespace {

constexpr const char* kSceneName = "LuckyDrawScene";
constexpr int kBuildIndex = 2;

void LinkLuckyDraw() {
  GameMain::links().ldInitData = [] { LDDataCtrl::InitData(); };
  GameMain::links().ldCheckRefreshDay = [] { LDDataCtrl::CheckRefreshDay(); };
  auto& home = HomeLinks::Get();
  home.getRandomGameType = [] {
    // A draw can be asked for before the data has been set up, so it is initialised here on
    // demand.
    if (!LDDataCtrl::bInit) LDDataCtrl::InitData();
    return LuckyDrawCtrl::Instance().GetRandomGameType();
  };
  auto& game = GameLinks::Get();
  game.prepareLuckyDrawFromGame = [] { LuckyDrawMenu::sDeafultPage = 0; };
  game.prepareHomeFromGame = [] {
    // Only a negative value is replaced; a page already chosen, 0 or above, is kept.
    if (LuckyDrawMenu::sFirstShow < 0) LuckyDrawMenu::sFirstShow = 0;
  };
}

}  // namespace

void BuildLuckyDrawScene() {
  if (!GameMain::s_Instance) GameObject::Create("GameMain")->AddComponent<GameMain>();
  SoundManager::Create();
  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 5;
  cam->backgroundColor = Color::RGB(40, 26, 92);
  // The lucky draw is a room of the home menu: the home tune plays on through it.
  camObj->AddComponent<SceneMusic>()->track = AudioClip::Load("sound/music_home");
  GameObject::Create("LDResCtrl")->AddComponent<LDResCtrl>();
  BuildLuckyDrawSounds();

  LuckyDrawMenu* menu = BuildLuckyDrawMenu();
  Toast::Create(nullptr);
  // Activated last, when the resources, sounds and toast are in place.
  menu->gameObject()->SetActive(true);
}

void RegisterLuckyDrawScene() {
  LinkLuckyDraw();
  auto& reg = SceneManager::GlobalRegistry();
  bool listed = false;
  for (const auto& e : reg) listed = listed || e.name == kSceneName;
  if (!listed) reg.push_back({kSceneName, kBuildIndex, [] { BuildLuckyDrawScene(); }});
  // An engine that already exists is told directly, unless it knows the name; the list entry above
  // serves engines made later.
  if (Engine* e = Engine::currentOrNull(); e && !e->scenes().Has(kSceneName))
    e->scenes().Register(kSceneName, kBuildIndex, [] { BuildLuckyDrawScene(); });
}

namespace {
// Registers during static initialisation; a later call adds no second entry, as the name is
// checked first.
struct Registrar {
  Registrar() { RegisterLuckyDrawScene(); }
} registrar;
}  // namespace

}  // namespace scenes
