#include "engine/Video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "engine/Audio.h"
#include "engine/AudioClip.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "engine/Time.h"

namespace engine {

namespace {
std::string AvError(int err) {
  char buf[128];
  av_strerror(err, buf, sizeof buf);
  return buf;
}

void QuietFfmpeg() {
  static bool done = false;
  if (!done) av_log_set_level(AV_LOG_FATAL);  // a broken file is reported by our own log line
  done = true;
}
}  // namespace

struct VideoDecoder::Impl {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  int stream = -1;
  bool hasAudio = false;
  bool flushing = false;  // the file has ended; the decoder gives back what it holds
  bool heldPacket = false;  // `packet` waits to be sent
  double timeBase = 0;
  int64_t startPts = 0;
  std::string path;

  ~Impl() { Close(); }
  void Close() {
    if (sws) sws_freeContext(sws);
    sws = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (fmt) avformat_close_input(&fmt);
    stream = -1;
    flushing = false;
    heldPacket = false;
  }
};

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::isOpen() const { return impl_->codec != nullptr; }
int VideoDecoder::width() const { return impl_->codec ? impl_->codec->width : 0; }
int VideoDecoder::height() const { return impl_->codec ? impl_->codec->height : 0; }
bool VideoDecoder::hasAudio() const { return impl_->hasAudio; }
double VideoDecoder::duration() const {
  if (!impl_->fmt || impl_->fmt->duration <= 0) return 0;
  return double(impl_->fmt->duration) / AV_TIME_BASE;
}

void VideoDecoder::Close() { impl_->Close(); }

bool VideoDecoder::Open(const std::string& path) {
  QuietFfmpeg();
  Impl& d = *impl_;
  d.Close();
  d.path = path;
  int err = avformat_open_input(&d.fmt, path.c_str(), nullptr, nullptr);
  if (err < 0) {
    Log::warn("video", path, "cannot be opened:", AvError(err));
    d.fmt = nullptr;
    return false;
  }
  if ((err = avformat_find_stream_info(d.fmt, nullptr)) < 0) {
    Log::warn("video", path, "has no readable streams:", AvError(err));
    d.Close();
    return false;
  }
  // A still picture read as a one-frame "video" (FFmpeg opens PNGs and JPEGs too) is not a clip.
  const std::string demuxer = d.fmt->iformat && d.fmt->iformat->name ? d.fmt->iformat->name : "";
  if (demuxer == "image2" || demuxer.find("_pipe") != std::string::npos) {
    Log::warn("video", path, "is a picture, not a video");
    d.Close();
    return false;
  }
  const AVCodec* dec = nullptr;
  d.stream = av_find_best_stream(d.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
  if (d.stream < 0 || !dec) {
    Log::warn("video", path, "holds no video stream");
    d.Close();
    return false;
  }
  d.hasAudio = av_find_best_stream(d.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
  AVStream* st = d.fmt->streams[d.stream];
  d.codec = avcodec_alloc_context3(dec);
  avcodec_parameters_to_context(d.codec, st->codecpar);
  d.codec->thread_count = 1;  // small clips: threads cost more than they save
  if ((err = avcodec_open2(d.codec, dec, nullptr)) < 0 || d.codec->width <= 0 || d.codec->height <= 0 ||
      d.codec->width > 4096 || d.codec->height > 4096) {
    Log::warn("video", path, "cannot be decoded:", err < 0 ? AvError(err) : "bad frame size");
    d.Close();
    return false;
  }
  d.timeBase = av_q2d(st->time_base);
  d.startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  d.frame = av_frame_alloc();
  d.packet = av_packet_alloc();
  return true;
}

bool VideoDecoder::Rewind() {
  Impl& d = *impl_;
  if (!d.codec) return false;
  int err = av_seek_frame(d.fmt, d.stream, d.startPts, AVSEEK_FLAG_BACKWARD);
  if (err < 0) {
    // Some files cannot seek; opening again gets the first frame just as well.
    std::string p = d.path;
    return Open(p);
  }
  avcodec_flush_buffers(d.codec);
  if (d.heldPacket) av_packet_unref(d.packet);
  d.heldPacket = false;
  d.flushing = false;
  return true;
}

bool VideoDecoder::Decode(std::vector<uint8_t>& rgba, double& seconds) {
  Impl& d = *impl_;
  if (!d.codec) return false;
  for (int guard = 0; guard < 100000; ++guard) {
    int r = avcodec_receive_frame(d.codec, d.frame);
    if (r == 0) {
      const int w = d.codec->width, h = d.codec->height;
      if (d.frame->width != w || d.frame->height != h) {
        av_frame_unref(d.frame);
        continue;  // a frame of another size than the stream announced is not shown
      }
      d.sws = sws_getCachedContext(d.sws, w, h, AVPixelFormat(d.frame->format), w, h, AV_PIX_FMT_RGBA,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!d.sws) {
        av_frame_unref(d.frame);
        return false;
      }
      rgba.resize(size_t(w) * h * 4);
      uint8_t* dst[1] = {rgba.data()};
      int stride[1] = {w * 4};
      sws_scale(d.sws, d.frame->data, d.frame->linesize, 0, h, dst, stride);
      int64_t pts = d.frame->best_effort_timestamp;
      seconds = pts == AV_NOPTS_VALUE ? -1 : std::max(0.0, double(pts - d.startPts) * d.timeBase);
      av_frame_unref(d.frame);
      return true;
    }
    if (r == AVERROR_EOF) return false;
    if (r != AVERROR(EAGAIN)) return false;
    if (d.flushing) return false;
    // Feed the next packet of our stream (a packet the decoder could not take yet goes first).
    if (d.heldPacket) {
      int sr = avcodec_send_packet(d.codec, d.packet);
      if (sr == AVERROR(EAGAIN)) continue;
      d.heldPacket = false;
      av_packet_unref(d.packet);
      continue;
    }
    for (;;) {
      int rr = av_read_frame(d.fmt, d.packet);
      if (rr < 0) {
        d.flushing = true;
        avcodec_send_packet(d.codec, nullptr);
        break;
      }
      if (d.packet->stream_index != d.stream) {
        av_packet_unref(d.packet);
        continue;
      }
      int sr = avcodec_send_packet(d.codec, d.packet);
      if (sr == AVERROR(EAGAIN)) {
        d.heldPacket = true;  // sent again once a frame has been taken out
        break;
      }
      av_packet_unref(d.packet);
      if (sr < 0) continue;  // a damaged packet: skipped, as players do
      break;
    }
  }
  return false;
}

std::vector<int16_t> VideoDecoder::DecodeAudio(const std::string& path, int rate) {
  QuietFfmpeg();
  std::vector<int16_t> out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
  AVCodecContext* cc = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* fr = av_frame_alloc();
  do {
    if (avformat_find_stream_info(fmt, nullptr) < 0) break;
    const AVCodec* dec = nullptr;
    int si = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
    if (si < 0 || !dec) break;
    cc = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(cc, fmt->streams[si]->codecpar);
    if (avcodec_open2(cc, dec, nullptr) < 0 || cc->sample_rate <= 0) break;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, rate, &cc->ch_layout, cc->sample_fmt, cc->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(swr) < 0)
      break;
    auto drain = [&] {
      while (avcodec_receive_frame(cc, fr) == 0) {
        int cap = int(av_rescale_rnd(swr_get_delay(swr, cc->sample_rate) + fr->nb_samples, rate, cc->sample_rate,
                                     AV_ROUND_UP));
        size_t at = out.size();
        out.resize(at + size_t(std::max(cap, 0)));
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data() + at)};
        int n = swr_convert(swr, dst, cap, const_cast<const uint8_t**>(fr->extended_data), fr->nb_samples);
        out.resize(at + size_t(std::max(n, 0)));
        av_frame_unref(fr);
        if (out.size() > size_t(rate) * 120) return false;  // a promo clip is short; never hold minutes
      }
      return true;
    };
    bool more = true;
    while (more && av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == si && avcodec_send_packet(cc, pkt) >= 0) more = drain();
      av_packet_unref(pkt);
    }
    avcodec_send_packet(cc, nullptr);
    drain();
  } while (false);
  swr_free(&swr);
  av_frame_free(&fr);
  av_packet_free(&pkt);
  avcodec_free_context(&cc);
  avformat_close_input(&fmt);
  return out;
}

// ------------------------------------------------------------------------------- VideoPlayer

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
