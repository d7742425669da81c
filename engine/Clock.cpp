#include "engine/Clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <cctype>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"

namespace engine {

namespace {

constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr int64_t kMaxStateBytes = 64 * 1024;  // the state is four fields
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;      // 1970-01-01 in ticks since year 1
constexpr int64_t kFileEpochTicks = 504'911'232'000'000'000;      // 1601-01-01 in ticks since year 1
constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;          // 9999-12-31 23:59:59.9999999
constexpr int64_t kDaysTo1970 = 719'162;                          // days from 0001-01-01 to 1970-01-01

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil calendar algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil { int64_t y; int m, d; };
Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

int64_t Clamp(int64_t t) { return std::clamp<int64_t>(t, 0, kMaxTicks); }

// Offset of local time from UTC, in seconds, at a UTC instant (0 where the C library cannot say).
int64_t LocalOffsetAt(int64_t unixSeconds) {
  time_t t = time_t(unixSeconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  return tm.tm_gmtoff;
}

}  // namespace

// ---- DateTime ----

namespace {
std::mutex g_sessionMutex;
std::optional<SessionTime> g_session;

// 100-ns units since 1970 UTC.
int64_t UnixTicksNow() {
  {
    std::lock_guard<std::mutex> lock(g_sessionMutex);
    if (g_session) {
      double e = g_session->elapsedSeconds ? g_session->elapsedSeconds() : 0.0;
      return g_session->startUnixMs * 10'000 + std::llround(e * double(kTicksPerSecond));
    }
  }
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}
}  // namespace

void SetSessionTime(std::optional<SessionTime> t) {
  std::lock_guard<std::mutex> lock(g_sessionMutex);
  g_session = std::move(t);
}

bool InSessionTime() {
  std::lock_guard<std::mutex> lock(g_sessionMutex);
  return g_session.has_value();
}

int64_t UnixMs() { return FloorDiv(UnixTicksNow(), 10'000); }

DateTime DateTime::Now() {
  int64_t unixTicks = UnixTicksNow();
  int64_t off = LocalOffsetAt(FloorDiv(unixTicks, kTicksPerSecond));
  return DateTime{Clamp(unixTicks + kUnixEpochTicks + off * kTicksPerSecond)};
}

DateTime DateTime::FromCivil(int year, int month, int day, int h, int m, int s) {
  // Months outside 1..12 roll into the neighbouring years; days, hours... roll over arithmetically.
  int64_t y = year + FloorDiv(month - 1, 12);
  int mo = int(month - 1 - FloorDiv(month - 1, 12) * 12) + 1;
  int64_t days = DaysFromCivil(y, mo, 1) + kDaysTo1970 + (day - 1);
  int64_t secs = int64_t(h) * 3600 + int64_t(m) * 60 + s;
  return DateTime{Clamp(days * kTicksPerDay + secs * kTicksPerSecond)};
}

DateTime DateTime::FromFileTime(int64_t fileTime) {
  constexpr int64_t kMaxFileTime = kMaxTicks - kFileEpochTicks;
  if (fileTime < 0 || fileTime > kMaxFileTime) {
    Log::warn("file time", fileTime, "is out of range; clamped");
    fileTime = std::clamp<int64_t>(fileTime, 0, kMaxFileTime);
  }
  int64_t utc = fileTime + kFileEpochTicks;
  int64_t off = LocalOffsetAt(FloorDiv(utc - kUnixEpochTicks, kTicksPerSecond));
  return DateTime{Clamp(utc + off * kTicksPerSecond)};
}

int64_t DateTime::ToFileTime() const {
  int64_t local = Clamp(ticks);
  // The offset belongs to the UTC instant, which we are computing: guess, then correct once (this
  // settles every ordinary zone, also across a daylight-saving change).
  int64_t off = LocalOffsetAt(FloorDiv(local - kUnixEpochTicks, kTicksPerSecond));
  int64_t utc = local - off * kTicksPerSecond;
  int64_t off2 = LocalOffsetAt(FloorDiv(utc - kUnixEpochTicks, kTicksPerSecond));
  if (off2 != off) utc = local - off2 * kTicksPerSecond;
  return std::max<int64_t>(0, utc - kFileEpochTicks);
}

namespace {
Civil CivilOf(int64_t ticks) { return CivilFromDays(FloorDiv(Clamp(ticks), kTicksPerDay) - kDaysTo1970); }
int64_t TimeOfDay(int64_t ticks) { return Clamp(ticks) % kTicksPerDay; }
}  // namespace

int DateTime::Year() const { return int(CivilOf(ticks).y); }
int DateTime::Month() const { return CivilOf(ticks).m; }
int DateTime::Day() const { return CivilOf(ticks).d; }
int DateTime::Hour() const { return int(TimeOfDay(ticks) / (3600 * kTicksPerSecond)); }
int DateTime::Minute() const { return int(TimeOfDay(ticks) / (60 * kTicksPerSecond) % 60); }
int DateTime::Second() const { return int(TimeOfDay(ticks) / kTicksPerSecond % 60); }
int DateTime::DayOfYear() const {
  Civil c = CivilOf(ticks);
  return int(DaysFromCivil(c.y, c.m, c.d) - DaysFromCivil(c.y, 1, 1)) + 1;
}
DateTime DateTime::Date() const { return DateTime{Clamp(ticks) - TimeOfDay(ticks)}; }

std::string DateTime::ToString() const {
  Civil c = CivilOf(ticks);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", int(c.y), c.m, c.d, Hour(), Minute(), Second());
  return buf;
}

// ---- SafeClock ----
//
// now = anchorDevice + (monotonic - anchorMonotonic). The monotonic clock counts the time since
// the machine started (suspend included) and cannot be set by the user, so moving the device clock
// changes nothing. The anchor is kept in a small JSON file:
//   {"boot_id": ..., "anchor_ticks": ..., "anchor_monotonic": ..., "last_ticks": ...}
// A restart of the program on the same boot continues the old anchor. After a reboot the monotonic
// clock starts again from zero, so the device clock is read once more, but never earlier than
// "last_ticks": a bound, always at or past the latest time handed out, that is pushed one second
// ahead whenever it is reached (so the file is written at most once a second of clock time).

namespace {

double BootSeconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::string ReadBootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
  return id;
}

// The earliest device time we believe (a clock at the epoch is a clock that was never set).
constexpr int64_t kMinPlausibleTicks = kUnixEpochTicks;

}  // namespace

struct SafeClock::Impl {
  std::string file;
  Sources src;
  std::mutex mutex;
  int64_t anchorTicks = 0;
  double anchorMono = 0;
  std::string bootId;
  int64_t lastOut = 0;  // latest time handed out by this clock
  int64_t bound = 0;    // "last_ticks" as written to the file
  bool writeFailed = false;

  struct State { std::string bootId; int64_t anchorTicks; double anchorMono; int64_t lastTicks; };

  std::optional<State> Load() {
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return std::nullopt;
    // A small regular file: a pipe or a device named as the state file is refused at once.
    std::string problem;
    auto text = FileUtil::ReadText(file, kMaxStateBytes, &problem);
    std::optional<nlohmann::json> j;
    if (text) j = Resources::ParseJson(*text, "clock state " + file, 4);
    if (!text) problem = "cannot be read: " + problem;
    else if (!j) problem = "not JSON";
    else if (!j->is_object()) problem = "not an object";
    else if (!(*j)["boot_id"].is_string() || !(*j)["anchor_ticks"].is_number_integer() ||
             !(*j)["anchor_monotonic"].is_number() || !(*j)["last_ticks"].is_number_integer())
      problem = "fields missing or of the wrong type";
    if (problem.empty()) {
      State s{(*j)["boot_id"].get<std::string>(), (*j)["anchor_ticks"].get<int64_t>(),
              (*j)["anchor_monotonic"].get<double>(), (*j)["last_ticks"].get<int64_t>()};
      if (s.anchorTicks < kMinPlausibleTicks || s.anchorTicks > kMaxTicks || s.lastTicks < 0 ||
          s.lastTicks > kMaxTicks || !std::isfinite(s.anchorMono) || s.anchorMono < 0)
        problem = "values out of range";
      else
        return s;
    }
    Log::warn("tamper-proof clock: state file", file, "is unusable (" + problem + "); starting a new anchor");
    return std::nullopt;
  }

  void Persist() {
    if (file.empty()) return;
    // Never renamed over something that is not a plain file (a device, a pipe): the state is
    // then kept in memory only.
    std::error_code fec;
    if (std::filesystem::exists(file, fec) && !std::filesystem::is_regular_file(file, fec)) {
      if (!writeFailed) Log::error("tamper-proof clock: state file", file, "is not a regular file; it is left alone");
      writeFailed = true;
      return;
    }
    nlohmann::json j = {{"boot_id", bootId}, {"anchor_ticks", anchorTicks},
                        {"anchor_monotonic", anchorMono}, {"last_ticks", bound}};
    std::string tmp = file + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << j.dump();
      out.flush();
      if (!out) {
        if (!writeFailed) Log::warn("tamper-proof clock: cannot write", tmp);
        writeFailed = true;
        return;
      }
    }
    // Rename so a crash leaves the old state or the new one, never half of one.
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
      if (!writeFailed) Log::warn("tamper-proof clock: cannot write", file + ":", ec.message());
      writeFailed = true;
      return;
    }
    writeFailed = false;
  }

  void Anchor() {
    if (!src.device) src.device = [] { return DateTime::Now(); };
    if (!src.monotonic) src.monotonic = BootSeconds;
    if (!src.bootId) src.bootId = ReadBootId;
    bootId = src.bootId();
    double mono = src.monotonic();
    int64_t device = Clamp(src.device().ticks);
    std::optional<State> st = Load();
    if (st && !bootId.empty() && st->bootId == bootId && mono >= st->anchorMono) {
      // Same boot: the program restarted, time went on with the monotonic clock.
      anchorTicks = st->anchorTicks;
      anchorMono = st->anchorMono;
      bound = st->lastTicks;
      return;
    }
    anchorTicks = device;
    anchorMono = mono;
    if (st) {
      if (st->lastTicks > device)
        Log::warn("tamper-proof clock: the device clock is behind the last time handed out;",
                  "continuing from", DateTime{st->lastTicks}.ToString());
      anchorTicks = std::max(device, st->lastTicks);
    }
    bound = anchorTicks;
    Persist();
  }

  DateTime Now() {
    std::lock_guard<std::mutex> lock(mutex);
    double elapsed = src.monotonic() - anchorMono;
    int64_t t = anchorTicks + (std::isfinite(elapsed) ? std::llround(elapsed * double(kTicksPerSecond)) : 0);
    t = Clamp(std::max(t, lastOut));  // a monotonic source that steps back must not move us back
    lastOut = t;
    if (t >= bound && !file.empty()) {
      bound = std::min(kMaxTicks, t + kTicksPerSecond);
      Persist();
    }
    return DateTime{t};
  }
};

SafeClock::SafeClock(std::string stateFile, Sources src) : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(stateFile);
  impl_->src = std::move(src);
  impl_->Anchor();
}

SafeClock::SafeClock(std::string stateFile) : SafeClock(std::move(stateFile), Sources{}) {}

SafeClock::~SafeClock() = default;

DateTime SafeClock::Now() { return impl_->Now(); }

namespace {
std::mutex g_clockMutex;
std::shared_ptr<SafeClock> g_override;
std::shared_ptr<SafeClock> g_auto;
std::string g_autoFile;
// Clocks of earlier engines stay alive: a caller may still hold the reference Global() gave it.
std::vector<std::shared_ptr<SafeClock>> g_retired;
}  // namespace

SafeClock& SafeClock::Global() {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  if (g_override) return *g_override;
  std::string file;
  if (Engine* e = Engine::currentOrNull()) {
    std::string name = e->settings().GetString("clock.state_file", "clock.json");
    file = std::filesystem::path(name).is_absolute() ? name : e->saveDir() + "/" + name;
  } else if (!g_auto) {
    Log::warn("tamper-proof clock used with no engine running: its anchor is not kept");
  }
  if (!g_auto || g_autoFile != file) {
    if (g_auto) g_retired.push_back(g_auto);
    g_auto = std::make_shared<SafeClock>(file);
    g_autoFile = file;
  }
  return *g_auto;
}

void SafeClock::SetGlobal(std::shared_ptr<SafeClock> c) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  g_override = std::move(c);
}

}  // namespace engine
