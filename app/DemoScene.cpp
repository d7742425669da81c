/*
 * Registers a minimal scene whose builder creates one object and keeps it turning with a linear,
 * looping tween.
 */
#include "app/DemoScene.h"

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Tween.h"

namespace app {

void RegisterDemoScene(engine::Engine& e) {
  e.scenes().Register("EngineDemo", 100, [] {
    using namespace engine;
    GameObject* spinner = GameObject::Create("spinner");
    Tweens::Rotate(spinner, 360, 2).SetEase(Ease::Linear).SetLoops(-1);
  });
}

}  // namespace app
