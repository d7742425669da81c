#include "core/Knife.h"

#include <map>

#include "core/Circle.h"
#include "core/GameManager.h"
#include "core/GamePlayManager.h"
#include "core/HitFeedback.h"
#include "core/SoundManager.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "engine/Texture.h"
#include "engine/Tween.h"

using namespace engine;

namespace {

// The knife art is 70 x 260 px with the blade up. Its pivot sits where the blade enters the wood
// (62 % up from the handle's end), so a knife stuck in the rim shows the handle and a little of
// the blade, and the rest of the blade hides under the wood.
constexpr float kPivotY = 0.62f;
// Collider boxes in the knife's local units (1 unit = 100 art px), measured from the pivot: the
// blade's visible part, whose top edge is the pivot (so a thrown knife stops with its pivot on
// the rim, exactly where a placed knife stands), and the guard with the handle.
constexpr Vec2 kBladeSize{0.22f, 0.40f}, kBladeOffset{0, -0.20f};
constexpr Vec2 kHandleSize{0.30f, 1.10f}, kHandleOffset{0, -0.95f};

std::shared_ptr<const KnifeTemplate> MakeTemplate(int art) {
  auto t = std::make_shared<KnifeTemplate>();
  t->artIndex = art;
  t->sprite = "knife/knife_" + std::to_string(art);
  t->icon = "knife/knife_icon_" + std::to_string(art);
  return t;
}

std::shared_ptr<Sprite> KnifeSprite(const std::string& name) {
  // One sprite per art name with the knife's pivot, shared by every knife of that skin.
  static std::map<std::string, std::shared_ptr<Sprite>> cache;
  auto& s = cache[name];
  if (!s || s->texture != Assets::LoadTexture(name)) {
    auto tex = Assets::LoadTexture(name);
    s = Sprite::Create(tex, Rect{0, 0, float(tex->width()), float(tex->height())}, {0.5f, kPivotY});
    s->name = name;
  }
  return s;
}

}  // namespace

GameObject* KnifeTemplate::Instantiate(GameObject* parent) const {
  GameObject* obj = GameObject::Create("Knife", parent);
  obj->SetTag("Knife");
  auto* sr = obj->AddComponent<SpriteRenderer>(KnifeSprite(sprite));
  sr->SetSortingLayerName("Target");
  sr->sortingOrder = 9;  // under the wood, so the part of the blade in the target is hidden
  auto* rb = obj->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
  rb->SetFreezeRotation(true);
  rb->SetContinuous(true);
  auto* blade = obj->AddComponent<BoxCollider2D>(kBladeSize);
  blade->SetOffset(kBladeOffset);
  blade->SetFriction(0);
  auto* handle = obj->AddComponent<BoxCollider2D>(kHandleSize);
  handle->SetOffset(kHandleOffset);
  handle->SetFriction(0);
  // A waiting knife touches nothing; the throw switches its colliders on.
  blade->SetEnabled(false);
  handle->SetEnabled(false);
  auto* k = obj->AddComponent<Knife>();
  k->speed = speed;
  k->spriteRenderer = sr;
  k->colliders[0] = blade;
  k->colliders[1] = handle;
  k->knifeHitsfx = AudioClip::Load("sound/knife_clash");
  k->ThrowKnifeSfx = AudioClip::Load("sound/throw");
  return obj;
}

std::shared_ptr<const KnifeTemplate> KnifeTemplate::Default() {
  static auto t = MakeTemplate(0);
  return t;
}

std::shared_ptr<const KnifeTemplate> KnifeTemplate::Shop(int index) {
  static std::vector<std::shared_ptr<const KnifeTemplate>> list = [] {
    std::vector<std::shared_ptr<const KnifeTemplate>> v;
    for (int i = 0; i < kShopCount; ++i) v.push_back(MakeTemplate(i + 1));
    return v;
  }();
  if (index < 0 || index >= kShopCount) {
    Log::warn("knife skin", index, "does not exist; the default knife is used");
    return Default();
  }
  return list[size_t(index)];
}

void Knife::Awake() {
  if (!rb) {
    if (auto* body = gameObject()->GetComponentInChildren<Rigidbody2D>(true)) rb = body;
  }
  if (Rigidbody2D* body = rb.get()) body->SetBodyType(RigidbodyType2D::Kinematic);
  if (staticSpr)
    if (SpriteRenderer* sr = spriteRenderer.get()) sr->sprite = staticSpr;
}

void Knife::SetCollidersEnabled(bool on) {
  for (auto& c : colliders)
    if (BoxCollider2D* box = c.get()) box->SetEnabled(on);
}

void Knife::ThrowKnife() {
  if (isFire || GameManager::isGameOver) return;
  isFire = true;
  SetCollidersEnabled(true);
  if (moveSpr)
    if (SpriteRenderer* sr = spriteRenderer.get()) sr->sprite = moveSpr;
  if (Rigidbody2D* body = rb.get()) {
    body->SetBodyType(RigidbodyType2D::Dynamic);
    body->AddForce({0, speed}, ForceMode2D::Impulse);
  }
  if (SoundManager::instance) SoundManager::instance->PlaySingle(ThrowKnifeSfx, 1.0f);
}

void Knife::DestroyMe() {
  GameObject* self = gameObject();
  Tweens::Fade(self, 0, 1.0f).OnComplete([ref = self->ref()] {
    if (GameObject* o = ref.get()) GameObject::Destroy(o);
  });
}

void Knife::OnCollisionEnter2D(const Collision2D& c) {
  if (isHitted || GameManager::isGameOver) return;
  if (c.tag == "Knife") {
    Knife* other = c.gameObject ? c.gameObject->GetComponent<Knife>() : nullptr;
    if (!isFire || !other || !other->isFire) return;
    // Bounced off a knife already in the target: it drops away and costs a life.
    isHitted = true;
    SetCollidersEnabled(false);
    if (SoundManager* sm = SoundManager::instance) {
      sm->PlaySingle(knifeHitsfx, 1.0f);
      sm->playVibrate();
    }
    if (Rigidbody2D* body = rb.get()) {
      body->SetFreezeRotation(false);
      body->SetVelocity({0, 0});
      body->SetAngularVelocity(Random::RangeFloat(20.f, 50.f) * 25.f);
      body->AddForce({Random::RangeFloat(-5.f, 5.f), -30.f}, ForceMode2D::Impulse);
    }
    DestroyMe();
    if (HitFeedback* feel = HitFeedback::Get()) feel->Clash(spriteRenderer.get());
    Invoke([] {
      Log::print("Game  Over from Knife");
      if (GamePlayManager::instance) GamePlayManager::instance->GameOver();
    }, 0.5f);
    return;
  }
  if (c.tag == "Wood") {
    if (Circle* circle = c.gameObject ? c.gameObject->GetComponent<Circle>() : nullptr) circle->OnKnifeHit(this);
  }
}

KnifeCounter* KnifeCounter::intance = nullptr;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("KnifeCounter", [] {
  KnifeCounter::intance = nullptr;
});
}  // namespace

void KnifeCounter::Awake() {
  Log::print("KnifeCounter.intance awake");
  if (intance && intance != this) {
    GameObject::Destroy(gameObject());
    return;
  }
  intance = this;
  iconList.clear();
}

void KnifeCounter::OnDestroy() {
  if (intance == this) intance = nullptr;
}

void KnifeCounter::setUpCounterAmount(int totalKnife) {
  for (auto& icon : iconList)
    if (Image* img = icon.get()) GameObject::Destroy(img->gameObject());
  iconList.clear();
  for (int i = 0; i < totalKnife; ++i) {
    GameObject* icon = UI::CreateElement("knifeIcon", gameObject(), iconSize, {0, iconSpacing * float(i)}, {0.5f, 0.f});
    if (auto* rt = icon->GetComponent<RectTransform>()) rt->pivot = {0.5f, 0.f};
    icon->transform().SetLocalRotation(iconTilt);
    auto* img = icon->AddComponent<Image>(activeSprite);
    img->raycastTarget = false;
    img->preserveAspect = true;
    iconList.push_back(img);
  }
}

void KnifeCounter::setHitedKnife(int val) {
  for (size_t i = 0; i < iconList.size(); ++i)
    if (Image* img = iconList[i].get()) img->sprite = int(i) < val ? deactiveSprite : activeSprite;
}
