#pragma once
// Named events with listeners, process-wide. `EventDispatcher<>` carries no arguments;
// `EventDispatcher<T>` and `EventDispatcher<T1, T2>` carry one or two, each in a map of its own
// that is made on first use and dropped by the global Clear().
//
// A listener is a `Listener<...>`: a callable with an identity, so the same listener can be
// removed again (copies of one listener are the same listener). Listeners of one event run in
// the order they were added; adding one twice makes it run twice, and one Remove takes out one.
// A listener added with a scene object disappears when that object is destroyed.
//
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "util/AsyncTaskScheduler.h"

template <class... A>
class Listener {
 public:
  Listener() = default;
  template <class F, class = std::enable_if_t<std::is_invocable_v<F&, A...> && !std::is_same_v<std::decay_t<F>, Listener>>>
  Listener(F fn) : fn_(std::make_shared<std::function<void(A...)>>(std::move(fn))) {}  // NOLINT: implicit on purpose
  void operator()(A... a) const {
    if (fn_ && *fn_) (*fn_)(a...);
  }
  explicit operator bool() const { return fn_ && *fn_; }
  bool operator==(const Listener& o) const { return fn_ == o.fn_; }

 private:
  std::shared_ptr<std::function<void(A...)>> fn_;
};

// Runs its action once when its scene object is destroyed (it unhooks a listener).
class EventRemover : public engine::Component {
 public:
  std::string m_EventName;
  std::function<void()> func;
  static EventRemover* Add(engine::GameObject* go, const std::string& eventName, std::function<void()> func);
  // Also when the object never became active (no OnDestroy then).
  ~EventRemover() override;

 protected:
  void OnDestroy() override;
};

namespace event_detail {
// The clear event lives in the untyped map; the typed maps hook into it.
void AddClearHook(const Listener<>& hook);
}  // namespace event_detail

template <class... A>
class EventDispatcher {
 public:
  using Func = Listener<A...>;
  static constexpr const char* EVENT_DISPATCHER_CLEAR = "event_dispatcher_clear";

  static void Add(const std::string& eventName, engine::GameObject* go, const Func& func) {
    if (!func) return;
    Dict()[eventName].push_back(func);
    if (go) EventRemover::Add(go, eventName, [eventName, func] { Remove(eventName, func); });
  }
  // Takes out the most recently added copy of `func`; the event's entry stays, maybe empty.
  static void Remove(const std::string& eventName, const Func& func) {
    auto* dict = DictIfExists();
    if (!dict) return;
    auto it = dict->find(eventName);
    if (it == dict->end()) return;
    auto& list = it->second;
    for (size_t i = list.size(); i-- > 0;)
      if (list[i] == func) {
        list.erase(list.begin() + long(i));
        return;
      }
  }
  static void Trigger(const std::string& eventName, A... args) {
    auto snapshot = Lookup(eventName);  // a listener may add or remove listeners
    for (auto& f : snapshot) f(args...);
  }
  // Calls the listeners there are now after `delay` seconds (through the task scheduler).
  static void TriggerDelayed(const std::string& eventName, A... args, float delay = 0) {
    auto snapshot = Lookup(eventName);
    if (snapshot.empty()) return;
    AsyncTaskScheduler::PostDelayed([snapshot, args...] {
      for (auto& f : snapshot) f(args...);
    }, delay);
  }
  static size_t ListenerCount(const std::string& eventName) { return Lookup(eventName).size(); }
  static bool HasEntry(const std::string& eventName) {
    auto* dict = DictIfExists();
    return dict && dict->count(eventName);
  }

  // --- the untyped dispatcher's clear event
  static void AddOnClear(engine::GameObject* go, const Listener<>& func) {
    EventDispatcher<>::Add(EVENT_DISPATCHER_CLEAR, go, func);
  }
  static void RemoveOnClear(const Listener<>& func) { EventDispatcher<>::Remove(EVENT_DISPATCHER_CLEAR, func); }
  // Triggers the clear event (which also drops every typed map), then empties the untyped map.
  static void Clear() {
    EventDispatcher<>::Trigger(EVENT_DISPATCHER_CLEAR);
    if (auto* dict = EventDispatcher<>::DictIfExists()) dict->clear();
  }

 private:
  template <class...>
  friend class EventDispatcher;
  using Map = std::map<std::string, std::vector<Func>>;
  inline static std::unique_ptr<Map> sEventDict;

  static Map* DictIfExists() { return sEventDict.get(); }
  static Map& Dict() {
    if (!sEventDict) {
      sEventDict = std::make_unique<Map>();
      if constexpr (sizeof...(A) > 0) event_detail::AddClearHook(Listener<>([] { sEventDict.reset(); }));
    }
    return *sEventDict;
  }
  static std::vector<Func> Lookup(const std::string& eventName) {
    auto* dict = DictIfExists();
    if (!dict) return {};
    auto it = dict->find(eventName);
    return it == dict->end() ? std::vector<Func>{} : it->second;
  }
};

inline void event_detail::AddClearHook(const Listener<>& hook) {
  EventDispatcher<>::Add(EventDispatcher<>::EVENT_DISPATCHER_CLEAR, nullptr, hook);
}
