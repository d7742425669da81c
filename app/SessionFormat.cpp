/*
 * Turns the pieces of a session log into text and back, so that the log's writer and reader share
 * one spelling. Kind names, hexadecimal floats and decimal integers make up the event lines, and
 * their parsers report bad input through the return value. The rest resolves the clock anchor's
 * path and makes temporary folders that are deleted with their owner.
 */
#include "app/SessionFormat.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/Md5.h"
#include "engine/Settings.h"

namespace app::session {

namespace fs = std::filesystem;
using engine::RawInputEvent;

// Matches anywhere in the name and in either case, so "Api_Key" counts, and so does "monkey". The
// argument is a copy because it is lowered in place.
bool IsSecretName(std::string name) {
  for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* w : {"key", "secret", "token", "password"})
    if (name.find(w) != std::string::npos) return true;
  return false;
}

std::string Fingerprint(const std::string& v) { return "md5:" + engine::Md5::Hex(v); }

const char* KindName(RawInputEvent::Kind k) {
  switch (k) {
    case RawInputEvent::Kind::Down: return "down";
    case RawInputEvent::Kind::Move: return "move";
    case RawInputEvent::Kind::Up: return "up";
    case RawInputEvent::Kind::Cancel: return "cancel";
    case RawInputEvent::Kind::KeyDown: return "keydown";
    case RawInputEvent::Kind::KeyUp: return "keyup";
    case RawInputEvent::Kind::Focus: return "focus";
    case RawInputEvent::Kind::Pause: return "pause";
  }
  return "?";
}

// Searches through KindName, so both directions keep one spelling. A new kind must be added to
// this list as well as to the switch.
std::optional<RawInputEvent::Kind> KindFromName(const std::string& s) {
  for (auto k : {RawInputEvent::Kind::Down, RawInputEvent::Kind::Move, RawInputEvent::Kind::Up,
                 RawInputEvent::Kind::Cancel, RawInputEvent::Kind::KeyDown, RawInputEvent::Kind::KeyUp,
                 RawInputEvent::Kind::Focus, RawInputEvent::Kind::Pause})
    if (s == KindName(k)) return k;
  return std::nullopt;
}

bool HasPosition(RawInputEvent::Kind k) {
  return k == RawInputEvent::Kind::Down || k == RawInputEvent::Kind::Move || k == RawInputEvent::Kind::Up;
}

std::string FloatText(float v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%a", double(v));
  return buf;
}

bool ParseFloat(const std::string& s, float* out) {
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  // A non-zero *end means trailing text, as in "12x"; a value too large for a float becomes
  // infinity and is refused too.
  if (s.empty() || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseInt(const std::string& s, int64_t* out) {
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end) return false;
  *out = v;
  return true;
}

std::string ClockPath(const engine::Settings& s, const std::string& saveDir) {
  std::string name = s.GetString("clock.state_file", "clock.json");
  return fs::path(name).is_absolute() ? name : saveDir + "/" + name;
}

ScratchDir::ScratchDir(const char* what) {
  // mkdtemp replaces the six X's in place, so it needs a writable string.
  std::string tmpl = (fs::temp_directory_path() / (std::string("knife-") + what + "-XXXXXX")).string();
  if (char* d = mkdtemp(tmpl.data())) path = d;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  if (!path.empty()) fs::remove_all(path, ec);
}

}  // namespace app::session
