// Date-times, file times and the tamper-proof clock.
#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "tests/common/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kHour = 3600 * kTicksPerSecond;
constexpr int64_t kDay = 24 * kHour;

// Runs with the given TZ (POSIX rule strings need no zone database) and puts the old one back.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
 private:
  std::string old_;
  bool had_ = false;
};

TEST(DateTimeTest, CivilDatesAndTheirFields) {
  struct Case { int y, mo, d, h, mi, s; int64_t ticks; int dayOfYear; const char* text; };
  const Case cases[] = {
      {1, 1, 1, 0, 0, 0, 0, 1, "0001-01-01 00:00:00"},
      {1970, 1, 1, 0, 0, 0, 621355968000000000, 1, "1970-01-01 00:00:00"},
      {2024, 1, 1, 0, 0, 0, 638396640000000000, 1, "2024-01-01 00:00:00"},
      {2024, 2, 29, 13, 5, 9, 638396640000000000 + 59 * kDay + 13 * kHour + (5 * 60 + 9) * kTicksPerSecond, 60,
       "2024-02-29 13:05:09"},
      {2023, 12, 31, 23, 59, 59, 638396640000000000 - kTicksPerSecond, 365, "2023-12-31 23:59:59"},
      {2100, 3, 1, 0, 0, 0, -1, 60, "2100-03-01 00:00:00"},  // 2100 is not a leap year
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime t = DateTime::FromCivil(c.y, c.mo, c.d, c.h, c.mi, c.s);
    if (c.ticks >= 0) {
      EXPECT_EQ(t.ticks, c.ticks);
    }
    EXPECT_EQ(t.Year(), c.y);
    EXPECT_EQ(t.Month(), c.mo);
    EXPECT_EQ(t.Day(), c.d);
    EXPECT_EQ(t.Hour(), c.h);
    EXPECT_EQ(t.Minute(), c.mi);
    EXPECT_EQ(t.Second(), c.s);
    EXPECT_EQ(t.DayOfYear(), c.dayOfYear);
    EXPECT_EQ(t.ToString(), c.text);
    EXPECT_EQ(t.Date(), DateTime::FromCivil(c.y, c.mo, c.d));
  }
  // Out-of-range months and seconds roll over instead of failing.
  EXPECT_EQ(DateTime::FromCivil(2023, 13, 1), DateTime::FromCivil(2024, 1, 1));
  EXPECT_EQ(DateTime::FromCivil(2024, 3, 1, 0, 0, -1), DateTime::FromCivil(2024, 2, 29, 23, 59, 59));
  EXPECT_DOUBLE_EQ(DateTime::FromCivil(2024, 1, 2).SecondsSince(DateTime::FromCivil(2024, 1, 1)), 86400.0);
  EXPECT_EQ(DateTime::FromCivil(2024, 1, 1).AddSeconds(79200).ToString(), "2024-01-01 22:00:00");
}

TEST(DateTimeTest, FileTimeIsUtcAndDateTimeIsLocal) {
  constexpr int64_t kFileTime1970 = 116444736000000000;
  {
    ScopedTz tz("UTC0");
    EXPECT_EQ(DateTime::FromFileTime(kFileTime1970), DateTime::FromCivil(1970, 1, 1));
    EXPECT_EQ(DateTime::FromCivil(1601, 1, 1).ToFileTime(), 0);
  }
  {
    ScopedTz tz("CST-8");  // UTC+8, no daylight saving
    EXPECT_EQ(DateTime::FromFileTime(kFileTime1970), DateTime::FromCivil(1970, 1, 1, 8));
    EXPECT_EQ(DateTime::FromCivil(1970, 1, 1, 8).ToFileTime(), kFileTime1970);
  }
  {
    ScopedTz tz("EST5EDT,M3.2.0,M11.1.0");  // New York rules
    // Noon local is 17:00 UTC in winter and 16:00 UTC in summer.
    int64_t winter = DateTime::FromCivil(2024, 1, 15, 12).ToFileTime();
    int64_t summer = DateTime::FromCivil(2024, 7, 15, 12).ToFileTime();
    ScopedTz utc("UTC0");
    EXPECT_EQ(DateTime::FromFileTime(winter), DateTime::FromCivil(2024, 1, 15, 17));
    EXPECT_EQ(DateTime::FromFileTime(summer), DateTime::FromCivil(2024, 7, 15, 16));
  }
  {
    ScopedTz tz("EST5EDT,M3.2.0,M11.1.0");
    // Round trips on both sides of the spring change (02:00 -> 03:00 on 10 March 2024).
    for (DateTime t : {DateTime::FromCivil(2024, 3, 10, 1, 30), DateTime::FromCivil(2024, 3, 10, 3, 30),
                       DateTime::FromCivil(2024, 11, 3, 3, 0)}) {
      EXPECT_EQ(DateTime::FromFileTime(t.ToFileTime()), t) << t.ToString();
    }
  }
  // Garbage file times (a damaged stored value) clamp instead of failing.
  ScopedTz utc("UTC0");
  EXPECT_EQ(DateTime::FromFileTime(-5).Year(), 1601);
  EXPECT_EQ(DateTime::FromFileTime(INT64_MAX).Year(), 9999);
}

// A fake device: a settable device clock, monotonic seconds and a boot id.
struct FakeDevice {
  DateTime device = DateTime::FromCivil(2024, 5, 1, 9);
  double mono = 1000;
  std::string boot = "boot-a";
  SafeClock::Sources Sources() {
    return {[this] { return device; }, [this] { return mono; }, [this] { return boot; }};
  }
};

class SafeClockTest : public testutil::StoredFileTest {
 protected:
  SafeClockTest() : StoredFileTest("clock", "clock.json") {}
  FakeDevice dev;
};

TEST_F(SafeClockTest, MovingTheDeviceClockChangesNothingButElapsedTime) {
  struct Case { const char* what; int64_t deviceShift; };
  for (const Case& c : {Case{"back one day", -kDay}, Case{"forward 21 hours", 21 * kHour}}) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    FakeDevice d;
    SafeClock clock(file, d.Sources());
    DateTime start = clock.Now();
    EXPECT_EQ(start, d.device);
    d.mono += 30;
    d.device.ticks += c.deviceShift + 30 * kTicksPerSecond;
    EXPECT_EQ(clock.Now().ticks, start.ticks + 30 * kTicksPerSecond);
    // Also for a program restarted after the change, on the same boot.
    d.mono += 70;
    SafeClock restarted(file, d.Sources());
    EXPECT_EQ(restarted.Now().ticks, start.ticks + 100 * kTicksPerSecond);
  }
}

TEST_F(SafeClockTest, AfterARebootItNeverStartsBeforeTheLastTimeHandedOut) {
  DateTime last;
  {
    SafeClock clock(file, dev.Sources());
    dev.mono += 3600;
    last = clock.Now();
  }
  // Reboot (new boot id, monotonic from zero) with the device clock set back by a day.
  dev.boot = "boot-b";
  dev.mono = 5;
  dev.device = DateTime{last.ticks - kDay};
  {
    SafeClock clock(file, dev.Sources());
    DateTime now = clock.Now();
    EXPECT_GE(now.ticks, last.ticks);
    EXPECT_LE(now.ticks, last.ticks + 2 * kTicksPerSecond);
    EXPECT_NE(Log::TakeCaptured().find("behind"), std::string::npos);
    last = clock.Now();
  }
  // A later reboot with a correct device clock follows the device again.
  dev.boot = "boot-c";
  dev.mono = 8;
  dev.device = DateTime{last.ticks + 5 * kHour};
  SafeClock clock(file, dev.Sources());
  EXPECT_EQ(clock.Now(), dev.device);
}

TEST_F(SafeClockTest, UnusableStateFileIsLoggedAndReanchored) {
  const char* states[] = {
      "\x01garbage{",
      "[1, 2, 3]",
      R"({"boot_id": "boot-a", "anchor_ticks": "soon", "anchor_monotonic": 1, "last_ticks": 0})",
      R"({"boot_id": "boot-a", "anchor_ticks": -4, "anchor_monotonic": 1, "last_ticks": 0})",
  };
  for (const char* state : states) {
    SCOPED_TRACE(state);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << state;
    Log::TakeCaptured();
    SafeClock clock(file, dev.Sources());
    EXPECT_NE(Log::TakeCaptured().find("clock.json"), std::string::npos);
    EXPECT_EQ(clock.Now(), dev.device);
    // The file is good again: a restart continues from it without complaint.
    dev.mono += 10;
    SafeClock restarted(file, dev.Sources());
    EXPECT_EQ(restarted.Now().ticks, dev.device.ticks + 10 * kTicksPerSecond);
    EXPECT_EQ(Log::TakeCaptured(), "");
  }
}

TEST_F(SafeClockTest, AMonotonicSourceThatStepsBackDoesNotMoveTheClockBack) {
  SafeClock clock(file, dev.Sources());
  dev.mono += 50;
  DateTime a = clock.Now();
  dev.mono -= 20;
  EXPECT_EQ(clock.Now(), a);
  // Same boot id but a monotonic reading before the anchor: treated as a reboot, still not back.
  dev.mono = 500;
  SafeClock other(file, dev.Sources());
  EXPECT_GE(other.Now().ticks, a.ticks);
}

class SafeClockGlobalTest : public testutil::EngineTest {};

TEST_F(SafeClockGlobalTest, GlobalClockIsAnchoredInTheSaveDirectoryAndCanBeReplaced) {
  DateTime now = SafeClock::Global().Now();
  EXPECT_LE(std::abs(now.SecondsSince(DateTime::Now())), 5.0);
  EXPECT_TRUE(fs::exists(saveDir + "/clock.json"));

  FakeDevice d;
  auto fake = std::make_shared<SafeClock>("", d.Sources());
  SafeClock::SetGlobal(fake);
  EXPECT_EQ(SafeClock::Global().Now(), d.device);
  d.mono += 2;
  EXPECT_EQ(SafeClock::Global().Now().ticks, d.device.ticks + 2 * kTicksPerSecond);
  SafeClock::SetGlobal(nullptr);
  EXPECT_NE(&SafeClock::Global(), fake.get());
}

}  // namespace
