#include "shell/GameConfig.h"

#include "engine/ProcessState.h"
#include "shell/GlobalConfig.h"

GameConfig* GameConfig::instance = nullptr;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("GameConfig", [] {
  GameConfig::instance = nullptr;
});
}  // namespace

void GameConfig::Awake() {
  if (androidPackageID.empty()) androidPackageID = GlobalConfig::packName;
  instance = this;
}

void GameConfig::OnDestroy() {
  if (instance == this) instance = nullptr;
}
