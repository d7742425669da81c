/*
 * Publishes the config component through a static pointer and fills an empty package ID.
 */
#include "home/GameConfig.h"

#include "services/GlobalConfig.h"

GameConfig* GameConfig::instance = nullptr;

void GameConfig::Awake() {
  if (androidPackageID.empty()) androidPackageID = GlobalConfig::packName;
  instance = this;
}

void GameConfig::OnDestroy() {
  if (instance == this) instance = nullptr;
}
