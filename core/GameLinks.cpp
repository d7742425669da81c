#include "core/GameLinks.h"

#include "engine/ProcessState.h"

GameLinks& GameLinks::Get() {
  static GameLinks links;
  return links;
}

namespace {
// Nothing a scene of an earlier engine registered is called in a later one.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("GameLinks", [] { GameLinks::Get() = GameLinks{}; });
}  // namespace
