#pragma once
// FFmpeg's libraries, opened the first time something decodes a video or a clip's sound, not at
// start: a run that shows no video pays neither their load time (about 50 ms) nor their resident
// pages (about 17 MiB). Everything the video code calls goes through the table below.
//
// KNIFE_FFMPEG_LIB_DIR in the environment makes the libraries load from that folder (a copy that
// ships with the game); otherwise the system's, by the names this program was built against.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace engine::video {

// library tag, function
#define KNIFE_FFMPEG_FUNCTIONS(X)                                                                  \
  X(avutil, av_strerror)                                                                           \
  X(avutil, av_log_set_level)                                                                      \
  X(avutil, av_frame_alloc)                                                                        \
  X(avutil, av_frame_free)                                                                         \
  X(avutil, av_frame_unref)                                                                        \
  X(avutil, av_rescale_rnd)                                                                        \
  X(avutil, av_channel_layout_default)                                                             \
  X(avcodec, av_packet_alloc)                                                                      \
  X(avcodec, av_packet_free)                                                                       \
  X(avcodec, av_packet_unref)                                                                      \
  X(avcodec, avcodec_alloc_context3)                                                               \
  X(avcodec, avcodec_free_context)                                                                 \
  X(avcodec, avcodec_parameters_to_context)                                                        \
  X(avcodec, avcodec_open2)                                                                        \
  X(avcodec, avcodec_send_packet)                                                                  \
  X(avcodec, avcodec_receive_frame)                                                                \
  X(avcodec, avcodec_flush_buffers)                                                                \
  X(avformat, avformat_open_input)                                                                 \
  X(avformat, avformat_find_stream_info)                                                           \
  X(avformat, avformat_close_input)                                                                \
  X(avformat, av_find_best_stream)                                                                 \
  X(avformat, av_read_frame)                                                                       \
  X(avformat, av_seek_frame)                                                                       \
  X(swscale, sws_getCachedContext)                                                                 \
  X(swscale, sws_scale)                                                                            \
  X(swscale, sws_freeContext)                                                                      \
  X(swresample, swr_alloc_set_opts2)                                                               \
  X(swresample, swr_init)                                                                          \
  X(swresample, swr_get_delay)                                                                     \
  X(swresample, swr_convert)                                                                       \
  X(swresample, swr_free)

struct Ffmpeg {
#define KNIFE_FFMPEG_MEMBER(lib, fn) decltype(&::fn) fn = nullptr;
  KNIFE_FFMPEG_FUNCTIONS(KNIFE_FFMPEG_MEMBER)
#undef KNIFE_FFMPEG_MEMBER
};

// The libraries, opened on the first call; null (and one log line per process) when they cannot
// be opened or lack a function, and then on every later call too.
const Ffmpeg* Load();
// True once Load has opened them in this process.
bool Loaded();

}  // namespace engine::video
