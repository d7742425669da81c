/*
 * Ties an action to a scene object's lifetime. OnDestroy empties func before calling it, so the
 * destructor cannot run it again.
 */
#include "util/EventDispatcher.h"

EventRemover* EventRemover::Add(engine::GameObject* go, const std::string& eventName, std::function<void()> func) {
  if (!go) return nullptr;
  auto* r = go->AddComponent<EventRemover>();
  r->m_EventName = eventName;
  r->func = std::move(func);
  return r;
}

void EventRemover::OnDestroy() {
  auto f = std::move(func);
  func = nullptr;
  if (f) f();
}

EventRemover::~EventRemover() {
  if (func) OnDestroy();
}
