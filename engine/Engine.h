#pragma once
// The engine instance: owns the world of scene objects and every platform service, and runs the
// frame. One frame, in this order (Engine::Step):
//   time -> window events -> input -> UI pointer events -> Start of new components -> Update ->
//   routines -> LateUpdate -> tweens -> physics step -> contact dispatch -> host messages ->
//   deferred destruction -> scene load -> preference commit -> audio -> render -> pacing (windowed
//   runs wait out the rest of the frame).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/SessionDigest.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace engine {

class RoutineScheduler;
class TweenManager;
class Physics;
class Renderer;
class InputSystem;
class AudioSystem;
class PrefStore;
class HostBridge;
class SceneManager;
class Random;
class Settings;

enum class Backend {
  None,       // no pixels at all (tests, bot, benchmarks)
  Offscreen,  // software renderer into memory; screenshots
  Window,     // SDL window, accelerated renderer where it exists
};

struct EngineConfig {
  Backend backend = Backend::None;
  int width = 540, height = 960;  // window / off-screen size in pixels (portrait)
  double fixedDt = 1.0 / 60.0;
  bool paceToRealTime = false;    // windowed runs wait for the frame's wall time
  bool audio = false;             // open the audio device (off when headless)
  bool renderEveryFrame = true;   // off: an off-screen run draws only when a screenshot is taken
  std::string saveDir;            // preference store and saved files; empty = a fresh temp dir
  // A fresh temp dir (no saveDir) is removed when the engine ends, unless this is set or the
  // environment has KNIFE_KEEP_SCRATCH=1 (to look at what a run left behind).
  bool keepScratchSave = false;
  bool memoryStore = false;       // the preference store lives in memory only (simulations)
  std::string settingsFile;       // extra settings layered over data/settings.json
  uint64_t seed = 0;              // 0 = seeded from the clock
  // Settings exactly as a recorded session had them (values and KNIFE_* variables), in place of
  // the files and this process's environment; used when `pinnedSettings` is true.
  bool pinnedSettings = false;
  std::map<std::string, std::string> pinnedValues, pinnedEnv;
  std::string title = "Knife";
};

class Engine {
 public:
  explicit Engine(EngineConfig cfg = {});
  ~Engine();
  Engine(const Engine&) = delete;

  // The running engine; there is one at a time.
  static Engine& current();
  static Engine* currentOrNull();

  // One frame. Returns false once quit was requested.
  bool Step();
  void RunFrames(int64_t n);
  void RunSeconds(double simSeconds);
  // Steps until `pred` is true or `maxSeconds` of game time have passed; returns pred().
  bool RunUntil(const std::function<bool()>& pred, double maxSeconds);
  void Quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  // Platform events.
  void SetFocus(bool focus);
  void SetPaused(bool paused);
  bool hasFocus() const { return focus_; }

  const EngineConfig& config() const { return cfg_; }
  const std::string& saveDir() const { return saveDir_; }
  World& world() { return *world_; }
  TimeService& time() { return time_; }
  RoutineScheduler& routines() { return *routines_; }
  TweenManager& tweens() { return *tweens_; }
  Physics& physics() { return *physics_; }
  Renderer& renderer() { return *renderer_; }
  InputSystem& input() { return *input_; }
  AudioSystem& audio() { return *audio_; }
  PrefStore& prefs() { return *prefs_; }
  HostBridge& host() { return *host_; }
  SceneManager& scenes() { return *scenes_; }
  Random& random() { return *random_; }
  Settings& settings() { return *settings_; }
  // What a replay compares (off unless a session is recorded or replayed).
  SessionDigest& digest() { return digest_; }
  // Distinct for every engine made in this process: state kept across runs can tell them apart.
  uint64_t serial() const { return serial_; }

 private:
  EngineConfig cfg_;
  std::string saveDir_;
  bool scratchSave_ = false;  // saveDir_ is a temp dir of this engine's own, removed at the end
  long ownerPid_ = 0;         // ... by the process that made it (not by a forked child)
  TimeService time_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<World> world_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<InputSystem> input_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<HostBridge> host_;
  std::unique_ptr<SceneManager> scenes_;
  SessionDigest digest_;
  bool quit_ = false;
  bool focus_ = true;
  double startWall_ = 0;
  double lastWall_ = 0;
  Engine* previous_ = nullptr;
  inline static uint64_t nextSerial_ = 1;
  uint64_t serial_ = nextSerial_++;
};

}  // namespace engine
