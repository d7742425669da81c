#include "engine/Input.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "engine/UIInternal.h"

namespace engine {

InputSystem::InputSystem(Engine& e) : engine_(e), events_(std::make_unique<UI::EventSystem>(e)) {}

InputSystem::~InputSystem() = default;

Vec2 InputSystem::FromSdl(Vec2 sdlPx) const {
  // The renderer knows the target height (the configured size when nothing is drawn).
  float h = float(engine_.renderer().height());
  return {sdlPx.x, h - sdlPx.y};
}

void InputSystem::QueuePointerDown(Vec2 p) {
  if (log_) unlogged_.push_back({RawInputEvent::Kind::Down, p, 0});
  pointerQueue_.push_back({PtrKind::Down, p});
}
void InputSystem::QueuePointerMove(Vec2 p) {
  if (log_) unlogged_.push_back({RawInputEvent::Kind::Move, p, 0});
  // Consecutive moves collapse into the last one: only where the pointer ends up matters.
  if (!pointerQueue_.empty() && pointerQueue_.back().kind == PtrKind::Move) {
    pointerQueue_.back().sdlPx = p;
    return;
  }
  pointerQueue_.push_back({PtrKind::Move, p});
}
void InputSystem::QueuePointerUp(Vec2 p) {
  if (log_) unlogged_.push_back({RawInputEvent::Kind::Up, p, 0});
  pointerQueue_.push_back({PtrKind::Up, p});
}
void InputSystem::QueuePointerCancel() {
  if (log_) unlogged_.push_back({RawInputEvent::Kind::Cancel, {}, 0});
  pointerQueue_.push_back({PtrKind::Cancel, {}});
}
void InputSystem::QueueKeyDown(KeyCode k) {
  if (log_) unlogged_.push_back({RawInputEvent::Kind::KeyDown, {}, int(k)});
  keyQueue_.push_back({k, true});
}
void InputSystem::QueueKeyUp(KeyCode k) {
  if (log_) unlogged_.push_back({RawInputEvent::Kind::KeyUp, {}, int(k)});
  keyQueue_.push_back({k, false});
}
void InputSystem::QueueFocus(bool focus) {
  if (log_) unlogged_.push_back({RawInputEvent::Kind::Focus, {}, focus ? 1 : 0});
  platformEvents_.push_back({0, focus});
}
void InputSystem::QueuePause(bool paused) {
  if (log_) unlogged_.push_back({RawInputEvent::Kind::Pause, {}, paused ? 1 : 0});
  platformEvents_.push_back({1, paused});
}

void InputSystem::Queue(const RawInputEvent& ev) {
  switch (ev.kind) {
    case RawInputEvent::Kind::Down: QueuePointerDown(ev.sdlPx); break;
    case RawInputEvent::Kind::Move: QueuePointerMove(ev.sdlPx); break;
    case RawInputEvent::Kind::Up: QueuePointerUp(ev.sdlPx); break;
    case RawInputEvent::Kind::Cancel: QueuePointerCancel(); break;
    case RawInputEvent::Kind::KeyDown:
    case RawInputEvent::Kind::KeyUp: {
      if (ev.value < 0 || ev.value >= kKeyCodeCount) return;
      KeyCode k = KeyCode(ev.value);
      ev.kind == RawInputEvent::Kind::KeyDown ? QueueKeyDown(k) : QueueKeyUp(k);
      break;
    }
    case RawInputEvent::Kind::Focus: QueueFocus(ev.value != 0); break;
    case RawInputEvent::Kind::Pause: QueuePause(ev.value != 0); break;
  }
}

void InputSystem::AddFeeder(std::unique_ptr<InputFeeder> f) {
  if (f) feeders_.push_back(std::move(f));
}

void InputSystem::BeginFrame() {
  double now = engine_.time().unscaledTime();
  // A feeder may add another feeder; index loop, and drop finished ones afterwards.
  for (size_t i = 0; i < feeders_.size(); ++i)
    if (!feeders_[i]->finished()) feeders_[i]->Feed(*this, now);
  feeders_.erase(std::remove_if(feeders_.begin(), feeders_.end(), [](auto& f) { return f->finished(); }),
                 feeders_.end());
  if (log_) {
    int64_t frame = engine_.time().frameCount();
    for (const RawInputEvent& ev : unlogged_) log_(frame, ev);
  }
  unlogged_.clear();

  // Focus and pause first: a game that lost focus this frame sees it before the pointer's events.
  std::vector<std::pair<int, bool>> platform;
  platform.swap(platformEvents_);
  for (auto [what, v] : platform) what == 0 ? engine_.SetFocus(v) : engine_.SetPaused(v);

  // Last frame's transitions end now.
  down_ = up_ = false;
  Vec2 before = position_;
  bool knownBefore = known_;

  // Pointer: apply events in order until a second transition would fall into this frame; that
  // one (and everything after it, to keep the order) waits for the next frame. Moves after a
  // transition wait too, so a press is seen where it happened.
  bool transitioned = false;
  while (!pointerQueue_.empty()) {
    PtrEvent ev = pointerQueue_.front();
    if (transitioned) break;
    pointerQueue_.pop_front();
    Vec2 p = FromSdl(ev.sdlPx);
    switch (ev.kind) {
      case PtrKind::Move:
        position_ = p;
        known_ = true;
        break;
      case PtrKind::Down:
        position_ = p;
        known_ = true;
        if (held_) break;  // a second press without a release: the platform lost one; ignore
        down_ = held_ = true;
        pressPosition_ = p;
        transitioned = true;
        break;
      case PtrKind::Up:
        position_ = p;
        known_ = true;
        if (!held_) break;  // a release without a press (pressed before the window had focus)
        up_ = true;
        held_ = false;
        transitioned = true;
        break;
      case PtrKind::Cancel:
        if (!held_) break;
        up_ = true;
        held_ = false;
        transitioned = true;
        break;
    }
  }
  // The first sighting of the pointer (the first touch) is no movement.
  delta_ = knownBefore ? position_ - before : Vec2{};

  // Keys: the same rule, per key. An event of a key that already changed this frame waits (with
  // every later event of that key); other keys go on.
  for (int k = 0; k < kKeyCodeCount; ++k) keyDown_[k] = keyUp_[k] = false;
  bool keyTouched[kKeyCodeCount] = {};
  std::deque<KeyEvent> waiting;
  for (const KeyEvent& ev : keyQueue_) {
    int k = int(ev.key);
    if (k < 0 || k >= kKeyCodeCount) continue;
    if (keyTouched[k]) {
      waiting.push_back(ev);
      continue;
    }
    if (ev.down) {
      if (keyHeld_[k]) continue;  // key repeat
      keyDown_[k] = keyHeld_[k] = true;
      keyTouched[k] = true;
    } else {
      if (!keyHeld_[k]) continue;
      keyUp_[k] = true;
      keyHeld_[k] = false;
      keyTouched[k] = true;
    }
  }
  keyQueue_.swap(waiting);
}

bool InputSystem::GetMouseButtonDown(int button) const { return button == 0 && down_; }
bool InputSystem::GetMouseButton(int button) const { return button == 0 && held_; }
bool InputSystem::GetMouseButtonUp(int button) const { return button == 0 && up_; }

Vec2 InputSystem::pointerCanvasPosition() const { return UI::ScreenToCanvas(position_); }

namespace {
bool ValidKey(KeyCode k) { return int(k) >= 0 && int(k) < kKeyCodeCount; }
}  // namespace

bool InputSystem::GetKeyDown(KeyCode k) const { return ValidKey(k) && keyDown_[int(k)]; }
bool InputSystem::GetKey(KeyCode k) const { return ValidKey(k) && keyHeld_[int(k)]; }
bool InputSystem::GetKeyUp(KeyCode k) const { return ValidKey(k) && keyUp_[int(k)]; }

namespace Input {
namespace {
InputSystem* Current() {
  Engine* e = Engine::currentOrNull();
  return e ? &e->input() : nullptr;
}
}  // namespace
bool GetMouseButtonDown(int b) { auto* in = Current(); return in && in->GetMouseButtonDown(b); }
bool GetMouseButton(int b) { auto* in = Current(); return in && in->GetMouseButton(b); }
bool GetMouseButtonUp(int b) { auto* in = Current(); return in && in->GetMouseButtonUp(b); }
Vec2 mousePosition() { auto* in = Current(); return in ? in->mousePosition() : Vec2{}; }
bool GetKeyDown(KeyCode k) { auto* in = Current(); return in && in->GetKeyDown(k); }
bool GetKey(KeyCode k) { auto* in = Current(); return in && in->GetKey(k); }
bool GetKeyUp(KeyCode k) { auto* in = Current(); return in && in->GetKeyUp(k); }
int touchCount() { auto* in = Current(); return in ? in->touchCount() : 0; }
}  // namespace Input

}  // namespace engine
