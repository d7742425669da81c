#include "engine/VideoLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/Log.h"

namespace engine::video {

namespace {

#define KNIFE_STR2(x) #x
#define KNIFE_STR(x) KNIFE_STR2(x)
// The names of the libraries this program was compiled against (same major version: same ABI).
struct LibName {
  const char* tag;
  const char* soname;
};
// Dependencies first, so a folder of copies resolves them among themselves.
constexpr LibName kLibs[] = {
    {"avutil", "libavutil.so." KNIFE_STR(LIBAVUTIL_VERSION_MAJOR)},
    {"swresample", "libswresample.so." KNIFE_STR(LIBSWRESAMPLE_VERSION_MAJOR)},
    {"swscale", "libswscale.so." KNIFE_STR(LIBSWSCALE_VERSION_MAJOR)},
    {"avcodec", "libavcodec.so." KNIFE_STR(LIBAVCODEC_VERSION_MAJOR)},
    {"avformat", "libavformat.so." KNIFE_STR(LIBAVFORMAT_VERSION_MAJOR)},
};
constexpr int kLibCount = int(sizeof kLibs / sizeof kLibs[0]);

std::once_flag g_once;
Ffmpeg g_table;
std::atomic<bool> g_ok{false};

bool Open() {
  std::string dir;
  if (const char* d = std::getenv("KNIFE_FFMPEG_LIB_DIR"); d && *d) dir = std::string(d) + "/";
  void* handles[kLibCount] = {};
  for (int i = 0; i < kLibCount; ++i) {
    const std::string name = dir + kLibs[i].soname;
    handles[i] = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) {
      const char* why = ::dlerror();
      Log::error("video: FFmpeg's library", name, "cannot be loaded:", why ? why : "?", "(no video will play)");
      for (int k = 0; k < i; ++k) ::dlclose(handles[k]);
      return false;
    }
  }
  auto handleOf = [&](const char* tag) -> void* {
    for (int i = 0; i < kLibCount; ++i)
      if (std::string(kLibs[i].tag) == tag) return handles[i];
    return nullptr;
  };
  Ffmpeg t;
  bool all = true;
#define KNIFE_FFMPEG_BIND(lib, fn)                                                    \
  t.fn = reinterpret_cast<decltype(&::fn)>(::dlsym(handleOf(#lib), #fn));             \
  if (!t.fn) {                                                                        \
    Log::error("video: FFmpeg's lib" #lib " has no " #fn " (no video will play)");    \
    all = false;                                                                      \
  }
  KNIFE_FFMPEG_FUNCTIONS(KNIFE_FFMPEG_BIND)
#undef KNIFE_FFMPEG_BIND
  if (!all) {
    for (int k = 0; k < kLibCount; ++k) ::dlclose(handles[k]);
    return false;
  }
  // Kept open for the life of the process: decoders and their frames live in them.
  g_table = t;
  g_table.av_log_set_level(AV_LOG_FATAL);  // a broken file is reported by our own log line
  return true;
}

}  // namespace

const Ffmpeg* Load() {
  std::call_once(g_once, [] { g_ok = Open(); });
  return g_ok ? &g_table : nullptr;
}

bool Loaded() { return g_ok; }

}  // namespace engine::video
