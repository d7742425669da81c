#pragma once
// Debug log: values joined by single blanks. Switched off as a whole by LOG_ENABLED. Never pass a
// key, a secret or a payment account to it.
#include <iostream>
#include <sstream>
#include <string>

namespace engine {

extern bool LOG_ENABLED;

namespace Log {
void Write(const std::string& line);  // one line to stderr (and the test capture, if any)
// Lines written since the last call (tests read what was logged); empty unless capture is on.
void SetCapture(bool on);
// Stops writing to stderr (tests and benchmarks that expect noise); capture still works.
void SetQuiet(bool quiet);
std::string TakeCaptured();

template <class... A>
std::string Join(const A&... a) {
  std::ostringstream os;
  bool first = true;
  ((os << (first ? "" : " ") << a, first = false), ...);
  return os.str();
}
template <class... A>
void print(const A&... a) {
  if (LOG_ENABLED) Write(Join(a...));
}
template <class... A>
void printc(const A&... a) {
  if (LOG_ENABLED) Write("<color=#0C7325>" + Join(a...) + "</color>");
}
// Warnings and errors are written even when LOG_ENABLED is off: they explain a safe fallback.
template <class... A>
void warn(const A&... a) { Write("warning: " + Join(a...)); }
template <class... A>
void error(const A&... a) { Write("error: " + Join(a...)); }
}  // namespace Log

}  // namespace engine
