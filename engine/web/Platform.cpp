// The browser build's side of the platform layer (see engine/Platform.h).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "engine/UICanvas.h"
#include "engine/UIGraphics.h"
#include "engine/World.h"

namespace engine::platform {

namespace {

bool g_syncing = false;
bool g_syncAgain = false;
void SyncSaves();

struct Loop {
  std::function<bool()> frame;
  std::function<void()> finished;
  double fixedDt = 1.0 / 60;
  double last = -1;      // ms of the previous animation frame
  double owed = 0;       // seconds of game time not yet stepped
  bool stopped = false;
};

// At most this many steps in one animation frame: a tab coming back from the background catches
// up a quarter of a second, not everything it missed.
constexpr int kMaxStepsPerFrame = 15;

void OnAnimationFrame(void* arg) {
  auto* loop = static_cast<Loop*>(arg);
  if (loop->stopped) return;
  double now = emscripten_get_now();
  if (loop->last < 0) {
    // The first animation frame draws the first game frame at once.
    loop->owed = loop->fixedDt;
  } else {
    loop->owed += (now - loop->last) / 1000.0;
  }
  loop->last = now;
  int steps = 0;
  bool ended = false;
  double t0 = emscripten_get_now();
  // A frame owed less than a tenth of a step early still runs: animation frames at 60 Hz jitter
  // around the game's own 1/60 s step.
  while (loop->owed >= loop->fixedDt * 0.9 && steps < kMaxStepsPerFrame) {
    loop->owed -= loop->fixedDt;
    if (!loop->frame()) {
      ended = true;
      break;
    }
    ++steps;
  }
  if (steps == kMaxStepsPerFrame) loop->owed = 0;
  loop->owed = std::max(loop->owed, -loop->fixedDt);
  if (steps > 0) {
    // For the page's tests and its frame-time figure: frames stepped, when the first was drawn,
    // and the time the steps took.
    EM_ASM({
      if (!Module.gameFrames) Module.firstFrameMs = performance.now();
      Module.gameFrames = (Module.gameFrames || 0) + $0;
      Module.stepMs = (Module.stepMs || 0) + $1;
    }, steps, emscripten_get_now() - t0);
  }
  if (ended) {
    loop->stopped = true;
    emscripten_cancel_main_loop();
    if (loop->finished) loop->finished();
    EM_ASM({ if (Module.onGameQuit) Module.onGameQuit(); });
  }
  // The page marks the save folder dirty on every write to it (see shell.html).
  if (EM_ASM_INT({ var d = Module.savesDirty ? 1 : 0; Module.savesDirty = false; return d; })) SyncSaves();
}

struct Later {
  std::weak_ptr<std::atomic<bool>> alive;
  std::function<void()> fn;
};

void RunLater(void* arg) {
  std::unique_ptr<Later> later(static_cast<Later*>(arg));
  if (auto a = later->alive.lock(); a && a->load()) later->fn();
}

}  // namespace

bool HasThreads() { return false; }

void RunLoop(std::function<bool()> frame, double fixedDt, std::function<void()> finished) {
  // Lives as long as the page: the browser calls it back after this function has left.
  auto* loop = new Loop{std::move(frame), std::move(finished), fixedDt > 0 ? fixedDt : 1.0 / 60};
  // 0 frames per second: driven by requestAnimationFrame. `false`: return to the caller, whose
  // stack is then given up (main returns and the page keeps the program alive for the loop).
  emscripten_set_main_loop_arg(&OnAnimationFrame, loop, 0, false);
}

std::shared_ptr<void> CallLater(double seconds, std::function<void()> fn) {
  auto alive = std::make_shared<std::atomic<bool>>(true);
  emscripten_async_call(&RunLater, new Later{alive, std::move(fn)}, int(std::max(0.0, seconds) * 1000.0 + 0.5));
  return alive;
}

}  // namespace engine::platform

// Called from the page when a copy to IndexedDB has finished.
extern "C" EMSCRIPTEN_KEEPALIVE void knife_saves_synced(int ok) {
  using namespace engine::platform;
  g_syncing = false;
  if (!g_syncAgain) EM_ASM({ Module.savesBusy = false; });
  if (!ok) engine::Log::warn("saves: the copy to the browser's storage failed; it is tried again at the next write");
  if (g_syncAgain) {
    g_syncAgain = false;
    SyncSaves();
  }
}

// What can be tapped on the screen now, for the page's tests: a JSON list of names with their
// middles in window pixels (origin top-left, as the page's events see them).
extern "C" EMSCRIPTEN_KEEPALIVE const char* knife_clickables() {
  static std::string out;
  nlohmann::json list = nlohmann::json::array();
  if (engine::Engine* e = engine::Engine::currentOrNull()) {
    for (const engine::UI::Clickable& c : engine::UI::Clickables()) {
      engine::Vec2 p = engine::UI::CanvasToScreen(c.canvasPos);
      list.push_back({{"name", c.name}, {"x", p.x}, {"y", float(e->renderer().height()) - p.y}});
    }
  }
  out = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return out.c_str();
}

// The texts on show, for the page's tests: a JSON list of {name, text} (the text's object).
extern "C" EMSCRIPTEN_KEEPALIVE const char* knife_texts() {
  static std::string out;
  nlohmann::json list = nlohmann::json::array();
  if (engine::Engine* e = engine::Engine::currentOrNull()) {
    e->world().Broadcast([&](engine::Component* c) {
      auto* t = dynamic_cast<engine::Text*>(c);
      if (t && t->isActiveAndEnabled() && !t->text().empty())
        list.push_back({{"name", t->gameObject()->name()}, {"text", t->text()}});
    });
  }
  out = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return out.c_str();
}

// Where an active object of that name is on the screen, for the page's tests: {x, y, w, h} in
// window pixels (origin top-left), or null.
extern "C" EMSCRIPTEN_KEEPALIVE const char* knife_rect(const char* name) {
  static std::string out;
  out = "null";
  engine::Engine* e = engine::Engine::currentOrNull();
  engine::GameObject* o = e && name ? engine::UI::FindActiveByName(name) : nullptr;
  if (auto* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr) {
    engine::Rect r = rt->screenRect();
    float top = float(e->renderer().height()) - (r.y + r.h);
    out = nlohmann::json({{"x", r.x}, {"y", top}, {"w", r.w}, {"h", r.h}}).dump();
  }
  return out.c_str();
}

namespace engine::platform {
namespace {
void SyncSaves() {
  // One copy at a time; commits during a copy are taken by one more copy after it.
  if (g_syncing) {
    g_syncAgain = true;
    return;
  }
  g_syncing = true;
  EM_ASM({ Module.savesBusy = true; });
  // The copy itself is the page's (shell.html); it reports back through knife_saves_synced.
  EM_ASM({ Module.knifeSyncSaves(); });
}
}  // namespace

bool FramesFromDisplay() { return true; }

std::string PageOrigin() {
  const char* s = emscripten_run_script_string("location.origin");
  return s ? s : "";
}

}  // namespace engine::platform
