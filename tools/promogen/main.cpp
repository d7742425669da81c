// promogen: draws the promoted games' pictures and encodes their short video clips, in the look of
// this game's own art (wood targets, steel knives, warm gradients).
//
//   promogen OUTDIR     writes OUTDIR/promo/*.png, *.jpg and *.mp4 (the same bytes on every run)
//
// Pictures go through the art rasteriser; clips are encoded with FFmpeg's libraries (H.264 or
// MPEG-4 Part 2 video, AAC sound) into .mp4, as the cross-promotion server sends them.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/assetgen/Raster.h"

namespace fs = std::filesystem;
using namespace ag;

namespace {

// A turning wooden target with knives in it and a knife flying in, at time t (seconds).
Image Scene(int w, int h, float t, uint32_t bg1, uint32_t bg2, uint32_t wood, int knives, float spinDegPerS) {
  Image img(w, h);
  Fill(img, Box({w / 2.f, h / 2.f}, {w / 2.f, h / 2.f}), Linear({0, 0}, {0, float(h)}, {{0, Hex(bg1)}, {1, Hex(bg2)}}));
  for (int i = 0; i < 14; ++i) {  // soft sparkles in the background
    // The seed depends on the sparkle and the background colour, not on t, so a sparkle keeps its
    // place from frame to frame and only its size and opacity pulse.
    Rng r(uint64_t(i) * 77 + bg1);
    V p{r.Uniform(0, float(w)), r.Uniform(0, float(h))};
    float tw = 0.5f + 0.5f * std::sin(t * 3 + i);
    Fill(img, Circle(p, 1.5f + 2 * tw), Solid(WithA(Hex(0xFFF6D8), 0.25f + 0.4f * tw)));
  }
  // All lengths are given for a picture whose shorter side is 240 pixels and scaled from there.
  const float s = std::min(w, h) / 240.f;
  V c{w / 2.f, h * 0.42f};
  float R = 70 * s;
  float spin = t * spinDegPerS;
  // Knives stuck in the rim turn with the wood.
  for (int k = 0; k < knives; ++k) {
    float a = spin + k * 360.f / knives;
    // The tip lies inside the wood, at 0.8 of the radius. The target is painted after the knives
    // and covers that end, which makes them look stuck in; drawing the wood first would show the
    // whole blade.
    V tip = Polar(c, R * 0.8f, a), end = Polar(c, R + 42 * s, a);
    V grip = Polar(c, R + 26 * s, a);
    Fill(img, Segment(tip, grip, 4.5f * s), Linear(tip, grip, {{0, Hex(0xF2F5F8)}, {1, Hex(0x9AA6B2)}}));
    Fill(img, Segment(grip, end, 6 * s), Solid(Hex(0x5A2E16)));
  }
  Fill(img, Grow(Circle(c, R), 4 * s), Solid(Hex(0x3B2210)));
  Fill(img, Circle(c, R), Radial(c, R, {{0, Shade(Hex(wood), 0.25f)}, {0.8f, Hex(wood)}, {1, Shade(Hex(wood), -0.3f)}}));
  for (int ring = 1; ring <= 3; ++ring) Fill(img, Ring(c, R * ring / 4.f, 1.2f * s), Solid(WithA(Shade(Hex(wood), -0.4f), 0.6f)));
  // The rings look the same at every angle, so this slanted grain line and the knives are what
  // show the wood turning.
  Fill(img, Segment(Polar(c, R * 0.15f, spin), Polar(c, R * 0.85f, spin + 25), 1.5f * s), Solid(WithA(Hex(0x2A170A), 0.5f)));
  // The knife on its way up, once every second.
  float phase = std::fmod(t, 1.f);
  // At 240 by 240 the wood's lower edge is at 100.8 + 70 = 170.8. The grip rises from 230 to
  // 210.8, and with the tip 40 above it the knife ends exactly on that edge. It then stays hidden
  // from 0.6 s to the next full second.
  float y = Lerp(h - 10 * s, c.y + R + 40 * s, Smooth(0, 0.6f, phase));
  if (phase < 0.6f) {
    V tip{c.x, y - 40 * s}, grip{c.x, y};
    Fill(img, Segment(tip, grip, 5 * s), Linear(tip, grip, {{0, Hex(0xFFFFFF)}, {1, Hex(0xA8B4C0)}}));
    Fill(img, Segment(grip, {c.x, y + 26 * s}, 6.5f * s), Solid(Hex(0xB0271F)));
  }
  return img;
}

Image Poster(int w, int h, const std::string& title, uint32_t bg1, uint32_t bg2, uint32_t wood, bool transparentCorners) {
  // A fixed moment and no spin make a still picture. At 0.37 s the flying knife is still on its
  // way, so it shows on the poster.
  Image img = Scene(w, h, 0.37f, bg1, bg2, wood, 6, 0);
  Fill(img, Box({w / 2.f, h - 30.f}, {w / 2.f - 12, 20}, 10), Solid(WithA(Hex(0x1B0E06), 0.65f)));
  Text(img, title, {w / 2.f, h - 30.f}, 26, Solid(Hex(0xFFE9A8)), 2, Hex(0x3B2210));
  if (transparentCorners) {
    // The finished picture is copied and then cut to a box with corner radius 24. The cleared
    // corners survive only in a format with alpha, so this is meant for PNG output.
    Image masked(w, h);
    Draw(masked, img, 0, 0, 1);
    Mask(masked, Box({w / 2.f, h / 2.f}, {w / 2.f, h / 2.f}, 24));
    return masked;
  }
  return img;
}

// The image holds floats with colour multiplied by alpha, so colour is divided by alpha before
// rounding to bytes: 0.25 at alpha 0.5 becomes 0.5 and is stored as 128. Fully transparent pixels
// become black instead of dividing by zero. Rows are packed without padding, w * 4 bytes each,
// which both callers rely on for their stride.
std::vector<uint8_t> ToRGBA(const Image& img) {
  std::vector<uint8_t> out(size_t(img.w) * img.h * 4);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const float* p = img.at(x, y);
      float a = p[3];
      uint8_t* o = &out[(size_t(y) * img.w + x) * 4];
      for (int k = 0; k < 3; ++k) o[k] = uint8_t(Clamp(a > 0 ? p[k] / a : 0, 0, 1) * 255 + 0.5f);
      o[3] = uint8_t(Clamp(a, 0, 1) * 255 + 0.5f);
    }
  return out;
}

bool SaveJpg(const Image& img, const std::string& path) {
  auto rgba = ToRGBA(img);
  // The surface points into rgba without copying it, so rgba must live until the surface is freed.
  // The conversion to RGB24 drops alpha, which JPEG cannot hold.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), img.w, img.h, 32, img.w * 4, SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* rgb = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
  bool ok = rgb && IMG_SaveJPG(rgb, path.c_str(), 90) == 0;
  if (rgb) SDL_FreeSurface(rgb);
  if (s) SDL_FreeSurface(s);
  if (!ok) std::fprintf(stderr, "promogen: cannot write %s: %s\n", path.c_str(), IMG_GetError());
  return ok;
}

// A short clip of a turning target with a "tock" on every knife hit and a soft chord under it.
struct Clip {
  // Used only in the message about a missing encoder; the file is written to the path given to
  // WriteClip.
  std::string file;
  AVCodecID codec;
  uint32_t bg1, bg2, wood;
  int knives;
  // Degrees a second; a negative value turns the target the other way.
  float spin;
  float baseHz;
};

// FFmpeg calls report errors as negative numbers; zero and positive results count as success.
bool Check(int err, const char* what) {
  if (err >= 0) return true;
  char buf[128];
  av_strerror(err, buf, sizeof buf);
  std::fprintf(stderr, "promogen: %s: %s\n", what, buf);
  return false;
}

// Sends one frame and writes every packet the encoder has ready, which may be none or several. A
// null frame ends the stream and drains what the encoder still holds, so it must come once, after
// the last real frame.
bool Encode(AVCodecContext* cc, AVFrame* frame, AVStream* st, AVFormatContext* fmt) {
  if (!Check(avcodec_send_frame(cc, frame), "send frame")) return false;
  AVPacket* pkt = av_packet_alloc();
  for (;;) {
    int r = avcodec_receive_packet(cc, pkt);
    // EAGAIN means the encoder wants another frame, EOF that it is drained; both end the loop
    // normally.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (!Check(r, "receive packet")) {
      av_packet_free(&pkt);
      return false;
    }
    // The encoder counts in its own time base, but writing the header may have given the stream
    // another one. Without rescaling, the clip would play at the wrong speed.
    av_packet_rescale_ts(pkt, cc->time_base, st->time_base);
    pkt->stream_index = st->index;
    if (!Check(av_interleaved_write_frame(fmt, pkt), "write frame")) {
      av_packet_free(&pkt);
      return false;
    }
  }
  av_packet_free(&pkt);
  return true;
}

// Encodes all the video first and then all the sound; the muxer's interleaving puts the packets in
// time order. Every failure breaks out of the do block to the shared cleanup, and ok turns true
// only once the trailer is written.
bool WriteClip(const Clip& clip, const std::string& path, int size, int fps, float seconds) {
  AVFormatContext* fmt = nullptr;
  if (!Check(avformat_alloc_output_context2(&fmt, nullptr, "mp4", path.c_str()), "output")) return false;
  bool ok = false;
  const AVCodec* vcodec = avcodec_find_encoder(clip.codec);
  const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  AVCodecContext *vc = nullptr, *ac = nullptr;
  AVFrame *vf = nullptr, *af = nullptr;
  SwsContext* sws = nullptr;
  do {
    if (!vcodec || !acodec) {
      std::fprintf(stderr, "promogen: no encoder for %s\n", clip.file.c_str());
      break;
    }
    AVStream* vs = avformat_new_stream(fmt, nullptr);
    AVStream* as = avformat_new_stream(fmt, nullptr);
    vc = avcodec_alloc_context3(vcodec);
    vc->width = size;
    vc->height = size;
    // One tick is one frame, so the frame number serves directly as the timestamp.
    vc->time_base = {1, fps};
    vc->framerate = {fps, 1};
    vc->pix_fmt = AV_PIX_FMT_YUV420P;
    vc->gop_size = fps;
    vc->bit_rate = 400000;
    vc->thread_count = 1;  // the same bytes on every run
    // MP4 keeps the codec setup in the file header instead of in the stream. The flag has to be
    // set before the encoder is opened, and the parameters are copied after opening, when that
    // setup exists.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) vc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (clip.codec == AV_CODEC_ID_H264) {
      av_opt_set(vc->priv_data, "preset", "veryfast", 0);
      av_opt_set(vc->priv_data, "crf", "26", 0);
    }
    if (!Check(avcodec_open2(vc, vcodec, nullptr), "open video encoder")) break;
    avcodec_parameters_from_context(vs->codecpar, vc);
    vs->time_base = vc->time_base;

    ac = avcodec_alloc_context3(acodec);
    ac->sample_rate = 44100;
    ac->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&ac->ch_layout, 1);
    ac->bit_rate = 64000;
    ac->time_base = {1, 44100};
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) ac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!Check(avcodec_open2(ac, acodec, nullptr), "open audio encoder")) break;
    avcodec_parameters_from_context(as->codecpar, ac);
    as->time_base = ac->time_base;

    if (!(fmt->oformat->flags & AVFMT_NOFILE) && !Check(avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE), "open file")) break;
    if (!Check(avformat_write_header(fmt, nullptr), "header")) break;

    vf = av_frame_alloc();
    vf->format = vc->pix_fmt;
    vf->width = size;
    vf->height = size;
    av_frame_get_buffer(vf, 0);
    sws = sws_getContext(size, size, AV_PIX_FMT_RGBA, size, size, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const int frames = int(std::lround(seconds * fps));
    bool failed = false;
    for (int i = 0; i < frames && !failed; ++i) {
      Image img = Scene(size, size, float(i) / fps, clip.bg1, clip.bg2, clip.wood, clip.knives, clip.spin);
      auto rgba = ToRGBA(img);
      const uint8_t* src[1] = {rgba.data()};
      int stride[1] = {size * 4};
      // The encoder may still hold a reference to the last frame's buffer; this gives the frame
      // its own copy before it is overwritten.
      av_frame_make_writable(vf);
      sws_scale(sws, src, stride, 0, size, vf->data, vf->linesize);
      vf->pts = i;
      failed = !Encode(vc, vf, vs, fmt);
    }
    if (failed || !Encode(vc, nullptr, vs, fmt)) break;

    af = av_frame_alloc();
    af->format = ac->sample_fmt;
    // AAC takes a fixed number of samples a frame, normally 1024; the fallback serves an encoder
    // that reports no fixed size.
    af->nb_samples = ac->frame_size > 0 ? ac->frame_size : 1024;
    av_channel_layout_copy(&af->ch_layout, &ac->ch_layout);
    af->sample_rate = ac->sample_rate;
    av_frame_get_buffer(af, 0);
    const int total = int(seconds * ac->sample_rate);
    // Only whole frames are sent, so the sound may run slightly past the picture: 2 s are 88,200
    // samples, which take 87 frames of 1024, or 89,088 samples.
    for (int at = 0; at < total && !failed; at += af->nb_samples) {
      av_frame_make_writable(af);
      float* out = reinterpret_cast<float*>(af->data[0]);
      for (int k = 0; k < af->nb_samples; ++k) {
        float tt = float(at + k) / ac->sample_rate;
        float beat = std::fmod(tt, 1.f);
        // The hit sounds at 0.6 s of each second, the moment Scene stops drawing the flying knife,
        // and must move with it. It fades to under 1% by 0.68 s, so the cut-off makes no click.
        float tock = beat > 0.6f && beat < 0.68f ? std::exp(-(beat - 0.6f) * 60) * std::sin(tt * 2 * kPi * 180) : 0;
        // A base note and a quieter one at 1.5 times its pitch, such as 220 and 330 Hz. It peaks
        // at 0.18, which with the hit's 0.6 stays below 1.
        float pad = 0.12f * (std::sin(tt * 2 * kPi * clip.baseHz) + 0.5f * std::sin(tt * 2 * kPi * clip.baseHz * 1.5f));
        out[k] = Clamp(0.6f * tock + pad, -1, 1);
      }
      af->pts = at;
      failed = !Encode(ac, af, as, fmt);
    }
    if (failed || !Encode(ac, nullptr, as, fmt)) break;
    // The trailer holds the MP4 index, so it comes after both encoders are drained.
    ok = Check(av_write_trailer(fmt), "trailer");
  } while (false);
  if (sws) sws_freeContext(sws);
  av_frame_free(&vf);
  av_frame_free(&af);
  avcodec_free_context(&vc);
  avcodec_free_context(&ac);
  if (fmt && fmt->pb) avio_closep(&fmt->pb);
  avformat_free_context(fmt);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: promogen OUTDIR\n");
    return 2;
  }
  av_log_set_level(AV_LOG_ERROR);
  if (TTF_Init() != 0) std::fprintf(stderr, "promogen: no font support: %s\n", TTF_GetError());
  fs::path dir = fs::path(argv[1]) / "promo";
  std::error_code ec;
  fs::create_directories(dir, ec);
  bool ok = true;
  // The &= does not short-circuit: after one failure the remaining files are still attempted, and
  // the exit code is 1 at the end.
  ok &= SavePng(Poster(360, 240, "Knife Master", 0x2B5876, 0x4E4376, 0xC98A4B, true), (dir / "knife_master.png").string());
  ok &= SaveJpg(Poster(360, 240, "Fruit Slash", 0xF7971E, 0xC0392B, 0xB5773A, false), (dir / "fruit_slash.jpg").string());
  ok &= SavePng(Poster(360, 240, "Axe Legend", 0x134E5E, 0x71B280, 0x8E5A2E, false), (dir / "axe_legend.png").string());
  ok &= WriteClip({"spin_hero.mp4", AV_CODEC_ID_H264, 0x1D2B64, 0xF8CDDA, 0xC98A4B, 5, 90, 220}, (dir / "spin_hero.mp4").string(), 240, 30, 2.0f);
  ok &= WriteClip({"boss_rush.mp4", AV_CODEC_ID_MPEG4, 0x42275A, 0x734B6D, 0x9C6B3C, 8, -150, 165}, (dir / "boss_rush.mp4").string(), 240, 25, 1.6f);
  TTF_Quit();
  if (!ok) return 1;
  std::printf("promogen: wrote %s\n", dir.string().c_str());
  return 0;
}
