#pragma once
// Sound: clips, sources that play them, the mixer behind them, and the device's vibration.
//
// Two backends behind one model. With a sound device (EngineConfig::audio and the device opened)
// voices go to SDL2_mixer channels. Without one (headless runs, tests, the bot, or a device that
// would not open) the same voices are kept silently. Either way a voice's position advances with
// the engine's fixed step (unscaled, as sound ignores the game's time scale), so isPlaying() and
// time() read the same on every machine and game logic never depends on the sound card.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/AudioClip.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Engine;
struct EngineConfig;
class AudioSystem;

// Plays clips from a scene object. Fields are set like editor fields; changes to volume and mute
// take effect at the end of the frame in which they were made, pitch when a clip starts.
class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;       // 0..1
  float pitch = 1.0f;        // playback speed; 1 = as recorded (clamped to 0.1..3)
  bool loop = false;         // the main clip starts over at its end
  bool mute = false;         // keeps playing, silently
  bool playOnAwake = false;  // Play() whenever the source becomes active and enabled

  // Starts `clip` from the beginning (a clip already playing on this source restarts).
  void Play();
  // Stops the main clip and every one-shot of this source.
  void Stop();
  void Pause();
  void UnPause();
  // Plays `c` once, over whatever else this source plays, at volume * volumeScale.
  void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.0f);

  // True while the main clip or any one-shot of this source is sounding (paused counts).
  bool isPlaying() const;
  // Seconds into the main clip (0 when it is not playing).
  float time() const;
  // Volume the mixer gives this source right now: master volume and mutes included.
  float effectiveVolume() const;

  // Plays a clip once on a temporary object at `position`; the object removes itself when the clip
  // ends. It survives scene loads, so a button's click is not cut by the scene change it starts.
  static AudioSource* PlayClipAtPoint(const std::shared_ptr<AudioClip>& c, Vec2 position, float volume = 1.0f);

  std::unique_ptr<Component> Clone() const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  friend class AudioSystem;
  AudioSystem* system() const;
  uint64_t mainVoice_ = 0;  // 0 = none
};

// Snapshot of one sounding voice, for tests and debug overlays.
struct VoiceInfo {
  std::string clip;
  float time = 0;    // seconds into the clip
  float volume = 0;  // effective, 0..1
  bool loop = false;
  bool oneShot = false;
  bool paused = false;
  int channel = -1;  // mixer channel, -1 on the silent backend
};

class AudioSystem {
 public:
  AudioSystem(Engine& e, const EngineConfig& cfg);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // End of frame: advances every voice by one fixed step, ends finished ones, applies volumes.
  void Update();

  // True when sound reaches a device; false on the silent backend.
  bool deviceOpen() const { return deviceOpen_; }

  // The listener: scales (or silences) every source.
  void SetMasterVolume(float v);
  float masterVolume() const { return masterVolume_; }
  void SetMute(bool m);
  bool muted() const { return muted_; }

  std::vector<VoiceInfo> voices() const;
  size_t voiceCount() const { return voices_.size(); }

  // Operations of AudioSource; a voice id of 0 is "none".
  uint64_t StartVoice(AudioSource* src, std::shared_ptr<AudioClip> c, float volumeScale, bool oneShot);
  void StopVoice(uint64_t id);
  void StopSource(const AudioSource* src);
  void PauseSource(const AudioSource* src, bool paused, bool byApp);
  bool SourcePlaying(const AudioSource* src) const;
  float VoiceTime(uint64_t id) const;
  float SourceVolume(const AudioSource* src, float volumeScale = 1.0f) const;

 private:
  struct Voice {
    uint64_t id = 0;
    AudioSource* source = nullptr;
    CompRef<AudioSource> sourceRef;
    std::shared_ptr<AudioClip> clip;
    float volumeScale = 1;
    float pitch = 1;          // read when the voice starts
    bool oneShot = false;
    bool paused = false;      // by the game
    bool appPaused = false;   // by the platform (app sent to the background)
    int64_t startFrame = 0;   // a voice does not advance in the frame it started
    double position = 0;      // seconds into the clip
    int channel = -1;
    float appliedVolume = -1;
  };
  const Voice* FindVoice(uint64_t id) const;
  bool OpenDevice();
  void CloseDevice();
  int PlayOnChannel(Voice& v);
  void HaltChannel(Voice& v);
  void ApplyVolume(Voice& v);
  void ApplyVolumeTo(Voice& v, int channel);
  bool Loops(const Voice& v) const;

  Engine& engine_;
  bool deviceOpen_ = false;
  float masterVolume_ = 1;
  bool muted_ = false;
  uint64_t nextVoice_ = 1;
  std::vector<Voice> voices_;
  std::vector<uint64_t> channelOwner_;  // voice id last started on each mixer channel
};

// The device's vibration motor. The desktop has none, so a vibration is recorded (counted and
// logged) as the platform call it would be; tests read the count.
namespace Platform {
void Vibrate(int milliseconds);
int vibrateCount();
int lastVibrateMs();
void ResetVibrateCount();
}  // namespace Platform

namespace Handheld {
// The platform's default vibration.
void Vibrate();
}  // namespace Handheld

}  // namespace engine
