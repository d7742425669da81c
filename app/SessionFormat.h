#pragma once
// What the session log's writer, reader, replay and check share: the names of the save files a log
// carries, how a secret is kept (a fingerprint), how an input event is spelled, and scratch folders.
#include <optional>
#include <string>

#include "engine/Input.h"

namespace engine { class Settings; }

namespace app::session {

constexpr int kLogFormat = 1;
inline const char* const kPrefsFile = "prefs.sqlite3";
inline const char* const kLedgerFile = "ledger.sqlite3";
inline const char* const kClockKey = "clock";  // the anchor file, whatever its setting names it

// Service keys and secrets never go into a log in the clear: it keeps a fingerprint, and a replay
// takes the value from its own settings and checks it against that.
bool IsSecretName(std::string name);
std::string Fingerprint(const std::string& v);

const char* KindName(engine::RawInputEvent::Kind k);
std::optional<engine::RawInputEvent::Kind> KindFromName(const std::string& s);
bool HasPosition(engine::RawInputEvent::Kind k);

// Positions are written as hexadecimal floats: a replay gets the very bits the platform gave.
std::string FloatText(float v);
bool ParseFloat(const std::string& s, float* out);
bool ParseInt(const std::string& s, int64_t* out);

// The clock anchor of a save directory, as the settings name it.
std::string ClockPath(const engine::Settings& s, const std::string& saveDir);

// A folder of its own under the temporary folder, removed with its contents when it goes.
struct ScratchDir {
  explicit ScratchDir(const char* what);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string path;  // empty when it could not be made
};

}  // namespace app::session
