#include "engine/HostBridge.h"

#include <charconv>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

// ---- HostResult: read as the kind the caller expects; a host that answered another kind is
// converted where the meaning is plain, else the caller's default stands. ----

bool HostResult::AsBool(bool def) const {
  if (auto* b = std::get_if<bool>(&value)) return *b;
  if (auto* i = std::get_if<int32_t>(&value)) return *i != 0;
  if (auto* s = std::get_if<std::string>(&value)) {
    if (*s == "true" || *s == "True" || *s == "1") return true;
    if (*s == "false" || *s == "False" || *s == "0") return false;
  }
  return def;
}

int32_t HostResult::AsInt(int32_t def) const {
  if (auto* i = std::get_if<int32_t>(&value)) return *i;
  if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (auto* s = std::get_if<std::string>(&value)) {
    int32_t out = 0;
    auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), out);
    if (ec == std::errc() && p == s->data() + s->size() && !s->empty()) return out;
  }
  return def;
}

std::string HostResult::AsString(const std::string& def) const {
  if (auto* s = std::get_if<std::string>(&value)) return *s;
  if (auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
  if (auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return def;
}

// ---- HostBridge ----

HostBridge::HostBridge(Engine& e) : engine_(e), mainThread_(std::this_thread::get_id()) {}
HostBridge::~HostBridge() {
  // Host classes go first: a stand-in may still be sending messages from its own threads until
  // its destructor has stopped them, and those land in the queue below, which must still be there.
  std::map<std::string, std::shared_ptr<HostClass>> classes;
  {
    std::lock_guard<std::mutex> lock(classesMutex_);
    classes.swap(classes_);
  }
  classes.clear();
}

void HostBridge::Register(const std::string& className, std::shared_ptr<HostClass> cls) {
  std::lock_guard<std::mutex> lock(classesMutex_);
  if (!cls) {
    classes_.erase(className);
    return;
  }
  classes_[className] = std::move(cls);
  warnedClasses_.erase(className);
}

void HostBridge::Unregister(const std::string& className) {
  std::lock_guard<std::mutex> lock(classesMutex_);
  classes_.erase(className);
}

bool HostBridge::IsRegistered(const std::string& className) const {
  std::lock_guard<std::mutex> lock(classesMutex_);
  return classes_.count(className) != 0;
}

std::shared_ptr<HostClass> HostBridge::Lookup(const std::string& className) {
  std::lock_guard<std::mutex> lock(classesMutex_);
  auto it = classes_.find(className);
  if (it != classes_.end()) return it->second;
  // Once per class: a game polls some hosts every frame, and one line says all there is to say.
  if (warnedClasses_.insert(className).second)
    Log::warn("host class", className, "is not available; its calls answer as a missing host");
  return nullptr;
}

HostResult HostBridge::CallStatic(const std::string& className, const std::string& method, HostArgs args) {
  auto cls = Lookup(className);
  if (!cls) return HostResult::Failed();
  // Called without the lock held: a host may call back into the bridge (register, send messages).
  try {
    return cls->Call(method, args);
  } catch (const std::exception& e) {
    Log::error("host call", className + "." + method, "failed:", e.what());
  } catch (...) {
    Log::error("host call", className + "." + method, "failed");
  }
  return HostResult::Failed();
}

bool HostBridge::CallBool(const std::string& cls, const std::string& method, HostArgs args) {
  return CallStatic(cls, method, std::move(args)).AsBool(false);
}
int32_t HostBridge::CallInt(const std::string& cls, const std::string& method, HostArgs args) {
  return CallStatic(cls, method, std::move(args)).AsInt(-1);
}
std::string HostBridge::CallString(const std::string& cls, const std::string& method, HostArgs args) {
  return CallStatic(cls, method, std::move(args)).AsString("-1");
}

void HostBridge::SendMessage(const std::string& objectName, const std::string& method, const std::string& payload) {
  // A message sent on the main thread during frame N waits for frame N+1. One from another thread
  // goes out at the first delivery after it arrived, which is the next frame's.
  int64_t frame = std::this_thread::get_id() == mainThread_ ? engine_.time().frameCount()
                                                            : lastDeliveryFrame_.load();
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.push_back(Message{objectName, method, payload, frame});
}

size_t HostBridge::pendingMessages() const {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return queue_.size();
}

void HostBridge::RegisterHandler(Component* owner, const std::string& method,
                                 std::function<void(const std::string&)> fn) {
  if (!owner || !owner->gameObject() || !fn) {
    Log::warn("host message handler for", method, "needs a live component and a function; ignored");
    return;
  }
  PruneHandlers();
  for (auto& h : handlers_) {
    if (Owner(h) == owner && h.method == method) {
      h.fn = std::move(fn);  // registering again replaces
      return;
    }
  }
  handlers_.push_back(Handler{owner->gameObject()->ref(), owner, owner->id(), method, std::move(fn)});
}

Component* HostBridge::Owner(const Handler& h) {
  GameObject* g = h.object.get();
  if (!g) return nullptr;
  for (const auto& c : g->components())
    if (c.get() == h.component && c->id() == h.componentId) return c->destroyed() ? nullptr : c.get();
  return nullptr;
}

void HostBridge::PruneHandlers() {
  std::erase_if(handlers_, [](const Handler& h) { return Owner(h) == nullptr; });
}

void HostBridge::DeliverMessages() {
  const int64_t frame = engine_.time().frameCount();
  std::vector<Message> due;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    lastDeliveryFrame_.store(frame);
    if (queue_.empty()) return;
    std::vector<Message> later;
    for (auto& m : queue_) (m.frame < frame ? due : later).push_back(std::move(m));
    queue_ = std::move(later);
  }
  if (due.empty()) return;
  PruneHandlers();
  for (const auto& m : due) {
    // As the host's own message call does: the first active object of that name.
    GameObject* target = engine_.world().Find(m.object);
    if (!target) {
      Log::warn("host message", m.method, "to", m.object, "dropped: no active object of that name");
      continue;
    }
    bool handled = false;
    // A handler may register others (the vector may grow) or destroy components: index, copy, check.
    const size_t count = handlers_.size();
    for (size_t i = 0; i < count && i < handlers_.size(); ++i) {
      Component* c = Owner(handlers_[i]);
      if (!c || c->gameObject() != target || handlers_[i].method != m.method) continue;
      auto fn = handlers_[i].fn;
      handled = true;
      try {
        fn(m.payload);
      } catch (const std::exception& e) {
        Log::error("host message", m.object + "." + m.method, "handler failed:", e.what());
      } catch (...) {
        Log::error("host message", m.object + "." + m.method, "handler failed");
      }
    }
    if (!handled) Log::warn("host message", m.method, "to", m.object, "dropped: the object has no handler for it");
  }
}

}  // namespace engine
