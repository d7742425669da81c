// Built by the layering tests and expected NOT to compile: a target that links only the engine
// sees engine/ and nothing of the game.
#include "core/GameManager.h"

int ProbeGameHeader() { return 0; }
