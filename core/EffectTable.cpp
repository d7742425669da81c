/*
 * Builds the game's short-lived visual effects and keeps a shared table of some of them. Each
 * builder in Effects returns a callable that makes a new object under a given parent when it is
 * run, so art is loaded and settings are filled at that moment, not when the table is set up. Most
 * builders start from a one-shot particle description, adjust it and hand it to a helper that
 * copies it onto a new particle system. The table is reached through one static pointer, which a
 * newer table takes over. A broken target needs two steps: its splat template makes the splinters,
 * then a separate call on the resulting component adds the three flying wedges.
 */
#include "core/EffectTable.h"

#include <cmath>

#include "core/Items.h"
#include "engine/Log.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "engine/Texture.h"
#include "engine/Tween.h"

using namespace engine;

EffectTable* EffectTable::s_Instance = nullptr;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("EffectTable", [] {
  EffectTable::s_Instance = nullptr;
});
}  // namespace

void EffectTable::Awake() {
  // A scene loaded again brings its own table: it replaces the one kept from before.
  if (s_Instance && s_Instance != this) GameObject::Destroy(s_Instance->gameObject());
  s_Instance = this;
  GameObject::DontDestroyOnLoad(gameObject());
}

// Clears the pointer only if it still names this table. When an old table is torn down after a new
// one has taken over, the check keeps the new one registered.
void EffectTable::OnDestroy() {
  if (s_Instance == this) s_Instance = nullptr;
}

// Fills a new table with templates and two loaded sprites. The numbers are offset: WoodSpr2 takes
// "wood/wood_1" and WoodSpr3 takes "wood/wood_2". The three crack templates are built for a target
// radius of 1.85, the default radius in Circle, and their list index is the crack level.
EffectTable* EffectTable::Create() {
  GameObject* obj = GameObject::Create("EffectTable");
  auto* t = obj->AddComponent<EffectTable>();
  t->hitParticle = Effects::HitParticle();
  t->bossHitParticle = Effects::BossHitParticle();
  t->WoodSplatParticle = Effects::WoodSplatEffect(Color::RGB(214, 160, 98));
  t->WoodSplatParticle2 = Effects::WoodSplatEffect(Color::RGB(236, 214, 170));
  t->WoodSplatParticle3 = Effects::WoodSplatEffect(Color::RGB(150, 96, 60));
  t->bossWoodSplatParticle = Effects::WoodSplatEffect(Color::RGB(255, 214, 90));
  for (int i = 0; i < 3; ++i) t->crackObjList.push_back(Effects::Crack(i, 1.85f));
  t->WoodSpr2 = Assets::LoadSprite("wood/wood_1");
  t->WoodSpr3 = Assets::LoadSprite("wood/wood_2");
  t->realAppleObj = Items::RealApple();
  return t;
}

namespace {

GameObject* MakeParticles(const std::string& name, GameObject* parent, const ParticleSettings& s) {
  GameObject* obj = GameObject::Create(name, parent);
  auto* ps = obj->AddComponent<ParticleSystem>();
  // The cast picks out the settings part of the particle system, so the assignment replaces those
  // fields and leaves the rest of the component as it was.
  static_cast<ParticleSettings&>(*ps) = s;
  return obj;
}

// Common start for one-shot effects: `count` particles at once, with room for four more, on an
// object that removes itself when done. The result is a plain value, so callers overwrite whatever
// differs before passing it on. Empty art gives no sprite instead of a load.
ParticleSettings Burst(const std::string& art, int count, Vec2 life, Vec2 speed, Vec2 size0, Vec2 size1) {
  ParticleSettings s;
  s.sprite = art.empty() ? nullptr : Assets::LoadSprite(art);
  s.duration = 0.1f;
  s.burstCount = count;
  s.maxParticles = count + 4;
  s.lifetime = life;
  s.speed = speed;
  s.startSize = size0;
  s.endSize = size1;
  s.destroyWhenDone = true;
  return s;
}

}  // namespace

void WoodSplat::Burst(const std::string& spriteName, float scale, float angleDeg) {
  // "wood/wood_1" breaks into "wood/piece_1_k", "wood/boss_2" into "wood/piece_boss_2_k".
  std::string base;
  // Both prefixes are ten characters long, so substr(10) leaves just the number: "wood/boss_2"
  // gives "2" and then "wood/piece_boss_2_". The name must start with the prefix; a match further
  // in does not count.
  if (auto p = spriteName.find("wood/wood_"); p == 0) base = "wood/piece_" + spriteName.substr(10) + "_";
  else if (auto q = spriteName.find("wood/boss_"); q == 0) base = "wood/piece_boss_" + spriteName.substr(10) + "_";
  // A name of another form, or one without piece art, adds no wedges and leaves the splinters
  // alone. Only piece 0 is looked up, so art for a target must come as a full set of 0, 1 and 2.
  if (base.empty() || !Assets::Exists(base + "0")) return;
  for (int k = 0; k < 3; ++k) {
    GameObject* piece = GameObject::Create("piece" + std::to_string(k), gameObject());
    piece->transform().SetLocalScale({scale, scale});
    // All three wedges start at the same point with the target's scale and angle, so together they
    // first show the unbroken picture.
    piece->transform().SetLocalRotation(angleDeg);
    // Each piece's picture is the whole target's size, mostly clear: only its visible part is kept.
    auto* sr = piece->AddComponent<SpriteRenderer>(Assets::LoadSpriteTrimmed(base + std::to_string(k)));
    sr->SetSortingLayerName("Effect");
    auto* rb = piece->AddComponent<Rigidbody2D>(RigidbodyType2D::Dynamic);
    rb->SetGravityScale(2.5f);
    // Each wedge flies out along its own middle, so the target looks split apart.
    float dir = angleDeg + 60.f + 120.f * float(k) + Random::RangeFloat(-15.f, 15.f);
    // For a target at 0 degrees the wedges head for about 60, 180 and 300 degrees, each up to 15
    // off. Adding angleDeg turns these directions along with the picture.
    float rad = dir * kDeg2Rad;
    // The extra 3 upwards lifts the whole break before gravity takes it: a wedge sent to 300
    // degrees at speed 4 would drop at about 3.5, but starts at only about 0.5 downwards.
    rb->SetVelocity(Vec2{std::cos(rad), std::sin(rad)} * Random::RangeFloat(2.5f, 4.0f) + Vec2{0, 3.f});
    rb->SetAngularVelocity(Random::RangeFloat(-160.f, 160.f));
    Tweens::Fade(piece, 0, 0.6f).SetDelay(0.5f);
  }
}

namespace Effects {

ObjectTemplate HitParticle() {
  return [](GameObject* parent) {
    ParticleSettings s = Burst("fx/splinter", 8, {0.25f, 0.5f}, {2.f, 4.5f}, {0.18f, 0.3f}, {0.05f, 0.1f});
    s.angle = {200, 340};  // the wood is hit from below: chips fly down and out
    s.gravity = {0, -12};
    s.rotationSpeed = {-720, 720};
    s.startRotation = {0, 360};
    s.startColor = Color::RGB(240, 200, 150);
    s.endColor = Color::RGB(200, 150, 100, 0);
    GameObject* o = MakeParticles("hitParticle", parent, s);
    // One still picture that grows from 0.6 to 1.1 while it fades. It is a child of the chips, and
    // its 0.18 s life is shorter than the shortest chip's 0.25 s, so it is over before the parent
    // goes.
    ParticleSettings flash = Burst("fx/hit", 1, {0.18f, 0.18f}, {0, 0}, {0.6f, 0.6f}, {1.1f, 1.1f});
    flash.endColor = Color(1, 1, 1, 0);
    MakeParticles("flash", o, flash);
    return o;
  };
}

ObjectTemplate BossHitParticle() {
  // Harder than wood: more chips, flung faster, in the boss's gold, and a bigger flash. Made of
  // the same two particle systems as the plain hit, so it takes as many draws of the game's random
  // source and a boss stage plays out as it would with plain chips.
  return [](GameObject* parent) {
    ParticleSettings s = Burst("fx/splinter", 14, {0.3f, 0.6f}, {3.f, 6.5f}, {0.16f, 0.3f}, {0.04f, 0.08f});
    s.angle = {190, 350};
    s.gravity = {0, -14};
    s.rotationSpeed = {-900, 900};
    s.startRotation = {0, 360};
    s.startColor = Color::RGB(255, 224, 120);
    s.endColor = Color::RGB(230, 150, 60, 0);
    GameObject* o = MakeParticles("bossHitParticle", parent, s);
    ParticleSettings flash = Burst("fx/hit", 1, {0.2f, 0.2f}, {0, 0}, {0.8f, 0.8f}, {1.5f, 1.5f});
    flash.startColor = Color::RGB(255, 246, 210);
    flash.endColor = Color(1, 0.9f, 0.6f, 0);
    MakeParticles("flash", o, flash);
    return o;
  };
}

// The tint is captured by value because the template runs long after this call has returned.
ObjectTemplate WoodSplatEffect(Color tint) {
  return [tint](GameObject* parent) {
    ParticleSettings s = Burst("fx/splinter", 36, {0.5f, 1.1f}, {3.f, 8.f}, {0.2f, 0.4f}, {0.12f, 0.2f});
    s.gravity = {0, -14};
    s.shapeRadius = 0.8f;
    s.rotationSpeed = {-900, 900};
    s.startRotation = {0, 360};
    s.startColor = tint;
    s.endColor = tint.WithAlpha(0);
    // Replaces the 0.1 s set by Burst. The wedges are children of this object and need 0.5 s of
    // delay plus 0.6 s of fade, so 1.1 s in all.
    s.duration = 2.5f;  // keeps the object for the pieces
    GameObject* o = MakeParticles("WoodSplatParticle", parent, s);
    // Adding the component makes no wedges yet; they appear when its Burst is called with the
    // sprite name, scale and angle of the target.
    auto* w = o->AddComponent<WoodSplat>();
    w->splinterTint = tint;
    return o;
  };
}

ObjectTemplate Crack(int level, float targetRadius) {
  return [level, targetRadius](GameObject* parent) {
    // The crack art covers the whole target; the decal's own point is on the rim (where the hit
    // was), so the picture hangs from there with its middle on the target's middle.
    const std::string art = "wood/crack_" + std::to_string(level);
    float h = float(Assets::LoadTexture(art)->height());  // its header only
    // The pivot is a fraction of the picture's height, at 100 pixels per unit. With radius 1.85
    // and a height of 400 it is 0.5 + 185 / 400 = 0.9625, which puts the picture's middle 1.85
    // units below the decal's point. A height of zero is replaced by 400 to avoid dividing by it.
    float pivotY = 0.5f + targetRadius * 100.f / (h > 0 ? h : 400.f);
    // Cut to the crack's own lines: the rest of the picture is clear.
    auto sprite = Assets::LoadSpriteTrimmed(art, {0.5f, pivotY});
    GameObject* o = GameObject::Create("crack" + std::to_string(level), parent);
    auto* sr = o->AddComponent<SpriteRenderer>(sprite);
    sr->SetSortingLayerName("Target");
    sr->sortingOrder = 11;
    // Every hit adds one: each on its own is faint, so the wood splits up as the stage goes on.
    sr->color = Color(1, 1, 1, 0.42f);
    return o;
  };
}

ObjectTemplate AppleSplash() {
  return [](GameObject* parent) {
    ParticleSettings s = Burst("fx/splash", 12, {0.3f, 0.6f}, {1.5f, 4.f}, {0.25f, 0.45f}, {0.05f, 0.1f});
    s.gravity = {0, -10};
    s.startColor = Color::RGB(255, 240, 200);
    s.endColor = Color::RGB(255, 220, 160, 0);
    s.playOnAwake = false;  // started by the apple itself
    GameObject* o = MakeParticles("splatApple", parent, s);
    for (int k = 0; k < 2; ++k) {
      GameObject* half = GameObject::Create("half" + std::to_string(k), o);
      auto* sr = half->AddComponent<SpriteRenderer>(Assets::LoadSprite("item/apple_half_" + std::to_string(k)));
      sr->SetSortingLayerName("Effect");
      auto* rb = half->AddComponent<Rigidbody2D>(RigidbodyType2D::Dynamic);
      rb->SetGravityScale(2.f);
      // The halves mirror each other: half 0 goes left with positive spin, half 1 goes right with
      // negative spin.
      rb->SetVelocity({k == 0 ? -1.6f : 1.6f, 2.5f});
      rb->SetAngularVelocity(k == 0 ? 200.f : -200.f);
      Tweens::Fade(half, 0, 0.5f).SetDelay(0.5f);
    }
    return o;
  };
}

ObjectTemplate MoneySplash() {
  return [](GameObject* parent) {
    ParticleSettings s = Burst("fx/star", 14, {0.4f, 0.8f}, {1.5f, 4.f}, {0.25f, 0.4f}, {0.05f, 0.1f});
    s.gravity = {0, -6};
    s.rotationSpeed = {-360, 360};
    s.startColor = Color::RGB(255, 230, 90);
    s.endColor = Color::RGB(120, 230, 120, 0);
    return MakeParticles("splatMoney", parent, s);
  };
}

ObjectTemplate BombBlast() {
  return [](GameObject* parent) {
    ParticleSettings s = Burst("fx/bomb", 10, {0.35f, 0.6f}, {0.5f, 2.5f}, {0.6f, 1.0f}, {1.2f, 1.8f});
    s.startColor = Color::RGB(255, 220, 120);
    s.endColor = Color::RGB(90, 60, 40, 0);
    // The puffs grow as they fade while the child sparks shrink and fly faster, up to 8 against
    // 2.5.
    GameObject* o = MakeParticles("bombEffect", parent, s);
    ParticleSettings sparks = Burst("fx/spark", 18, {0.3f, 0.6f}, {4.f, 8.f}, {0.2f, 0.3f}, {0.02f, 0.05f});
    sparks.startColor = Color::RGB(255, 200, 80);
    sparks.endColor = Color::RGB(255, 80, 20, 0);
    MakeParticles("sparks", o, sparks);
    return o;
  };
}

ObjectTemplate FreezeBurst() {
  return [](GameObject* parent) {
    ParticleSettings s = Burst("fx/snow", 16, {0.4f, 0.8f}, {2.f, 5.f}, {0.25f, 0.4f}, {0.05f, 0.1f});
    s.rotationSpeed = {-360, 360};
    s.startColor = Color::RGB(220, 245, 255);
    s.endColor = Color::RGB(160, 220, 255, 0);
    // The bomb, freeze and shake bursts all name their object "bombEffect", so the name cannot
    // tell them apart.
    return MakeParticles("bombEffect", parent, s);
  };
}

ObjectTemplate SnowFall() {
  return [](GameObject* parent) {
    ParticleSettings s;
    s.sprite = Assets::LoadSprite("fx/snow");
    s.duration = 5.f;
    s.burstCount = 0;
    // A steady fall instead of a burst: 18 a second for 5 s makes about 90 flakes, below the limit
    // of 120, so none is held back.
    s.rate = 18;
    s.maxParticles = 120;
    s.lifetime = {1.5f, 2.5f};
    s.speed = {0.3f, 0.8f};
    s.angle = {250, 290};
    s.shapeRadius = 3.f;
    s.gravity = {0, -0.8f};
    s.startSize = {0.12f, 0.24f};
    s.endSize = {0.08f, 0.16f};
    s.rotationSpeed = {-90, 90};
    s.startColor = Color(1, 1, 1, 0.9f);
    s.endColor = Color(1, 1, 1, 0);
    s.destroyWhenDone = true;
    return MakeParticles("snowEffect", parent, s);
  };
}

ObjectTemplate ShakeBurst() {
  return [](GameObject* parent) {
    ParticleSettings s = Burst("fx/star", 16, {0.3f, 0.7f}, {2.f, 5.f}, {0.2f, 0.35f}, {0.05f, 0.1f});
    s.rotationSpeed = {-540, 540};
    s.startColor = Color::RGB(200, 170, 255);
    s.endColor = Color::RGB(140, 100, 255, 0);
    return MakeParticles("bombEffect", parent, s);
  };
}

ObjectTemplate HeartBurst() {
  return [](GameObject* parent) {
    ParticleSettings s = Burst("fx/heart", 10, {0.4f, 0.8f}, {1.5f, 3.5f}, {0.25f, 0.4f}, {0.05f, 0.1f});
    // Positive gravity pulls upwards here, so the hearts float up instead of falling.
    s.gravity = {0, 2};
    s.startColor = Color::RGB(255, 120, 140);
    s.endColor = Color::RGB(255, 60, 90, 0);
    return MakeParticles("heartBombEffect", parent, s);
  };
}

ObjectTemplate HeartMove() {
  return [](GameObject* parent) {
    GameObject* o = GameObject::Create("hearMoveEffect", parent);
    auto* sr = o->AddComponent<SpriteRenderer>(Assets::LoadSprite("ui/heart_full"));
    sr->SetSortingLayerName("Foreground");
    ParticleSettings trail;
    trail.sprite = Assets::LoadSprite("fx/heart");
    trail.duration = 1.f;
    // A looping trail does not run out by itself, so the code that makes this heart also has to
    // move it and remove it.
    trail.looping = true;
    trail.burstCount = 0;
    trail.rate = 30;
    trail.maxParticles = 40;
    trail.lifetime = {0.25f, 0.4f};
    trail.speed = {0.1f, 0.4f};
    trail.startSize = {0.2f, 0.3f};
    trail.endSize = {0.02f, 0.05f};
    trail.startColor = Color::RGB(255, 140, 160, 200);
    trail.endColor = Color::RGB(255, 80, 120, 0);
    // Particle settings take the layer as an index, while the sprite renderer above takes its
    // name; both must name the same layer to keep heart and trail together.
    trail.sortingLayer = SortingLayerIndex("Foreground");
    MakeParticles("trail", o, trail);
    return o;
  };
}

ObjectTemplate StarBurst() {
  return [](GameObject* parent) {
    ParticleSettings s;
    s.sprite = Assets::LoadSprite("fx/star");
    s.duration = 2.f;
    s.looping = false;
    // 24 stars at once and then 10 a second for 2 s come to about 44, within the limit of 60.
    s.burstCount = 24;
    s.rate = 10;
    s.maxParticles = 60;
    s.lifetime = {0.6f, 1.2f};
    s.speed = {1.5f, 4.f};
    s.shapeRadius = 0.5f;
    s.startSize = {0.2f, 0.4f};
    s.endSize = {0.05f, 0.1f};
    s.rotationSpeed = {-360, 360};
    s.startColor = Color::RGB(255, 230, 120);
    s.endColor = Color::RGB(255, 120, 60, 0);
    s.sortingLayer = SortingLayerIndex("Foreground");
    return MakeParticles("starBurst", parent, s);
  };
}

}  // namespace Effects
