#pragma once
// Listener lists and pointer events of the UI.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

// A list of listeners called in the order they were added. A listener may add or remove
// listeners (or destroy the object that owns the event) while the event runs: the call works on a
// copy of the list, and listeners removed meanwhile are skipped.
template <class... Args>
class UIEvent {
 public:
  using Fn = std::function<void(Args...)>;
  // Returns an id for RemoveListener.
  uint64_t AddListener(Fn fn) {
    if (!fn) return 0;
    uint64_t id = ++nextId_;
    listeners_.push_back({id, std::move(fn)});
    return id;
  }
  void RemoveListener(uint64_t id) {
    for (size_t i = 0; i < listeners_.size(); ++i)
      if (listeners_[i].first == id) {
        listeners_.erase(listeners_.begin() + long(i));
        return;
      }
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke(Args... args) {
    if (listeners_.empty()) return;
    auto copy = listeners_;
    for (auto& [id, fn] : copy) {
      // The list may have been cleared or shortened by an earlier listener.
      if (!Contains(id)) continue;
      fn(args...);
    }
  }

 private:
  bool Contains(uint64_t id) const {
    for (auto& l : listeners_)
      if (l.first == id) return true;
    return false;
  }
  std::vector<std::pair<uint64_t, Fn>> listeners_;
  uint64_t nextId_ = 0;
};

// What a pointer handler is told. Positions are screen pixels with the origin bottom-left.
struct PointerEventData {
  Vec2 position;       // where the pointer is now
  Vec2 delta;          // movement since the last frame
  Vec2 pressPosition;  // where the current press started
  bool dragging = false;
  ObjRef pointerPress;  // the object that took the press (may be none)
  ObjRef hovered;       // the topmost UI object under the pointer (may be none)
  bool used = false;    // set by a handler that consumed the event
};

// Mixin for components that take pointer events. The event goes to the first object, from the
// topmost raycast target up through its parents, that has a handler taking that kind of event
// (so a text on a button passes its press to the button).
class PointerHandler {
 public:
  enum Kinds : unsigned {
    kDown = 1, kUp = 2, kClick = 4, kEnter = 8, kExit = 16, kDrag = 32,  // kDrag: begin/drag/end
  };
  virtual ~PointerHandler() = default;
  // Which kinds this handler takes, right now (a bit set of Kinds).
  virtual unsigned pointerEvents() const = 0;
  virtual void OnPointerDown(PointerEventData&) {}
  virtual void OnPointerUp(PointerEventData&) {}
  virtual void OnPointerClick(PointerEventData&) {}
  virtual void OnPointerEnter(PointerEventData&) {}
  virtual void OnPointerExit(PointerEventData&) {}
  virtual void OnBeginDrag(PointerEventData&) {}
  virtual void OnDrag(PointerEventData&) {}
  virtual void OnEndDrag(PointerEventData&) {}
};

}  // namespace engine
