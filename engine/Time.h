#pragma once
// The time service: a fixed simulation step. Game code reads it through the static helpers, which
// read the running engine's clock; tests and the bot drive that clock frame by frame.
#include <cstdint>

namespace engine {

class TimeService {
 public:
  explicit TimeService(double fixedDt = 1.0 / 60.0) : fixedDt_(fixedDt) {}
  // Called by the engine at the start of each frame.
  void BeginFrame(double realElapsedSeconds);

  double fixedDt() const { return fixedDt_; }
  void SetFixedDt(double dt) { fixedDt_ = dt; }
  int64_t frameCount() const { return frameCount_; }  // 0 during the first frame
  double time() const { return time_; }                // scaled game time, seconds
  double unscaledTime() const { return unscaledTime_; }
  double realtimeSinceStartup() const { return realTime_; }  // wall clock of the process
  float deltaTime() const { return float(fixedDt_ * timeScale_); }
  float unscaledDeltaTime() const { return float(fixedDt_); }
  float timeScale() const { return float(timeScale_); }
  void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }

 private:
  double fixedDt_;
  double timeScale_ = 1.0;
  int64_t frameCount_ = -1;
  double time_ = 0, unscaledTime_ = 0, realTime_ = 0;
};

// Unity-style static access to the running engine's time.
namespace Time {
float deltaTime();
float unscaledDeltaTime();
float time();
float unscaledTime();
float realtimeSinceStartup();
float timeScale();
void SetTimeScale(float s);
int64_t frameCount();
}  // namespace Time

}  // namespace engine
