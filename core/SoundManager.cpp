/*
 * Plays effects, vibration and music, checking the player's switches at the moment of each
 * request. SoundManager keeps the wanted track in music_ apart from what its source is playing, so
 * RefreshMusic can bring the two into line whenever the track or the switch changes. Update then
 * moves the volume towards its normal or ducked level every frame. Sound is independent of this:
 * it silences its source by muting it, according to a stored preference.
 */
#include "core/SoundManager.h"

#include "core/GameManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/ProcessState.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/Video.h"
#include "shell/CUtils.h"

using namespace engine;

SoundManager* SoundManager::instance = nullptr;
Sound* Sound::instance = nullptr;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("SoundManager", [] {
  SoundManager::instance = nullptr;
  Sound::instance = nullptr;
});
}  // namespace

SoundManager* SoundManager::Create() {
  if (instance) return instance;
  GameObject* obj = GameObject::Create("SoundManager");
  auto* src = obj->AddComponent<AudioSource>();
  src->loop = true;
  auto* music = obj->AddComponent<AudioSource>();
  music->loop = true;
  music->volume = kMusicVolume;
  auto* sm = obj->AddComponent<SoundManager>();
  sm->efxSource = src;
  sm->musicSource = music;
  sm->btnSfx = AudioClip::Load("sound/button_click");
  sm->timeSfx = AudioClip::Load("sound/countdown_tick");
  return sm;
}

namespace {
// The click of dialog buttons in the shell: the dialog sound player, else the app's button sound.
void LinkButtonSound() {
  // The instances are looked up at each click, not when the link is made, so it stays valid as
  // players come and go, and both Awake methods can set it.
  CUtils::links().playButtonSound = [] {
    if (Sound* s = Sound::instance) s->PlayButton();
    else if (SoundManager* m = SoundManager::instance) m->PlaybtnSfx();
  };
}
}  // namespace

void SoundManager::Awake() {
  // The first instance stays registered and a later copy destroys itself. The test in OnDestroy
  // keeps that copy from clearing the pointer to the first.
  if (instance && instance != this) {
    GameObject::Destroy(gameObject());
    return;
  }
  instance = this;
  LinkButtonSound();
  GameObject::DontDestroyOnLoad(gameObject());
}

void SoundManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void SoundManager::PlaySingle(const std::shared_ptr<AudioClip>& clip, float vol) {
  if (!GameManager::Sound() || !clip) return;
  Camera* cam = Camera::main();
  // Without a main camera the clip plays at the origin.
  AudioSource::PlayClipAtPoint(clip, cam ? cam->transform().position() : Vec2{}, vol);
}

void SoundManager::PlaybtnSfx() { PlaySingle(btnSfx, 1.0f); }

void SoundManager::PlayTimerSound() {
  if (!GameManager::Sound()) return;
  AudioSource* src = efxSource.get();
  if (!src) return;
  // The source loops, as set in Create, so the tick repeats until StopTimerSound is called.
  src->clip = timeSfx;
  src->Play();
}

void SoundManager::StopTimerSound() {
  AudioSource* src = efxSource.get();
  if (!src) return;
  src->Stop();
  src->clip = nullptr;
}

void SoundManager::playVibrate() {
  if (GameManager::Vibration()) Handheld::Vibrate();
}

void SoundManager::PlayMusic(const std::shared_ptr<AudioClip>& track) {
  music_ = track;
  RefreshMusic();
}

void SoundManager::StopMusic() { PlayMusic(nullptr); }

bool SoundManager::musicPlaying() const {
  AudioSource* src = musicSource.get();
  return src && src->clip && src->isPlaying();
}

void SoundManager::RefreshMusic() {
  AudioSource* src = musicSource.get();
  if (!src) return;
  if (!music_ || !GameManager::Music()) {
    src->Stop();
    src->clip = nullptr;
    return;
  }
  // Without this return, a scene that asks for the current track would restart it from the
  // beginning.
  if (src->clip == music_ && src->isPlaying()) return;  // the same track plays on
  src->clip = music_;
  src->loop = true;
  // Starts at the current duck level, so a track that begins during an ad is not loud for a frame.
  src->volume = kMusicVolume * duck_;
  src->Play();
}

bool SoundManager::MusicShouldDuck() {
  Engine* e = Engine::currentOrNull();
  // With no engine running, focus counts as held and only a sounding video ducks the music.
  return (e && !e->hasFocus()) || VideoPlayer::AnySounding();
}

void SoundManager::Update() {
  float want = MusicShouldDuck() ? kDuckedShare : 1.f;
  // The full way from 1 to 0.2 takes 0.3 seconds: a frame of 0.03 seconds moves 0.8 * 0.03 / 0.3 =
  // 0.08. Unscaled time keeps the fade going while game time is stopped, and min and max stop it
  // from overshooting.
  float step = (1 - kDuckedShare) * Time::unscaledDeltaTime() / kDuckSeconds;
  if (duck_ < want) duck_ = std::min(want, duck_ + step);
  else if (duck_ > want) duck_ = std::max(want, duck_ - step);
  if (AudioSource* src = musicSource.get()) src->volume = kMusicVolume * duck_;
}

void SceneMusic::Start() {
  if (SoundManager* sm = SoundManager::instance) sm->PlayMusic(track);
}

void Sound::Awake() {
  // The newest player takes over here, with no check for an older one. When the older is destroyed
  // later, OnDestroy leaves the newer registered.
  instance = this;
  LinkButtonSound();
}

void Sound::Start() {
  if (AudioSource* a = audioSource.get(); a && !IsEnabled()) a->mute = true;
}

void Sound::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void Sound::PlayButton(ButtonKind kind) {
  AudioSource* a = audioSource.get();
  size_t i = size_t(kind);
  // A negative kind becomes a very large size_t, so this one comparison rejects it too.
  if (!a || i >= buttonClips.size()) return;
  a->PlayOneShot(buttonClips[i], 1.0f);
}

// A preference that was never saved reads as 1, so the sound starts out on.
bool Sound::IsEnabled() const { return PlayerPrefs::GetInt(kEnabledKey, 1) == 1; }

void Sound::SetEnabled(bool on) {
  PlayerPrefs::SetInt(kEnabledKey, on ? 1 : 0);
  if (AudioSource* a = audioSource.get()) a->mute = !on;
}

void Sound::Play(OtherKind kind, float volume) {
  AudioSource* a = audioSource.get();
  size_t i = size_t(kind);
  if (!a || i >= otherClips.size()) return;
  a->volume = volume;
  a->PlayOneShot(otherClips[i]);
}
