// One engine frame of a game-like scene, headless: 200 objects (a turning target with stuck
// knives, sprites, decorations), 40 dynamic bodies in contact, 30 routines and 30 tweens.
// Reports the median step time and how many such frames fit in the 16.67 ms budget of 60 Hz
// ("budget_ratio"; the target is 200 or more).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Tween.h"

using namespace engine;

namespace {

struct Ticker : Component {
  int n = 0;
  Routine Loop() {
    for (;;) {
      ++n;
      co_await Wait(0.05f);
    }
  }
};

struct Spinner : Component {
  void Update() override { transform().Rotate(90.f * Time::deltaTime()); }
};

void BuildScene() {
  auto wood = Assets::LoadSprite("wood/wood_0");
  auto knifeArt = Assets::LoadSprite("knife/knife_0");
  GameObject* target = GameObject::Create("target");
  target->transform().SetLocalPosition({0, 1.5f});
  target->AddComponent<SpriteRenderer>(wood);
  target->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
  target->AddComponent<CircleCollider2D>(1.6f);
  target->AddComponent<Spinner>();
  int objects = 1;
  for (int i = 0; i < 15; ++i, ++objects) {  // stuck knives turning with the target
    GameObject* k = GameObject::Create("knife", target);
    k->transform().SetLocalPosition(Vec2{0, -2.2f}.Rotated(i * 24.f));
    k->transform().SetLocalRotation(i * 24.f);
    k->AddComponent<SpriteRenderer>(knifeArt);
    k->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    k->AddComponent<BoxCollider2D>(Vec2{0.2f, 1.2f});
  }
  // A box of 40 balls that keep touching each other and the walls.
  GameObject* floor = GameObject::Create("floor");
  floor->transform().SetLocalPosition({0, -4.5f});
  floor->AddComponent<BoxCollider2D>(Vec2{6, 0.5f});
  for (float x : {-3.f, 3.f}) {
    GameObject* w = GameObject::Create("wall");
    w->transform().SetLocalPosition({x, -2});
    w->AddComponent<BoxCollider2D>(Vec2{0.5f, 6});
  }
  objects += 3;
  for (int i = 0; i < 40; ++i, ++objects) {
    GameObject* b = GameObject::Create("ball");
    b->transform().SetLocalPosition({-2.5f + (i % 8) * 0.65f, -3.5f + (i / 8) * 0.65f});
    auto* rb = b->AddComponent<Rigidbody2D>();
    rb->SetVelocity({float((i * 7) % 5 - 2), 3});
    auto* c = b->AddComponent<CircleCollider2D>(0.3f);
    c->SetBounciness(0.9f);
    b->AddComponent<SpriteRenderer>(knifeArt);
  }
  for (int i = 0; i < 30; ++i, ++objects) {
    GameObject* t = GameObject::Create("routine");
    auto* tk = t->AddComponent<Ticker>();
    tk->StartCoroutine(tk->Loop());
  }
  for (int i = 0; i < 30; ++i, ++objects) {
    GameObject* t = GameObject::Create("tweened");
    t->AddComponent<SpriteRenderer>(wood);
    Tweens::Scale(t, 1.2f, 0.5f + i * 0.01f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutQuad);
  }
  for (; objects < 200; ++objects) {
    GameObject* d = GameObject::Create("decor");
    d->transform().SetLocalPosition({float(objects % 10) - 5, float(objects % 17) - 8});
    d->AddComponent<SpriteRenderer>(wood);
  }
}

void BM_EngineFrame(benchmark::State& state) {
  Log::SetQuiet(true);
  EngineConfig cfg;
  cfg.seed = 7;
  Engine eng(cfg);
  BuildScene();
  eng.RunFrames(120);  // settle: every body made, contacts flowing
  for (auto _ : state) eng.Step();
  state.counters["budget_ratio"] = benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["objects"] = double(eng.world().objectCount());
}
// Wall time: on a busy machine CPU time leaves out the waits for a core, and the ratio read high.
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
