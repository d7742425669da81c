/*
 * Decodes video files through FFmpeg functions reached by way of video::Load, which gives null
 * when the libraries are not available. A decoder keeps its FFmpeg objects between calls: Open
 * fills them in, Decode feeds packets until one frame comes out, Rewind returns to the start and
 * Close releases them. An open codec is the sign that the decoder is usable, and Decode and Rewind
 * refuse to run without one. DecodeAudio stands apart: it opens the file itself and shares no
 * state with a decoder.
 */
#include "engine/Video.h"

#include <algorithm>

#include "engine/Audio.h"
#include "engine/AudioClip.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/VideoLibrary.h"

namespace engine {

namespace {
std::string AvError(const video::Ffmpeg* ff, int err) {
  char buf[128];
  ff->av_strerror(err, buf, sizeof buf);
  return buf;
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
    // Nothing can be held before the libraries were loaded (a decoder never opened loads none).
    if (!video::Loaded()) return;
    const video::Ffmpeg* ff = video::Load();
    // sws_freeContext takes the pointer by value, so it is cleared by hand; the other free
    // functions null theirs. This makes Close repeatable, which Open and the destructor rely on.
    if (sws) ff->sws_freeContext(sws);
    sws = nullptr;
    ff->av_frame_free(&frame);
    ff->av_packet_free(&packet);
    ff->avcodec_free_context(&codec);
    if (fmt) ff->avformat_close_input(&fmt);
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
  // The container counts in millionths of a second, so 2500000 gives 2.5. An unknown duration is
  // negative and becomes 0.
  if (!impl_->fmt || impl_->fmt->duration <= 0) return 0;
  return double(impl_->fmt->duration) / AV_TIME_BASE;
}

void VideoDecoder::Close() { impl_->Close(); }

// The previous clip is closed first and each failure path leaves the decoder closed, so a failed
// Open never keeps the old clip.
bool VideoDecoder::Open(const std::string& path) {
  Impl& d = *impl_;
  d.Close();
  d.path = path;
  const video::Ffmpeg* ff = video::Load();
  if (!ff) {
    Log::warn("video", path, "cannot be opened: FFmpeg's libraries are not available");
    return false;
  }
  int err = ff->avformat_open_input(&d.fmt, path.c_str(), nullptr, nullptr);
  if (err < 0) {
    Log::warn("video", path, "cannot be opened:", AvError(ff, err));
    d.fmt = nullptr;
    return false;
  }
  if ((err = ff->avformat_find_stream_info(d.fmt, nullptr)) < 0) {
    Log::warn("video", path, "has no readable streams:", AvError(ff, err));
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
  d.stream = ff->av_find_best_stream(d.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
  if (d.stream < 0 || !dec) {
    Log::warn("video", path, "holds no video stream");
    d.Close();
    return false;
  }
  d.hasAudio = ff->av_find_best_stream(d.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
  AVStream* st = d.fmt->streams[d.stream];
  d.codec = ff->avcodec_alloc_context3(dec);
  ff->avcodec_parameters_to_context(d.codec, st->codecpar);
  d.codec->thread_count = 1;  // small clips: threads cost more than they save
  // Sides are limited to 1..4096, which caps an RGBA frame at 64 MiB. The sign of `err` later
  // chooses the message.
  if ((err = ff->avcodec_open2(d.codec, dec, nullptr)) < 0 || d.codec->width <= 0 || d.codec->height <= 0 ||
      d.codec->width > 4096 || d.codec->height > 4096) {
    Log::warn("video", path, "cannot be decoded:", err < 0 ? AvError(ff, err) : "bad frame size");
    d.Close();
    return false;
  }
  d.timeBase = av_q2d(st->time_base);
  // Streams need not start at 0: this offset is subtracted from frame times, and Rewind seeks to
  // it.
  d.startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  d.frame = ff->av_frame_alloc();
  d.packet = ff->av_packet_alloc();
  return true;
}

bool VideoDecoder::Rewind() {
  Impl& d = *impl_;
  if (!d.codec) return false;
  const video::Ffmpeg* ff = video::Load();  // loaded: a codec is open
  int err = ff->av_seek_frame(d.fmt, d.stream, d.startPts, AVSEEK_FLAG_BACKWARD);
  if (err < 0) {
    // Some files cannot seek; opening again gets the first frame just as well.
    std::string p = d.path;
    return Open(p);
  }
  // Flushing drops what was decoded at the old position and ends the drained state; after the null
  // packet sent at the end of the file, the decoder would otherwise accept no more input. A held
  // packet is from the old position too.
  ff->avcodec_flush_buffers(d.codec);
  if (d.heldPacket) ff->av_packet_unref(d.packet);
  d.heldPacket = false;
  d.flushing = false;
  return true;
}

bool VideoDecoder::Decode(std::vector<uint8_t>& rgba, double& seconds) {
  Impl& d = *impl_;
  if (!d.codec) return false;
  const video::Ffmpeg* ff = video::Load();  // loaded: a codec is open
  // Each round asks for a frame first and feeds a packet only when the decoder wants more. `rgba`
  // and `seconds` are written only on success, and the round limit bounds the work on a broken
  // file.
  for (int guard = 0; guard < 100000; ++guard) {
    int r = ff->avcodec_receive_frame(d.codec, d.frame);
    if (r == 0) {
      const int w = d.codec->width, h = d.codec->height;
      if (d.frame->width != w || d.frame->height != h) {
        ff->av_frame_unref(d.frame);
        continue;  // a frame of another size than the stream announced is not shown
      }
      // Converts the pixel format, not the size. The context is reused until the frame format or
      // size changes.
      d.sws = ff->sws_getCachedContext(d.sws, w, h, AVPixelFormat(d.frame->format), w, h, AV_PIX_FMT_RGBA,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!d.sws) {
        ff->av_frame_unref(d.frame);
        return false;
      }
      rgba.resize(size_t(w) * h * 4);
      uint8_t* dst[1] = {rgba.data()};
      int stride[1] = {w * 4};
      ff->sws_scale(d.sws, d.frame->data, d.frame->linesize, 0, h, dst, stride);
      int64_t pts = d.frame->best_effort_timestamp;
      // With a time base of 1/1000 and a start of 500, timestamp 2500 gives 2 seconds. Earlier
      // times are raised to 0, which leaves -1 to mean that the frame has no timestamp.
      seconds = pts == AV_NOPTS_VALUE ? -1 : std::max(0.0, double(pts - d.startPts) * d.timeBase);
      ff->av_frame_unref(d.frame);
      return true;
    }
    if (r == AVERROR_EOF) return false;
    if (r != AVERROR(EAGAIN)) return false;
    if (d.flushing) return false;
    // Feed the next packet of our stream (a packet the decoder could not take yet goes first).
    if (d.heldPacket) {
      int sr = ff->avcodec_send_packet(d.codec, d.packet);
      if (sr == AVERROR(EAGAIN)) continue;
      d.heldPacket = false;
      ff->av_packet_unref(d.packet);
      continue;
    }
    for (;;) {
      int rr = ff->av_read_frame(d.fmt, d.packet);
      if (rr < 0) {
        // End of file and read errors are treated alike: the null packet asks the decoder for the
        // frames it still holds, and the outer loop collects them.
        d.flushing = true;
        ff->avcodec_send_packet(d.codec, nullptr);
        break;
      }
      if (d.packet->stream_index != d.stream) {
        ff->av_packet_unref(d.packet);
        continue;
      }
      int sr = ff->avcodec_send_packet(d.codec, d.packet);
      if (sr == AVERROR(EAGAIN)) {
        d.heldPacket = true;  // sent again once a frame has been taken out
        break;
      }
      ff->av_packet_unref(d.packet);
      if (sr < 0) continue;  // a damaged packet: skipped, as players do
      break;
    }
  }
  return false;
}

std::vector<int16_t> VideoDecoder::DecodeAudio(const std::string& path, int rate) {
  std::vector<int16_t> out;
  const video::Ffmpeg* ff = video::Load();
  if (!ff) return out;  // Load has said why
  AVFormatContext* fmt = nullptr;
  if (ff->avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
  AVCodecContext* cc = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* pkt = ff->av_packet_alloc();
  AVFrame* fr = ff->av_frame_alloc();
  // Runs once; the loop exists so that each break lands on the shared cleanup, whose free
  // functions accept pointers that are still null.
  do {
    if (ff->avformat_find_stream_info(fmt, nullptr) < 0) break;
    const AVCodec* dec = nullptr;
    int si = ff->av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
    if (si < 0 || !dec) break;
    cc = ff->avcodec_alloc_context3(dec);
    ff->avcodec_parameters_to_context(cc, fmt->streams[si]->codecpar);
    if (ff->avcodec_open2(cc, dec, nullptr) < 0 || cc->sample_rate <= 0) break;
    AVChannelLayout mono;
    ff->av_channel_layout_default(&mono, 1);
    if (ff->swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, rate, &cc->ch_layout, cc->sample_fmt, cc->sample_rate, 0,
                            nullptr) < 0 ||
        ff->swr_init(swr) < 0)
      break;
    auto drain = [&] {
      while (ff->avcodec_receive_frame(cc, fr) == 0) {
        // Room for what the resampler still holds plus this frame, rounded up: 1024 samples from
        // 48000 to 44100 Hz need 941. The vector is then cut to the count written, and a negative
        // result adds nothing.
        int cap = int(ff->av_rescale_rnd(ff->swr_get_delay(swr, cc->sample_rate) + fr->nb_samples, rate, cc->sample_rate,
                                     AV_ROUND_UP));
        size_t at = out.size();
        out.resize(at + size_t(std::max(cap, 0)));
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data() + at)};
        int n = ff->swr_convert(swr, dst, cap, const_cast<const uint8_t**>(fr->extended_data), fr->nb_samples);
        out.resize(at + size_t(std::max(n, 0)));
        ff->av_frame_unref(fr);
        // At 44100 Hz the limit is 5292000 samples, or two minutes; returning false ends the
        // reading loop.
        if (out.size() > size_t(rate) * 120) return false;  // a promo clip is short; never hold minutes
      }
      return true;
    };
    bool more = true;
    // `more` is tested first, so no packet is read once the limit is reached. Packets of other
    // streams, or ones the decoder rejects, are released and passed over.
    while (more && ff->av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == si && ff->avcodec_send_packet(cc, pkt) >= 0) more = drain();
      ff->av_packet_unref(pkt);
    }
    // The null packet makes the decoder give out its delayed frames, so the last sounds are not
    // lost.
    ff->avcodec_send_packet(cc, nullptr);
    drain();
  } while (false);
  ff->swr_free(&swr);
  ff->av_frame_free(&fr);
  ff->av_packet_free(&pkt);
  ff->avcodec_free_context(&cc);
  ff->avformat_close_input(&fmt);
  return out;
}

}  // namespace engine
