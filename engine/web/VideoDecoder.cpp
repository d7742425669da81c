// The browser build has no video decoder (FFmpeg is not built for it): every clip fails to open,
// once logged per file, and the players that wanted it show their still picture instead.
#include <set>

#include "engine/Log.h"
#include "engine/Video.h"

namespace engine {

struct VideoDecoder::Impl {};

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Open(const std::string& path) {
  static std::set<std::string> told;
  if (told.insert(path).second) Log::warn("video: not played in the browser build, skipped:", path);
  return false;
}
void VideoDecoder::Close() {}
bool VideoDecoder::isOpen() const { return false; }
int VideoDecoder::width() const { return 0; }
int VideoDecoder::height() const { return 0; }
double VideoDecoder::duration() const { return 0; }
bool VideoDecoder::hasAudio() const { return false; }
bool VideoDecoder::Decode(std::vector<uint8_t>&, double&) { return false; }
bool VideoDecoder::Rewind() { return false; }
std::vector<int16_t> VideoDecoder::DecodeAudio(const std::string&, int) { return {}; }

}  // namespace engine
