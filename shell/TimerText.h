#pragma once
// A clock text: shows a number of seconds as "HH:MM:SS" (or "MM:SS", by its show flags) and, while
// running, counts it up or down by one every second; a countdown that reaches zero stops and runs
// its completion.
#include <functional>
#include <string>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class TimerText : public engine::Component {
 public:
  engine::CompRef<engine::Text> text;  // defaults to the Text on the same object
  int timeValue = 0;                   // seconds
  bool showHour = true, showMinute = true, showSecond = true;
  bool countUp = false;
  bool runOnStart = false;
  std::function<void()> onCountDownComplete;

  void Run();
  void SetTime(int seconds);
  void AddTime(int seconds);
  void Stop();
  bool isRunning() const { return running_; }

  // The text for `seconds` with the given fields ("{0:D2}:{1:D2}:{2:D2}" or "{0:D2}:{1:D2}"); the
  // leftmost field shown carries what the hidden larger fields would have held.
  static std::string Format(int seconds, bool showHour, bool showMinute, bool showSecond);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  engine::Routine Tick();
  void Refresh();
  bool running_ = false;
  engine::RoutineHandle routine_;
};
