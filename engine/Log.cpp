/*
 * Sends log lines to stderr and, while capture is on, also to a buffer for tests, with one mutex
 * guarding the buffer and both switches.
 */
#include "engine/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {

bool LOG_ENABLED = true;

namespace Log {
namespace {
std::mutex g_mutex;
bool g_capture = false;
std::string g_captured;
bool g_quiet = false;
}  // namespace

void Write(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_capture) {
    g_captured += line;
    g_captured += '\n';
  }
  if (!g_quiet) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
  }
}

void SetCapture(bool on) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_capture = on;
  // Lines not yet taken are dropped when capture ends.
  if (!on) g_captured.clear();
}

void SetQuiet(bool quiet) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_quiet = quiet;
}

std::string TakeCaptured() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string out;
  // The swap empties the buffer under the lock, so a line is handed out once.
  out.swap(g_captured);
  return out;
}
}  // namespace Log

}  // namespace engine
