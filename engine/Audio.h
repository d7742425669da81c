#pragma once
// Audio clips and sources on SDL2_mixer; silent backend when headless.
// (Module under construction: the hooks below are what the frame calls.)
namespace engine {
class Engine;
struct EngineConfig;
class AudioSystem {
 public:
  AudioSystem(Engine& e, const EngineConfig& cfg);
  ~AudioSystem();
  void Update();
 private:
  Engine& engine_;
};
}  // namespace engine
