// Built by the layering tests and expected to compile: a file of core/ sees its own folder and the
// folders below it (the ads, the rewards, the shell, the engine).
#include "ads/AdCtrl.h"
#include "core/GameManager.h"
#include "engine/Engine.h"
#include "rewards/RewardCtrl.h"
#include "shell/Toast.h"

int ProbeBelowCore() { return engine::Engine::currentOrNull() == nullptr; }
