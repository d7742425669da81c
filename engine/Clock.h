#pragma once
// Date-times as tick counts (100-ns units since 1 January of year 1, local time, as the game stores
// them), file times (100-ns units since 1601-01-01 UTC), and the tamper-proof clock that every day
// rule reads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

constexpr int64_t kTicksPerSecond = 10'000'000;

// Where "now" comes from. A recorded or replayed session runs on game time from the moment it
// started, so day rules, gift timers and the services' records follow from the session log alone.
struct SessionTime {
  int64_t startUnixMs = 0;               // wall time at the session's start
  std::function<double()> elapsedSeconds;  // game time since then
};
void SetSessionTime(std::optional<SessionTime> t);
bool InSessionTime();
// Milliseconds since 1970 UTC: the wall clock, or the session's clock.
int64_t UnixMs();

struct DateTime {
  int64_t ticks = 0;
  static DateTime Now();  // device local time
  static DateTime FromTicks(int64_t t) { return DateTime{t}; }
  static DateTime FromCivil(int year, int month, int day, int h = 0, int m = 0, int s = 0);
  // File time (UTC) <-> local date-time.
  static DateTime FromFileTime(int64_t fileTime);
  int64_t ToFileTime() const;
  // Seconds from `earlier` to this.
  double SecondsSince(DateTime earlier) const { return double(ticks - earlier.ticks) / kTicksPerSecond; }
  DateTime AddSeconds(double s) const { return DateTime{ticks + int64_t(s * kTicksPerSecond)}; }
  int Year() const; int Month() const; int Day() const;
  int Hour() const; int Minute() const; int Second() const;
  int DayOfYear() const;
  DateTime Date() const;  // midnight of the same day
  std::string ToString() const;  // "yyyy-MM-dd HH:mm:ss"
  bool operator<(DateTime o) const { return ticks < o.ticks; }
  bool operator==(const DateTime&) const = default;
};

// Reads the device clock, but never runs backwards and never jumps with a change of the device
// clock: time moves on with a monotonic clock from an anchor that is persisted across restarts.
class SafeClock {
 public:
  struct Sources {
    std::function<DateTime()> device;       // device local time
    std::function<double()> monotonic;      // seconds, never backwards while the machine is up
    std::function<std::string()> bootId;    // changes when the machine restarts
  };
  // `stateFile`: where the anchor is kept (empty = not persisted).
  SafeClock(std::string stateFile, Sources src);
  explicit SafeClock(std::string stateFile);
  ~SafeClock();
  DateTime Now();
  // The running engine's clock (anchored in its save directory).
  static SafeClock& Global();
  // Tests replace the global clock.
  static void SetGlobal(std::shared_ptr<SafeClock> c);
  struct Impl;
 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
