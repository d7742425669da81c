// The promotion material server in the browser build: a page cannot listen on a port, so the
// pictures come from the page's own origin, which serves the same promo folders beside the page
// (build/web/promo/, copied there by the web build). The failure behaviours of the desktop's
// server (slow, failing, cut answers) are the desktop tests' business; here they are only kept.
#include <mutex>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "host/PromoCdnServer.h"

namespace httplib {
// Never made in the browser build; complete only so that the member's destructor compiles.
class Server {};
}  // namespace httplib

namespace host {

PromoCdnServer::PromoCdnServer(std::vector<std::string> folders) : folders_(std::move(folders)) {}

PromoCdnServer::~PromoCdnServer() { Stop(); }

std::string PromoCdnServer::base() const { return running() ? engine::platform::PageOrigin() : std::string(); }

void PromoCdnServer::SetBehaviour(const Behaviour& b) {
  std::lock_guard lock(mutex_);
  behaviour_ = b;
  if (b.delayMs || b.failStatus || b.cutBody || b.bytesPerSecond)
    engine::Log::warn("promo server: the page's own origin serves the material; a test behaviour has no effect here");
}

PromoCdnServer::Behaviour PromoCdnServer::behaviour() const {
  std::lock_guard lock(mutex_);
  return behaviour_;
}

std::string PromoCdnServer::FindFile(const std::string&) const { return ""; }

bool PromoCdnServer::Start() {
  if (running()) return true;
  if (engine::platform::PageOrigin().empty()) {
    engine::Log::warn("promo server: the page has no origin to fetch from");
    return false;
  }
  port_ = 1;  // "running": the origin serves
  return true;
}

void PromoCdnServer::Stop() { port_ = 0; }

}  // namespace host
