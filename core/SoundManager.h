#pragma once
// Every sound effect of the app goes through SoundManager: one-shot effects, the button click, the
// looping countdown of the continue offer, and the device's vibration, gated by the player's
// switches (GameManager::Sound, GameManager::Vibration). `Sound` is the smaller player of dialog
// button clicks, with a switch of its own.
#include <memory>
#include <vector>

#include "engine/Audio.h"
#include "engine/Object.h"

class SoundManager : public engine::Component {
 public:
  static SoundManager* instance;

  engine::CompRef<engine::AudioSource> efxSource;  // plays the countdown loop
  std::shared_ptr<engine::AudioClip> btnSfx;
  std::shared_ptr<engine::AudioClip> timeSfx;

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

 protected:
  void Awake() override;
  void OnDestroy() override;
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
