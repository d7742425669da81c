/*
 * Plays a session log in a fresh engine without a window and compares the digest it reaches with
 * the recorded one. PlayLog fills in the secret settings from this run, copies the logged save
 * files into a scratch directory, sets up seed, settings and clock from the log, then steps the
 * recorded number of frames while a feeder queues the logged input. Its hooks let a caller reach
 * the engine before the first of those frames and after the last. Replay is the command around it,
 * which prints the outcome and turns it into an exit code.
 */
#include "app/Replay.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "app/SessionFormat.h"
#include "app/Wiring.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/SaveSnapshot.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"

namespace app {

using namespace session;

namespace {

// Feeds the logged events into the frames they arrived in.
class LogFeeder : public engine::InputFeeder {
 public:
  LogFeeder(engine::Engine& e, const std::vector<SessionLog::Event>& events) : engine_(e), events_(events) {}
  void Feed(engine::InputSystem& in, double) override {
    // The log's events are in frame order, so one cursor moving forward is enough; several events
    // of one frame are queued in the order they were logged.
    int64_t frame = engine_.time().frameCount();
    while (next_ < events_.size() && events_[next_].frame <= frame) in.Queue(events_[next_++].ev);
  }
  bool finished() const override { return next_ >= events_.size(); }

 private:
  engine::Engine& engine_;
  // A reference, not a copy: the log must outlive the engine that holds this feeder.
  const std::vector<SessionLog::Event>& events_;
  size_t next_ = 0;
};

}  // namespace

bool PlayLog(const SessionLog& log, const Options& opt, const PlayHooks& hooks, PlayResult* result,
             std::string* error) {
  // Secrets: the log has fingerprints; the values come from this run's settings and must match.
  std::map<std::string, std::string> values = log.settings, env = log.env;
  {
    engine::Settings current(opt.settingsFile);
    // v holds a fingerprint until the check passes, then the plain value. values is a copy, so the
    // log itself keeps only fingerprints.
    for (auto& [k, v] : values) {
      if (!IsSecretName(k)) continue;
      std::string mine = current.GetString(k);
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

  // A replay never speaks to a reward server: the in-process service, which settles by the same
  // rule, answers it (a server would take its events for new ones of the recorded install).
  values.erase("brivo.server_url");
  env.erase(engine::Settings::EnvName("brivo.server_url"));

  // Declared before the engine's block, so the directory is deleted only after the engine using it
  // is gone.
  ScratchDir scratch("replay");
  if (scratch.path.empty()) {
    *error = "cannot make a scratch save directory";
    return false;
  }
  for (const auto& [k, bytes] : log.files) {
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
    InstallSessionClock(eng, log.startUnixMs, scratch.path + "/clock.json");
    eng.digest().Enable(true);
    app::RegisterAll(eng);
    Options none;
    std::string err;
    // As the recorded run chose it: the scene it asked for, else the first one.
    std::string scene = !log.scene.empty() && eng.scenes().Has(log.scene) ? log.scene : eng.scenes().firstRegistered();
    if (!app::PrepareRun(eng, none, &err) || scene.empty() || !eng.scenes().LoadSceneNow(scene)) {
      RemoveSessionClock();
      *error = "the recorded scene '" + log.scene + "' cannot be started";
      return false;
    }
    app::StartRun(eng, none);
    eng.input().AddFeeder(std::make_unique<LogFeeder>(eng, log.events));
    if (hooks.started) hooks.started(eng);
    for (int64_t i = 0; i < log.frames; ++i) eng.Step();
    result->simSeconds = double(log.frames) * cfg.fixedDt;
    result->digest = eng.digest().hex();
    result->match = result->digest == log.digest;
    const auto& mine = eng.digest().checkpoints();
    // The first checkpoint whose frame or digest differs is reported. One the replay never reached
    // also counts: with three recorded and two replayed, the third one's frame is the answer.
    for (size_t i = 0; i < log.checkpoints.size(); ++i) {
      if (i >= mine.size() || engine::SessionDigest::Hex(mine[i].second) != log.checkpoints[i].second ||
          mine[i].first != log.checkpoints[i].first) {
        result->firstDifferentCheckpoint = log.checkpoints[i].first;
        break;
      }
    }
    if (hooks.finished) hooks.finished(eng);
  }
  RemoveSessionClock();
  result->wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  return true;
}

// Exit code 0 means the digests match, 1 that the replay ran but ended differently, 2 that it
// could not be played at all.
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

}  // namespace app
