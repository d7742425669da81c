#pragma once
// The host bridge: static calls into host classes (by class name and method name, with positional
// values) and host messages back (object name, method name, one string), delivered on the main
// thread at the next frame to a handler registered by a component of the named object.
// A call to a class nobody registered answers as a missing host does: "-1" / false / -1.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/Object.h"

namespace engine {

class Engine;

struct NullString {  // a null string argument (distinct from "")
  bool operator==(const NullString&) const = default;
};
using HostValue = std::variant<int32_t, bool, std::string, NullString, std::vector<int32_t>>;
using HostArgs = std::vector<HostValue>;

// What a host method answered; the caller reads the kind it expects.
struct HostResult {
  std::variant<std::monostate, bool, int32_t, std::string> value;
  // The call did not get through: no such host class, the host threw, or the host refused the
  // call outright. A request answered by message will then get no answer.
  bool failed = false;
  static HostResult Failed() {
    HostResult r;
    r.failed = true;
    return r;
  }
  bool AsBool(bool def = false) const;
  int32_t AsInt(int32_t def = -1) const;
  std::string AsString(const std::string& def = "-1") const;
  bool available() const { return value.index() != 0; }
};

// A host class: answers calls by method name.
class HostClass {
 public:
  virtual ~HostClass() = default;
  virtual HostResult Call(const std::string& method, const HostArgs& args) = 0;
};

class HostBridge {
 public:
  explicit HostBridge(Engine& e);
  ~HostBridge();

  void Register(const std::string& className, std::shared_ptr<HostClass> cls);
  void Unregister(const std::string& className);
  bool IsRegistered(const std::string& className) const;

  HostResult CallStatic(const std::string& className, const std::string& method, HostArgs args = {});
  bool CallBool(const std::string& cls, const std::string& method, HostArgs args = {});
  int32_t CallInt(const std::string& cls, const std::string& method, HostArgs args = {});
  std::string CallString(const std::string& cls, const std::string& method, HostArgs args = {});

  // Host side: queues a message (any thread); delivered at the next frame.
  void SendMessage(const std::string& objectName, const std::string& method, const std::string& payload);
  // Game side: a component of `owner` handles `method` for messages to `owner`'s name.
  // The handler goes away with the component.
  void RegisterHandler(Component* owner, const std::string& method, std::function<void(const std::string&)> fn);

  // Delivers the host messages queued before this frame to their objects' handlers.
  void DeliverMessages();
  // Messages waiting for delivery (any thread).
  size_t pendingMessages() const;

 private:
  // The owner is found again through its object's handle and its id, never through the stored
  // pointer alone, so a handler whose component was destroyed is simply not found.
  struct Handler {
    ObjRef object;
    Component* component;
    uint64_t componentId;
    std::string method;
    std::function<void(const std::string&)> fn;
  };
  static Component* Owner(const Handler& h);
  // `frame`: the frame in which it was sent; it is delivered in a later one.
  struct Message { std::string object, method, payload; int64_t frame; };
  std::shared_ptr<HostClass> Lookup(const std::string& className);
  void PruneHandlers();
  Engine& engine_;
  mutable std::mutex classesMutex_;
  std::map<std::string, std::shared_ptr<HostClass>> classes_;
  std::set<std::string> warnedClasses_;  // unregistered classes already reported
  std::vector<Handler> handlers_;
  mutable std::mutex queueMutex_;
  std::vector<Message> queue_;
  std::thread::id mainThread_;
  std::atomic<int64_t> lastDeliveryFrame_{-1};  // frame of the latest DeliverMessages
};

}  // namespace engine
