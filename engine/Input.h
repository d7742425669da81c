#pragma once
// One primary pointer (mouse and touch alike), keys (Escape is the phone's back key), and scripted
// input for tests and the bot. Platform backends queue raw events; BeginFrame applies them, so
// "down" and "up" are true for exactly one frame each.
//
// Events are never lost: a press and a release that arrive within one frame report "down" in
// that frame and "up" in the next, so a quick tap still reads as a tap to code that polls.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {
class Engine;
class InputSystem;
namespace UI {
class EventSystem;
}

enum class KeyCode { Escape, Space, Return, Backspace, Left, Right, Up, Down, F12 };
constexpr int kKeyCodeCount = int(KeyCode::F12) + 1;

// One event as the platform (or a script, or the bot) queued it; what a session log keeps.
struct RawInputEvent {
  enum class Kind { Down, Move, Up, Cancel, KeyDown, KeyUp, Focus, Pause };
  Kind kind = Kind::Down;
  Vec2 sdlPx;       // Down, Move, Up: screen pixels as SDL reports them (origin top-left)
  int value = 0;    // KeyDown/KeyUp: the KeyCode; Focus/Pause: 1 or 0
};

// Something that produces input at the start of every frame (a replayed script, the bot).
// Feed runs inside InputSystem::BeginFrame, before the queued events are applied, so events it
// queues count for this very frame.
class InputFeeder {
 public:
  virtual ~InputFeeder() = default;
  // `now` is the engine's unscaled time of the frame being started, in seconds.
  virtual void Feed(InputSystem& in, double now) = 0;
  // A finished feeder is dropped.
  virtual bool finished() const = 0;
};

class InputSystem {
 public:
  explicit InputSystem(Engine& e);
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // Applies the events queued since the last frame (window, script or test) for this frame.
  void BeginFrame();

  // Platform side. Screen pixels as SDL reports them (origin top-left, y down).
  void QueuePointerDown(Vec2 screenPx);
  void QueuePointerMove(Vec2 screenPx);
  void QueuePointerUp(Vec2 screenPx);
  void QueueKeyDown(KeyCode k);
  void QueueKeyUp(KeyCode k);
  // The window lost the pointer (focus change): a held pointer is released where it is.
  void QueuePointerCancel();
  // The window gained or lost focus, was minimised or restored: passed to the game's objects at
  // the start of the next frame, in order with the pointer and keys.
  void QueueFocus(bool focus);
  void QueuePause(bool paused);
  // Queues a logged event again, exactly as it first arrived (session replay).
  void Queue(const RawInputEvent& ev);

  // Session recording: `fn` sees every queued event once, at the start of the frame that first
  // sees it (feeders have fed by then), in the order they were queued. Null stops it.
  void SetEventLog(std::function<void(int64_t frame, const RawInputEvent&)> fn) { log_ = std::move(fn); }

  // Game side. As on the engine we imitate, the held state is false in the frame of the release.
  bool GetMouseButtonDown(int button = 0) const;
  bool GetMouseButton(int button = 0) const;
  bool GetMouseButtonUp(int button = 0) const;
  // Screen pixels, origin bottom-left, y up (as the engine we imitate reports it).
  Vec2 mousePosition() const { return position_; }
  // The same point in canvas units of the main UI canvas (see UI::ScreenToCanvas).
  Vec2 pointerCanvasPosition() const;
  // Movement of the pointer during this frame, screen pixels (y up).
  Vec2 pointerDelta() const { return delta_; }
  // Screen position of this frame's (or the held pointer's) press, origin bottom-left.
  Vec2 pressPosition() const { return pressPosition_; }
  // False until the pointer has been seen at least once (a touch screen before the first touch).
  bool pointerKnown() const { return known_; }
  // 1 while the pointer is held, else 0 (one primary pointer only).
  int touchCount() const { return held_ ? 1 : 0; }
  bool GetKeyDown(KeyCode k) const;
  bool GetKey(KeyCode k) const;
  bool GetKeyUp(KeyCode k) const;

  // Events still waiting for a later frame (a release queued behind a press in one frame).
  size_t pendingEvents() const { return pointerQueue_.size() + keyQueue_.size(); }

  // Producers of scripted input, fed at the start of every frame until they finish.
  void AddFeeder(std::unique_ptr<InputFeeder> f);
  size_t feederCount() const { return feeders_.size(); }

  // The pointer's routing to UI elements lives with the pointer it routes (one per engine).
  UI::EventSystem& eventSystem() { return *events_; }

 private:
  enum class PtrKind { Down, Move, Up, Cancel };
  struct PtrEvent {
    PtrKind kind;
    Vec2 sdlPx;
  };
  struct KeyEvent {
    KeyCode key;
    bool down;
  };
  Vec2 FromSdl(Vec2 sdlPx) const;

  Engine& engine_;
  std::deque<PtrEvent> pointerQueue_;
  std::deque<KeyEvent> keyQueue_;
  std::vector<std::unique_ptr<InputFeeder>> feeders_;
  std::function<void(int64_t, const RawInputEvent&)> log_;
  std::vector<RawInputEvent> unlogged_;  // queued since the last frame start, for log_
  std::vector<std::pair<int, bool>> platformEvents_;  // (0 focus / 1 pause, value) in order
  bool down_ = false, held_ = false, up_ = false, known_ = false;
  Vec2 position_{}, delta_{}, pressPosition_{};
  bool keyDown_[kKeyCodeCount] = {};
  bool keyHeld_[kKeyCodeCount] = {};
  bool keyUp_[kKeyCodeCount] = {};
  std::unique_ptr<UI::EventSystem> events_;
};

// Static access to the running engine's input; with no engine every query reads "nothing".
namespace Input {
bool GetMouseButtonDown(int button = 0);
bool GetMouseButton(int button = 0);
bool GetMouseButtonUp(int button = 0);
Vec2 mousePosition();
bool GetKeyDown(KeyCode k);
bool GetKey(KeyCode k);
bool GetKeyUp(KeyCode k);
int touchCount();
}  // namespace Input

}  // namespace engine
