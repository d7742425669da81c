#pragma once
// One primary pointer (mouse and touch alike), keys (Escape is the phone's back key), and scripted
// input for tests and the bot. Platform backends queue raw events; BeginFrame applies them, so
// "down" and "up" are true for exactly one frame each.
// (Module under construction: the names below are the agreed surface.)
#include <string>
#include "engine/Math.h"

namespace engine {
class Engine;

enum class KeyCode { Escape, Space, Return, Backspace, Left, Right, Up, Down, F12 };

class InputSystem {
 public:
  explicit InputSystem(Engine& e);
  ~InputSystem();
  // Applies the events queued since the last frame (window, script or test) for this frame.
  void BeginFrame();

  // Platform side. Screen pixels as SDL reports them (origin top-left, y down).
  void QueuePointerDown(Vec2 screenPx);
  void QueuePointerMove(Vec2 screenPx);
  void QueuePointerUp(Vec2 screenPx);
  void QueueKeyDown(KeyCode k);
  void QueueKeyUp(KeyCode k);

  // Game side.
  bool GetMouseButtonDown(int button = 0) const;
  bool GetMouseButton(int button = 0) const;
  bool GetMouseButtonUp(int button = 0) const;
  // Screen pixels, origin bottom-left, y up (as the engine we imitate reports it).
  Vec2 mousePosition() const;
  bool GetKeyDown(KeyCode k) const;
  bool GetKey(KeyCode k) const;
  bool GetKeyUp(KeyCode k) const;

 private:
  Engine& engine_;
};

namespace Input {
bool GetMouseButtonDown(int button = 0);
bool GetMouseButton(int button = 0);
bool GetMouseButtonUp(int button = 0);
Vec2 mousePosition();
bool GetKeyDown(KeyCode k);
bool GetKey(KeyCode k);
bool GetKeyUp(KeyCode k);
}  // namespace Input

}  // namespace engine
