#pragma once
// A sound clip: decoded samples (or, for compressed files on the silent backend, just their length)
// plus the mixer chunks made from them while a sound device is open.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

class AudioClip : public std::enable_shared_from_this<AudioClip> {
 public:
  // Finds "<name>.wav" (then "<name>.ogg", or the name itself if it has an extension) among the
  // asset folders: Load("sound/throw"). Clips are cached by name. A missing or unreadable file is
  // logged once and gives a silent clip of length 0, never null.
  static std::shared_ptr<AudioClip> Load(const std::string& name);
  // A clip from 16-bit mono samples made in code (`rate` samples a second). Not cached.
  static std::shared_ptr<AudioClip> Synthesize(std::string name, std::vector<int16_t> samples, int rate = 44100);
  // Forgets cached clips (the next Load reads the file again).
  static void ClearCache();

  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  // Sample frames (one per channel set) and their rate.
  int64_t samples() const { return frames_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  float length() const { return frequency_ > 0 ? float(double(frames_) / frequency_) : 0.0f; }
  double lengthSeconds() const { return frequency_ > 0 ? double(frames_) / frequency_ : 0.0; }
  // False for the silent stand-in of a missing file.
  bool loaded() const { return loaded_; }
  // Interleaved 16-bit samples (empty for a compressed file read only for its length).
  const std::vector<int16_t>& data() const { return pcm_; }

  // The mixer chunk at the device's format for this playback speed, made on first use; null when
  // no device is open or the clip cannot be converted. Owned by the clip.
  Mix_Chunk* ChunkFor(float pitch) const;
  // Frees every chunk (before the device closes).
  void ReleaseChunks() const;

 private:
  AudioClip() = default;
  static std::shared_ptr<AudioClip> Decode(const std::string& name, const std::string& path);
  Mix_Chunk* BaseChunk() const;

  std::string name_;
  std::string path_;  // file it came from; empty when synthesised
  int64_t frames_ = 0;
  int frequency_ = 44100;
  int channels_ = 1;
  bool loaded_ = false;
  std::vector<int16_t> pcm_;
  mutable Mix_Chunk* chunk_ = nullptr;
  mutable std::map<int, Mix_Chunk*> pitched_;  // by pitch in hundredths
  mutable uint64_t chunkDevice_ = 0;           // device session the chunks belong to
};

namespace audio_detail {
// Bumped each time the mixer device opens; 0 while it is closed. Chunks of an older session are
// never touched again.
uint64_t DeviceSession();
void SetDeviceSession(uint64_t s);
// Keeps a clip listed so its chunks can be freed before the device closes.
void NoteChunked(const std::shared_ptr<const AudioClip>& c);
void ReleaseAllChunks();
}  // namespace audio_detail

}  // namespace engine
