#pragma once
// Playing a session log back in an engine of its own, on a scratch copy of the save state it
// started from; the replay command and the check of paid stages both play through this.
#include <cstdint>
#include <functional>
#include <string>

#include "app/AppHooks.h"
#include "app/Session.h"

namespace engine { class Engine; }

namespace app {

struct PlayResult {
  std::string digest;
  bool match = false;
  int64_t firstDifferentCheckpoint = -1;  // frame of the first checkpoint that differs
  double simSeconds = 0, wallSeconds = 0;
};

struct PlayHooks {
  std::function<void(engine::Engine&)> started;   // after the first scene is loaded
  std::function<void(engine::Engine&)> finished;  // after the last frame, engine still alive
};

// False with a message when the log cannot be played here (other keys, no scratch folder, the
// scene cannot start).
bool PlayLog(const SessionLog& log, const Options& opt, const PlayHooks& hooks, PlayResult* result,
             std::string* error);

}  // namespace app
