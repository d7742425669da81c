/*
 * Formats seconds into a clock text and drives it with a one-second coroutine. Run starts Tick,
 * which changes timeValue and refreshes the text; SetTime and AddTime alter the same timeValue, so
 * a running clock carries on from the new value.
 */
#include "shell/TimerText.h"

#include <cstdio>
#include <vector>

using namespace engine;

// Each shown field takes its share and passes on the remainder: 3725 gives "01:02:05" with all
// three, and "62:05" without hours. Negative seconds show as 0.
std::string TimerText::Format(int seconds, bool showHour, bool showMinute, bool showSecond) {
  if (seconds < 0) seconds = 0;
  if (!showHour && !showMinute && !showSecond) showMinute = showSecond = true;
  std::vector<int> parts;
  int rest = seconds;
  if (showHour) {
    parts.push_back(rest / 3600);
    rest %= 3600;
  }
  if (showMinute) {
    parts.push_back(rest / 60);
    rest %= 60;
  }
  if (showSecond) parts.push_back(rest);
  std::string out;
  char buf[16];
  for (size_t i = 0; i < parts.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%02d", i ? ":" : "", parts[i]);
    out += buf;
  }
  return out;
}

void TimerText::Start() {
  if (!text) text = GetComponent<Text>();
  Refresh();
  if (runOnStart) Run();
}

void TimerText::OnDisable() { running_ = false; }  // its routine ends with the object

void TimerText::Refresh() {
  if (!text) text = GetComponent<Text>();
  if (Text* t = text.get()) t->SetText(Format(timeValue, showHour, showMinute, showSecond));
}

void TimerText::Run() {
  if (running_) return;
  if (timeValue < 1) {
    if (onCountDownComplete) onCountDownComplete();
    return;
  }
  running_ = true;
  Refresh();
  routine_ = StartCoroutine(Tick());
  if (!routine_) running_ = false;
}

Routine TimerText::Tick() {
  while (true) {
    co_await Wait(1);
    timeValue += countUp ? 1 : -1;
    Refresh();
    if (!countUp && timeValue <= 0) {
      timeValue = 0;
      // Cleared before the callback, so that the callback can set a new time and call Run, which
      // returns at once while running_ is set.
      running_ = false;
      if (onCountDownComplete) onCountDownComplete();
      co_return;
    }
  }
}

void TimerText::SetTime(int seconds) {
  timeValue = seconds;
  Refresh();
}

void TimerText::AddTime(int seconds) {
  timeValue += seconds;
  Refresh();
}

void TimerText::Stop() {
  if (routine_) StopCoroutine(routine_);
  routine_ = {};
  running_ = false;
}
