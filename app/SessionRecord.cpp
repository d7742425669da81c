// Writing a session log as the run goes, and the session clock a recording and its replays share.
#include <cstdio>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/Session.h"
#include "app/SessionFormat.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Md5.h"
#include "engine/SaveSnapshot.h"
#include "engine/Settings.h"

#ifndef KNIFE_VERSION
// LoadSessionLog compares this string exactly, so a build left at "dev" refuses logs from a build
// with a real version, and the other way round.
#define KNIFE_VERSION "dev"
#endif

namespace app {

using engine::RawInputEvent;
using json = nlohmann::json;
using namespace session;

const char* GameVersion() { return KNIFE_VERSION; }

// The installed functions keep a raw pointer to the engine, so the engine must outlive them or
// RemoveSessionClock must be called first. Time advances with the engine's unscaled time, not with
// the wall clock.
void InstallSessionClock(engine::Engine& e, int64_t startUnixMs, const std::string& clockPath) {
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

// Clears both globals, because each holds functions that call into the engine.
void RemoveSessionClock() {
  engine::SafeClock::SetGlobal(nullptr);
  engine::SetSessionTime(std::nullopt);
}

struct SessionRecorder::Impl {
  std::string path;
  std::string saveDir;
  std::string clockPath;
  // Null until Open succeeds and again after Finish, which keeps the destructor from closing it
  // twice.
  std::FILE* out = nullptr;
  // Running checksum of the lines written so far; the end record is not part of it.
  engine::Md5 md5;
  bool writeFailed = false;
  // An empty optional means the file was not there, and the header stores it as null.
  std::map<std::string, std::optional<std::string>> files;
  size_t sinceFlush = 0;
};

// A recorder dropped before Finish leaves a log with no end record, which LoadSessionLog refuses.
SessionRecorder::~SessionRecorder() {
  if (impl_ && impl_->out) std::fclose(impl_->out);
}

// Reads the whole save state before it opens the log, so a failed read does not truncate a log
// already at that path.
std::unique_ptr<SessionRecorder> SessionRecorder::Open(const std::string& path, const std::string& saveDir,
                                                       const std::string& settingsFile, std::string* error) {
  std::unique_ptr<SessionRecorder> r(new SessionRecorder());
  r->impl_ = std::make_unique<Impl>();
  Impl& m = *r->impl_;
  m.path = path;
  m.saveDir = saveDir;
  {
    // A short-lived Settings, needed only to learn where the clock anchor lives.
    engine::Settings s(settingsFile);
    m.clockPath = ClockPath(s, saveDir);
  }
  struct Want { const char* key; std::string file; bool database; };
  for (const Want& w : {Want{kPrefsFile, saveDir + "/" + kPrefsFile, true},
                        Want{kLedgerFile, saveDir + "/" + kLedgerFile, true}, Want{kClockKey, m.clockPath, false}}) {
    std::string bytes, err;
    auto got = w.database ? engine::SaveSnapshot::Database(w.file, &bytes, &err)
                          : engine::SaveSnapshot::File(w.file, &bytes, &err);
    // Only Failed stops the recording; a result that is neither Failed nor Ok is kept as an absent
    // file.
    if (got == engine::SaveSnapshot::Read::Failed) {
      *error = "cannot record: the save state cannot be read (" + err + ")";
      return nullptr;
    }
    m.files[w.key] = got == engine::SaveSnapshot::Read::Ok ? std::optional<std::string>(bytes) : std::nullopt;
  }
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
  // Hashes the newline as well, to match the body that LoadSessionLog cuts out.
  m.md5.Update(l);
  // Failures are only remembered here, because the input callback has no way to report them; Begin
  // and Finish check the flag.
  if (std::fwrite(l.data(), 1, l.size(), m.out) != l.size()) m.writeFailed = true;
  // Kept on disk as the session goes, not only at its end.
  if (++m.sinceFlush >= 256) {
    if (std::fflush(m.out) != 0) m.writeFailed = true;
    m.sinceFlush = 0;
  }
}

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
  for (const auto& [k, v] : e.settings().values()) settings[k] = IsSecretName(k) ? Fingerprint(v) : v;
  for (const auto& [k, v] : e.settings().environment()) env[k] = IsSecretName(k) ? Fingerprint(v) : v;
  h["settings"] = settings;
  h["env"] = env;
  json files = json::object();
  for (const auto& [k, v] : m.files) files[k] = v ? json(engine::SaveSnapshot::Base64(*v)) : json(nullptr);
  h["files"] = files;
  WriteLine(h.dump());
  // Flushed at once, so a log that cannot be written is found before play starts.
  if (std::fflush(m.out) != 0 || m.writeFailed) {
    *error = "cannot write session log " + m.path;
    return false;
  }
  // The clock goes in only after the header is written, with the same start time the header
  // carries, so a replay can begin from the same moment.
  InstallSessionClock(e, startUnixMs_, m.clockPath);
  e.digest().Enable(true);
  // The callback holds this recorder's pointer, so the recorder must stay alive until Finish takes
  // the callback off.
  e.input().SetEventLog([this](int64_t frame, const RawInputEvent& ev) {
    std::string line = "e " + std::to_string(frame) + " " + KindName(ev.kind);
    // Down, move and up carry a position, cancel carries nothing, and the other kinds carry one
    // integer.
    if (HasPosition(ev.kind)) line += " " + FloatText(ev.sdlPx.x) + " " + FloatText(ev.sdlPx.y);
    else if (ev.kind != RawInputEvent::Kind::Cancel) line += " " + std::to_string(ev.value);
    WriteLine(line);
  });
  return true;
}

bool SessionRecorder::Finish(engine::Engine& e, int64_t frames, std::string* error) {
  Impl& m = *impl_;
  // Detached first, so that no event line can follow the digest or reach the file after it is
  // closed.
  e.input().SetEventLog(nullptr);
  json end;
  end["frames"] = frames;
  end["digest"] = e.digest().hex();
  json cps = json::array();
  for (auto [f, d] : e.digest().checkpoints()) cps.push_back(json::array({f, engine::SessionDigest::Hex(d)}));
  end["checkpoints"] = cps;
  end["body_md5"] = m.md5.FinalHex();
  std::string l = "end " + end.dump() + "\n";
  // Written directly and not through WriteLine, because the checksum is already final and cannot
  // cover the record that holds it.
  if (std::fwrite(l.data(), 1, l.size(), m.out) != l.size()) m.writeFailed = true;
  // Closing flushes what is still buffered, so a full disk may show up only here. The pointer is
  // cleared even on failure, since the stream is gone either way.
  if (std::fclose(m.out) != 0) m.writeFailed = true;
  m.out = nullptr;
  if (m.writeFailed) {
    *error = "the session log " + m.path + " could not be written in full";
    return false;
  }
  return true;
}

}  // namespace app
