#pragma once
// Video: a decoder over FFmpeg's libraries and a player component that shows a file's frames in a
// streaming texture at the file's own frame times, starts over at its end when looping, and plays
// its sound through an AudioSource (so the game's sound switch and volume apply to it).
//
// Decoding runs on the main thread, one frame at a time, inside the player's Update: a small promo
// clip costs a fraction of a millisecond a frame (see bench/promo_bench). Frame times follow the
// engine's unscaled clock, so headless runs see the same frames as a window would.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace engine {

class Texture;
class AudioClip;
class AudioSource;

class VideoDecoder {
 public:
  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // False (and a log line) when the file is missing or holds no decodable video.
  bool Open(const std::string& path);
  void Close();
  bool isOpen() const;
  int width() const;
  int height() const;
  // Seconds, from the container (0 when it does not say).
  double duration() const;
  bool hasAudio() const;

  // The next frame as RGBA bytes (top row first, width*height*4) and its time in seconds from the
  // start. False at the end of the stream or on a broken file.
  bool Decode(std::vector<uint8_t>& rgba, double& seconds);
  // Back to the first frame.
  bool Rewind();

  // The whole sound track as 16-bit mono samples at `rate`; empty without one.
  static std::vector<int16_t> DecodeAudio(const std::string& path, int rate = 44100);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class VideoPlayer : public Component {
 public:
  std::string url;            // a file path
  bool isLooping = true;      // start over at the end
  bool playOnAwake = false;   // play when enabled
  CompRef<AudioSource> audioSource;  // where the sound goes; none = silent

  VideoPlayer();
  ~VideoPlayer() override;

  // Opens `url` (again, if it changed) and plays from the start. A file that cannot be decoded
  // leaves the player stopped with no texture.
  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  bool isPrepared() const;
  // The frame on show; null until the first frame has been decoded.
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  // Seconds into the clip.
  double time() const { return clock_; }
  int framesShown() const { return framesShown_; }
  int loops() const { return loops_; }
  int width() const;
  int height() const;
  // True while this player plays a clip with a sound track on a source that is not muted.
  bool sounding() const;
  // Whether any player of the running engine is sounding (the music steps back for it).
  static bool AnySounding();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool DecodeNext();

  std::unique_ptr<VideoDecoder> decoder_;
  std::string openUrl_;
  std::shared_ptr<Texture> texture_;
  std::shared_ptr<AudioClip> clip_;
  std::vector<uint8_t> pending_;
  double pendingTime_ = -1;  // time of the decoded frame waiting to be shown; <0 none
  double clock_ = 0;
  double loopLength_ = 0;    // the last frame's end, learned on the first pass
  double frameStep_ = 1.0 / 30;
  bool playing_ = false;
  int framesShown_ = 0;
  int loops_ = 0;
};

}  // namespace engine
