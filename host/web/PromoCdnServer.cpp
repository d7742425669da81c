// The promotion material server in the browser build: a page cannot listen on a port, so the
// pictures come from the page's own origin, which serves the same promo folders beside the page
// (build/web/promo/, copied there by the web build). The failure behaviours of the desktop's
// server (slow, failing, cut answers) are the desktop tests' business; here they are only kept.
#include <algorithm>
#include <mutex>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "host/PromoCdnServer.h"

namespace host {

// No connections in the browser build; complete only so that the member's destructor compiles.
struct PromoCdnServer::Conn {};

// The same ranges as the desktop server's: the settings read the same in both.
PromoCdnServer::Behaviour PromoCdnServer::Clamped(Behaviour b) {
  b.delayMs = std::clamp(b.delayMs, 0, kMaxDelayMs);
  if (b.failStatus != 0 && (b.failStatus < 400 || b.failStatus > 599)) b.failStatus = 0;
  b.bytesPerSecond = b.bytesPerSecond <= 0 ? 0 : std::max(b.bytesPerSecond, kMinBytesPerSecond);
  return b;
}

PromoCdnServer::PromoCdnServer(std::vector<std::string> folders) : PromoCdnServer(std::move(folders), Limits{}) {}

PromoCdnServer::PromoCdnServer(std::vector<std::string> folders, Limits limits)
    : folders_(std::move(folders)), limits_(limits) {}

PromoCdnServer::~PromoCdnServer() { Stop(); }

std::string PromoCdnServer::base() const { return running() ? engine::platform::PageOrigin() : std::string(); }

void PromoCdnServer::SetBehaviour(const Behaviour& b) {
  std::lock_guard lock(mutex_);
  behaviour_ = Clamped(b);
  if (b.delayMs || b.failStatus || b.cutBody || b.bytesPerSecond)
    engine::Log::warn("promo server: the page's own origin serves the material; a test behaviour has no effect here");
}

PromoCdnServer::Behaviour PromoCdnServer::behaviour() const {
  std::lock_guard lock(mutex_);
  return behaviour_;
}

std::string PromoCdnServer::FindFile(const std::string&) const { return ""; }

bool PromoCdnServer::Start(int) {
  if (running()) return true;
  if (engine::platform::PageOrigin().empty()) {
    engine::Log::warn("promo server: the page has no origin to fetch from");
    return false;
  }
  port_ = 1;  // "running": the page's origin serves (the port asked for is the desktop's)
  return true;
}

void PromoCdnServer::Stop() { port_ = 0; }

}  // namespace host
