#pragma once
// The scene's game configuration: the store identity of the app. One per scene that needs it; the
// latest one made is the one in use.
#include <string>

#include "engine/Object.h"

class GameConfig : public engine::Component {
 public:
  static GameConfig* instance;
  // Package id of the app on the store ("com.zantor.game.gp").
  std::string androidPackageID;

 protected:
  void Awake() override;
  void OnDestroy() override;
};
