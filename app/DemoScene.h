#pragma once
namespace engine { class Engine; }
namespace app {
// A small scene that shows the engine works when no game scene is registered.
void RegisterDemoScene(engine::Engine& e);
}
