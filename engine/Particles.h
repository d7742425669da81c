#pragma once
// Simple particle effects: a burst at the start of each cycle plus a steady rate, each particle
// flying straight under gravity while its size, colour and spin change over its life.
//
// Simulated in Update on the fixed step, with the effect's own random source (seeded once from
// the engine's), so a run is the same with or without a window. Particles live in an array sized
// once (maxParticles); emitting past it drops the extra particles.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Tween.h"

namespace engine {

// The settings of an effect, kept apart from its running state so a copy is one assignment.
// Ranges are {min, max}, drawn uniformly per particle.
struct ParticleSettings {
  std::shared_ptr<Sprite> sprite;  // null = a soft white dot
  float duration = 1;              // seconds of one emission cycle
  bool looping = false;
  bool playOnAwake = true;         // starts by itself when the object becomes active
  float startDelay = 0;            // seconds before the first cycle
  int burstCount = 10;             // particles emitted at the start of each cycle
  float rate = 0;                  // particles per second during a cycle
  int maxParticles = 100;
  Vec2 lifetime{1, 1};             // seconds
  Vec2 speed{1, 2};                // units per second
  Vec2 angle{0, 360};              // direction, degrees counter-clockwise from +x, plus the object's rotation
  float shapeRadius = 0;           // particles start anywhere within this disc (units)
  Vec2 gravity{0, 0};              // units per second squared, world axes
  Vec2 startSize{0.2f, 0.2f};      // units
  Vec2 endSize{0.2f, 0.2f};        // units, reached at the end of each particle's life
  Color startColor = Color::White();
  Color endColor = Color::White();
  Vec2 startRotation{0, 0};        // degrees
  Vec2 rotationSpeed{0, 0};        // degrees per second
  bool worldSpace = true;          // false: particles move with the object
  bool useUnscaledTime = false;
  bool destroyWhenDone = false;    // destroys the object once it has stopped and every particle died
  uint64_t randomSeed = 0;         // 0 = one draw from the engine's random source at creation
  int sortingLayer = SortingLayerIndex("Effect");  // index into SortingLayerNames()
  int sortingOrder = 0;
};

class ParticleSystem : public Component, public ParticleSettings, public Drawable, public Fadable {
 public:
  struct Particle {
    Vec2 pos, vel;  // world units (local to the object when !worldSpace)
    float age, life;
    float size0, size1;
    float rot, spin;
  };

  ParticleSystem();

  // Starts (or restarts) emission; the first burst comes out at once unless there is a start delay.
  void Play();
  // Stops emitting; living particles finish their lives unless `clear`.
  void Stop(bool clear = false);
  void Clear();
  // Emits n particles now, playing or not.
  void Emit(int n);
  // Emitting, or particles still alive.
  bool isPlaying() const { return emitting_ || alive_ > 0; }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return alive_; }
  const Particle& particle(int i) const { return particles_[size_t(i)]; }
  // Advances the simulation by dt seconds (Update calls this with the frame's step).
  void Simulate(float dt);

  void SetSortingLayerName(std::string_view name);

  float GetAlpha() const override { return alpha_; }
  void SetAlpha(float a) override { alpha_ = a; }
  std::unique_ptr<Component> Clone() const override;

  bool WantsDraw() const override;
  int DrawLayer() const override { return sortingLayer; }
  int DrawOrder() const override { return sortingOrder; }
  uint64_t DrawSequence() const override { return id(); }
  int Draw(const RenderContext& ctx) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  void EnsureCapacity();
  Random rng_{1};
  std::vector<Particle> particles_;  // [0, alive_) are alive
  int alive_ = 0;
  bool emitting_ = false;
  bool autoPlayPending_ = false;
  bool everPlayed_ = false;
  float delayLeft_ = 0;
  float cycleTime_ = 0;
  float rateCarry_ = 0;
  float alpha_ = 1;
  uint64_t seededWith_ = 0;
};

}  // namespace engine
