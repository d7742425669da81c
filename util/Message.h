#pragma once
// A small pooled message record (what, two numbers, an object, a text).
//
//   Message* m = Message::Obtain(kWhatScore, score, 0, {});
//   ...
//   m->Recycle();   // back to the pool; do not touch m afterwards
#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "util/ObjectPool.h"

class Message {
 public:
  int32_t what = 0, arg1 = 0, arg2 = 0;
  std::any obj;
  std::string extra;

  static Message* Obtain(int32_t what, int32_t arg1, int32_t arg2, std::any obj);
  static Message* Obtain(int32_t what, std::any obj) { return Obtain(what, 0, 0, std::move(obj)); }
  // A new message (not from the pool) read from JSON text with the fields "what", "arg1", "arg2"
  // and "extra"; fields that are missing or of the wrong kind stay 0 / "" (logged).
  static std::unique_ptr<Message> Obtain(const std::string& json);
  // Returns the message to the pool; a second Recycle while it is pooled does nothing.
  void Recycle();
  bool inUse() const { return next == this; }

  // Pool link: the message itself while in use, the next free message while pooled.
  void SetNextPoolable(Message* n) { next = n; }
  Message* GetNextPoolable() const { return next; }

  static ObjectPool<Message>& Pool();
  static constexpr int kPoolLimit = 50;

 private:
  Message* next = nullptr;
};
