/*
 * Builds the engine's services, steps them frame by frame and takes them apart again. The
 * constructor makes the new engine the current one and the destructor hands that role back to the
 * engine before it, so nested engines must end in reverse order of creation. RunFrames, RunSeconds
 * and RunUntil all go through Step. The Time functions and Random::Global find their engine
 * through the same current pointer.
 */
#include "engine/Engine.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/Audio.h"
#include "engine/HostBridge.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Physics.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "engine/Tween.h"
#include "engine/UI.h"

namespace engine {

namespace {
Engine* g_current = nullptr;

// Counts from an arbitrary point, so only differences mean anything; being steady, it ignores
// changes to the system clock.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// `made` tells whether the folder is this run's own (the shared fallback is never removed).
std::string MakeTempSaveDir(bool* made) {
  // mkdtemp replaces the six X's inside the string itself, so after success tmpl holds the real
  // folder name.
  std::string tmpl = (std::filesystem::temp_directory_path() / "knife-save-XXXXXX").string();
  *made = mkdtemp(tmpl.data()) != nullptr;
  if (*made) return tmpl;
  return (std::filesystem::temp_directory_path() / "knife-save").string();
}

bool KeepScratchFromEnv() {
  // Unset, empty and "0" mean no; other text, even "false", keeps the folder.
  const char* v = std::getenv("KNIFE_KEEP_SCRATCH");
  return v && *v && std::string(v) != "0";
}
}  // namespace

Engine& Engine::current() {
  if (!g_current) {
    Log::error("no engine is running");
    std::abort();
  }
  return *g_current;
}
Engine* Engine::currentOrNull() { return g_current; }

uint64_t CurrentEngineSerial() {
  Engine* e = Engine::currentOrNull();
  return e ? e->serial() : 0;
}

Engine::Engine(EngineConfig cfg) : cfg_(std::move(cfg)), time_(cfg_.fixedDt) {
  // The game's process-wide state starts as at launch: nothing of an earlier engine carries over.
  ResetProcessState();
  previous_ = g_current;
  // Set before the services below are made, so code reached from their constructors already finds
  // this engine through current().
  g_current = this;
  bool made = false;
  saveDir_ = cfg_.saveDir.empty() ? MakeTempSaveDir(&made) : cfg_.saveDir;
  scratchSave_ = made && !cfg_.keepScratchSave && !KeepScratchFromEnv();
  ownerPid_ = ::getpid();
  Paths::MakeDirs(saveDir_);
  startWall_ = lastWall_ = WallSeconds();
  settings_ = cfg_.pinnedSettings ? std::make_unique<Settings>(cfg_.pinnedValues, cfg_.pinnedEnv)
                                  : std::make_unique<Settings>(cfg_.settingsFile);
  uint64_t seed = cfg_.seed ? cfg_.seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  random_ = std::make_unique<Random>(seed);
  world_ = std::make_unique<World>(*this);
  routines_ = std::make_unique<RoutineScheduler>();
  tweens_ = std::make_unique<TweenManager>();
  prefs_ = std::make_unique<PrefStore>(cfg_.memoryStore ? std::string() : saveDir_ + "/prefs.sqlite3");
  // Store writes are part of what a replay must reproduce.
  prefs_->SetWriteObserver([this](const std::string& key, const std::string& value) {
    if (digest_.enabled()) {
      digest_.Feed(key);
      digest_.Feed(value);
    }
  });
  input_ = std::make_unique<InputSystem>(*this);
  audio_ = std::make_unique<AudioSystem>(*this, cfg_);
  physics_ = std::make_unique<Physics>(*this);
  renderer_ = std::make_unique<Renderer>(*this, cfg_);
  host_ = std::make_unique<HostBridge>(*this);
  scenes_ = std::make_unique<SceneManager>(*this);
  for (auto& entry : SceneManager::GlobalRegistry()) scenes_->Register(entry.name, entry.index, entry.build);
}

Engine::~Engine() {
  // Objects go first, while every service their OnDestroy may touch still exists.
  world_->Broadcast([](Component* c) { c->OnApplicationQuit(); });
  world_->DestroyAll();
  // Commits after DestroyAll so that preference writes made in OnApplicationQuit or OnDestroy are
  // included.
  prefs_->Commit();
  routines_.reset();
  tweens_.reset();
  scenes_.reset();
  host_.reset();
  renderer_.reset();
  physics_.reset();
  audio_.reset();
  input_.reset();
  world_.reset();
  prefs_.reset();
  // Restored only after the services above are gone, so their destructors can still call
  // current().
  g_current = previous_;
  // Every file in it is closed now (the store, the ledgers of the host classes, the logs).
  if (scratchSave_ && ::getpid() == ownerPid_) {
    std::error_code ec;
    std::filesystem::remove_all(saveDir_, ec);
    if (ec) Log::warn("could not remove the scratch save folder " + saveDir_ + ": " + ec.message());
  }
}

bool Engine::Step() {
  double now = WallSeconds();
  time_.BeginFrame(now - startWall_);
  renderer_->PumpEvents();
  input_->BeginFrame();
  UI::ProcessPointer(*this);
  world_->StartPass();
  world_->UpdatePass();
  routines_->Tick(time_.frameCount());
  world_->LateUpdatePass();
  tweens_->Tick(time_.deltaTime(), time_.unscaledDeltaTime());
  physics_->Step(time_.deltaTime());
  physics_->DispatchContacts();
  host_->DeliverMessages();
  world_->FlushDestroyed(time_.time());
  scenes_->ProcessPendingLoad();
  digest_.EndFrame(*world_, time_.frameCount());
  prefs_->Commit();
  audio_->Update();
  if (cfg_.backend != Backend::None && cfg_.renderEveryFrame) renderer_->Render();
  if (cfg_.paceToRealTime) {
    double target = lastWall_ + cfg_.fixedDt;
    double after = WallSeconds();
    if (after < target) std::this_thread::sleep_for(std::chrono::duration<double>(target - after));
    // With fixedDt 1/60 and lastWall_ 10.000, the target is 10.017. A frame done at 10.020 keeps
    // 10.017, so the next wait is shorter and the schedule holds; a stall until 10.500 gives
    // 10.483, so the next target is 10.500 and the lost time is dropped.
    lastWall_ = std::max(target, WallSeconds() - cfg_.fixedDt);  // don't try to catch up long stalls
  }
  return !quit_;
}

void Engine::RunFrames(int64_t n) {
  for (int64_t i = 0; i < n && !quit_; ++i) Step();
}

void Engine::RunSeconds(double simSeconds) {
  // Adding 0.5 rounds to the nearest frame: at 1/60, 0.01 s is 0.6 frames and runs one, 0.005 s is
  // 0.3 and runs none.
  int64_t frames = int64_t(simSeconds / time_.fixedDt() + 0.5);
  RunFrames(frames);
}

bool Engine::RunUntil(const std::function<bool()>& pred, double maxSeconds) {
  // Measured in unscaled time, so the wait still ends when the time scale is 0.
  double end = time_.unscaledTime() + maxSeconds;
  while (!pred()) {
    // pred is asked once more at the limit, so it can be called twice with no step between and
    // must tolerate that.
    if (quit_ || time_.unscaledTime() >= end) return pred();
    Step();
  }
  return true;
}

void Engine::SetFocus(bool focus) {
  if (focus_ == focus) return;
  focus_ = focus;
  world_->Broadcast([focus](Component* c) { c->OnApplicationFocus(focus); });
}

void Engine::SetPaused(bool paused) {
  world_->Broadcast([paused](Component* c) { c->OnApplicationPause(paused); });
}

// ---------------------------------------------------------------- time

void TimeService::BeginFrame(double realElapsedSeconds) {
  ++frameCount_;
  // Scaled time is summed because the scale may change between frames; unscaled time is multiplied
  // out from the frame count, so rounding errors don't pile up: frame 600 at 1/60 is 10 s.
  if (frameCount_ > 0) time_ += fixedDt_ * timeScale_;
  unscaledTime_ = double(frameCount_) * fixedDt_;
  realTime_ = realElapsedSeconds;
}

namespace Time {
float deltaTime() { return Engine::current().time().deltaTime(); }
float unscaledDeltaTime() { return Engine::current().time().unscaledDeltaTime(); }
float time() { return float(Engine::current().time().time()); }
float unscaledTime() { return float(Engine::current().time().unscaledTime()); }
float realtimeSinceStartup() { return float(Engine::current().time().realtimeSinceStartup()); }
float timeScale() { return Engine::current().time().timeScale(); }
void SetTimeScale(float s) { Engine::current().time().SetTimeScale(s); }
int64_t frameCount() { return Engine::current().time().frameCount(); }
}  // namespace Time

Random& Random::Global() {
  if (Engine* e = Engine::currentOrNull()) return e->random();
  // Without an engine, callers share one generator with a fixed seed, whose sequence carries on
  // from call to call.
  static Random fallback(12345);
  return fallback;
}

}  // namespace engine
