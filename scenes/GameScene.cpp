#include "scenes/GameScene.h"

#include "scenes/PromoLinks.h"

#include <algorithm>
#include <cmath>

#include "core/BGCtrl.h"
#include "core/EffectTable.h"
#include "core/GameManager.h"
#include "core/GamePlayManager.h"
#include "core/GamePlayView.h"
#include "core/GeneralFunction.h"
#include "core/Items.h"
#include "core/Knife.h"
#include "core/LevelData.h"
#include "core/RandomKnife.h"
#include "core/SoundManager.h"
#include "engine/Animator.h"
#include "engine/AudioClip.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Tween.h"
#include "engine/UI.h"
#include "shell/CanvasHelper.h"
#include "shell/Toast.h"

using namespace engine;

namespace scenes {

namespace {

// World layout (camera orthographic size 5: the view is 10 units tall). The knife waits near the
// bottom; the target's point (core::kCirclePoint) is where the panels expect it.
constexpr Vec2 kKnifePoint{0, -3.3f};

// Places a world object at the point under a UI element each frame, so world effects can fly to
// HUD pieces whatever the screen's shape.
class FollowUI : public Component {
 public:
  CompRef<RectTransform> target;
 protected:
  void LateUpdate() override {
    RectTransform* rt = target.get();
    Camera* cam = Camera::main();
    if (!rt || !cam) return;
    transform().SetPosition(cam->ScreenToWorldPoint(rt->screenPosition()));
  }
};

// Keeps a world sprite covering the camera's view (backgrounds).
class CoverView : public Component {
 public:
  float extra = 1.0f;  // multiple of the covering scale
 protected:
  void Start() override { Fit(); }
  void LateUpdate() override { Fit(); }
 private:
  void Fit() {
    Camera* cam = Camera::main();
    auto* sr = GetComponent<SpriteRenderer>();
    if (!cam || !sr || !sr->sprite) return;
    Rect view = cam->viewRect();
    Vec2 sz = sr->sprite->sizeUnits();
    if (sz.x <= 0 || sz.y <= 0) return;
    float s = std::max(view.w / sz.x, view.h / sz.y) * extra;
    transform().SetLocalScale({s, s});
  }
};

GameObject* WorldSprite(const std::string& name, const std::string& art, const std::string& layer, int order,
                        GameObject* parent = nullptr) {
  GameObject* o = GameObject::Create(name, parent);
  auto* sr = o->AddComponent<SpriteRenderer>(Assets::LoadSprite(art));
  sr->SetSortingLayerName(layer);
  sr->sortingOrder = order;
  return o;
}

}  // namespace

void BuildGameScene() {
  // Process-wide pieces made by the first scene that has them.
  SoundManager::Create();
  EffectTable::Create();

  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 5;
  cam->backgroundColor = Color::RGB(20, 14, 40);

  // Backgrounds: the stage picture, a faint copy of it turning slowly behind the target, and the
  // frozen look shown while a freeze lasts.
  GameObject* bg = WorldSprite("backGroundObj", "bg/bg_normal", "Background", 0);
  bg->AddComponent<CoverView>();
  core::AttachBackground(bg, "bg/bg_normal", "bg/bg_boss");
  GameObject* bg2 = WorldSprite("backGroundObj2", "bg/bg_normal", "Background", 1);
  bg2->transform().SetPosition(core::kCirclePoint);
  bg2->GetComponent<SpriteRenderer>()->color = Color(1, 1, 1, 0.22f);
  bg2->AddComponent<CoverView>()->extra = 1.6f;
  core::AttachBackground(bg2, "bg/bg_normal", "bg/bg_boss");
  Tweens::Rotate(bg2, 360, 90).SetEase(Ease::Linear).SetLoops(-1);
  GameObject* frozen = WorldSprite("frozenBackGroundObj", "bg/bg_frozen", "Background", 2);
  frozen->AddComponent<CoverView>();
  {
    auto ctl = std::make_shared<AnimatorController>();
    AnimationClip clip("Props_frozen", 0.4f);
    clip.Curve(AnimProperty::Alpha, {{0, 0}, {0.4f, 1}});
    ctl->AddState("Props_frozen", clip);
    frozen->AddComponent<Animator>(ctl);
  }
  frozen->SetActive(false);

  GameObject* circlePoint = GameObject::Create("circleSpawnPoint");
  circlePoint->transform().SetPosition(core::kCirclePoint);
  GameObject* knifePoint = GameObject::Create("KnifeSpawnPoint");
  knifePoint->transform().SetPosition(kKnifePoint);

  GameObject* canvas = UI::CreateCanvas("Canvas", 0, 0);
  CanvasHelper::Attach(canvas);
  GameObject* popups = UI::CreateCanvas("PopupCanvas", 10, 0);
  CanvasHelper::Attach(popups);
  GeneralFunction::Create(canvas);
  Toast::Create(nullptr);

  GameObject* ctrl = GameObject::Create("GamePlayManager");
  // The controller's editor values are set before it wakes, as a loaded scene would have them.
  ctrl->SetActive(false);
  auto* gm = ctrl->AddComponent<GamePlayManager>();
  gm->levelData = LevelData::Default();
  gm->circleSpawnPoint = circlePoint->ref();
  gm->KnifeSpawnPoint = knifePoint->ref();
  gm->knifeTemplate = KnifeTemplate::Default();
  gm->AppleTemplate = Items::MoneyPiece();
  gm->BombItemTemplate = Items::Bomb();
  gm->ShakeKnifeItemTemplate = Items::ShakeKnife();
  gm->FreezeItemTemplate = Items::Freeze();
  gm->HPItemTemplate = Items::HP();
  gm->backGroundObj = bg->ref();
  gm->backGroundObj2 = bg2->ref();
  gm->frozenBackGroundObj = frozen->ref();
  gm->bossFightStartSounds = {AudioClip::Load("sound/boss_start")};
  gm->bossFightEndSounds = {AudioClip::Load("sound/boss_end")};
  gm->stageMusic = AudioClip::Load("sound/music_stage");
  gm->bossMusic = AudioClip::Load("sound/music_boss");
  core::BuildHud(gm, canvas);
  core::BuildContinue(gm, popups);
  core::BuildGameOver(gm, popups);
  gm->randomKnifeObj = RandomKnife::Create(popups);

  // Where a gained heart flies to: the top bar's heart slots.
  if (GeneralFunction* bar = GeneralFunction::intance) {
    for (size_t i = 0; i < bar->lifeImage.size(); ++i) {
      GameObject* follower = GameObject::Create("lifeSlot" + std::to_string(i));
      if (Image* img = bar->lifeImage[i].get())
        if (auto* rt = img->GetComponent<RectTransform>()) follower->AddComponent<FollowUI>()->target = rt;
      GameObject* slot = WorldSprite("lifeTarget" + std::to_string(i), "ui/heart_full", "Foreground", 5, follower);
      slot->transform().SetLocalScale({0.6f, 0.6f});
      slot->SetActive(false);
      gm->lifeTargets.push_back(slot->ref());
    }
  }
  ctrl->SetActive(true);
}

void RegisterGameScene() {
  LinkGameOverPromotion();
  auto& reg = SceneManager::GlobalRegistry();
  bool listed = false;
  for (const auto& e : reg) listed = listed || e.name == "GameScene";
  if (!listed) reg.push_back({"GameScene", 1, [] { BuildGameScene(); }});
  // An engine made before this call copied the list already: tell it as well.
  if (Engine* e = Engine::currentOrNull(); e && !e->scenes().Has("GameScene"))
    e->scenes().Register("GameScene", 1, [] { BuildGameScene(); });
}

namespace {
// Registers the scene when the program starts, as an editor's build list would.
struct Registrar {
  Registrar() { RegisterGameScene(); }
} registrar;
}  // namespace

}  // namespace scenes
