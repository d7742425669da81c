/*
 * Runs one target from its creation to its burst. Create builds the object from a template and
 * hands over to Setup, which settles skin, turning and layout and places what sticks to the rim.
 * The turning then feeds itself: TurnLeg plays one leg, and its completion starts the next. Thrown
 * knives arrive at OnKnifeHit; the one that completes totalKnife sets bursting, which blocks new
 * legs, and starts RelaseAllKnife, which ends in NextLevel. leg_ mirrors the running tween for
 * PredictAngle, so code that kills the tweens must also clear leg_.active.
 */
#include "core/Circle.h"

#include <cmath>

#include "core/EffectTable.h"
#include "core/GameManager.h"
#include "core/GamePlayManager.h"
#include "core/HitFeedback.h"
#include "core/Items.h"
#include "core/Knife.h"
#include "core/SoundManager.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Particles.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "rewards/RewardCtrl.h"
#include "services/GameMain.h"

using namespace engine;

int Circle::type2RandomIndex = 0;
int Circle::s_ForceLevelIndex = -1;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("Circle", [] {
  Circle::type2RandomIndex = 0;
  Circle::s_ForceLevelIndex = -1;
});
}  // namespace

namespace {
constexpr int kWoodOrder = 10;  // sorting order of the wood in the "Target" layer

// Made without a parent, so the effect stays where the hit was and does not turn with the target.
void PlayHit(const ObjectTemplate& fx, Vec2 at) {
  if (GameObject* o = InstantiateTemplate(fx, nullptr)) o->transform().SetPosition(at);
}
}  // namespace

Circle* Circle::Create(const CircleTemplate& tpl, GameObject* parent) {
  GameObject* obj = GameObject::Create(tpl.name.empty() ? "Circle" : tpl.name, parent);
  obj->SetTag("Wood");
  auto sprite = Assets::LoadSprite(tpl.woodSprite);
  auto* sr = obj->AddComponent<SpriteRenderer>(sprite);
  sr->SetSortingLayerName("Target");
  sr->sortingOrder = kWoodOrder;
  auto* col = obj->AddComponent<CircleCollider2D>(tpl.radius);
  auto* c = obj->AddComponent<Circle>();
  c->spriteRenderer = sr;
  c->circleCollider = col;
  c->templateName = tpl.name;
  c->totalKnife = tpl.totalKnife;
  c->RandomRotation = tpl.RandomRotation;
  c->RandomLevels = tpl.RandomLevels;
  c->isBoss = tpl.isBoss;
  c->woodSprite = sprite;
  c->woodSpriteName = tpl.woodSprite;
  c->radius = tpl.radius;
  c->woodHitSfx = AudioClip::Load(tpl.woodHitSfx);
  c->LasthitSfx = AudioClip::Load(tpl.LasthitSfx);
  c->hitParticleArt = tpl.hitParticle;
  // Setup comes last because it reads the fields copied above: the boss flag, turning legs and
  // layouts, and the radius that RimPoint needs to place anything.
  c->Setup(tpl);
  return c;
}

// The order matters: a boss must take over its normal template's values before the turning starts
// and the layout is chosen, and the apples must be counted before their money types are fetched.
void Circle::Setup(const CircleTemplate& tpl) {
  GamePlayManager* gm = GamePlayManager::instance;
  EffectTable* fx = EffectTable::s_Instance;
  const int N = GameManager::Stage();
  stage = N;
  const bool appleModel = GameMain::IsAppleModel();

  // 1. The wood skin of the stage (a boss keeps its own look).
  circleSprIdx = LevelRules::WoodSkin(N);
  if (!isBoss && circleSprIdx != 0 && fx) {
    auto shared = circleSprIdx == 1 ? fx->WoodSpr2 : fx->WoodSpr3;
    if (shared) {
      woodSprite = shared;
      // Kept in step with the sprite: RelaseAllKnife passes this name to the splat effect, whose
      // pieces should match the wood on screen.
      woodSpriteName = circleSprIdx == 1 ? "wood/wood_1" : "wood/wood_2";
      if (SpriteRenderer* sr = spriteRenderer.get()) sr->sprite = shared;
    }
  }
  // 2. A boss plays the turning, layouts and knife count of the stage's own normal template.
  if (isBoss && LevelRules::IsBossStage(N) && gm && gm->levelData) {
    const auto& list = gm->levelData->circleTemplates;
    int idx = LevelRules::TemplateIndex(N);
    if (idx >= 0 && size_t(idx) < list.size()) {
      RandomRotation = list[size_t(idx)].RandomRotation;
      RandomLevels = list[size_t(idx)].RandomLevels;
      totalKnife = list[size_t(idx)].totalKnife;
    } else {
      Log::warn("Circle: no normal template", idx, "for boss stage", N, "; the boss keeps its own values");
    }
  }
  // 3. The shadow's holder lives next to the target, not under it, so it does not scale with it.
  GameObject* shadowObj = GameObject::Create("shadow", gameObject()->parentObject());
  shadow = shadowObj->ref();
  // 4. Start turning.
  if (!RandomRotation.empty()) PlayRotation();
  // 5. The stage's reward type.
  rewardType = 4;
  // Stage 51 and later skip this lookup and keep type 4.
  if (N <= 50) RewardCtrl::GetLevelReward(N, rewardType);
  // 6. The layout.
  currentLevelIndex = LevelRules::ChooseLevelIndex(N, rewardType, appleModel, int(RandomLevels.size()),
                                                   currentLevelIndex, type2RandomIndex);
  // A forced index overrides the choice above and is capped at the last layout: with 5 layouts,
  // forcing 9 gives 4. A negative value leaves the choice alone.
  if (s_ForceLevelIndex >= 0 && !RandomLevels.empty())
    currentLevelIndex = std::min(s_ForceLevelIndex, int(RandomLevels.size()) - 1);
  // The turning has already begun by now, so a target without layouts still turns, just bare.
  if (RandomLevels.empty()) {
    Log::warn("Circle:", templateName, "has no layout; nothing is placed on it");
    return;
  }
  const LevelVariation& lv = RandomLevels[size_t(currentLevelIndex)];
  if (!gm) {
    Log::warn("Circle: no game-scene controller; the layout is not placed");
    return;
  }
  // 7. Apples, all or none.
  appleCount = 0;
  if (Random::Global().value() < lv.applePosibility) {
    const ObjectTemplate& appleTpl = appleModel && fx ? fx->realAppleObj : gm->AppleTemplate;
    for (float a : lv.AppleAngles) {
      GameObject* o = InstantiateTemplate(appleTpl, gameObject());
      if (!o) continue;
      PlaceObject(o, a, 0.28f, -90.f);
      if (auto* item = o->GetComponent<CircleItem>()) item->SetPartnerCircle(this);
      appleList.push_back(o->ref());
    }
    appleCount = int(lv.AppleAngles.size());
  }
  // The money type of each apple, in hit order.
  typeList = RewardCtrl::GetStageMoneyTypes(N, rewardType, appleCount);
  // 8. Knives already stuck, then the items, each group with its own draw.
  if (gm->knifeTemplate) {
    for (float a : lv.KnifeAngles) {
      GameObject* o = gm->knifeTemplate->Instantiate(gameObject());
      PlaceObject(o, a, 0.f, 90.f);
      // A provisional size: UpdateKnifeScale below replaces it, unless one of the two scales it
      // divides is not positive.
      o->transform().SetLocalScale({0.3f, 0.3f});
      if (Knife* k = o->GetComponent<Knife>()) {
        // Marks the knife as already stuck. The autoplay bot counts a knife as an obstacle only if
        // this is set and its collider is enabled.
        k->isHitted = true;
        k->isFire = true;
        k->SetCollidersEnabled(true);
      }
      // Knives of the layout are listed here and thrown ones in hitedKnife; UpdateKnifeScale
      // resizes only this list.
      defaultKnife.push_back(o->ref());
    }
    UpdateKnifeScale();
  }
  // Each call takes one random draw, even when its angle list is empty. Changing the order of
  // these calls, or skipping one, changes what a seeded run gets.
  PlaceItems(lv.BombAngles, lv.bombPosibility, gm->BombItemTemplate, &bombItemList);
  PlaceItems(lv.ShakeKnifeAngles, lv.shakeKnifePosibility, gm->ShakeKnifeItemTemplate, &shakeKnifeItemList);
  PlaceItems(lv.HPAngle, lv.hpPosibility, gm->HPItemTemplate, &hpItemList);
  PlaceItems(lv.FreezeAngles, lv.freezePosibility, gm->FreezeItemTemplate, &freezeItemList);
  // 9. The money panel on the target, from zero.
  if (!appleModel) {
    if (GameObject* panel = gm->circleMoney.get() ? gm->circleMoney->gameObject() : nullptr) {
      panel->SetActive(true);
      if (auto* anim = panel->GetComponent<Animator>()) anim->SetEnabled(false);
      gm->circleMoney->UpdateUI(0);
    }
  }
  if (GameObject* e = gm->moneyEffect.get()) e->SetActive(false);
}

void Circle::PlaceItems(const std::vector<float>& angles, float chance, const ObjectTemplate& t,
                        std::vector<ObjRef>* list) {
  // One draw decides for the whole group: either the item is tried at every angle or at none.
  if (!(Random::Global().value() < chance)) return;
  for (float a : angles) {
    GameObject* o = InstantiateTemplate(t, gameObject());
    if (!o) continue;
    PlaceObject(o, a, 0.28f, -90.f);
    if (auto* item = o->GetComponent<CircleItem>()) item->SetPartnerCircle(this);
    list->push_back(o->ref());
  }
}

// With the target at its local origin, a radius of 1.5 and a gap of 0.28, angle 0 gives (1.78, 0)
// and angle 90 gives (0, -1.78).
Vec2 Circle::RimPoint(float theta, float gap) const {
  float r = theta * kDeg2Rad;
  // Angle 0 is the target's right, 90 its bottom: angles grow clockwise on screen.
  return transform().localPosition() + Vec2{std::cos(r), -std::sin(r)} * (radius + gap);
}

// The turn follows the angle so that objects keep facing the same way relative to the rim. With an
// offset of -90 an item at angle 0 is turned -90, its top pointing outwards; with 90 a knife there
// is turned 90, its top pointing at the centre.
GameObject* Circle::PlaceObject(GameObject* obj, float theta, float gap, float turnOffset) {
  obj->transform().SetParent(gameObject(), false);
  obj->transform().SetLocalPosition(RimPoint(theta, gap));
  obj->transform().SetLocalRotation(turnOffset - theta);
  return obj;
}

void Circle::SetLevel(int lv) {
  stage = lv;
  hitAppleCount = 0;
}

float Circle::currentAngle() const { return transform().localRotation(); }

// Plays the current entry as a turn relative to where the target stands, so a leg cut short leaves
// no jump: from 40 degrees an entry with z 180 ends at 220. The caller must have set
// currentRoationIndex to a valid entry.
void Circle::TurnLeg(float duration, bool frozen) {
  const RotationVariation& r = RandomRotation[size_t(currentRoationIndex)];
  float to = transform().localRotation() + r.z;
  GameObject* self = gameObject();
  // Recorded before the tween starts, because the update callback counts its ticks in leg_.
  leg_ = Leg{true, frozen, currentRoationIndex, transform().localRotation(), to, duration, 0};
  Tweens::Rotate(self, to, duration)
      .SetEase(r.curve)
      .OnUpdate([this] { ++leg_.ticks; })
      .OnComplete([this, frozen] {
        leg_.active = false;
        if (frozen) PlayFreezeRotation();
        else PlayRotation();
      });
  // The shadow is not a child of the target, so it needs its own tween with the same end, time and
  // curve to stay aligned.
  if (GameObject* s = shadow.get()) Tweens::Rotate(s, to, duration).SetEase(r.curve);
}

// Steps to the next entry and wraps: with 3 entries, index 2 is followed by 0. Once bursting is
// set it does nothing, and the chain of legs ends there.
void Circle::PlayRotation() {
  if (RandomRotation.empty() || bursting) return;
  currentRoationIndex = (currentRoationIndex + 1) % int(RandomRotation.size());
  TurnLeg(RandomRotation[size_t(currentRoationIndex)].time, false);
}

// Same entries in the same sequence, at twice the time and so half the speed: 180 degrees in 1.5 s
// becomes 180 in 3 s. The legs stay slow until FreezeTimer switches back to PlayRotation.
void Circle::PlayFreezeRotation() {
  if (RandomRotation.empty() || bursting) return;
  currentRoationIndex = (currentRoationIndex + 1) % int(RandomRotation.size());
  TurnLeg(RandomRotation[size_t(currentRoationIndex)].time * 2.f, true);
}

// Replays the coming frames on a copy of leg_, so the real turning is untouched. It assumes that
// the frame step stays as it is now and that no freeze begins or ends meanwhile. A count of 0
// returns the present angle.
float Circle::PredictAngle(int frames) const {
  float angle = transform().localRotation();
  if (RandomRotation.empty() || bursting || !leg_.active) return angle;
  const float dt = Time::unscaledDeltaTime() * Time::timeScale();
  Leg leg = leg_;
  for (int f = 0; f < frames; ++f) {
    if (!leg.active) {
      // The next leg starts where the last one ended and gets its first step a frame later.
      leg.index = (leg.index + 1) % int(RandomRotation.size());
      const RotationVariation& r = RandomRotation[size_t(leg.index)];
      leg.from = angle;
      leg.to = angle + r.z;
      leg.duration = r.time * (leg.frozen ? 2.f : 1.f);
      leg.ticks = 0;
      leg.active = true;
    }
    ++leg.ticks;
    float elapsed = float(leg.ticks) * dt;
    // Time past the end is dropped, not carried over. With a step of 0.02 and a duration of 0.05,
    // ticks 1 and 2 fall inside the leg, tick 3 (0.06) lands exactly on its end, and the next
    // frame is tick 1 of the next leg. The second test also keeps a zero duration out of the
    // division below.
    if (elapsed >= leg.duration || leg.duration <= 0) {
      angle = leg.to;
      leg.active = false;
      continue;
    }
    const RotationVariation& r = RandomRotation[size_t(leg.index)];
    angle = leg.from + (leg.to - leg.from) * r.curve.Evaluate(elapsed / leg.duration);
  }
  return angle;
}

// The knives are children of the target, so its scale is divided out: a wanted size of 0.6 on a
// target of scale 2 gives 0.3 locally.
void Circle::UpdateKnifeScale() {
  GamePlayManager* gm = GamePlayManager::instance;
  if (!gm || circleScale <= 0 || gm->normalknifeScale <= 0) return;
  float s = gm->normalknifeScale / circleScale;
  for (const ObjRef& k : defaultKnife)
    if (GameObject* o = k.get()) o->transform().SetLocalScale({s, s});
}

void Circle::CreateShadow() {
  GameObject* s = shadow.get();
  if (!s) return;
  auto* sr = s->GetComponent<SpriteRenderer>();
  // An existing renderer is reused, so calling this again refreshes the shadow instead of adding a
  // second renderer.
  if (!sr) sr = s->AddComponent<SpriteRenderer>();
  SpriteRenderer* mine = spriteRenderer.get();
  sr->sprite = mine ? mine->sprite : woodSprite;
  sr->SetSortingLayerName("Circle");
  sr->color = Color(0, 0, 0, 0.16f);
  s->transform().SetLocalPosition({shadowX, shadowY});
  s->transform().SetLocalScale({circleScale, circleScale});
  s->transform().SetLocalRotation(transform().localRotation());
}

void Circle::SetShadowShow(bool show) {
  if (GameObject* s = shadow.get()) s->SetActive(show);
}

// Picks the crack by progress. With totalKnife 8, a hitCount of 2 (0.25) takes the first, 3
// (0.375) the second and 6 (0.75) the third. A total of 0 counts as complete, which avoids
// dividing by zero.
void Circle::AddCrack() {
  EffectTable* fx = EffectTable::s_Instance;
  if (!fx || fx->crackObjList.size() < 3) return;
  float s = totalKnife > 0 ? float(hitCount()) / float(totalKnife) : 1.f;
  size_t idx = s > 0.7f ? 2 : (s > 0.3f ? 1 : 0);
  GameObject* crack = InstantiateTemplate(fx->crackObjList[idx], gameObject());
  if (!crack) return;
  craskList.push_back(crack->ref());
  float a = transform().localRotation();
  // Undoes the target's turn: at 90 degrees the local point is (-radius, 0), which the turn
  // carries to straight below the centre. The crack's own 180 - a adds up with the target's a to
  // 180 on screen at any angle.
  float rad = a * kDeg2Rad;
  crack->transform().SetLocalScale({1, 1});
  // The point of the rim that faces down right now, towards the thrower.
  crack->transform().SetLocalPosition(Vec2{std::sin(rad), std::cos(rad)} * -radius);
  crack->transform().SetLocalRotation(180.f - a);
}

// Handles a thrown knife reaching the wood: fixes it to the target, plays the effects, then
// decides whether the stage goes on or the target bursts.
void Circle::OnKnifeHit(Knife* k) {
  if (!k) return;
  if (Rigidbody2D* body = k->rb.get()) {
    // Physics has to let go of the knife first; otherwise gravity and its leftover speed would
    // pull it away from the target it now rides on.
    body->SetBodyType(RigidbodyType2D::Kinematic);
    body->SetVelocity({0, 0});
    body->SetAngularVelocity(0);
  }
  k->transform().SetParent(gameObject(), true);
  k->isHitted = true;
  hitedKnife.push_back(k);

  ObjectTemplate hit;
  if (!hitParticleArt.empty()) {
    // The lambda captures this local copy, so the template does not depend on the target staying
    // alive.
    std::string art = hitParticleArt;
    hit = [art](GameObject* parent) {
      GameObject* o = GameObject::Create("hitParticle", parent);
      auto* ps = o->AddComponent<ParticleSystem>();
      ps->sprite = Assets::LoadSprite(art);
      ps->burstCount = 8;
      ps->destroyWhenDone = true;
      return o;
    };
  } else if (EffectTable* fx = EffectTable::s_Instance) {
    // A boss without a burst effect of its own falls back to the normal one.
    hit = isBoss && fx->bossHitParticle ? fx->bossHitParticle : fx->hitParticle;
  }
  PlayHit(hit, k->transform().position());

  if (!isBoss) AddCrack();
  Tweens::LocalMoveY(gameObject(), 0.1f, 0.05f).SetLoops(2, LoopType::Yoyo);
  if (HitFeedback* feel = HitFeedback::Get()) {
    feel->Stick(spriteRenderer.get());
    if (isBoss) feel->BossHit(spriteRenderer.get());
  }

  SoundManager* sm = SoundManager::instance;
  if (hitCount() < totalKnife) {
    if (sm) sm->PlaySingle(woodHitSfx, 1.0f);
  } else if (!GameManager::isGameOver && !bursting) {
    OnLaunchMoney();
    // Set before the routine starts: a further hit then fails the test above and cannot end the
    // stage twice.
    bursting = true;
    StartCoroutine(RelaseAllKnife());
    if (sm) sm->PlaySingle(LasthitSfx, 1.0f);
  }
  GameManager::SetScore(GameManager::score() + 1);
}

// The counter moves on even when nothing is shown, for a super reward or past the end of the list.
// That keeps later apples paired with their own entries: if the second of three is a super reward,
// the third still reads index 2.
void Circle::AddMoney() {
  if (GameMain::IsAppleModel()) return;
  if (hitAppleCount < int(typeList.size())) {
    int t = typeList[size_t(hitAppleCount)];
    if (!RewardCtrl::IsSuperReward(t) && GamePlayManager::instance)
      GamePlayManager::instance->ShowGetMoneyEffect(RewardCtrl::GetMoneyValue(t));
  }
  ++hitAppleCount;
}

// Passes on how many apples were hit along with the types, since typeList covers all apples of the
// layout; with none hit, nothing is launched.
void Circle::OnLaunchMoney() {
  if (GameMain::IsAppleModel() || hitAppleCount <= 0) return;
  RewardCtrl::LaunchStageMoney(typeList, hitAppleCount);
}

// Throws one stuck knife off the target. c is the target's angle, which is added to the knife's
// local one to get its direction on screen.
void Circle::KnockOff(GameObject* obj, float c) {
  // Colliders go off first, so the falling knife no longer blocks a throw and the autoplay bot
  // stops counting it.
  if (Knife* k = obj->GetComponent<Knife>()) k->SetCollidersEnabled(false);
  Rigidbody2D* body = obj->GetComponentInChildren<Rigidbody2D>(true);
  if (body) {
    body->SetBodyType(RigidbodyType2D::Dynamic);
    body->SetGravityScale(2.5f);
    body->SetFreezeRotation(false);
  }
  float phi = (obj->transform().localRotation() + c) * kDeg2Rad;
  float s = Random::RangeFloat(5.f, 15.f);
  // The push runs against the knife's own up direction. An upright knife at the bottom has phi 0
  // and is pushed by (0, -s), straight down; at phi 90 the push is (s, 0), to the right.
  float sx = s * std::sin(phi);
  if (body) {
    // The spin takes the sign of the sideways push and reaches at most 20 * 35 = 700 either way.
    body->SetAngularVelocity((sx >= 0 ? Random::RangeFloat(0.f, 20.f) : Random::RangeFloat(-20.f, 0.f)) * 35.f);
    // Outwards along the knife's own axis, handle first.
    body->AddForce({sx, -s * std::cos(phi)}, ForceMode2D::Impulse);
  }
  if (auto* sr = obj->GetComponent<SpriteRenderer>()) sr->sortingOrder = kWoodOrder + 1;
  if (Knife* k = obj->GetComponent<Knife>()) k->DestroyMe();
}

void Circle::OnShakeKnifeEffect(GameObject*) { StartCoroutine(RelaseKnifeByBomb()); }

void Circle::RelaseKnifeByBomb2(float currentZ) { StartCoroutine(RelaseKnifeByBomb2Routine(currentZ)); }

Routine Circle::RelaseKnifeByBomb() {
  co_await Wait(0.02f);
  // Read after the wait, since the target may have turned on in the meantime.
  float c = currentAngle();
  // A copy of the child list, so the loop holds even if handling a child changes the original;
  // each entry is checked again before use.
  std::vector<ObjRef> kids = transform().children();
  for (const ObjRef& r : kids) {
    GameObject* o = r.get();
    if (o && o->tag() == "Knife") KnockOff(o, c);
  }
}

// Knocks off only the knives around one bomb, whose local turn is currentZ, and sets off other
// bombs in the same arc.
Routine Circle::RelaseKnifeByBomb2Routine(float currentZ) {
  co_await Wait(0.02f);
  float c = currentAngle();
  std::vector<ObjRef> kids = transform().children();
  for (const ObjRef& r : kids) {
    GameObject* o = r.get();
    if (!o) continue;
    // Plain differences of angles in [0, 360): knives whose rim point lies within 45 degrees of
    // the bomb's (a knife's angle differs from an item's at the same point by 180).
    float d = Mathf::Repeat360(o->transform().localRotation());
    if (o->tag() == "Knife") {
      // A bomb placed at angle 0 has turn -90, which gives f = 90, the turn of a knife at that
      // same point. A knife at angle 40 has turn 50, a difference of 40, and goes; one at 60 has
      // turn 30, a difference of 60, and stays. Adding 720 keeps the input to fmod positive for
      // such negative turns.
      float f = std::fmod(currentZ + 180.f + 720.f, 360.f);
      if (f - d >= -45.f && f - d <= 45.f) KnockOff(o, c);
    } else if (o->tag() == "BombItem") {
      // Bombs share the same turn offset, so no 180 is added here.
      float f = std::fmod(currentZ + 720.f, 360.f);
      if (f - d >= -45.f && f - d <= 45.f)
        if (auto* b = o->GetComponent<BombItem>()) b->OnBombByBomb();
    }
  }
}

// Cuts the current leg short and goes on with the next entry at half speed from the present angle.
void Circle::OnFreezeEffect(GameObject*) {
  frozenLegs = true;
  leg_.active = false;
  // Without this, the timer of an earlier freeze would end the new one early; a second freeze gets
  // its full 5 seconds.
  StopCoroutine(freezeTimer);
  freezeTimer = StartCoroutine(FreezeTimer());
  Tweens::Kill(gameObject());
  if (GameObject* s = shadow.get()) Tweens::Kill(s);
  PlayFreezeRotation();
}

Routine Circle::FreezeTimer() {
  co_await Wait(5.f);
  frozenLegs = false;
  leg_.active = false;
  // The slow tween must go before PlayRotation starts its own, or two tweens would turn the target
  // at once.
  Tweens::Kill(gameObject());
  if (GameObject* s = shadow.get()) Tweens::Kill(s);
  PlayRotation();
}

// The end of the stage: stops the turning, swaps the wood for its splat, lets everything on it
// fall, then waits before moving on to the next stage.
Routine Circle::RelaseAllKnife() {
  GamePlayManager* gm = GamePlayManager::instance;
  Tweens::Kill(gameObject());
  leg_.active = false;
  if (gm) {
    if (CircleMoney* m = gm->circleMoney.get()) m->gameObject()->SetActive(false);
    gm->PlayBigMoneyEffect();
  }
  if (EffectTable* fx = EffectTable::s_Instance) {
    const ObjectTemplate* splat = &fx->WoodSplatParticle;
    if (isBoss) splat = &fx->bossWoodSplatParticle;
    else if (circleSprIdx == 2) splat = &fx->WoodSplatParticle3;
    else if (circleSprIdx == 1) splat = &fx->WoodSplatParticle2;
    if (GameObject* o = InstantiateTemplate(*splat, nullptr)) {
      o->transform().SetPosition(transform().position());
      if (auto* w = o->GetComponent<WoodSplat>())
        w->Burst(woodSpriteName, transform().lossyScale().x, transform().rotation());
    }
  }
  for (const ObjRef& c : craskList)
    if (GameObject* o = c.get()) GameObject::Destroy(o);
  craskList.clear();
  if (GameObject* s = shadow.get()) GameObject::Destroy(s);
  // Only the picture is hidden. The object has to live on, as its children are still to be thrown
  // off and this routine runs on it.
  if (SpriteRenderer* sr = spriteRenderer.get()) sr->SetEnabled(false);

  co_await Wait(0.02f);

  std::vector<ObjRef> kids = transform().children();
  for (const ObjRef& r : kids) {
    GameObject* o = r.get();
    if (!o) continue;
    const std::string& tag = o->tag();
    bool knife = tag == "Knife";
    // Children with other tags are left as they are.
    bool item = tag == "BombItem" || tag == "FreezeItem" || tag == "ShakeKnifeItem" || tag == "HPItem" || tag == "Apple";
    if (!knife && !item) continue;
    Rigidbody2D* body = o->GetComponentInChildren<Rigidbody2D>(true);
    if (knife) {
      // Colliders go off before the push, so the falling pieces do not knock into each other or
      // meet a knife.
      if (Knife* k = o->GetComponent<Knife>()) k->SetCollidersEnabled(false);
    } else if (auto* it = o->GetComponent<CircleItem>()) {
      if (BoxCollider2D* b = it->box.get()) b->SetEnabled(false);
    }
    if (body) {
      body->SetBodyType(RigidbodyType2D::Dynamic);
      body->SetGravityScale(2.5f);
      body->SetFreezeRotation(false);
      body->SetAngularVelocity(Random::RangeFloat(-20.f, 20.f) * 35.f);
      // Knives scatter wider than items; both get an upward push of 3 to 10 before gravity takes
      // over.
      float x = knife ? Random::RangeFloat(-10.f, 10.f) : Random::RangeFloat(-6.f, 6.f);
      body->AddForce({x, Random::RangeFloat(3.f, 10.f)}, ForceMode2D::Impulse);
    }
    if (knife) {
      if (auto* sr = o->GetComponent<SpriteRenderer>()) sr->sortingOrder = kWoodOrder + 1;
      if (Knife* k = o->GetComponent<Knife>()) k->DestroyMe();
    } else if (auto* it = o->GetComponent<CircleItem>()) {
      if (SpriteRenderer* sr = it->Sprite.get()) sr->sortingOrder += 1;
    }
  }
  if (CircleCollider2D* col = circleCollider.get()) col->SetEnabled(false);

  // Fetched again because the controller may have gone during the wait; the same reason holds for
  // the check before NextLevel.
  gm = GamePlayManager::instance;
  // The stage change is held back longer when there is money to show.
  co_await Wait(gm && gm->GetHasMoney() > 0 ? 2.5f : 1.f);
  if (GamePlayManager::instance) GamePlayManager::instance->NextLevel();
}

void Circle::StartShake() {
  // A shake still running is stopped first, so two routines never move the target at once.
  StopCoroutine(shakeRoutine);
  shakeRoutine = StartCoroutine(ShakeRoutine());
}

// Ten offsets 0.03 s apart, about 0.3 s in all. Each is measured from the rest position, not from
// the last offset, so the target cannot drift.
Routine Circle::ShakeRoutine() {
  for (int i = 0; i < 10; ++i) {
    float x = Random::RangeFloat(-0.1f, 0.1f), y = Random::RangeFloat(-0.1f, 0.1f);
    transform().SetLocalPosition({x, y});
    // The shadow gets the same offset on top of its own, which keeps its distance from the wood.
    if (GameObject* s = shadow.get()) s->transform().SetLocalPosition({x + shadowX, y + shadowY});
    co_await Wait(0.03f);
  }
  StopShake();
}

// Puts both back at rest, which for the target is local (0, 0); this also holds when the shake is
// cut off halfway.
void Circle::StopShake() {
  StopCoroutine(shakeRoutine);
  transform().SetLocalPosition({0, 0});
  if (GameObject* s = shadow.get()) s->transform().SetLocalPosition({shadowX, shadowY});
}

// Removes the target at once, without the burst or a move to the next stage. Knives that are
// already gone come back null and are passed over.
void Circle::DestroyMeAndAllKnives() {
  for (auto& k : hitedKnife)
    if (Knife* knife = k.get()) GameObject::Destroy(knife->gameObject());
  if (GameObject* s = shadow.get()) GameObject::Destroy(s);
  GameObject::Destroy(gameObject());
}

void Circle::OnEnable() {
  // A target hidden during a freeze (the last life lost) loses its freeze timer with its routines;
  // shown again, it gets a fresh one so the slow legs end.
  if (frozenLegs && !freezeTimer.IsRunning()) freezeTimer = StartCoroutine(FreezeTimer());
}

void Circle::OnDestroy() {
  // The shadow is not a child: it must not outlive its target.
  if (GameObject* s = shadow.get()) GameObject::Destroy(s);
}
