/*
 * Turns sound files and generated samples into shared clips, and those clips into the chunks the
 * mixer plays. Load answers from a cache keyed by name, or finds a file and passes it to Decode,
 * which reads a WAV's samples in full but only the length of an Ogg file. Chunks are built later,
 * on demand: ChunkFor gets one in the device's format from BaseChunk and resamples it for other
 * pitches. Each clip remembers the device session its chunks were built in, and rebuilds them when
 * the session number changes.
 */
#include "engine/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine {

namespace {

// Guards Cache() alone; the session number, the chunk list and the clips' chunks are used without
// it.
std::mutex g_cacheMutex;
std::unordered_map<std::string, std::shared_ptr<AudioClip>>& Cache() {
  static std::unordered_map<std::string, std::shared_ptr<AudioClip>> cache;
  return cache;
}

uint64_t g_session = 0;
// Weak references, so being listed does not keep a clip alive.
std::vector<std::weak_ptr<const AudioClip>>& Chunked() {
  static std::vector<std::weak_ptr<const AudioClip>> list;
  return list;
}

// Only `s` is lowercased, so the suffix must be given in lower case: "A.WAV" matches ".wav".
bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && std::equal(s.end() - long(n), s.end(), suffix, [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// The top byte is widened to unsigned first, as shifting a value of 128 or more by 24 would
// overflow an int.
uint32_t ReadLE32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint64_t ReadLE64(const unsigned char* p) { return ReadLE32(p) | (uint64_t(ReadLE32(p + 4)) << 32); }

// Reads an Ogg Vorbis file's rate, channels and length from its headers, without decoding it: the
// identification header of the first page and the granule position of the last page.
bool ProbeOggVorbis(const std::string& path, int& rate, int& channels, int64_t& frames) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size check also keeps `bytes.size() - 27` below from wrapping around.
  if (bytes.size() < 58 || std::memcmp(bytes.data(), "OggS", 4) != 0) return false;
  size_t segs = bytes[26];
  // The segment table, one byte per segment, follows the 27-byte page header: with one segment the
  // packet starts at byte 28.
  size_t packet = 27 + segs;
  if (packet + 16 > bytes.size()) return false;
  const unsigned char* id = bytes.data() + packet;
  if (id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0) return false;
  channels = id[11];
  rate = int(ReadLE32(id + 12));
  if (channels <= 0 || rate <= 0) return false;
  // Searches backwards for the last page, starting where a whole page header still fits, so the
  // reads at i + 4 and i + 6 stay in bounds. Offset 0 is not tried, so a file with a single page
  // is refused.
  for (size_t i = bytes.size() - 27; i > 0; --i) {
    if (std::memcmp(bytes.data() + i, "OggS", 4) == 0 && bytes[i + 4] == 0) {
      uint64_t granule = ReadLE64(bytes.data() + i + 6);
      if (granule == UINT64_MAX) continue;  // a page with no finished packet
      // In Vorbis the granule position counts sample frames: 88200 at 44100 Hz is two seconds.
      frames = int64_t(granule);
      return true;
    }
  }
  return false;
}

// Decodes a WAV file into interleaved signed 16-bit samples at its own rate and channel count.
bool DecodeWav(const std::string& path, std::vector<int16_t>& pcm, int& rate, int& channels) {
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &buf, &len)) {
    Log::warn("sound file unreadable:", path, "-", SDL_GetError());
    return false;
  }
  rate = spec.freq;
  channels = spec.channels;
  bool ok = true;
  if (spec.format == AUDIO_S16SYS) {
    pcm.resize(len / 2);
    std::memcpy(pcm.data(), buf, pcm.size() * 2);
  } else {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, spec.channels, spec.freq) < 0) {
      Log::warn("sound file has a sample format that cannot be converted:", path, "-", SDL_GetError());
      ok = false;
    } else {
      // SDL converts in place, so the buffer needs room for the largest intermediate stage: 1000
      // bytes with a len_mult of 2 take 2000.
      std::vector<Uint8> work(size_t(len) * size_t(std::max(cvt.len_mult, 1)));
      std::memcpy(work.data(), buf, len);
      cvt.buf = work.data();
      cvt.len = int(len);
      if (SDL_ConvertAudio(&cvt) < 0) {
        Log::warn("sound file could not be converted:", path, "-", SDL_GetError());
        ok = false;
      } else {
        pcm.resize(size_t(cvt.len_cvt) / 2);
        std::memcpy(pcm.data(), work.data(), pcm.size() * 2);
      }
    }
  }
  SDL_FreeWAV(buf);
  return ok && channels > 0;
}

// A chunk whose buffer the mixer frees with the chunk.
Mix_Chunk* OwnedChunk(Uint8* buf, Uint32 len) {
  // Takes ownership of `buf` even on failure, so callers must not free it afterwards. Both blocks
  // have to come from SDL_malloc, because Mix_FreeChunk releases them with SDL's allocator.
  auto* c = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
  if (!c) {
    SDL_free(buf);
    return nullptr;
  }
  c->allocated = 1;
  c->abuf = buf;
  c->alen = len;
  c->volume = MIX_MAX_VOLUME;
  return c;
}

}  // namespace

namespace audio_detail {
uint64_t DeviceSession() { return g_session; }
void SetDeviceSession(uint64_t s) { g_session = s; }
// Drops entries of destroyed clips first, so the list does not grow with dead ones.
void NoteChunked(const std::shared_ptr<const AudioClip>& c) {
  auto& list = Chunked();
  std::erase_if(list, [](const std::weak_ptr<const AudioClip>& w) { return w.expired(); });
  list.push_back(c);
}
// The locked pointer keeps a clip alive while its chunks are freed. A clip lists itself again when
// BaseChunk next builds a chunk.
void ReleaseAllChunks() {
  for (auto& w : Chunked())
    if (auto c = w.lock()) c->ReleaseChunks();
  Chunked().clear();
}
}  // namespace audio_detail

// The lock is not held while the file is found and decoded, so a slow file does not block other
// loads. Silent clips are cached too, which keeps the warning from repeating. "sound/throw" and
// "sound/throw.wav" are separate keys and give separate clips.
std::shared_ptr<AudioClip> AudioClip::Load(const std::string& name) {
  {
    std::lock_guard lock(g_cacheMutex);
    if (auto it = Cache().find(name); it != Cache().end()) return it->second;
  }
  std::string path;
  if (EndsWith(name, ".wav") || EndsWith(name, ".ogg")) {
    path = Paths::FindAsset(name);
  } else {
    path = Paths::FindAsset(name + ".wav");
    if (path.empty()) path = Paths::FindAsset(name + ".ogg");
  }
  std::shared_ptr<AudioClip> clip;
  if (path.empty()) {
    Log::warn("sound clip not found:", name, "(it plays as silence)");
    clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->name_ = name;
  } else {
    clip = Decode(name, path);
  }
  std::lock_guard lock(g_cacheMutex);
  // If another thread cached the name meanwhile, emplace keeps that clip and this one is dropped,
  // so both callers share one object.
  auto [it, inserted] = Cache().emplace(name, clip);
  return it->second;
}

// Never returns null: on failure loaded_ stays false and frames_ 0. An Ogg clip keeps pcm_ empty,
// which later tells BaseChunk to decode from path_.
std::shared_ptr<AudioClip> AudioClip::Decode(const std::string& name, const std::string& path) {
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = name;
  clip->path_ = path;
  if (EndsWith(path, ".ogg")) {
    int rate = 0, ch = 0;
    int64_t frames = 0;
    if (ProbeOggVorbis(path, rate, ch, frames)) {
      clip->frequency_ = rate;
      clip->channels_ = ch;
      clip->frames_ = frames;
      clip->loaded_ = true;
    } else {
      Log::warn("sound file is not a readable Ogg Vorbis file:", path, "(it plays as silence)");
    }
    return clip;
  }
  int rate = 0, ch = 0;
  if (DecodeWav(path, clip->pcm_, rate, ch)) {
    clip->frequency_ = rate;
    clip->channels_ = ch;
    // Samples are interleaved: 88200 of them in stereo are 44100 frames.
    clip->frames_ = int64_t(clip->pcm_.size() / size_t(ch));
    clip->loaded_ = true;
  } else {
    clip->pcm_.clear();
    Log::warn("sound clip", name, "plays as silence");
  }
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Synthesize(std::string name, std::vector<int16_t> samples, int rate) {
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = std::move(name);
  if (rate <= 0) {
    Log::warn("synthesised clip", clip->name_, "has sample rate", rate, "- using 44100");
    rate = 44100;
  }
  clip->frequency_ = rate;
  clip->channels_ = 1;
  clip->frames_ = int64_t(samples.size());
  clip->pcm_ = std::move(samples);
  clip->loaded_ = true;
  return clip;
}

// Clips still held elsewhere live on, so a later Load of the same name returns a different object.
void AudioClip::ClearCache() {
  std::lock_guard lock(g_cacheMutex);
  Cache().clear();
}

// Dropping the last reference to a clip that is sounding therefore cuts it off.
AudioClip::~AudioClip() { ReleaseChunks(); }

void AudioClip::ReleaseChunks() const {
  // Mix_FreeChunk first halts any channel still playing the chunk, and is safe after the device
  // has closed.
  for (auto& [k, c] : pitched_) Mix_FreeChunk(c);
  pitched_.clear();
  if (chunk_) Mix_FreeChunk(chunk_);
  chunk_ = nullptr;
  chunkDevice_ = 0;
}

Mix_Chunk* AudioClip::BaseChunk() const {
  uint64_t session = audio_detail::DeviceSession();
  if (session == 0 || !loaded_ || frames_ <= 0) return nullptr;
  // A reopened device may use another format, so chunks from an earlier session are not reused.
  if (chunkDevice_ != session) ReleaseChunks();
  if (chunk_) return chunk_;
  if (pcm_.empty()) {
    if (path_.empty()) return nullptr;
    chunk_ = Mix_LoadWAV(path_.c_str());  // compressed files: the mixer decodes them
    if (!chunk_) Log::warn("sound file could not be decoded:", path_, "-", Mix_GetError());
  } else {
    int devRate = 0, devChannels = 0;
    Uint16 devFormat = 0;
    if (!Mix_QuerySpec(&devRate, &devFormat, &devChannels)) return nullptr;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(channels_), frequency_, devFormat, Uint8(devChannels), devRate) < 0) {
      Log::warn("sound clip", name_, "cannot be converted for the device:", SDL_GetError());
      return nullptr;
    }
    size_t len = pcm_.size() * 2;
    auto* buf = static_cast<Uint8*>(SDL_malloc(len * size_t(std::max(cvt.len_mult, 1))));
    if (!buf) return nullptr;
    std::memcpy(buf, pcm_.data(), len);
    cvt.buf = buf;
    cvt.len = int(len);
    // When the formats already match, `needed` is 0 and the copied samples are used as they are.
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
      Log::warn("sound clip", name_, "could not be converted for the device:", SDL_GetError());
      SDL_free(buf);
      return nullptr;
    }
    chunk_ = OwnedChunk(buf, Uint32(cvt.needed ? cvt.len_cvt : int(len)));
  }
  if (chunk_) {
    chunkDevice_ = session;
    // shared_from_this needs a clip owned by a shared_ptr, which is how Load, Decode and
    // Synthesize create them.
    audio_detail::NoteChunked(shared_from_this());
  }
  return chunk_;
}

Mix_Chunk* AudioClip::ChunkFor(float pitch) const {
  Mix_Chunk* base = BaseChunk();
  if (!base) return nullptr;
  // Rounding to hundredths limits how many variants a clip can collect: 1.234 becomes 123, 5.0 is
  // clamped to 300, and 1.004 becomes 100, the base chunk itself.
  int key = int(std::lround(std::clamp(pitch, 0.1f, 3.0f) * 100));
  if (key == 100) return base;
  if (auto it = pitched_.find(key); it != pitched_.end()) return it->second;
  int devRate = 0, devChannels = 0;
  Uint16 devFormat = 0;
  if (!Mix_QuerySpec(&devRate, &devFormat, &devChannels) || devFormat != AUDIO_S16SYS || devChannels <= 0)
    return base;  // other device formats play at the recorded speed
  // A different speed is the same samples read faster or slower (linear interpolation).
  const auto* in = reinterpret_cast<const int16_t*>(base->abuf);
  size_t inFrames = base->alen / 2 / size_t(devChannels);
  double step = key / 100.0;
  // 44100 input frames give 22050 at pitch 2 and 88200 at pitch 0.5.
  size_t outFrames = std::max<size_t>(1, size_t(double(inFrames) / step));
  auto* buf = static_cast<Uint8*>(SDL_malloc(outFrames * size_t(devChannels) * 2));
  if (!buf) return base;
  auto* out = reinterpret_cast<int16_t*>(buf);
  for (size_t f = 0; f < outFrames; ++f) {
    double src = f * step;
    // At step 1.5, output frame 3 reads position 4.5, the mean of input frames 4 and 5. The clamp
    // makes the last frame its own neighbour at the end.
    size_t i0 = std::min(size_t(src), inFrames - 1);
    size_t i1 = std::min(i0 + 1, inFrames - 1);
    double t = src - double(i0);
    for (int c = 0; c < devChannels; ++c) {
      double v = in[i0 * devChannels + c] * (1 - t) + in[i1 * devChannels + c] * t;
      // A blend of two 16-bit values lies between them, so it needs no clipping.
      out[f * devChannels + c] = int16_t(std::lround(v));
    }
  }
  Mix_Chunk* chunk = OwnedChunk(buf, Uint32(outFrames * size_t(devChannels) * 2));
  if (!chunk) return base;
  // Only separately allocated chunks are stored; the base must never go in here, or ReleaseChunks
  // would free it twice.
  pitched_[key] = chunk;
  return chunk;
}

}  // namespace engine
