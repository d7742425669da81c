// The player over whichever decoder this build has (FFmpeg on the desktop; the browser build has
// none and every clip fails to open, logged).
#include <algorithm>
#include <vector>

#include "engine/Audio.h"
#include "engine/AudioClip.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Video.h"

namespace engine {

namespace {
// Every live player, so the music can ask whether a video is speaking.
std::vector<VideoPlayer*>& Players() {
  static std::vector<VideoPlayer*> list;
  return list;
}
}  // namespace

VideoPlayer::VideoPlayer() { Players().push_back(this); }
VideoPlayer::~VideoPlayer() { std::erase(Players(), this); }

bool VideoPlayer::sounding() const {
  AudioSource* src = audioSource.get();
  return playing_ && clip_ && src && src->clip == clip_ && !src->mute && src->isPlaying();
}

bool VideoPlayer::AnySounding() {
  for (VideoPlayer* p : Players())
    if (p->sounding()) return true;
  return false;
}

bool VideoPlayer::isPrepared() const { return decoder_ && decoder_->isOpen(); }
int VideoPlayer::width() const { return decoder_ ? decoder_->width() : 0; }
int VideoPlayer::height() const { return decoder_ ? decoder_->height() : 0; }

void VideoPlayer::Play() {
  if (!decoder_ || openUrl_ != url || !decoder_->isOpen()) {
    decoder_ = std::make_unique<VideoDecoder>();
    openUrl_ = url;
    texture_.reset();
    clip_.reset();
    loopLength_ = 0;
    if (!decoder_->Open(url)) {
      playing_ = false;
      return;
    }
    if (decoder_->hasAudio()) {
      auto samples = VideoDecoder::DecodeAudio(url);
      if (!samples.empty()) clip_ = AudioClip::Synthesize(url, std::move(samples));
    }
  } else {
    decoder_->Rewind();
  }
  clock_ = 0;
  framesShown_ = 0;
  loops_ = 0;
  pendingTime_ = -1;
  playing_ = true;
  DecodeNext();
  if (AudioSource* src = audioSource.get(); src && clip_) {
    src->clip = clip_;
    src->loop = isLooping;
    src->Play();
  }
}

void VideoPlayer::Stop() {
  playing_ = false;
  pendingTime_ = -1;
  if (AudioSource* src = audioSource.get(); src && clip_ && src->clip == clip_) src->Stop();
}

void VideoPlayer::OnEnable() {
  if (playOnAwake && !url.empty()) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

bool VideoPlayer::DecodeNext() {
  double t = 0;
  if (decoder_ && decoder_->Decode(pending_, t)) {
    if (t < 0) t = pendingTime_ < 0 ? 0 : pendingTime_ + frameStep_;
    if (pendingTime_ >= 0 && t > pendingTime_) frameStep_ = std::clamp(t - pendingTime_, 1.0 / 240, 1.0);
    pendingTime_ = t;
    return true;
  }
  pendingTime_ = -1;
  return false;
}

void VideoPlayer::Update() {
  if (!playing_ || !decoder_) return;
  clock_ += Time::unscaledDeltaTime();
  // Shows the newest frame that is due; frames a slow machine could not show in time are decoded
  // and passed over, so the picture keeps to the clip's clock. One texture upload at most.
  std::vector<uint8_t> show;
  bool haveShow = false;
  for (int step = 0; step < 240; ++step) {
    if (pendingTime_ < 0) {  // past the last frame
      if (!isLooping) {
        playing_ = false;
        break;
      }
      if (loopLength_ <= 0) loopLength_ = frameStep_;
      if (clock_ < loopLength_) break;
      clock_ -= loopLength_;
      ++loops_;
      if (!decoder_->Rewind() || !DecodeNext()) {
        playing_ = false;
        break;
      }
      continue;
    }
    if (pendingTime_ > clock_) break;
    const double at = pendingTime_;
    show.swap(pending_);
    haveShow = true;
    if (!DecodeNext() && loopLength_ <= 0) loopLength_ = at + frameStep_;
  }
  if (!haveShow) return;
  if (!texture_ || texture_->width() != decoder_->width() || texture_->height() != decoder_->height()) {
    texture_ = Texture::Create(decoder_->width(), decoder_->height());
    texture_->SetName(url);
  }
  texture_->SetPixelsRGBA(show.data(), show.size());
  texture_->Apply();
  ++framesShown_;
}

}  // namespace engine
