#pragma once
// A running digest of what a player and the money can see, frame by frame: where the active scene
// objects are and what they show, every preference-store write, and whatever the host stand-ins
// feed in (ledger credits). Two runs that show the player the same thing frame for frame have the
// same digest; the first frame that differs changes it for good.
//
// Off until Enable(): an ordinary run pays nothing for it. Fed on the main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"

namespace engine {

class World;

class SessionDigest {
 public:
  void Enable(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }

  // Something of this frame that the player or the ledger sees (a store write, a credit).
  void Feed(std::string_view what);
  void FeedInt(int64_t v);

  // End of a frame: folds in the scene objects and closes the frame.
  void EndFrame(const World& world, int64_t frame);

  // An object that is not part of the game (the bot) is left out.
  void Exclude(ObjRef r) { excluded_.push_back(r); }

  uint64_t value() const { return state_; }
  std::string hex() const;
  static std::string Hex(uint64_t v);
  // (frame, digest after that frame) every `checkpointEvery` frames, to find where two runs part.
  const std::vector<std::pair<int64_t, uint64_t>>& checkpoints() const { return checkpoints_; }
  int64_t checkpointEvery = 600;

 private:
  void Mix(const void* data, size_t n);
  void WalkObject(const GameObject* o);
  bool enabled_ = false;
  uint64_t state_ = 0xcbf29ce484222325ull;  // FNV-1a 64 offset basis
  std::vector<ObjRef> excluded_;
  std::vector<std::pair<int64_t, uint64_t>> checkpoints_;
};

}  // namespace engine
