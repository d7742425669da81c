/*
 * Turns script text into a time-sorted list of actions and replays it through the engine's input.
 * Parse builds the list and LoadFile supplies it from disk; Play wraps a script in a feeder that
 * is handed to the input system. At each Feed the due actions go to Perform, which calls the same
 * static functions that other code can call directly. Pointer and key actions are queued as input
 * events, while resizing and screenshots go straight to the renderer. Positions are converted when
 * an action is performed, not when it is parsed, so they follow the renderer's size at that
 * moment.
 */
#include "engine/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/UI.h"

namespace engine {

namespace {

// A string of blanks alone gives "", and must be caught before substr, which throws on npos. Both
// ends are inclusive: for "  ab " a is 2 and b is 3, so the length is 2.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The whole token must be a number: for "1.5s" from_chars stops at the 's', p differs from e and
// the token is refused. from_chars also reads "inf" and "nan", hence the isfinite test. On failure
// *out is left alone.
bool ParseNumber(const std::string& tok, double* out) {
  const char* b = tok.data();
  const char* e = b + tok.size();
  double v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Screen pixels as the platform reports them (origin top-left) for a canvas point.
Vec2 CanvasToSdl(Engine& e, Vec2 canvas) {
  // CanvasToScreen counts y from the bottom, the pointer queue from the top: at a height of 1080,
  // y = 300 becomes 780.
  Vec2 s = UI::CanvasToScreen(canvas);
  return {s.x, float(e.renderer().height()) - s.y};
}

// Needs no flip, since the centre is equally far from top and bottom.
Vec2 ScreenCenterSdl(Engine& e) { return {e.renderer().width() * 0.5f, e.renderer().height() * 0.5f}; }

// Owns its copy of the script but only refers to the engine, which must outlive it. next_ only
// grows, so an action is performed at most once.
class ScriptPlayer : public InputFeeder {
 public:
  explicit ScriptPlayer(Engine& e, InputScript s) : engine_(e), script_(std::move(s)) {}
  void Feed(InputSystem&, double now) override {
    // The clock starts at the first Feed, not at construction, so a wait before the first frame
    // does not eat into the script's times.
    if (start_ < 0) start_ = now;
    double t = now - start_ + 1e-9;  // frame times are sums of 1/60: allow for rounding
    // A loop, because several actions may fall due in one frame; after a long frame the missed
    // ones run together, in order. next_ has already moved on when Perform runs.
    while (next_ < script_.actions.size() && script_.actions[next_].time <= t)
      InputScript::Perform(engine_, script_.actions[next_++]);
  }
  // An empty script is finished from the start.
  bool finished() const override { return next_ >= script_.actions.size(); }

 private:
  Engine& engine_;
  InputScript script_;
  size_t next_ = 0;
  double start_ = -1;
};

}  // namespace

// Collects into a local result that replaces *out only after the last line, so on failure the
// caller's previous script is untouched. Text without actions is a valid, empty script.
bool InputScript::Parse(const std::string& text, InputScript* out, std::string* error) {
  InputScript result;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  // Quotes the raw line, comment included, and returns false so that callers can write "return
  // fail(...)".
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why + ": \"" + Trim(raw) + "\"";
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = raw;
    // Cut before any parsing, so a '#' also ends a click name or a file name.
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    line = Trim(line);
    if (line.empty()) continue;
    std::istringstream ls(line);
    std::vector<std::string> tok;
    for (std::string t; ls >> t;) tok.push_back(t);
    InputAction a;
    a.line = lineNo;
    if (!ParseNumber(tok[0], &a.time) || a.time < 0) return fail("the time must be a number of seconds, 0 or more");
    if (tok.size() < 2) return fail("an action is missing after the time");
    const std::string& verb = tok[1];
    // The time and the verb count as tokens, so two numbers mean exactly four; a trailing extra
    // word is refused.
    auto coords = [&](bool optional) -> int {  // 1 = read, 0 = none given, -1 = bad
      if (tok.size() == 2 && optional) return 0;
      double x, y;
      if (tok.size() != 4 || !ParseNumber(tok[2], &x) || !ParseNumber(tok[3], &y)) return -1;
      a.pos = {float(x), float(y)};
      return 1;
    };
    if (verb == "tap") {
      int c = coords(true);
      if (c < 0) return fail("tap takes no position or two numbers X Y");
      a.kind = c == 0 ? InputAction::Kind::TapCenter : InputAction::Kind::Tap;
    } else if (verb == "click") {
      // The name comes from the line, not the tokens, so blanks inside it survive: "2 click play
      // btn" looks for "play btn". The first match is the verb itself, since the text before it is
      // a number; 5 is the length of "click".
      size_t at = line.find("click");
      std::string name = Trim(line.substr(at + 5));
      if (name.empty()) return fail("click needs the name of a UI object");
      a.kind = InputAction::Kind::Click;
      a.name = name;
    } else if (verb == "back") {
      if (tok.size() != 2) return fail("back takes nothing after it");
      a.kind = InputAction::Kind::Back;
    } else if (verb == "down" || verb == "move" || verb == "up") {
      if (coords(false) < 0) return fail(verb + " takes two numbers X Y");
      a.kind = verb == "down" ? InputAction::Kind::Down : verb == "move" ? InputAction::Kind::Move : InputAction::Kind::Up;
    } else if (verb == "resize") {
      // coords must run first because it fills a.pos, here a width and a height. The limits also
      // keep the later conversion to int in range.
      if (coords(false) < 0 || a.pos.x < 1 || a.pos.y < 1 || a.pos.x > 16384 || a.pos.y > 16384)
        return fail("resize takes a width and a height in pixels");
      a.kind = InputAction::Kind::Resize;
    } else if (verb == "shot") {
      // Taken from the line as for click, so a path may hold blanks.
      size_t at = line.find("shot");
      a.name = Trim(line.substr(at + 4));
      if (a.name.empty()) return fail("shot needs a file name");
      a.kind = InputAction::Kind::Shot;
    } else if (verb == "names") {
      if (tok.size() != 2) return fail("names takes nothing after it");
      a.kind = InputAction::Kind::Names;
    } else {
      return fail("unknown action '" + verb + "' (tap, click, back, down, move, up, resize, shot or names)");
    }
    result.actions.push_back(std::move(a));
  }
  // Lines may stand in any order of time. The sort must be stable: a down and an up both at 1.0
  // have to stay in written order.
  std::stable_sort(result.actions.begin(), result.actions.end(),
                   [](const InputAction& x, const InputAction& y) { return x.time < y.time; });
  *out = std::move(result);
  return true;
}

bool InputScript::LoadFile(const std::string& path, InputScript* out, std::string* error) {
  // A folder opens as an empty stream here; it is no script.
  std::error_code ec;
  // A path that does not exist passes this test and is reported by the failed open below.
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = "input script " + path + " is not a file";
    return false;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot read input script " + path;
    return false;
  }
  std::ostringstream ss;
  ss << f.rdbuf();
  std::string err;
  if (!Parse(ss.str(), out, &err)) {
    if (error) *error = path + ": " + err;
    return false;
  }
  return true;
}

void InputScript::Play(Engine& e, InputScript script) {
  e.input().AddFeeder(std::make_unique<ScriptPlayer>(e, std::move(script)));
}

// Goes by the number of feeders, so a feeder of another kind counts as well.
bool InputScript::Playing(Engine& e) { return e.input().feederCount() > 0; }

void InputScript::Tap(Engine& e, Vec2 canvasPos) {
  Vec2 p = CanvasToSdl(e, canvasPos);
  e.input().QueuePointerDown(p);
  e.input().QueuePointerUp(p);
}

void InputScript::TapCenter(Engine& e) {
  Vec2 p = ScreenCenterSdl(e);
  e.input().QueuePointerDown(p);
  e.input().QueuePointerUp(p);
}

bool InputScript::Click(Engine& e, const std::string& name) {
  GameObject* obj = UI::FindActiveByName(name);
  Vec2 screen;
  // An object that is found but yields no screen centre is reported in the same way as a missing
  // one.
  if (!obj || !UI::ScreenCenterOf(obj, &screen)) {
    Log::warn("input script: click", name, "- no active UI object has that name; skipped");
    return false;
  }
  // The centre is already in screen pixels, so only the vertical flip of CanvasToSdl is needed.
  Vec2 p{screen.x, float(e.renderer().height()) - screen.y};
  e.input().QueuePointerDown(p);
  e.input().QueuePointerUp(p);
  return true;
}

void InputScript::Back(Engine& e) {
  e.input().QueueKeyDown(KeyCode::Escape);
  e.input().QueueKeyUp(KeyCode::Escape);
}

void InputScript::Down(Engine& e, Vec2 c) { e.input().QueuePointerDown(CanvasToSdl(e, c)); }
void InputScript::Move(Engine& e, Vec2 c) { e.input().QueuePointerMove(CanvasToSdl(e, c)); }
void InputScript::Up(Engine& e, Vec2 c) { e.input().QueuePointerUp(CanvasToSdl(e, c)); }

// The result of Click is dropped here, so a name that is not found does not stop a replay.
void InputScript::Perform(Engine& e, const InputAction& a) {
  switch (a.kind) {
    case InputAction::Kind::Tap: Tap(e, a.pos); break;
    case InputAction::Kind::TapCenter: TapCenter(e); break;
    case InputAction::Kind::Click: Click(e, a.name); break;
    case InputAction::Kind::Back: Back(e); break;
    case InputAction::Kind::Down: Down(e, a.pos); break;
    case InputAction::Kind::Move: Move(e, a.pos); break;
    case InputAction::Kind::Up: Up(e, a.pos); break;
    // The conversion drops fractions: 1920.5 becomes 1920.
    case InputAction::Kind::Resize: e.renderer().Resize(int(a.pos.x), int(a.pos.y)); break;
    case InputAction::Kind::Shot:
      if (!e.renderer().SaveScreenshot(a.name)) Log::warn("input script: no screenshot written to", a.name);
      break;
    case InputAction::Kind::Names: PrintClickables(e); break;
  }
}

void InputScript::PrintClickables(Engine& e) {
  std::printf("clickable at %.2fs (%dx%d):\n", e.time().unscaledTime(), e.renderer().width(), e.renderer().height());
  for (const UI::Clickable& c : UI::Clickables())
    std::printf("  %-22s %6.0f %6.0f\n", c.name.c_str(), double(c.canvasPos.x), double(c.canvasPos.y));
  // Flushed so that a reader on a pipe gets the list at once, not when the buffer fills.
  std::fflush(stdout);
}

}  // namespace engine
