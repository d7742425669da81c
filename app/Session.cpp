/*
 * Records a play session to a text log, plays such a log back, and checks a reward ledger against
 * it. The recorder snapshots the save files, writes a JSON header line and a line per input event,
 * and closes with an end record holding the frame count, the digest and a checksum of what came
 * before. LoadSessionLog validates all this before PlayLog starts an engine on it. Recording and
 * replay install the same session clock, which follows engine time from the recorded start. Verify
 * replays with hooks that collect credit rows, then compares them by sequence number with a save
 * directory's ledger.
 */
#include "app/Session.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/Wiring.h"
#include "core/GameManager.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Md5.h"
#include "engine/SaveSnapshot.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "host/BrivoHost.h"
#include "host/BrivoService.h"
#include "rewards/RewardCtrl.h"

#ifndef KNIFE_VERSION
// A build that defines no version records and replays as "dev"; LoadSessionLog compares only this
// text, so two such builds accept each other's logs.
#define KNIFE_VERSION "dev"
#endif

namespace app {

namespace fs = std::filesystem;
using engine::RawInputEvent;
using json = nlohmann::json;

const char* GameVersion() { return KNIFE_VERSION; }

namespace {

// Written into the header and compared for equality on reading. Raise it when the layout of the
// lines changes, so that older logs are refused by format and not misread.
constexpr int kLogFormat = 1;
// These names serve both as keys in the header's file table and as file names in the save and
// scratch directories.
const char* const kPrefsFile = "prefs.sqlite3";
const char* const kLedgerFile = "ledger.sqlite3";
const char* const kClockKey = "clock";  // the anchor file, whatever its setting names it

// Service keys and secrets never go into a log in the clear: it keeps a fingerprint, and a replay
// takes the value from its own settings and checks it against that.
bool IsSecretName(std::string name) {
  // The words match anywhere and in either case, so "ServiceKey" counts and so does "monkey". A
  // name caught needlessly only means that a replay must be given the same value.
  for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* w : {"key", "secret", "token", "password"})
    if (name.find(w) != std::string::npos) return true;
  return false;
}
// Allows a test for equality only, which is all a replay needs to tell whether it was given the
// recorded value.
std::string Fingerprint(const std::string& v) { return "md5:" + engine::Md5::Hex(v); }

const char* KindName(RawInputEvent::Kind k) {
  switch (k) {
    case RawInputEvent::Kind::Down: return "down";
    case RawInputEvent::Kind::Move: return "move";
    case RawInputEvent::Kind::Up: return "up";
    case RawInputEvent::Kind::Cancel: return "cancel";
    case RawInputEvent::Kind::KeyDown: return "keydown";
    case RawInputEvent::Kind::KeyUp: return "keyup";
    case RawInputEvent::Kind::Focus: return "focus";
    case RawInputEvent::Kind::Pause: return "pause";
  }
  return "?";
}

// Searches by way of KindName, so the reader's names cannot drift from the writer's. A new kind
// has to be added both to that switch and to this list, or its lines are refused on loading.
std::optional<RawInputEvent::Kind> KindFromName(const std::string& s) {
  for (auto k : {RawInputEvent::Kind::Down, RawInputEvent::Kind::Move, RawInputEvent::Kind::Up,
                 RawInputEvent::Kind::Cancel, RawInputEvent::Kind::KeyDown, RawInputEvent::Kind::KeyUp,
                 RawInputEvent::Kind::Focus, RawInputEvent::Kind::Pause})
    if (s == KindName(k)) return k;
  return std::nullopt;
}

// Writer and reader both use this to choose the layout of a line: two floats for these kinds,
// nothing for Cancel, one integer for the others.
bool HasPosition(RawInputEvent::Kind k) {
  return k == RawInputEvent::Kind::Down || k == RawInputEvent::Kind::Move || k == RawInputEvent::Kind::Up;
}

// Positions are written as hexadecimal floats: a replay gets the very bits the platform gave.
std::string FloatText(float v) {
  // Widening a float to double is exact, and %a without a precision prints every bit that matters:
  // 0.1f becomes 0x1.99999ap-4, which strtof turns back into the same float.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%a", double(v));
  return buf;
}

bool ParseFloat(const std::string& s, float* out) {
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  // An empty string leaves end on the terminator, just as a complete parse does, so it needs its
  // own test. Trailing characters, infinities and NaN are refused too, and out is then left
  // untouched.
  if (s.empty() || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseInt(const std::string& s, int64_t* out) {
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end) return false;
  *out = v;
  return true;
}

// A relative name is taken from the save directory, an absolute one as it stands.
std::string ClockPath(const engine::Settings& s, const std::string& saveDir) {
  std::string name = s.GetString("clock.state_file", "clock.json");
  return fs::path(name).is_absolute() ? name : saveDir + "/" + name;
}

std::string MakeScratchDir(const char* what) {
  // mkdtemp overwrites the X's in place, so it needs this writable string. On failure the result
  // is empty, which callers must test for.
  std::string tmpl = (fs::temp_directory_path() / (std::string("knife-") + what + "-XXXXXX")).string();
  if (char* d = mkdtemp(tmpl.data())) return d;
  return {};
}

// Owns a directory and deletes it with its contents at the end of the scope, ignoring errors. Do
// not copy one: the first copy to die would delete the directory under the other.
struct ScratchDir {
  std::string path;
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

}  // namespace

// ---------------------------------------------------------------- session clock

void InstallSessionClock(engine::Engine& e, int64_t startUnixMs, const std::string& clockPath) {
  // The clock callbacks keep this bare pointer, so nothing may read the session time between the
  // engine's destruction and RemoveSessionClock.
  engine::Engine* eng = &e;
  engine::SetSessionTime(engine::SessionTime{startUnixMs, [eng] { return eng->time().unscaledTime(); }});
  engine::SafeClock::Sources src;
  src.device = [] { return engine::DateTime::Now(); };
  src.monotonic = [eng] { return eng->time().unscaledTime(); };
  // Its own "boot" per session: the anchor restarts from the recorded start (never before the
  // anchor's last time), the same way in the recording and in every replay.
  std::string boot = "session-" + std::to_string(startUnixMs);
  src.bootId = [boot] { return boot; };
  engine::SafeClock::SetGlobal(std::make_shared<engine::SafeClock>(clockPath, src));
}

// Undoes both global settings of InstallSessionClock. PlayLog and the normal end of a run call it,
// so that a dead engine's clock is not left behind.
void RemoveSessionClock() {
  engine::SafeClock::SetGlobal(nullptr);
  engine::SetSessionTime(std::nullopt);
}

// ---------------------------------------------------------------- recording

struct SessionRecorder::Impl {
  std::string path;
  std::string saveDir;
  std::string clockPath;
  // Owned here. Finish closes it and sets it to null; otherwise the recorder's destructor closes
  // it.
  std::FILE* out = nullptr;
  // Runs over the header and event lines as they are written; the end record carries the result
  // and is not part of it.
  engine::Md5 md5;
  // Stays set once a write fails, so trouble in the middle of play is still reported by Finish.
  bool writeFailed = false;
  // The save state from before the run, by header key. An empty optional means there was no such
  // file, which the header stores as null.
  std::map<std::string, std::optional<std::string>> files;
  size_t sinceFlush = 0;
};

// A recorder dropped without Finish leaves a log with no end record, which LoadSessionLog refuses
// as cut short.
SessionRecorder::~SessionRecorder() {
  if (impl_ && impl_->out) std::fclose(impl_->out);
}

// Must run before the engine opens the save directory, since the snapshots have to show the state
// the session starts from. Returns null with a message when a file cannot be read or the log
// cannot be created.
std::unique_ptr<SessionRecorder> SessionRecorder::Open(const std::string& path, const std::string& saveDir,
                                                       const std::string& settingsFile, std::string* error) {
  std::unique_ptr<SessionRecorder> r(new SessionRecorder());
  r->impl_ = std::make_unique<Impl>();
  Impl& m = *r->impl_;
  m.path = path;
  m.saveDir = saveDir;
  {
    engine::Settings s(settingsFile);
    m.clockPath = ClockPath(s, saveDir);
  }
  struct Want { const char* key; std::string file; bool database; };
  for (const Want& w : {Want{kPrefsFile, saveDir + "/" + kPrefsFile, true},
                        Want{kLedgerFile, saveDir + "/" + kLedgerFile, true}, Want{kClockKey, m.clockPath, false}}) {
    std::string bytes, err;
    auto got = w.database ? engine::SaveSnapshot::Database(w.file, &bytes, &err)
                          : engine::SaveSnapshot::File(w.file, &bytes, &err);
    if (got == engine::SaveSnapshot::Read::Failed) {
      *error = "cannot record: the save state cannot be read (" + err + ")";
      return nullptr;
    }
    // Neither Failed nor Ok means there was nothing to read; that is a valid start, as for a first
    // run, and the replay then begins without the file too.
    m.files[w.key] = got == engine::SaveSnapshot::Read::Ok ? std::optional<std::string>(bytes) : std::nullopt;
  }
  // Opening with "wb" empties an existing file, so it waits until the snapshots have succeeded; a
  // failed one leaves an older log at this path as it was.
  m.out = std::fopen(path.c_str(), "wb");
  if (!m.out) {
    *error = "cannot write session log " + path;
    return nullptr;
  }
  r->startUnixMs_ = engine::UnixMs();
  return r;
}

void SessionRecorder::WriteLine(const std::string& line) {
  Impl& m = *impl_;
  std::string l = line + "\n";
  // The newline is hashed with the line, because LoadSessionLog computes its checksum over the raw
  // text up to and including the last newline before the end record.
  m.md5.Update(l);
  if (std::fwrite(l.data(), 1, l.size(), m.out) != l.size()) m.writeFailed = true;
  // Kept on disk as the session goes, not only at its end.
  if (++m.sinceFlush >= 256) {
    if (std::fflush(m.out) != 0) m.writeFailed = true;
    m.sinceFlush = 0;
  }
}

// Call this before services and scenes are registered, as they must find the session clock in
// place. It writes the header, then installs the clock, turns on the digest and starts logging
// input.
bool SessionRecorder::Begin(engine::Engine& e, const std::string& scene, std::string* error) {
  Impl& m = *impl_;
  json h;
  h["knife_session"] = kLogFormat;
  h["version"] = GameVersion();
  h["seed"] = e.config().seed;
  h["scene"] = scene;
  h["width"] = e.config().width;
  h["height"] = e.config().height;
  h["start_unix_ms"] = startUnixMs_;
  json settings = json::object(), env = json::object();
  // The same test is applied on replay to decide which values are fingerprints, so a change to
  // IsSecretName changes how existing logs are read.
  for (const auto& [k, v] : e.settings().values()) settings[k] = IsSecretName(k) ? Fingerprint(v) : v;
  for (const auto& [k, v] : e.settings().environment()) env[k] = IsSecretName(k) ? Fingerprint(v) : v;
  h["settings"] = settings;
  h["env"] = env;
  json files = json::object();
  for (const auto& [k, v] : m.files) files[k] = v ? json(engine::SaveSnapshot::Base64(*v)) : json(nullptr);
  h["files"] = files;
  WriteLine(h.dump());
  // The header is pushed out at once, so that a full or unwritable disk stops the run before play
  // begins.
  if (std::fflush(m.out) != 0 || m.writeFailed) {
    *error = "cannot write session log " + m.path;
    return false;
  }
  InstallSessionClock(e, startUnixMs_, m.clockPath);
  e.digest().Enable(true);
  // The callback holds this recorder, which must therefore stay alive until Finish removes it. A
  // pointer line reads "e 120 down 0x1.9p+8 0x1.2cp+9", a press at 400, 600 in frame 120; a key
  // line reads "e 131 keydown 27".
  e.input().SetEventLog([this](int64_t frame, const RawInputEvent& ev) {
    std::string line = "e " + std::to_string(frame) + " " + KindName(ev.kind);
    if (HasPosition(ev.kind)) line += " " + FloatText(ev.sdlPx.x) + " " + FloatText(ev.sdlPx.y);
    else if (ev.kind != RawInputEvent::Kind::Cancel) line += " " + std::to_string(ev.value);
    WriteLine(line);
  });
  return true;
}

bool SessionRecorder::Finish(engine::Engine& e, int64_t frames, std::string* error) {
  Impl& m = *impl_;
  // Detached first, so no event line can reach the file or the checksum once the end record is
  // being built.
  e.input().SetEventLog(nullptr);
  json end;
  end["frames"] = frames;
  end["digest"] = e.digest().hex();
  json cps = json::array();
  for (auto [f, d] : e.digest().checkpoints()) cps.push_back(json::array({f, engine::SessionDigest::Hex(d)}));
  end["checkpoints"] = cps;
  end["body_md5"] = m.md5.FinalHex();
  std::string l = "end " + end.dump() + "\n";
  // Written directly and not through WriteLine, since the checksum inside it is already final.
  if (std::fwrite(l.data(), 1, l.size(), m.out) != l.size()) m.writeFailed = true;
  // Buffered bytes may fail to reach the disk only at this point, so the result of closing counts
  // as a write.
  if (std::fclose(m.out) != 0) m.writeFailed = true;
  m.out = nullptr;
  if (m.writeFailed) {
    *error = "the session log " + m.path + " could not be written in full";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- reading

bool LoadSessionLog(const std::string& path, SessionLog* out, std::string* error) {
  // Each check below ends in one return through this. out is assigned only after the last line has
  // passed, so a refused log leaves the caller's object unchanged.
  auto fail = [&](const std::string& why) {
    *error = path + ": " + why;
    engine::Log::warn("session log", *error);
    return false;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be read");
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();

  // The end record is the last line; everything before it is what its checksum covers.
  size_t endAt = text.rfind("\nend ");
  if (text.empty() || text.front() != '{') return fail("not a session log");
  if (endAt == std::string::npos) return fail("the log ends before its end record (the recording was cut short)");
  // endAt is the newline before "end "; adding 1 keeps that newline in the body, where the
  // recorder hashed it. The end record starts 5 characters on, past the newline and "end ".
  const std::string body = text.substr(0, endAt + 1);
  std::string endLine = text.substr(endAt + 5);
  while (!endLine.empty() && (endLine.back() == '\n' || endLine.back() == '\r')) endLine.pop_back();

  SessionLog log;
  std::string bodyMd5;
  try {
    json end = json::parse(endLine);
    log.frames = end.at("frames").get<int64_t>();
    log.digest = end.at("digest").get<std::string>();
    bodyMd5 = end.at("body_md5").get<std::string>();
    for (const auto& cp : end.at("checkpoints")) log.checkpoints.push_back({cp.at(0).get<int64_t>(), cp.at(1).get<std::string>()});
  } catch (const std::exception&) {
    return fail("the end record is damaged");
  }
  // Checked before the header is parsed, so damaged contents are reported as such and not as some
  // odd value found later.
  if (engine::Md5::Hex(body) != bodyMd5) return fail("the log is damaged (its contents do not match its checksum)");
  if (log.frames < 0) return fail("the end record is damaged");

  std::istringstream lines(body);
  std::string line;
  std::getline(lines, line);
  try {
    json h = json::parse(line);
    if (!h.is_object() || !h.contains("knife_session")) return fail("not a session log");
    // Format comes first and version second, before the other fields are read, so a log from
    // another build gets a message that names the reason and not one about a damaged header.
    if (h["knife_session"] != kLogFormat)
      return fail("a session log of format " + h["knife_session"].dump() + "; this game reads format " +
                  std::to_string(kLogFormat));
    log.version = h.at("version").get<std::string>();
    if (log.version != GameVersion())
      return fail("recorded by game version " + log.version + "; this is version " + GameVersion() +
                  " (a replay needs the version that recorded it)");
    log.seed = h.at("seed").get<uint64_t>();
    log.scene = h.at("scene").get<std::string>();
    log.width = h.at("width").get<int>();
    log.height = h.at("height").get<int>();
    log.startUnixMs = h.at("start_unix_ms").get<int64_t>();
    log.settings = h.at("settings").get<std::map<std::string, std::string>>();
    log.env = h.at("env").get<std::map<std::string, std::string>>();
    for (const auto& [k, v] : h.at("files").items()) {
      // The file did not exist when the recording began, so it gets no entry and the replay will
      // not create it.
      if (v.is_null()) continue;
      auto bytes = engine::SaveSnapshot::FromBase64(v.get<std::string>());
      if (!bytes) return fail("the saved file " + k + " in it is damaged");
      log.files[k] = std::move(*bytes);
    }
  } catch (const std::exception&) {
    return fail("its header is damaged");
  }
  // A recorded run cannot have seed 0: Run replaces it with the start time with its lowest bit
  // set.
  if (log.width < 64 || log.height < 64 || log.seed == 0) return fail("its header is damaged");

  int lineNo = 1;
  // Frame numbers may repeat but not fall, because LogFeeder relies on their order. Starting at -1
  // lets the first event be in frame 0.
  int64_t lastFrame = -1;
  while (std::getline(lines, line)) {
    ++lineNo;
    std::istringstream ls(line);
    std::vector<std::string> tok;
    for (std::string t; ls >> t;) tok.push_back(t);
    auto bad = [&](const char* why) { return fail("line " + std::to_string(lineNo) + ": " + why); };
    // Three words are the shortest valid line, as in "e 12 cancel".
    if (tok.size() < 3 || tok[0] != "e") return bad("not an input event");
    SessionLog::Event ev;
    if (!ParseInt(tok[1], &ev.frame) || ev.frame < lastFrame || ev.frame < 0) return bad("bad frame number");
    auto kind = KindFromName(tok[2]);
    if (!kind) return bad("unknown kind of event");
    ev.ev.kind = *kind;
    if (HasPosition(*kind)) {
      if (tok.size() != 5 || !ParseFloat(tok[3], &ev.ev.sdlPx.x) || !ParseFloat(tok[4], &ev.ev.sdlPx.y))
        return bad("a pointer event needs a position");
    } else if (*kind != RawInputEvent::Kind::Cancel) {
      int64_t v = 0;
      // The upper bound applies to focus and pause values as well as to key codes.
      if (tok.size() != 4 || !ParseInt(tok[3], &v) || v < 0 || v >= engine::kKeyCodeCount) return bad("bad value");
      ev.ev.value = int(v);
    }
    lastFrame = ev.frame;
    log.events.push_back(ev);
  }
  *out = std::move(log);
  return true;
}

// ---------------------------------------------------------------- playing a log

namespace {

// Feeds the logged events into the frames they arrived in.
class LogFeeder : public engine::InputFeeder {
 public:
  LogFeeder(engine::Engine& e, const std::vector<SessionLog::Event>& events) : engine_(e), events_(events) {}
  void Feed(engine::InputSystem& in, double) override {
    // Asks for everything due up to the current frame, so an event is never skipped even if Feed
    // was not called in its own frame.
    int64_t frame = engine_.time().frameCount();
    while (next_ < events_.size() && events_[next_].frame <= frame) in.Queue(events_[next_++].ev);
  }
  bool finished() const override { return next_ >= events_.size(); }

 private:
  engine::Engine& engine_;
  const std::vector<SessionLog::Event>& events_;
  size_t next_ = 0;
};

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

// Returns true once the log has been played, even if the digest differs; only result->match tells
// that. False means it never ran, and error says why.
bool PlayLog(const SessionLog& log, const Options& opt, const PlayHooks& hooks, PlayResult* result,
             std::string* error) {
  // Secrets: the log has fingerprints; the values come from this run's settings and must match.
  std::map<std::string, std::string> values = log.settings, env = log.env;
  {
    engine::Settings current(opt.settingsFile);
    for (auto& [k, v] : values) {
      if (!IsSecretName(k)) continue;
      std::string mine = current.GetString(k);
      // Comparing before play starts gives a clear message about the wrong key, where a replay
      // with another value could only end in an unexplained difference.
      if (Fingerprint(mine) != v) {
        *error = "the setting " + k + " is not the one the session was recorded with (service keys are not kept in "
                 "a log; give this run the same keys)";
        return false;
      }
      v = mine;
    }
    for (auto& [k, v] : env) {
      if (!IsSecretName(k)) continue;
      const char* mine = std::getenv(k.c_str());
      if (!mine || Fingerprint(mine) != v) {
        *error = "the variable " + k + " is not the one the session was recorded with";
        return false;
      }
      v = mine;
    }
  }

  // Outlives the engine below, so its files are closed before the directory is removed.
  ScratchDir scratch{MakeScratchDir("replay")};
  if (scratch.path.empty()) {
    *error = "cannot make a scratch save directory";
    return false;
  }
  for (const auto& [k, bytes] : log.files) {
    // The recorded clock file may have had another name or place. Here it always becomes
    // clock.json, the path handed to InstallSessionClock below.
    std::string name = k == kClockKey ? std::string("clock.json") : k;
    if (name != kPrefsFile && name != kLedgerFile && name != "clock.json") continue;  // only what we wrote
    if (!engine::SaveSnapshot::Write(scratch.path + "/" + name, bytes, error)) return false;
  }

  engine::EngineConfig cfg;
  cfg.backend = engine::Backend::None;
  cfg.width = log.width;
  cfg.height = log.height;
  cfg.seed = log.seed;
  cfg.saveDir = scratch.path;
  cfg.pinnedSettings = true;
  cfg.pinnedValues = std::move(values);
  cfg.pinnedEnv = std::move(env);
  auto wall0 = std::chrono::steady_clock::now();
  {
    engine::Engine eng(cfg);
    // The same order as in a recorded run: clock, digest, then registration. Changing it on one
    // side only could change what services see at startup and so the digest.
    InstallSessionClock(eng, log.startUnixMs, scratch.path + "/clock.json");
    eng.digest().Enable(true);
    app::RegisterAll(eng);
    Options none;
    std::string err;
    // As the recorded run chose it: the scene it asked for, else the first one.
    std::string scene = !log.scene.empty() && eng.scenes().Has(log.scene) ? log.scene : eng.scenes().firstRegistered();
    if (!app::PrepareRun(eng, none, &err) || scene.empty() || !eng.scenes().LoadSceneNow(scene)) {
      // The engine dies on this return, and the clock still points to it.
      RemoveSessionClock();
      *error = "the recorded scene '" + log.scene + "' cannot be started";
      return false;
    }
    app::StartRun(eng, none);
    eng.input().AddFeeder(std::make_unique<LogFeeder>(eng, log.events));
    if (hooks.started) hooks.started(eng);
    // Step's answer is not needed: the recorded count includes the step in which the run ended, so
    // exactly this many are taken.
    for (int64_t i = 0; i < log.frames; ++i) eng.Step();
    result->simSeconds = double(log.frames) * cfg.fixedDt;
    result->digest = eng.digest().hex();
    result->match = result->digest == log.digest;
    const auto& mine = eng.digest().checkpoints();
    // Narrows a failed replay down to a stretch of frames: the difference arose after the
    // checkpoint before the one reported. Missing checkpoints count as different.
    for (size_t i = 0; i < log.checkpoints.size(); ++i) {
      if (i >= mine.size() || engine::SessionDigest::Hex(mine[i].second) != log.checkpoints[i].second ||
          mine[i].first != log.checkpoints[i].first) {
        result->firstDifferentCheckpoint = log.checkpoints[i].first;
        break;
      }
    }
    // Runs after the digest has been taken, so whatever the hook does to the engine, such as
    // Verify settling pending events, cannot affect the match.
    if (hooks.finished) hooks.finished(eng);
  }
  RemoveSessionClock();
  result->wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  return true;
}

}  // namespace

int Replay(const Options& opt) {
  SessionLog log;
  std::string err;
  if (!LoadSessionLog(opt.replayFile, &log, &err)) {
    std::fprintf(stderr, "knife: replay refused: %s\n", err.c_str());
    return 2;
  }
  PlayResult r;
  if (!PlayLog(log, opt, {}, &r, &err)) {
    std::fprintf(stderr, "knife: replay: %s\n", err.c_str());
    return 2;
  }
  if (!r.match && r.firstDifferentCheckpoint >= 0)
    std::printf("replay: first difference by frame %lld\n", (long long)r.firstDifferentCheckpoint);
  std::printf("replay_speed: sim_s=%.2f wall_s=%.3f realtime_ratio=%.1f\n", r.simSeconds, r.wallSeconds,
              r.wallSeconds > 0 ? r.simSeconds / r.wallSeconds : 0.0);
  std::printf("replay: frames=%lld digest=%s match=%d\n", (long long)log.frames, r.digest.c_str(), r.match ? 1 : 0);
  std::fflush(stdout);
  return r.match ? 0 : 1;
}

// ---------------------------------------------------------------- checking paid stages

namespace {

using Row = host::BrivoService::CreditRow;

// The rows of a ledger image (read from a copy: the ledger checked is never written to).
bool LedgerRows(const std::string& bytes, std::vector<Row>* rows, std::string* error) {
  // Declared before the service, so the service releases the database before the directory goes.
  ScratchDir dir{MakeScratchDir("ledger")};
  if (dir.path.empty() || !engine::SaveSnapshot::Write(dir.path + "/ledger.sqlite3", bytes, error)) {
    // A failed Write has normally left its own message; this text is for the case where no
    // directory could be made.
    if (error->empty()) *error = "cannot make a scratch directory";
    return false;
  }
  host::BrivoService svc(dir.path + "/ledger.sqlite3", {}, [] { return int64_t(0); }, [] { return std::string("check"); });
  if (!svc.ok()) {
    *error = "the ledger cannot be read";
    return false;
  }
  *rows = svc.Credits();
  return true;
}

// Kind 4 amounts are in micros and are formatted by the service, kind 5 amounts are whole coins,
// and other kinds count as no reward.
std::string Amount(const Row& r) {
  if (r.kind == 4) return host::BrivoService::FormatMicros(r.amount) + " cash";
  if (r.kind == 5) return std::to_string(r.amount) + " coins";
  return "nothing";
}

// An answered row of kind 0 is settled but pays nothing, and a pending row is not paid yet.
bool Paid(const Row& r) { return r.status == "answered" && r.kind != 0; }

// One stage's report: types has an entry per piece, of which hit were struck, and seqs lists the
// ledger rows that appeared since the observer was last called.
struct StagePay {
  int stage = 0;
  std::vector<int> types;
  int hit = 0;
  std::vector<int> events;
  std::vector<int64_t> seqs;
};

}  // namespace

// Replays the log to learn which rows are due, reads the session's part of the real ledger, and
// compares the two. Returns 0 only if they agree and the replay matched its digest, 1 if either
// fails, and 2 if the check could not be made.
int Verify(const Options& opt) {
  if (opt.saveDir.empty()) {
    std::fprintf(stderr, "knife: --verify needs --save-dir DIR, the save directory the session was recorded in\n");
    return 2;
  }
  SessionLog log;
  std::string err;
  if (!LoadSessionLog(opt.verifyFile, &log, &err)) {
    std::fprintf(stderr, "knife: verify refused: %s\n", err.c_str());
    return 2;
  }
  // Where the session began in the ledger.
  int64_t startSeq = 0;
  // A log without a ledger leaves startSeq at 0, so the replay's rows from 1 on belong to the
  // session.
  if (auto it = log.files.find(kLedgerFile); it != log.files.end()) {
    std::vector<Row> before;
    if (!LedgerRows(it->second, &before, &err)) {
      std::fprintf(stderr, "knife: verify: the log's ledger: %s\n", err.c_str());
      return 2;
    }
    for (const Row& r : before) startSeq = std::max(startSeq, r.seq);
  }

  // Replay, noting the ledger rows each stage's pieces made.
  std::vector<StagePay> stages;
  std::vector<Row> due;
  int64_t seen = startSeq;
  // Returns the rows added since the last call. With seen at 40 and rows 41 and 42 new, it returns
  // those two and moves seen to 42. seen moves only after the scan, so the order of the rows does
  // not matter.
  auto newRows = [&seen]() {
    std::vector<Row> out;
    if (host::BrivoHost* h = host::BrivoHost::Current())
      for (const Row& r : h->service().Credits())
        if (r.seq > seen) out.push_back(r);
    for (const Row& r : out) seen = std::max(seen, r.seq);
    return out;
  };
  PlayHooks hooks;
  hooks.started = [&](engine::Engine&) {
    RewardCtrl::stageMoneyObserver = [&](bool done, const std::vector<int>& types, int hit, const std::vector<int>& events) {
      // Called even when done is false, because it moves the cursor: a row made before the pieces
      // is taken up here and dropped, and the next call sees only the stage's own.
      std::vector<Row> rows = newRows();
      if (!done) return;  // rows before a stage's pieces belong to other rewards
      StagePay s;
      s.stage = GameManager::Stage();
      s.types = types;
      s.hit = hit;
      s.events = events;
      for (const Row& r : rows) s.seqs.push_back(r.seq);
      stages.push_back(std::move(s));
    };
  };
  std::set<int64_t> inFlight;  // events still unanswered when the session ended
  hooks.finished = [&](engine::Engine&) {
    // The observer refers to local variables of Verify, so it must not outlive this call; the
    // failure path after PlayLog clears it too.
    RewardCtrl::stageMoneyObserver = nullptr;
    host::BrivoHost* h = host::BrivoHost::Current();
    if (!h) return;
    // The service settles what it received but had not answered when the app next starts: that
    // is what those events are due.
    for (const Row& r : h->service().Credits())
      if (r.seq > startSeq && r.status == "pending") inFlight.insert(r.seq);
    // inFlight has to be filled before this, since settling ends the pending state it looks for.
    // The rows collected next then carry their final amounts.
    h->service().SettlePending();
    for (const Row& r : h->service().Credits())
      if (r.seq > startSeq) due.push_back(r);
  };
  PlayResult played;
  if (!PlayLog(log, opt, hooks, &played, &err)) {
    RewardCtrl::stageMoneyObserver = nullptr;
    std::fprintf(stderr, "knife: verify: %s\n", err.c_str());
    return 2;
  }

  // The ledger of the save directory, read as it stands.
  std::string bytes;
  auto got = engine::SaveSnapshot::Database(opt.saveDir + "/" + kLedgerFile, &bytes, &err);
  if (got != engine::SaveSnapshot::Read::Ok) {
    std::fprintf(stderr, "knife: verify: no readable ledger in %s %s\n", opt.saveDir.c_str(), err.c_str());
    return 2;
  }
  std::vector<Row> ledger, session;
  if (!LedgerRows(bytes, &ledger, &err)) {
    std::fprintf(stderr, "knife: verify: %s: %s\n", opt.saveDir.c_str(), err.c_str());
    return 2;
  }
  // The session's rows: after its start, launched before its end (later sessions' rows follow).
  const int64_t endMs = log.startUnixMs + int64_t(double(log.frames) / 60.0 * 1000.0) + 1;
  int later = 0;
  for (const Row& r : ledger) {
    if (r.seq <= startSeq) continue;
    // For 600 frames endMs is the start plus 10001: ten seconds at 60 frames each, and one
    // millisecond to make up for the fraction cut off.
    if (r.launchedMs > endMs) ++later;
    else session.push_back(r);
  }

  // These point into due and session, so neither vector may grow or be reordered from here on.
  std::map<int64_t, const Row*> dueBySeq, gotBySeq;
  for (const Row& r : due) dueBySeq[r.seq] = &r;
  for (const Row& r : session) gotBySeq[r.seq] = &r;
  std::vector<std::string> mismatches;
  std::map<int64_t, std::string> verdict;  // seq -> "ok" or what is wrong
  for (const Row& r : due) {
    auto it = gotBySeq.find(r.seq);
    if (it == gotBySeq.end()) {
      verdict[r.seq] = "MISSING from the ledger";
      mismatches.push_back("credit seq=" + std::to_string(r.seq) + " event=" + std::to_string(r.event) + ": due " +
                           Amount(r) + ", not in the ledger");
      continue;
    }
    const Row& g = *it->second;
    // The replay has settled this event but the real ledger still waits for its next start, so a
    // pending row is expected and not a mismatch.
    if (g.status == "pending" && inFlight.count(r.seq)) {
      verdict[r.seq] = "ok, in flight: paid at the next start";
      continue;
    }
    // Kind and amount matter only for paid rows. Due 100 coins against 120 in the ledger is a
    // mismatch; two rows for the same event that both pay nothing agree.
    bool same = g.event == r.event && Paid(g) == Paid(r) && (!Paid(r) || (g.kind == r.kind && g.amount == r.amount));
    if (same) {
      verdict[r.seq] = "ok";
    } else {
      verdict[r.seq] = "MISMATCH";
      mismatches.push_back("credit seq=" + std::to_string(r.seq) + " event=" + std::to_string(g.event) +
                           ": the ledger has " + Amount(g) + (Paid(g) ? "" : " (" + g.status + ")") +
                           ", the play earned event " + std::to_string(r.event) + " " + Amount(r));
    }
  }
  for (const Row& g : session)
    if (!dueBySeq.count(g.seq))
      mismatches.push_back("credit seq=" + std::to_string(g.seq) + " event=" + std::to_string(g.event) + ": the ledger has " +
                           Amount(g) + ", the play earned nothing of it");

  auto describe = [&](int64_t seq) {
    const Row* r = dueBySeq.count(seq) ? dueBySeq[seq] : nullptr;
    std::string s = "seq " + std::to_string(seq);
    if (r) s += " event " + std::to_string(r->event) + " due " + Amount(*r);
    if (gotBySeq.count(seq)) s += ", ledger " + Amount(*gotBySeq[seq]);
    return s + " [" + verdict[seq] + "]";
  };
  // Rows already printed under a stage, so that the loop over due lists only the remaining ones as
  // other rewards.
  std::set<int64_t> stageSeqs;
  for (const StagePay& s : stages) {
    std::string types, events;
    for (int t : s.types) types += (types.empty() ? "" : " ") + std::to_string(t);
    for (int e : s.events) events += (events.empty() ? "" : " ") + std::to_string(e);
    std::printf("verify: stage %d: pieces hit %d of %zu (money types %s), events due %s\n", s.stage, s.hit,
                s.types.size(), types.c_str(), events.empty() ? "none" : events.c_str());
    for (int64_t seq : s.seqs) {
      stageSeqs.insert(seq);
      std::printf("verify:   %s\n", describe(seq).c_str());
    }
  }
  for (const Row& r : due)
    if (!stageSeqs.count(r.seq)) std::printf("verify: other reward: %s\n", describe(r.seq).c_str());
  for (const std::string& m : mismatches) std::printf("verify: mismatch: %s\n", m.c_str());
  if (later) std::printf("verify: %d later rows of the ledger belong to later sessions; not checked\n", later);
  if (!played.match) std::printf("verify: the replay did not reproduce the recording (digest %s, recorded %s)\n",
                                 played.digest.c_str(), log.digest.c_str());
  // Three paid rows due, with two answered in the ledger and one in flight, give events_due=3 and,
  // after the loop below, credited=3.
  int dueCount = int(std::count_if(due.begin(), due.end(), Paid));
  int credited = int(std::count_if(session.begin(), session.end(), Paid));
  // Events in flight at the end count as credited once the ledger pays them at the next start.
  for (const Row& g : session)
    if (g.status == "pending" && inFlight.count(g.seq) && dueBySeq.count(g.seq) && Paid(*dueBySeq[g.seq])) ++credited;
  std::printf("verify: stages=%zu events_due=%d credited=%d mismatches=%zu\n", stages.size(), dueCount, credited,
              mismatches.size());
  std::fflush(stdout);
  // A clean comparison is not enough: if the replay went another way than the recording, its rows
  // do not show what the session earned.
  return mismatches.empty() && played.match ? 0 : 1;
}

}  // namespace app
