/*
 * Turns the first knife contact of a rim item into its effect, counts up the money label and
 * builds the item templates. A contact goes through OnTriggerEnter2D to BeginHit, which marks the
 * item as hit, and then to the kind's OnHit, which reports to the target or the game manager,
 * detaches the item and plays effects. The detached item stays alive, unseen, for a few seconds
 * because its effects are its children. Bombs have a second way in, a delayed routine that shares
 * the same mark, so an item goes off once. The templates leave the partner circle unset;
 * SetPartnerCircle has to supply it, or a hit does nothing to the target.
 */
#include "core/Items.h"

#include <cmath>
#include <cstdio>

#include "core/Circle.h"
#include "core/EffectTable.h"
#include "core/GameManager.h"
#include "core/GamePlayManager.h"
#include "core/SoundManager.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Particles.h"
#include "engine/ProcessState.h"
#include "engine/Texture.h"
#include "rewards/RewardCtrl.h"
#include "services/GameMain.h"

using namespace engine;

void CircleItem::Awake() {
  if (!rb) {
    if (auto* body = gameObject()->GetComponentInChildren<Rigidbody2D>(true)) rb = body;
  }
  if (Rigidbody2D* body = rb.get()) body->SetBodyType(RigidbodyType2D::Kinematic);
  bHit = false;
}

void CircleItem::SetPartnerCircle(Circle* c) { parentCircle = c; }

void CircleItem::OnTriggerEnter2D(Collider2D* other) {
  // A knife carries two colliders, blade and handle, so one throw can touch the item twice; bHit
  // lets only the first contact through.
  if (bHit || !other || !other->gameObject() || other->gameObject()->tag() != "Knife") return;
  BeginHit();
  OnHit();
}

void CircleItem::BeginHit() {
  bHit = true;
  if (SoundManager::instance) SoundManager::instance->PlaySingle(appleHitSfx, 1.0f);
}

// Switches off the item's own collider and picture, not the whole object, so that effects added
// under it afterwards still show.
void CircleItem::Detach() {
  transform().SetParent(static_cast<Transform*>(nullptr), true);
  if (BoxCollider2D* b = box.get()) b->SetEnabled(false);
  if (SpriteRenderer* sr = Sprite.get()) sr->SetEnabled(false);
}

GameObject* CircleItem::PlayEffect(const ObjectTemplate& fx) {
  GameObject* o = InstantiateTemplate(fx, gameObject());
  if (o) {
    o->transform().SetLocalPosition({0, 0});
    o->transform().SetLocalScale({1, 1});
    o->transform().SetLocalRotation(0);
  }
  return o;
}

void Apple::OnHit() {
  if (Circle* c = parentCircle.get()) c->AddMoney();
  Detach();
  // The mode is read at the moment of the hit, so it decides the splash and whether an apple is
  // counted, whichever template built the item.
  if (GameMain::IsAppleModel()) {
    if (GameObject* fx = PlayEffect(splatApple))
      if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->Play();
    GameManager::SetApple(GameManager::Apple() + 1);
  } else if (!splatAppleList.empty()) {
    PlayEffect(splatAppleList[0]);
  }
  GameObject::Destroy(gameObject(), 3.f);
}

void BombItem::OnHit() {
  // Read before GoOff detaches the bomb: the local rotation is the bomb's place on the target only
  // while it is still the target's child.
  float angle = Mathf::Repeat360(transform().localRotation());
  GoOff(angle);
}

void BombItem::GoOff(float localAngle) {
  Circle* c = parentCircle.get();
  Detach();
  PlayEffect(bombEffect);
  if (c) c->RelaseKnifeByBomb2(localAngle);
  GameObject::Destroy(gameObject(), 3.f);
}

void BombItem::OnBombByBomb() { StartCoroutine(OnDelayBombByBomb()); }

Routine BombItem::OnDelayBombByBomb() {
  co_await Wait(0.2f);
  // A knife, or another blast's routine, may have set the bomb off during the wait; going on would
  // release the knives twice.
  if (bHit) co_return;
  // Set off by the blast, not by a knife: the same sequence without the contact.
  float angle = Mathf::Repeat360(transform().localRotation());
  BeginHit();
  GoOff(angle);
}

ObjRef FreezeItem::s_SnowEffect;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("FreezeItem", [] {
  FreezeItem::s_SnowEffect = {};
});
}  // namespace

void FreezeItem::OnHit() {
  if (Circle* c = parentCircle.get()) c->OnFreezeEffect(gameObject());
  Detach();
  if (GamePlayManager* gm = GamePlayManager::instance) {
    gm->ShowSnowEffect(true);
    gm->DelayCloseSnowEffect();
  }
  PlayEffect(bombEffect);
  if (GameObject* snow = PlayEffect(snowEffect)) s_SnowEffect = snow->ref();
  // The snow is a child of this item and goes with it, so this delay also limits how long the snow
  // can last.
  GameObject::Destroy(gameObject(), 5.f);
}

void ShakeKnifeItem::OnHit() {
  if (Circle* c = parentCircle.get()) c->OnShakeKnifeEffect(gameObject());
  Detach();
  PlayEffect(bombEffect);
  GameObject::Destroy(gameObject(), 3.f);
}

void HPItem::OnHit() {
  Detach();
  PlayEffect(heartBombEffect);
  StartCoroutine(HeartFlight());
  GameObject::Destroy(gameObject(), 3.f);
}

// Grants the life at once; the flying heart is only show. The heart is a child of the item, which
// is destroyed 3 s after the hit, so the flight has to be over by then.
Routine HPItem::HeartFlight() {
  GamePlayManager* gm = GamePlayManager::instance;
  if (!gm) co_return;
  // The slot of the heart being gained (the third one when the lives are full already).
  int n = std::min(2, gm->gameLife);
  // n was taken before this call: with gameLife 1 it is 1, the second slot.
  gm->OnAddLife();
  co_await Wait(0.5f);
  // The manager may have gone during the wait, so it is fetched again, as it is after each frame
  // of the flight.
  gm = GamePlayManager::instance;
  if (!gm || n < 0 || size_t(n) >= gm->lifeTargets.size()) co_return;
  GameObject* heart = PlayEffect(hearMoveEffect);
  if (!heart) co_return;
  ObjRef heartRef = heart->ref();
  for (;;) {
    GameObject* target = gm->lifeTargets[size_t(n)].get();
    GameObject* h = heartRef.get();
    if (!target || !h) co_return;
    Vec2 goal = target->transform().position();
    Vec2 pos = h->transform().position();
    // Each frame covers a tenth of the remaining way, which never quite arrives, so the last 0.2
    // units are a snap. From 5 units away that takes 31 frames, about half a second at 60 frames a
    // second.
    if (Vec2::Distance(pos, goal) > 0.2f) {
      h->transform().SetPosition(Vec2::Lerp(pos, goal, 0.1f));
      co_await NextFrame();
      gm = GamePlayManager::instance;
      if (!gm) co_return;
      continue;
    }
    h->transform().SetPosition(goal);
    // The target object is switched on at the landing and off again 0.6 s later, just before the
    // hearts are updated.
    target->SetActive(true);
    co_await Wait(0.6f);
    if (GameObject* t = gm->lifeTargets[size_t(n)].get()) t->SetActive(false);
    if (GamePlayManager::instance) GamePlayManager::instance->UpdateLife();
    co_return;
  }
}

void CircleMoney::Start() { moneyValue = 0; }

// Shows x without counting. Setting both values also ends a running count-up, whose loop goes on
// only while lastMoney is below moneyValue.
void CircleMoney::UpdateUI(float x) {
  moneyValue = x;
  lastMoney = x;
  if (Text* t = moneyText.get()) t->SetText(RewardCtrl::GetMoneyFlag() + GetMoneyStr(x));
}

void CircleMoney::AddMoney(float x) {
  lastMoney = moneyValue;
  moneyValue += x;
  // A new gain continues from the last target; the count-up of the previous one is done with.
  StopCoroutine(countUp_);
  countUp_ = StartCoroutine(CountUp());
}

// Covers the gain in about ten steps of 0.03 s: from 2.00 to 2.50 the step is 0.05 and the count
// takes some 0.3 s. The min keeps rounding from carrying the label past the target. With a gain of
// zero or less the loop does not run and the label stays as it was.
Routine CircleMoney::CountUp() {
  float step = (moneyValue - lastMoney) / 10.f;
  std::string flag = RewardCtrl::GetMoneyFlag();
  while (lastMoney < moneyValue) {
    lastMoney = std::min(moneyValue, lastMoney + step);
    if (Text* t = moneyText.get()) t->SetText(flag + " " + GetMoneyStr(lastMoney));
    co_await Wait(0.03f);
  }
}

void CircleMoney::Clear() {
  moneyValue = 0;
  lastMoney = 0;
}

// Larger amounts get fewer decimals: 1234.5 gives "1235", 150.25 gives "150.3" and 12.5 gives
// "12.50". Amounts below 0.0099 get three, so 0.004 does not show as "0.00"; zero and negative
// amounts keep two. The choice is made before rounding, so 99.996 becomes "100.00".
std::string CircleMoney::GetMoneyStr(float v) {
  int decimals = 2;
  if (v > 999) decimals = 0;
  else if (v > 99) decimals = 1;
  else if (v > 9) decimals = 2;
  else if (v > 0 && v < 0.0099f) decimals = 3;
  // Halves round away from zero, as the shown amounts always have.
  double scale = std::pow(10.0, decimals);
  double rounded = std::round(double(v) * scale) / scale;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
  return buf;
}

namespace Items {

namespace {

// Builds what all kinds share and returns the component, so that the caller can add its own
// effects. T must derive from CircleItem. The box is a trigger: it reports the knife without
// stopping it on its way to the wood.
template <class T>
T* MakeItem(GameObject* parent, const std::string& name, const std::string& tag, const std::string& art,
            const std::string& sfx) {
  GameObject* obj = GameObject::Create(name, parent);
  obj->SetTag(tag);
  auto* sr = obj->AddComponent<SpriteRenderer>(Assets::LoadSprite(art));
  sr->SetSortingLayerName("Item");
  auto* rb = obj->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
  auto* box = obj->AddComponent<BoxCollider2D>(Vec2{0.72f, 0.72f});
  box->SetIsTrigger(true);
  T* item = obj->AddComponent<T>();
  item->Sprite = sr;
  item->rb = rb;
  item->box = box;
  item->appleHitSfx = AudioClip::Load(sfx);
  return item;
}

}  // namespace

// The returned function builds a new item under the given parent at each call. Both splashes are
// filled in because Apple::OnHit picks one by mode.
ObjectTemplate MoneyPiece() {
  return [](GameObject* parent) {
    Apple* a = MakeItem<Apple>(parent, "Apple", "Apple", "item/money", "sound/money");
    a->splatAppleList.push_back(Effects::MoneySplash());
    a->splatApple = Effects::AppleSplash();
    return a->gameObject();
  };
}

ObjectTemplate RealApple() {
  return [](GameObject* parent) {
    Apple* a = MakeItem<Apple>(parent, "Apple", "Apple", "item/apple", "sound/apple_hit");
    a->splatApple = Effects::AppleSplash();
    a->splatAppleList.push_back(Effects::MoneySplash());
    return a->gameObject();
  };
}

ObjectTemplate Bomb() {
  return [](GameObject* parent) {
    BombItem* b = MakeItem<BombItem>(parent, "BombItem", "BombItem", "item/bomb", "sound/bomb");
    b->bombEffect = Effects::BombBlast();
    return b->gameObject();
  };
}

ObjectTemplate Freeze() {
  return [](GameObject* parent) {
    FreezeItem* f = MakeItem<FreezeItem>(parent, "FreezeItem", "FreezeItem", "item/freeze", "sound/freeze");
    f->bombEffect = Effects::FreezeBurst();
    f->snowEffect = Effects::SnowFall();
    return f->gameObject();
  };
}

ObjectTemplate ShakeKnife() {
  return [](GameObject* parent) {
    ShakeKnifeItem* s = MakeItem<ShakeKnifeItem>(parent, "ShakeKnifeItem", "ShakeKnifeItem", "item/shake", "sound/shake");
    s->bombEffect = Effects::ShakeBurst();
    return s->gameObject();
  };
}

ObjectTemplate HP() {
  return [](GameObject* parent) {
    HPItem* h = MakeItem<HPItem>(parent, "HPItem", "HPItem", "item/hp", "sound/hp");
    h->heartBombEffect = Effects::HeartBurst();
    // This is the heart that HeartFlight moves to the life slot; the burst above plays at the item
    // itself.
    h->hearMoveEffect = Effects::HeartMove();
    return h->gameObject();
  };
}

}  // namespace Items
