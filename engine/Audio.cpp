#include "engine/Audio.h"
namespace engine {
AudioSystem::AudioSystem(Engine& e, const EngineConfig&) : engine_(e) {}
AudioSystem::~AudioSystem() = default;
void AudioSystem::Update() {}
}  // namespace engine
