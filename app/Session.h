#pragma once
// Session logs: a recorded run holds everything its replay needs (the game version, the settings
// in force, the seed, the save state it started from, every input event with the frame it arrived
// in) and, at its end, the digest of what the player and the money saw. A replay plays the log on
// a scratch save directory and compares; a check of paid stages replays it and holds the money it
// earned against the ledger of the save directory it was recorded in.
//
// The file is text, one record a line:
//   {"knife_session": 1, "version": ..., "seed": ..., "settings": {...}, "files": {...}, ...}
//   e FRAME KIND [X Y | VALUE]        kinds: down move up cancel keydown keyup focus pause
//   end {"frames": N, "digest": HEX, "checkpoints": [[frame, HEX]...], "body_md5": HEX}
// where body_md5 covers every byte before the end line, so a damaged or cut log is refused.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppHooks.h"
#include "engine/Input.h"

namespace engine { class Engine; }

namespace app {

// Whatever a log holds, parsed and checked.
struct SessionLog {
  std::string version;
  uint64_t seed = 0;
  std::string scene;
  int width = 540, height = 960;
  int64_t startUnixMs = 0;
  std::map<std::string, std::string> settings, env;  // secrets as "md5:" fingerprints
  std::map<std::string, std::string> files;          // save file name -> bytes (absent: not there)
  std::string clockFile;                             // name of the clock anchor among `files`
  struct Event { int64_t frame; engine::RawInputEvent ev; };
  std::vector<Event> events;
  int64_t frames = 0;
  std::string digest;
  std::vector<std::pair<int64_t, std::string>> checkpoints;
};

// Reads and checks a log; false with a message (the file, and what is wrong) when it cannot be used.
bool LoadSessionLog(const std::string& path, SessionLog* out, std::string* error);

// The game version a log must have been recorded by.
const char* GameVersion();

// Writes a session log as the run goes.
class SessionRecorder {
 public:
  ~SessionRecorder();
  // Before the engine exists: reads the save state of `saveDir`. Null with a message on failure.
  static std::unique_ptr<SessionRecorder> Open(const std::string& path, const std::string& saveDir,
                                               const std::string& settingsFile, std::string* error);
  // Once the engine exists (settings final, nothing played yet): the header, the session clock,
  // the digest and the input log.
  bool Begin(engine::Engine& e, const std::string& scene, std::string* error);
  // After the last frame: the end record. False if any part of the log could not be written.
  bool Finish(engine::Engine& e, int64_t frames, std::string* error);
  int64_t startUnixMs() const { return startUnixMs_; }

 private:
  SessionRecorder() = default;
  void WriteLine(const std::string& line);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int64_t startUnixMs_ = 0;
};

// The session clock (game time from the recorded start) and anchor, on and off.
void InstallSessionClock(engine::Engine& e, int64_t startUnixMs, const std::string& clockPath);
void RemoveSessionClock();

// `knife --replay FILE` and `knife --verify FILE --save-dir DIR`: exit codes 0 (match / no
// mismatch), 1 (mismatch), 2 (the log or the save directory cannot be used).
int Replay(const Options& opt);
int Verify(const Options& opt);

}  // namespace app
