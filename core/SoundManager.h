#pragma once
// Every sound effect of the app goes through SoundManager: one-shot effects, the button click, the
// looping countdown of the continue offer, and the device's vibration, gated by the player's
// switches (GameManager::Sound, GameManager::Vibration). It also plays the scenes' music, under
// the music switch (GameManager::Music), and lowers it while something else has the floor: a
// full-screen ad (the app has lost focus to it) or a video with its own sound. `Sound` is the smaller player of dialog
// button clicks, with a switch of its own.
#include <memory>
#include <vector>

#include "engine/Audio.h"
#include "engine/Object.h"

class SoundManager : public engine::Component {
 public:
  static SoundManager* instance;

  engine::CompRef<engine::AudioSource> efxSource;  // plays the countdown loop
  engine::CompRef<engine::AudioSource> musicSource;  // plays the scene's track, looping
  std::shared_ptr<engine::AudioClip> btnSfx;
  std::shared_ptr<engine::AudioClip> timeSfx;

  // The music's volume under the effects (the tracks are mastered as loud as the effects), and
  // the share of it left while ducked.
  static constexpr float kMusicVolume = 0.45f;
  static constexpr float kDuckedShare = 0.2f;
  // Seconds a duck (or its end) takes, so the music never jumps.
  static constexpr float kDuckSeconds = 0.3f;

  // The scenes' sound player object: made once and kept across scene loads (a later copy removes
  // itself). Returns the registered instance.
  static SoundManager* Create();

  // Plays `clip` once at the camera when sound is on; overlapping calls overlap.
  void PlaySingle(const std::shared_ptr<engine::AudioClip>& clip, float vol = 1.0f);
  void PlaybtnSfx();
  void PlayTimerSound();
  // Stops and clears the countdown source whatever the switch says.
  void StopTimerSound();
  void playVibrate();

  // The track the current scene wants: started (from its beginning, looping) unless it is the
  // one already playing, which goes on without a break. With the music switch off it is only
  // remembered. Null stops the music.
  void PlayMusic(const std::shared_ptr<engine::AudioClip>& track);
  void StopMusic();
  // The music switch changed: starts or stops the wanted track.
  void RefreshMusic();
  const std::shared_ptr<engine::AudioClip>& wantedMusic() const { return music_; }
  bool musicPlaying() const;
  // True while a full-screen ad or a sounding video has the floor.
  static bool MusicShouldDuck();

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<engine::AudioClip> music_;
  float duck_ = 1;  // share of the music's volume now, moving towards 1 or kDuckedShare
};

// A scene's music, as its builder chose it: asks the sound player for `track` when the scene
// starts.
class SceneMusic : public engine::Component {
 public:
  std::shared_ptr<engine::AudioClip> track;

 protected:
  void Start() override;
};

class Sound : public engine::Component {
 public:
  enum ButtonKind { Default = 0 };
  enum OtherKind { Other1 = 0, Other2 = 1 };
  static constexpr const char* kEnabledKey = "sound_enabled";
  static Sound* instance;

  engine::CompRef<engine::AudioSource> audioSource;
  engine::CompRef<engine::AudioSource> loopAudioSource;
  std::vector<std::shared_ptr<engine::AudioClip>> buttonClips;
  std::vector<std::shared_ptr<engine::AudioClip>> otherClips;

  void PlayButton(ButtonKind kind = Default);
  bool IsEnabled() const;
  void SetEnabled(bool on);
  void Play(OtherKind kind, float volume = 1);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};
