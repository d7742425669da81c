/*
 * Hands out pooled messages and builds separate ones from JSON. The next pointer tells them apart:
 * the pooled Obtain points it at the message itself, and Recycle accepts only that state.
 */
#include "util/Message.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace {
class MessageManager : public PoolManager<Message> {
 public:
  Message* NewInstance() override { return new Message(); }
  // The numbers keep their last values until the next Obtain; references are let go at once.
  void OnReleased(Message* m) override {
    m->obj.reset();
    m->extra.clear();
  }
};
}  // namespace

ObjectPool<Message>& Message::Pool() {
  static ObjectPool<Message> sPool("MessagePool", std::make_unique<MessageManager>(), kPoolLimit);
  return sPool;
}

Message* Message::Obtain(int32_t what, int32_t arg1, int32_t arg2, std::any obj) {
  Message* m = Pool().Acquire();
  if (!m) return nullptr;
  // Must come after Acquire, which sets the link to null; without this mark Recycle would ignore
  // the message.
  m->next = m;
  m->what = what;
  m->arg1 = arg1;
  m->arg2 = arg2;
  m->obj = std::move(obj);
  return m;
}

std::unique_ptr<Message> Message::Obtain(const std::string& json) {
  auto m = std::make_unique<Message>();
  nlohmann::json j = engine::Resources::ParseJson(json, "a message").value_or(nlohmann::json(nlohmann::json::value_t::discarded));
  if (j.is_discarded() || !j.is_object()) {
    engine::Log::warn("Message: not a JSON object:", json.substr(0, 80));
    return m;
  }
  // A missing key keeps the default silently; 2147483648, one above INT32_MAX, is warned about and
  // not stored.
  auto readInt = [&](const char* key, int32_t& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (it->is_number_integer() && it->get<int64_t>() >= INT32_MIN && it->get<int64_t>() <= INT32_MAX)
      out = int32_t(it->get<int64_t>());
    else
      engine::Log::warn("Message: field", key, "is not a 32-bit integer");
  };
  readInt("what", m->what);
  readInt("arg1", m->arg1);
  readInt("arg2", m->arg2);
  if (auto it = j.find("extra"); it != j.end()) {
    if (it->is_string()) m->extra = it->get<std::string>();
    else engine::Log::warn("Message: field extra is not a string");
  }
  return m;
}

void Message::Recycle() {
  // Also stops messages built from JSON, whose link stays null: a unique_ptr owns them, so the
  // pool must not take them.
  if (next != this) return;
  Pool().Release(this);
}
