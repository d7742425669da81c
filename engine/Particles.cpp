/*
 * Keeps live particles packed at the front of one array and carries them from emission to drawing.
 * Emit fills slots from alive_ upward, Simulate ages and moves them and closes the gaps left by
 * expired ones, and Draw reads the same range to blend size and colour by age. Play resets the
 * cycle and releases an undelayed burst; delayed bursts, the steady rate and later cycles come out
 * of Simulate, which Update calls each frame.
 */
#include "engine/Particles.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

namespace {

// A soft round dot, for effects that name no sprite.
Texture& DefaultDot() {
  static std::shared_ptr<Texture> dot = [] {
    const int n = 32;
    auto t = Texture::Create(n, n, Color::Clear());
    std::vector<Color32> px(size_t(n) * n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float dx = (x + 0.5f) / n * 2.f - 1.f, dy = (y + 0.5f) / n * 2.f - 1.f;
        float d = std::sqrt(dx * dx + dy * dy);
        // Alpha is 1 up to d = 0.5, 0.5 at d = 0.75 and 0 from d = 1, so the corners of the square
        // stay clear.
        float a = Mathf::Clamp01((1.f - d) * 2.f);  // solid core, soft rim
        px[size_t(y) * n + x] = {255, 255, 255, uint8_t(a * 255.f + 0.5f)};
      }
    t->SetPixels32(px);
    t->SetName("particle-dot");
    return t;
  }();
  return *dot;
}

Color LerpColor(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

void ParticleSystem::Awake() {
  // One draw from the engine's source, so two effects made in the same run differ but a seeded
  // run repeats exactly.
  uint64_t seed = randomSeed ? randomSeed : Random::Global().generator()();
  rng_.Seed(seed);
  // Holds the setting, not the drawn seed, so Play reseeds only after randomSeed changes to
  // another nonzero value; a plain replay continues the sequence.
  seededWith_ = randomSeed;
}

void ParticleSystem::OnEnable() {
  // Play waits for Update because OnEnable can run inside AddComponent, before the caller has set
  // any fields; the first burst would use the defaults.
  if (playOnAwake) autoPlayPending_ = true;
}

void ParticleSystem::Update() {
  if (autoPlayPending_) {
    autoPlayPending_ = false;
    if (playOnAwake && !emitting_) Play();
  }
  Simulate(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void ParticleSystem::SetSortingLayerName(std::string_view name) {
  int i = SortingLayerIndex(name);
  if (i < 0) {
    Log::warn("unknown sorting layer", "'" + std::string(name) + "'", "for particles; drawing in Default");
    i = DefaultSortingLayer();
  }
  sortingLayer = i;
}

// Follows maxParticles when it changes: shrinking cuts off the particles past the new end, and a
// negative maximum counts as zero.
void ParticleSystem::EnsureCapacity() {
  size_t cap = size_t(std::max(0, maxParticles));
  if (particles_.size() != cap) {
    particles_.resize(cap);
    alive_ = std::min(alive_, int(cap));
  }
}

void ParticleSystem::Play() {
  EnsureCapacity();
  if (randomSeed != 0 && randomSeed != seededWith_) {
    rng_.Seed(randomSeed);
    seededWith_ = randomSeed;
  }
  autoPlayPending_ = false;
  everPlayed_ = true;
  emitting_ = true;
  // Only the cycle restarts; particles still alive from an earlier run keep flying.
  cycleTime_ = 0;
  rateCarry_ = 0;
  delayLeft_ = startDelay;
  if (delayLeft_ <= 0) Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  if (clear) Clear();
}

void ParticleSystem::Clear() { alive_ = 0; }

void ParticleSystem::Emit(int n) {
  if (n <= 0) return;
  EnsureCapacity();
  everPlayed_ = true;
  Vec2 origin{};
  float baseRot = 0;
  // In local mode the origin and rotation stay zero here, since Draw applies the object's
  // transform.
  if (worldSpace && gameObject()) {
    origin = transform().position();
    baseRot = transform().rotation();
  }
  for (int k = 0; k < n && alive_ < int(particles_.size()); ++k) {
    Particle& p = particles_[size_t(alive_++)];
    Vec2 start = origin;
    if (shapeRadius > 0) {
      // The square root spreads points evenly over the disc: a draw of 0.25 gives half the radius,
      // which encloses a quarter of the area.
      float r = shapeRadius * std::sqrt(rng_.value());
      start += Vec2{r, 0}.Rotated(rng_.Range(0.f, 360.f));
    }
    float dir = baseRot + rng_.Range(angle.x, angle.y);
    p.pos = start;
    p.vel = Vec2{1, 0}.Rotated(dir) * rng_.Range(speed.x, speed.y);
    p.age = 0;
    p.life = rng_.Range(lifetime.x, lifetime.y);
    p.size0 = rng_.Range(startSize.x, startSize.y);
    p.size1 = rng_.Range(endSize.x, endSize.y);
    p.rot = rng_.Range(startRotation.x, startRotation.y);
    p.spin = rng_.Range(rotationSpeed.x, rotationSpeed.y);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  // Age and move the living; the dead are swapped out (draw order among particles is free).
  for (int i = 0; i < alive_;) {
    Particle& p = particles_[size_t(i)];
    p.age += dt;
    // A hair of slack so a 0.5 s life ends on frame 30 at 60 Hz despite float steps.
    if (p.age >= p.life - 1e-5f) {
      // The index stays put so that the particle moved into this slot is also aged in this step.
      p = particles_[size_t(--alive_)];
      continue;
    }
    p.vel += gravity * dt;
    p.pos += p.vel * dt;
    p.rot += p.spin * dt;
    ++i;
  }
  // Emission follows the ageing loop, so new particles are first moved in the next step.
  if (emitting_) {
    float step = dt;
    if (delayLeft_ > 0) {
      delayLeft_ -= dt;
      if (delayLeft_ <= 0) {
        // The part of the step past the delay counts towards the cycle: 0.25 s left and a 0.4 s
        // step leave 0.15 s.
        step = -delayLeft_;
        delayLeft_ = 0;
        Emit(burstCount);
      } else {
        step = -1;  // still waiting
      }
    }
    if (step >= 0) {
      cycleTime_ += step;
      // The fraction carries over: a rate of 30 at 60 Hz adds 0.5 per step, so one particle comes
      // out every second step.
      rateCarry_ += rate * step;
      int n = int(rateCarry_);
      rateCarry_ -= float(n);
      Emit(n);
      if (cycleTime_ >= duration) {
        if (looping) {
          // Keeps the overshoot, so 1.02 s in a 1 s cycle resumes at 0.02. A step spanning several
          // cycles still gives one burst.
          cycleTime_ = duration > 0 ? std::fmod(cycleTime_, duration) : 0.f;
          Emit(burstCount);
        } else {
          emitting_ = false;
        }
      }
    }
  }
  // everPlayed_ spares an effect that has not started yet; during a start delay emitting_ already
  // keeps isPlaying true.
  if (destroyWhenDone && everPlayed_ && !isPlaying() && gameObject() && !gameObject()->destroyed())
    GameObject::Destroy(gameObject());
}

bool ParticleSystem::WantsDraw() const {
  return alive_ > 0 && alpha_ > 0.f && !destroyed() && isActiveAndEnabled();
}

int ParticleSystem::Draw(const RenderContext& ctx) {
  Texture& tex = sprite && sprite->texture ? *sprite->texture : DefaultDot();
  Rect src = sprite ? sprite->rect : Rect{};
  float aspect = (src.w > 0 && src.h > 0) ? src.w / src.h : 1.f;
  const Transform& t = transform();
  Vec2 origin = t.position();
  float objRot = t.rotation();
  Vec2 objScale = t.lossyScale();
  float sizeScale = std::fabs(objScale.x);
  int drawn = 0;
  for (int i = 0; i < alive_; ++i) {
    const Particle& p = particles_[size_t(i)];
    float k = p.life > 0 ? Mathf::Clamp01(p.age / p.life) : 1.f;
    float size = (p.size0 + (p.size1 - p.size0) * k) * sizeScale * ctx.pixelsPerUnit;
    if (size <= 0) continue;
    Color c = LerpColor(startColor, endColor, k);
    c.a *= alpha_;
    if (c.a <= 0) continue;
    Vec2 world = worldSpace ? p.pos : origin + (p.pos * objScale).Rotated(objRot);
    float rot = worldSpace ? p.rot : p.rot + objRot;
    Vec2 px = ctx.ToPixel(world);
    float w = size * aspect, h = size;
    // 0.71 is just over half the square root of 2, so the radius covers the sprite's half-diagonal
    // at any rotation.
    if (ctx.Culled(px, 0.71f * std::max(w, h))) continue;
    SDL_FRect dst{px.x - w / 2, px.y - h / 2, w, h};
    DrawTexture(ctx.sdl, tex, src, dst, ctx.ToScreenAngle(rot), SDL_FPoint{w / 2, h / 2}, c, false, false);
    ++drawn;
  }
  return drawn;
}

std::unique_ptr<Component> ParticleSystem::Clone() const {
  auto c = std::make_unique<ParticleSystem>();
  // Copies the settings base alone, so the clone starts with no particles and shares the sprite;
  // alpha_ lies outside it and is copied separately.
  static_cast<ParticleSettings&>(*c) = static_cast<const ParticleSettings&>(*this);
  c->alpha_ = alpha_;
  return c;
}

}  // namespace engine
