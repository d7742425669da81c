#include "home/HomeLinks.h"

#include "engine/ProcessState.h"

HomeLinks& HomeLinks::Get() {
  static HomeLinks links;
  return links;
}

namespace {
// Nothing a scene of an earlier engine registered is called in a later one.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("HomeLinks", [] { HomeLinks::Get() = HomeLinks{}; });
}  // namespace
