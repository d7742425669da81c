// Reading a session log: every line checked, the whole checked against its checksum.
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Session.h"
#include "app/SessionFormat.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Md5.h"
#include "engine/SaveSnapshot.h"

namespace app {

using engine::RawInputEvent;
using json = nlohmann::json;
using namespace session;

// Fills a local log and moves it into *out only after the last check, so a refused log leaves *out
// as it was.
bool LoadSessionLog(const std::string& path, SessionLog* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = path + ": " + why;
    engine::Log::warn("session log", *error);
    return false;
  };
  // Binary mode, because the checksum is over the exact bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be read");
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();

  // The end record is the last line; everything before it is what its checksum covers.
  size_t endAt = text.rfind("\nend ");
  if (text.empty() || text.front() != '{') return fail("not a session log");
  if (endAt == std::string::npos) return fail("the log ends before its end record (the recording was cut short)");
  // The +1 keeps the newline that closes the last body line, since the recorder hashes each line
  // with its newline; the +5 below skips "\nend ". With a 10-byte header and no events, endAt is
  // 10, the body is 11 bytes and the JSON starts at 15.
  const std::string body = text.substr(0, endAt + 1);
  std::string endLine = text.substr(endAt + 5);
  while (!endLine.empty() && (endLine.back() == '\n' || endLine.back() == '\r')) endLine.pop_back();

  SessionLog log;
  std::string bodyMd5;
  try {
    // A syntax error, a missing key or a wrong type each throws, and the one handler below turns
    // them all into the same refusal.
    json end = json::parse(endLine);
    log.frames = end.at("frames").get<int64_t>();
    log.digest = end.at("digest").get<std::string>();
    bodyMd5 = end.at("body_md5").get<std::string>();
    for (const auto& cp : end.at("checkpoints")) log.checkpoints.push_back({cp.at(0).get<int64_t>(), cp.at(1).get<std::string>()});
  } catch (const std::exception&) {
    return fail("the end record is damaged");
  }
  // Checked before the header and events are parsed, so damage to the body is reported as such and
  // not as some odd field.
  if (engine::Md5::Hex(body) != bodyMd5) return fail("the log is damaged (its contents do not match its checksum)");
  if (log.frames < 0) return fail("the end record is damaged");

  std::istringstream lines(body);
  std::string line;
  std::getline(lines, line);
  try {
    json h = json::parse(line);
    if (!h.is_object() || !h.contains("knife_session")) return fail("not a session log");
    // The format comes before the other fields, so a log of another format gets this message even
    // if its fields differ.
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
      // Null marks a file that did not exist when recording began. It stays out of the map, which
      // keeps it distinct from a file that was there but empty.
      if (v.is_null()) continue;
      auto bytes = engine::SaveSnapshot::FromBase64(v.get<std::string>());
      if (!bytes) return fail("the saved file " + k + " in it is damaged");
      log.files[k] = std::move(*bytes);
    }
  } catch (const std::exception&) {
    return fail("its header is damaged");
  }
  if (log.width < 64 || log.height < 64 || log.seed == 0) return fail("its header is damaged");

  int lineNo = 1;
  int64_t lastFrame = -1;
  while (std::getline(lines, line)) {
    ++lineNo;
    std::istringstream ls(line);
    std::vector<std::string> tok;
    for (std::string t; ls >> t;) tok.push_back(t);
    auto bad = [&](const char* why) { return fail("line " + std::to_string(lineNo) + ": " + why); };
    // The shortest event has three parts, as in "e 12 cancel".
    if (tok.size() < 3 || tok[0] != "e") return bad("not an input event");
    SessionLog::Event ev;
    // Frames may repeat, since several events can arrive in one frame, but may not go back.
    // Starting lastFrame at -1 lets frame 0 through.
    if (!ParseInt(tok[1], &ev.frame) || ev.frame < lastFrame || ev.frame < 0) return bad("bad frame number");
    auto kind = KindFromName(tok[2]);
    if (!kind) return bad("unknown kind of event");
    ev.ev.kind = *kind;
    if (HasPosition(*kind)) {
      // For example, "e 12 down 0x1.8p+7 0x1p+8" gives the position 192, 256.
      if (tok.size() != 5 || !ParseFloat(tok[3], &ev.ev.sdlPx.x) || !ParseFloat(tok[4], &ev.ev.sdlPx.y))
        return bad("a pointer event needs a position");
    } else if (*kind != RawInputEvent::Kind::Cancel) {
      int64_t v = 0;
      // Focus and pause values pass through here too, so they are held to the same range as key
      // codes. The bound is tested on 64 bits, before the value is narrowed to int.
      if (tok.size() != 4 || !ParseInt(tok[3], &v) || v < 0 || v >= engine::kKeyCodeCount) return bad("bad value");
      ev.ev.value = int(v);
    }
    lastFrame = ev.frame;
    log.events.push_back(ev);
  }
  *out = std::move(log);
  return true;
}

}  // namespace app
