/*
 * Plays clips through SDL_mixer while keeping its own account of what is playing. An AudioSource
 * asks the current engine's AudioSystem to start a voice; the system gives it a mixer channel if a
 * device is open, and Update moves its position by frame time. Since voices run on that clock,
 * playing state and time work the same without a device. Channels are reused, so channelOwner_
 * records which voice id holds each one, and code checks it before touching a channel.
 */
#include "engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

namespace {

// The count opened with the device and the least asked for when growing; PlayOnChannel doubles it
// when all are busy.
constexpr int kFirstChannels = 16;
// True while some AudioSystem holds the mixer; SDL_mixer has one device per process.
bool g_mixerHeld = false;
// Numbers each opening of the device from 1 up; session 0 is what CloseDevice sets when there is
// none.
uint64_t g_sessions = 0;
// Keeps the warning to one per process however many engines are created.
bool g_openFailureLogged = false;

// The lower bound keeps the pitch above zero, so a voice always moves towards its end. 5 becomes
// 3, 0 becomes 0.1, and NaN or infinity becomes normal pitch.
float ClampPitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.1f, 3.0f) : 1.0f; }
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Removes its object once the one-shot on it has finished.
class OneShotRelease : public Component {
 protected:
  // A paused sound still counts as playing, so pausing does not remove the object. PlayClipAtPoint
  // adds this component after starting the sound, so there is a voice to find on the first check.
  void Update() override {
    auto* src = GetComponent<AudioSource>();
    if (!src || !src->isPlaying()) GameObject::Destroy(gameObject());
  }
};

}  // namespace

// ---------------------------------------------------------------- AudioSource

AudioSystem* AudioSource::system() const {
  // Null when no engine is current; the callers then do nothing or report silence.
  Engine* e = Engine::currentOrNull();
  return e ? &e->audio() : nullptr;
}

void AudioSource::Play() {
  auto* sys = system();
  if (!sys) return;
  if (!isActiveAndEnabled()) {
    Log::warn("cannot play a disabled audio source on", name());
    return;
  }
  // A source has at most one main voice, so playing again restarts it. Stopping by voice id leaves
  // its one-shots sounding.
  if (mainVoice_) sys->StopVoice(mainVoice_);
  mainVoice_ = sys->StartVoice(this, clip, 1.0f, false);
}

void AudioSource::Stop() {
  // Ends the one-shots of this source as well as the main voice.
  if (auto* sys = system()) sys->StopSource(this);
  mainVoice_ = 0;
}

void AudioSource::Pause() {
  if (auto* sys = system()) sys->PauseSource(this, true, false);
}

void AudioSource::UnPause() {
  if (auto* sys = system()) sys->PauseSource(this, false, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  auto* sys = system();
  if (!sys) return;
  if (!isActiveAndEnabled()) {
    Log::warn("cannot play a disabled audio source on", name());
    return;
  }
  sys->StartVoice(this, c, volumeScale, true);
}

bool AudioSource::isPlaying() const {
  auto* sys = system();
  return sys && sys->SourcePlaying(this);
}

float AudioSource::time() const {
  auto* sys = system();
  // Follows the main voice only; Update clears the id when that voice finishes, and the time then
  // reads 0.
  return sys && mainVoice_ ? sys->VoiceTime(mainVoice_) : 0.0f;
}

float AudioSource::effectiveVolume() const {
  auto* sys = system();
  return sys ? sys->SourceVolume(this) : 0.0f;
}

AudioSource* AudioSource::PlayClipAtPoint(const std::shared_ptr<AudioClip>& c, Vec2 position, float volume) {
  if (!c || !c->loaded() || c->samples() <= 0) return nullptr;  // nothing to hear; a missing file was logged
  GameObject* go = GameObject::Create("One shot audio");
  go->transform().SetPosition(position);
  // Lets the sound play out across a scene change. The object removes itself afterwards, so the
  // returned pointer should not be kept.
  GameObject::DontDestroyOnLoad(go);
  auto* src = go->AddComponent<AudioSource>();
  src->clip = c;
  src->volume = volume;
  src->Play();
  go->AddComponent<OneShotRelease>();
  return src;
}

// The playing voice is not carried over: the copy is silent until it is played itself.
std::unique_ptr<Component> AudioSource::Clone() const {
  auto copy = std::unique_ptr<AudioSource>(new AudioSource());
  copy->clip = clip;
  copy->volume = volume;
  copy->pitch = pitch;
  copy->loop = loop;
  copy->mute = mute;
  copy->playOnAwake = playOnAwake;
  return copy;
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

// Disabling ends the sounds rather than pausing them, so a source that plays on awake starts from
// the beginning when enabled again.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

// Uses the flag kept for the app, so returning to the app does not resume a sound the game had
// paused itself.
void AudioSource::OnApplicationPause(bool paused) {
  if (auto* sys = system()) sys->PauseSource(this, paused, true);
}

// ---------------------------------------------------------------- AudioSystem

AudioSystem::AudioSystem(Engine& e, const EngineConfig& cfg) : engine_(e) {
  if (cfg.audio) deviceOpen_ = OpenDevice();
}

// Voices let go of their channels while the device is still open; closing comes last.
AudioSystem::~AudioSystem() {
  for (auto& v : voices_) HaltChannel(v);
  voices_.clear();
  if (deviceOpen_) CloseDevice();
}

bool AudioSystem::OpenDevice() {
  auto fail = [](const std::string& why) {
    if (!g_openFailureLogged) Log::warn("no sound device (", why, "): sound is silent");
    g_openFailureLogged = true;
    return false;
  };
  if (g_mixerHeld) return fail("another engine holds it");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return fail(SDL_GetError());
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) < 0) {
    // Copied at once because the library's message buffer can be overwritten by the shutdown call
    // that follows.
    std::string why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fail(why);
  }
  g_mixerHeld = true;
  audio_detail::SetDeviceSession(++g_sessions);
  int n = Mix_AllocateChannels(kFirstChannels);
  // Indexed by channel number, with 0 meaning no voice owns the channel.
  channelOwner_.assign(size_t(std::max(n, 0)), 0);
  Mix_MasterVolume(MIX_MAX_VOLUME);
  return true;
}

void AudioSystem::CloseDevice() {
  // Order matters: channels stop before the chunks they read are released, and the chunks go
  // before the mixer closes.
  Mix_HaltChannel(-1);
  audio_detail::ReleaseAllChunks();
  audio_detail::SetDeviceSession(0);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_mixerHeld = false;
  deviceOpen_ = false;
  channelOwner_.clear();
}

const AudioSystem::Voice* AudioSystem::FindVoice(uint64_t id) const {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

// One-shots never loop, whatever their source says, and a voice whose source is gone does not
// either.
bool AudioSystem::Loops(const Voice& v) const {
  auto* src = v.sourceRef.get();
  return !v.oneShot && src && src->loop;
}

// Returns the new voice's id, or 0 when nothing was started. Without a device or a free channel
// the voice is still added and simply runs silently on the clock.
uint64_t AudioSystem::StartVoice(AudioSource* src, std::shared_ptr<AudioClip> c, float volumeScale, bool oneShot) {
  if (!src) return 0;
  if (!c) {
    Log::warn("audio source on", src->name(), "has no clip to play");
    return 0;
  }
  if (!c->loaded() || c->samples() <= 0) return 0;  // silent stand-in: its load already logged why
  Voice v;
  v.id = nextVoice_++;
  v.source = src;
  // The raw pointer serves for comparing sources; this reference is the one read through, because
  // it turns null once the source is gone.
  v.sourceRef = CompRef<AudioSource>(src);
  v.clip = std::move(c);
  v.volumeScale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 1.0f;
  v.oneShot = oneShot;
  v.pitch = ClampPitch(src->pitch);
  // Update skips the clock in this frame, so a sound started now does not begin with a frame's
  // time already played.
  v.startFrame = engine_.time().frameCount();
  if (deviceOpen_) v.channel = PlayOnChannel(v);
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

int AudioSystem::PlayOnChannel(Voice& v) {
  Mix_Chunk* chunk = v.clip->ChunkFor(v.pitch);
  if (!chunk) return -1;
  int ch = -1;
  // Asks the mixer rather than channelOwner_, since a sound can end there before Update notices. A
  // paused channel still counts as playing, so it is not taken.
  for (size_t i = 0; i < channelOwner_.size() && ch < 0; ++i)
    if (!Mix_Playing(int(i))) ch = int(i);
  if (ch < 0) {
    // Every channel is busy: double them rather than cut a sound that is still playing.
    int before = int(channelOwner_.size());
    int now = Mix_AllocateChannels(std::max(before * 2, kFirstChannels));
    channelOwner_.resize(size_t(std::max(now, 0)), 0);
    // Growing from 16 to 32 makes channel 16 the first new one, which is free.
    if (now > before) ch = before;
  }
  if (ch < 0) return -1;
  // No real volume equals -1, so the next call is sure to set the channel, which still carries the
  // volume of its previous sound. That happens before playback starts.
  v.appliedVolume = -1;
  channelOwner_[size_t(ch)] = v.id;
  ApplyVolumeTo(v, ch);
  if (Mix_PlayChannel(ch, chunk, Loops(v) ? -1 : 0) < 0) {
    Log::warn("sound", v.clip->name(), "could not start:", Mix_GetError());
    channelOwner_[size_t(ch)] = 0;
    return -1;
  }
  return ch;
}

// Without the owner check this could cut off a newer sound that has since been given the same
// channel. Calling it twice does no harm.
void AudioSystem::HaltChannel(Voice& v) {
  if (v.channel >= 0 && size_t(v.channel) < channelOwner_.size() && channelOwner_[size_t(v.channel)] == v.id) {
    Mix_HaltChannel(v.channel);
    channelOwner_[size_t(v.channel)] = 0;
  }
  v.channel = -1;
}

// The loudness as heard, with master volume and mute included: master 0.5, source 0.8 and scale 1
// give 0.4.
float AudioSystem::SourceVolume(const AudioSource* src, float volumeScale) const {
  if (!src || muted_ || src->mute) return 0.0f;
  return Clamp01(masterVolume_ * Clamp01(src->volume) * volumeScale);
}

void AudioSystem::ApplyVolumeTo(Voice& v, int ch) {
  // The master volume goes through Mix_MasterVolume; a channel carries the source's own share.
  auto* src = v.sourceRef.get();
  float vol = (!src || src->mute) ? 0.0f : Clamp01(Clamp01(src->volume) * v.volumeScale);
  if (vol == v.appliedVolume) return;
  v.appliedVolume = vol;
  // With a source volume of 0.8 and scale 1 the channel gets 0.8 * 128 = 102.4, rounded to 102.
  Mix_Volume(ch, int(std::lround(vol * MIX_MAX_VOLUME)));
}

void AudioSystem::ApplyVolume(Voice& v) {
  if (v.channel < 0 || size_t(v.channel) >= channelOwner_.size()) return;
  if (channelOwner_[size_t(v.channel)] != v.id) {
    v.channel = -1;  // the mixer finished it and gave the channel to a newer sound
    return;
  }
  ApplyVolumeTo(v, v.channel);
}

void AudioSystem::Update() {
  const int64_t frame = engine_.time().frameCount();
  const double dt = engine_.time().unscaledDeltaTime();
  std::erase_if(voices_, [&](Voice& v) {
    if (!v.sourceRef.get()) {
      HaltChannel(v);
      return true;
    }
    // Position counts seconds of the clip at normal pitch, so a 2 s clip at pitch 2 ends after 1
    // s. Unscaled time keeps sound independent of the game's time scale.
    if (!v.paused && !v.appPaused && v.startFrame != frame) v.position += dt * v.pitch;
    const double len = v.clip->lengthSeconds();
    if (v.position >= len - 1e-9) {
      if (Loops(v) && len > 0) {
        // Keeps the overshoot: position 2.1 in a 2 s clip continues at 0.1.
        v.position = std::fmod(v.position, len);
      } else {
        // The mixer finishes the last few samples on its own; the channel is only marked free.
        if (v.channel >= 0 && size_t(v.channel) < channelOwner_.size() &&
            channelOwner_[size_t(v.channel)] == v.id && !Mix_Playing(v.channel))
          channelOwner_[size_t(v.channel)] = 0;
        // The id is compared so that a finishing one-shot does not clear the source's main voice.
        if (v.sourceRef.get() && v.sourceRef->mainVoice_ == v.id) v.sourceRef->mainVoice_ = 0;
        return true;
      }
    }
    if (deviceOpen_) ApplyVolume(v);
    return false;
  });
}

void AudioSystem::StopVoice(uint64_t id) {
  std::erase_if(voices_, [&](Voice& v) {
    if (v.id != id) return false;
    HaltChannel(v);
    return true;
  });
}

// Compares addresses without following them, so it can be called while the source is being
// destroyed.
void AudioSystem::StopSource(const AudioSource* src) {
  std::erase_if(voices_, [&](Voice& v) {
    if (v.source != src) return false;
    HaltChannel(v);
    return true;
  });
}

// A voice runs only while neither flag is set, and the mixer is called only when the combined
// result changes. If the game pauses a sound and the app then pauses and returns, the sound stays
// paused.
void AudioSystem::PauseSource(const AudioSource* src, bool paused, bool byApp) {
  for (auto& v : voices_) {
    if (v.source != src) continue;
    bool before = v.paused || v.appPaused;
    (byApp ? v.appPaused : v.paused) = paused;
    bool after = v.paused || v.appPaused;
    if (before == after || v.channel < 0 || size_t(v.channel) >= channelOwner_.size() ||
        channelOwner_[size_t(v.channel)] != v.id)
      continue;
    if (after) Mix_Pause(v.channel);
    else Mix_Resume(v.channel);
  }
}

// Counts paused voices and one-shots too; a voice leaves the list when it ends or is stopped.
bool AudioSystem::SourcePlaying(const AudioSource* src) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == src; });
}

float AudioSystem::VoiceTime(uint64_t id) const {
  const Voice* v = FindVoice(id);
  return v ? float(v->position) : 0.0f;
}

void AudioSystem::SetMasterVolume(float v) {
  masterVolume_ = Clamp01(v);
  // While muted the mixer gets 0 but the chosen volume is still stored, so unmuting restores it.
  if (deviceOpen_) Mix_MasterVolume(muted_ ? 0 : int(std::lround(masterVolume_ * MIX_MAX_VOLUME)));
}

void AudioSystem::SetMute(bool m) {
  muted_ = m;
  // Sends the unchanged volume again so that the new mute state reaches the mixer.
  SetMasterVolume(masterVolume_);
}

std::vector<VoiceInfo> AudioSystem::voices() const {
  std::vector<VoiceInfo> out;
  out.reserve(voices_.size());
  for (const auto& v : voices_) {
    VoiceInfo i;
    i.clip = v.clip->name();
    i.time = float(v.position);
    i.volume = SourceVolume(v.sourceRef.get(), v.volumeScale);
    i.loop = Loops(v);
    i.oneShot = v.oneShot;
    i.paused = v.paused || v.appPaused;
    i.channel = v.channel;
    out.push_back(std::move(i));
  }
  return out;
}

// ---------------------------------------------------------------- vibration

namespace {
// Atomic, so counting on one thread and reading on another is no data race; the two values are
// still updated separately.
std::atomic<int> g_vibrations{0};
std::atomic<int> g_lastVibrateMs{0};
}  // namespace

namespace Platform {
void Vibrate(int milliseconds) {
  // A rejected length leaves both the count and the last duration as they were.
  if (milliseconds <= 0) {
    Log::warn("vibration of", milliseconds, "ms ignored");
    return;
  }
  g_vibrations.fetch_add(1);
  g_lastVibrateMs.store(milliseconds);
  Log::print("vibrate", milliseconds, "ms (recorded; this device has no motor)");
}
int vibrateCount() { return g_vibrations.load(); }
int lastVibrateMs() { return g_lastVibrateMs.load(); }
void ResetVibrateCount() {
  g_vibrations.store(0);
  g_lastVibrateMs.store(0);
}
}  // namespace Platform

namespace Handheld {
// A phone's default buzz is short; 400 ms stands in for it.
void Vibrate() { Platform::Vibrate(400); }
}  // namespace Handheld

}  // namespace engine
