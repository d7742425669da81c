#include "engine/SessionDigest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/Engine.h"
#include "engine/UIGraphics.h"

namespace engine {

namespace {
constexpr uint64_t kPrime = 0x100000001b3ull;
}

void SessionDigest::Mix(const void* data, size_t n) {
  // FNV-1a: byte order and contents only; no pointer or address ever reaches it.
  auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = state_;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= kPrime;
  }
  state_ = h;
}

void SessionDigest::Feed(std::string_view what) {
  if (!enabled_) return;
  uint32_t n = uint32_t(what.size());
  Mix(&n, sizeof n);
  Mix(what.data(), what.size());
}

void SessionDigest::FeedInt(int64_t v) {
  if (!enabled_) return;
  Mix(&v, sizeof v);
}

void SessionDigest::WalkObject(const GameObject* o) {
  if (!o) return;
  if (std::find(excluded_.begin(), excluded_.end(), o->ref()) != excluded_.end()) return;
  const std::string& name = o->name();
  uint32_t n = uint32_t(name.size());
  Mix(&n, sizeof n);
  Mix(name.data(), name.size());
  bool active = o->activeInHierarchy();
  Mix(&active, 1);
  if (!active) return;  // what an inactive subtree holds is not on screen
  const Transform& t = o->transform();
  float pose[5];
  Vec2 p = t.position();
  Vec2 s = t.lossyScale();
  pose[0] = p.x;
  pose[1] = p.y;
  pose[2] = t.rotation();
  pose[3] = s.x;
  pose[4] = s.y;
  Mix(pose, sizeof pose);
  // What the player reads: scores, lives, balances and counters are texts on screen.
  if (auto* text = o->GetComponent<Text>()) Feed(text->text());
  for (const ObjRef& c : t.children()) WalkObject(c.get());
}

void SessionDigest::EndFrame(const World& world, int64_t frame) {
  if (!enabled_) return;
  // Excluded objects that are gone are forgotten (a stale handle never matches anything anyway).
  excluded_.erase(std::remove_if(excluded_.begin(), excluded_.end(), [](const ObjRef& r) { return !r.get(); }),
                  excluded_.end());
  for (const GameObject* root : world.roots()) WalkObject(root);
  Mix(&frame, sizeof frame);
  if (checkpointEvery > 0 && (frame + 1) % checkpointEvery == 0) checkpoints_.push_back({frame, state_});
}

std::string SessionDigest::Hex(uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", (unsigned long long)v);
  return buf;
}

std::string SessionDigest::hex() const { return Hex(state_); }

}  // namespace engine
