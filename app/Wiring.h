#pragma once
// Connects the program's pieces for one run: scenes, host stand-ins, scripted input, the bot.
#include <string>

#include "app/AppHooks.h"

namespace engine { class Engine; }

namespace app {
void RegisterAll(engine::Engine& e);
// Reads the input script and sets up the bot; false with a message if a flag's file is bad.
bool PrepareRun(engine::Engine& e, const Options& opt, std::string* error);
// After the first scene is loaded: the bootstrap, the input replay, the bot.
void StartRun(engine::Engine& e, const Options& opt);
// True once the bot (if any) has finished its stages.
bool RunFinished(engine::Engine& e);
// Prints the bot's summary line, if a bot played.
void ReportRun(engine::Engine& e, double wallSeconds);
}  // namespace app
