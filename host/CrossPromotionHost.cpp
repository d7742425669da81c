/*
 * Answers the game's cross-promotion calls from settings, choosing by method name and giving an
 * empty result for names it does not know. The material server is created the first time a list is
 * built or a caller asks for it, and every later call passes it the current settings. A list
 * request reads the list, puts the server's address into it and leaves delivery to the delayed
 * sender. Verification takes two calls in order: the listener is registered first, then the verify
 * call may send it the package.
 */
#include "host/CrossPromotionHost.h"

#include <chrono>
#include <sstream>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Settings.h"
#include "host/HostArgs.h"

namespace host {

namespace {
CrossPromotionHost* g_current = nullptr;

std::vector<std::string> PromoFolders() {
  std::vector<std::string> out{engine::FileUtil::Join(engine::Paths::DataDir(), "promo")};
  for (const auto& d : engine::Paths::AssetDirs()) out.push_back(engine::FileUtil::Join(d, "promo"));
  return out;
}

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again. The pattern must not be empty, because an empty one matches at every
// position.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}
}  // namespace

CrossPromotionHost::CrossPromotionHost(engine::Engine& e, std::shared_ptr<EventLog> log)
    : RecordingHost(e, log, kClassName), log_(log), sender_(e.host()) {
  g_current = this;
}

CrossPromotionHost::~CrossPromotionHost() {
  if (g_current == this) g_current = nullptr;
}

CrossPromotionHost* CrossPromotionHost::Current() { return g_current; }

PromoCdnServer* CrossPromotionHost::server() {
  if (!server_) {
    // One port from launch to launch: it is part of every material URL, so the file cache serves
    // the next launch only while the address stays the same.
    int port = engine_.settings().GetInt("crosspromo.server.port", kDefaultPort);
    if (port < 0 || port > 65535) {
      engine::Log::warn("cross-promotion host: crosspromo.server.port", port, "is not a port; using", kDefaultPort);
      port = kDefaultPort;
    }
    server_ = std::make_unique<PromoCdnServer>(PromoFolders());
    // A failed start drops the object again, so the next request for the server makes a fresh
    // attempt instead of returning one that is not running.
    if (!server_->Start(port)) {
      server_.reset();
      return nullptr;
    }
    ApplyServerSettings();
  }
  return server_.get();
}

void CrossPromotionHost::ApplyServerSettings() {
  if (!server_) return;
  auto& st = engine_.settings();
  PromoCdnServer::Behaviour b;
  b.delayMs = st.GetInt("crosspromo.server.delay_ms", 0);
  b.failStatus = st.GetInt("crosspromo.server.fail_status", 0);
  b.cutBody = st.GetBool("crosspromo.server.cut_body", false);
  b.bytesPerSecond = st.GetInt("crosspromo.server.bytes_per_second", 0);
  const PromoCdnServer::Behaviour c = PromoCdnServer::Clamped(b);
  // Settings are applied on every call, so the warning is tied to the requested values: a delay_ms
  // of 40000 is reported once and then stays silent until one of the three numbers changes.
  if ((c.delayMs != b.delayMs || c.bytesPerSecond != b.bytesPerSecond || c.failStatus != b.failStatus) &&
      (b.delayMs != warned_.delayMs || b.bytesPerSecond != warned_.bytesPerSecond || b.failStatus != warned_.failStatus)) {
    warned_ = b;
    engine::Log::warn("cross-promotion host: server settings out of range (delay_ms 0 to", PromoCdnServer::kMaxDelayMs,
                      ", bytes_per_second 0 or at least", PromoCdnServer::kMinBytesPerSecond,
                      ", fail_status 0 or 400 to 599); using delay_ms", c.delayMs, "bytes_per_second", c.bytesPerSecond,
                      "fail_status", c.failStatus);
  }
  server_->SetBehaviour(c);
}

std::string CrossPromotionHost::ListText() {
  auto& st = engine_.settings();
  std::string text;
  // A list_text that is set but empty still wins over the file and means there is no list.
  if (st.Has("crosspromo.list_text")) {
    text = st.GetString("crosspromo.list_text", "");
  } else {
    std::string path = st.GetString("crosspromo.list_file", "");
    if (path.empty()) path = engine::FileUtil::Join(engine::Paths::DataDir(), "promo/list.json");
    auto file = engine::FileUtil::ReadText(path);
    if (!file) {
      engine::Log::warn("cross-promotion host: no list at", path);
      return "";
    }
    text = std::move(*file);
  }
  PromoCdnServer* s = server();
  // If the server cannot start, the placeholder still becomes a well-formed local address, so the
  // list can be delivered.
  return ReplaceAll(std::move(text), "{cdn}", s ? s->base() : "http://127.0.0.1:9");
}

engine::HostResult CrossPromotionHost::Answer(const std::string& method, const engine::HostArgs& args) {
  auto& st = engine_.settings();
  ApplyServerSettings();
  if (method == "clientLoadInfos") {
    auto object = ArgString(args, 3), callback = ArgString(args, 4);
    if (!object || !callback || !st.GetBool("crosspromo.available", true)) return {};
    std::string text = ListText();
    if (text.empty()) return {};
    sender_.Send(*object, *callback, std::move(text), st.GetDouble("crosspromo.latency_seconds", 0.2));
    return {};
  }
  if (method == "queryFilteredPackageNames") {
    std::string out;
    // Each name gets its own pair of bars and empty items are skipped: "a,,b" becomes "|a||b|".
    // Spaces around a name are kept.
    std::stringstream in(st.GetString("crosspromo.installed", ""));
    for (std::string pkg; std::getline(in, pkg, ',');)
      if (!pkg.empty()) out += "|" + pkg + "|";
    return Str(out);
  }
  if (method == "clientAddPromotionApp") {
    if (auto pkg = ArgString(args, 1)) clicks_.push_back(*pkg);
    return {};
  }
  if (method == "serverCheckVerified") return Bool(true);
  if (method == "clientSetOnVerifiedListener") {
    verifyObject_ = ArgString(args, 0).value_or("");
    verifyMethod_ = ArgString(args, 1).value_or("");
    return {};
  }
  if (method == "clientDoVerify") {
    std::string pkg = st.GetString("crosspromo.verified_package", "");
    // The flag is used up only when a package and a complete listener are present, so a verify
    // call made too early does not lose the event. It covers this object's lifetime, not each
    // package.
    if (!pkg.empty() && !verifiedSent_ && !verifyObject_.empty() && !verifyMethod_.empty()) {
      verifiedSent_ = true;  // an install is verified once
      log_->Append(kClassName, "ClientOnVerified", {pkg});
      engine_.host().SendMessage(verifyObject_, verifyMethod_, pkg);
    }
    return Bool(true);
  }
  return {};
}

}  // namespace host
