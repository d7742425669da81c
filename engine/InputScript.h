#pragma once
// Scripted input: a text of timed actions replayed into the engine's input, for tests, the bot and
// `knife --input FILE`. One action a line, times in simulated seconds from the start of the
// replay, canvas units for positions:
//
//   0.5 tap            press and release at the screen centre
//   1.0 tap 540 300    press and release at a canvas point
//   2.0 click playBtn  a tap on the centre of the active UI object of that name (if none is
//                      active then, a warning is logged and the replay carries on)
//   3.0 back           the back key (Escape) pressed and released
//   4.0 down 100 200   press, drag, release
//   4.1 move 150 200
//   4.2 up 150 200
//   5.0 resize 1920 1080   the window (or off-screen target) becomes 1920 x 1080 pixels
//   5.5 shot out/wide.png  a PNG of what is on screen (the path as written, from the working folder)
//   6.0 names          prints what can be clicked now ("click NAME" targets), one a line
//   # a comment (anywhere on a line); blank lines are fine
//
// A tap is a press in one frame and the release in the next.
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Engine;

struct InputAction {
  enum class Kind { Tap, TapCenter, Click, Back, Down, Move, Up, Resize, Shot, Names };
  double time = 0;  // seconds from the start of the replay
  Kind kind = Kind::Tap;
  Vec2 pos;          // canvas units (Tap, Down, Move, Up); pixels (Resize)
  std::string name;  // Click; the file (Shot)
  int line = 0;      // source line, for messages
};

class InputScript {
 public:
  std::vector<InputAction> actions;  // in time order

  // Parses a whole script. On a line that does not parse, returns false with a message naming
  // the line ("line 3: ..."), and nothing of the script is kept.
  static bool Parse(const std::string& text, InputScript* out, std::string* error);
  static bool LoadFile(const std::string& path, InputScript* out, std::string* error);

  // Replays the script into the engine's input, starting with the next frame (its time 0).
  static void Play(Engine& e, InputScript script);
  // True while a replay started with Play still has actions to come.
  static bool Playing(Engine& e);

  // Immediate actions (for tests and the bot): queued now, seen from the next frame on.
  static void Tap(Engine& e, Vec2 canvasPos);
  static void TapCenter(Engine& e);
  // False (and a warning) when no active UI object has that name.
  static bool Click(Engine& e, const std::string& name);
  static void Back(Engine& e);
  static void Down(Engine& e, Vec2 canvasPos);
  static void Move(Engine& e, Vec2 canvasPos);
  static void Up(Engine& e, Vec2 canvasPos);

  // Prints the names of what can be clicked now and where (canvas units), one a line.
  static void PrintClickables(Engine& e);

  // Performs one action now (what the replay does at the action's time).
  static void Perform(Engine& e, const InputAction& a);
};

}  // namespace engine
