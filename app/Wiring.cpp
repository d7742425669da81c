#include "app/Wiring.h"

#include "app/DemoScene.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"

namespace app {

void RegisterAll(engine::Engine& e) {
  RegisterDemoScene(e);
}

bool PrepareRun(engine::Engine& e, const Options& opt, std::string* error) {
  (void)e;
  (void)opt;
  (void)error;
  return true;
}

bool RunFinished(engine::Engine&) { return false; }

void ReportRun(engine::Engine&, double) {}

}  // namespace app
