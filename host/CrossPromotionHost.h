#pragma once
// Stand-in for the maker's cross-promotion library ("com.plov.crosspromotionsdk.CrossPromotion").
// Like the real one it answers the list request later, from its own thread, as a host message;
// it reports the installed packages to skip, records clicks and verified installs, and serves
// every entry's material from its own local HTTP server (PromoCdnServer), started on first use.
//
// Settings (read at each call of the game into the library):
//   crosspromo.list_file        the list (default data/promo/list.json); "{cdn}" in it becomes the
//                               server's address
//   crosspromo.list_text        the list itself, used instead of the file when set
//   crosspromo.available        false: the library never answers (default true)
//   crosspromo.latency_seconds  wall seconds before the list arrives (default 0.2)
//   crosspromo.installed        comma-separated package names reported as installed
//   crosspromo.verified_package a package whose install the library reports as verified
//   crosspromo.server.port      the material server's port (default kDefaultPort; 0: any free
//                               one); when it is taken, a free one (logged)
//   crosspromo.server.delay_ms (0 to 30000), .fail_status (404, 500, ...), .cut_body,
//                    .bytes_per_second (0 = unpaced, else at least 1024)
// Every call is one line of events.jsonl, like the other company hosts; a verified install adds
// a line with the method "ClientOnVerified".
#include <memory>
#include <string>
#include <vector>

#include "host/CompanyHosts.h"
#include "host/DelayedSender.h"
#include "host/PromoCdnServer.h"

namespace host {

class CrossPromotionHost : public RecordingHost {
 public:
  static constexpr const char* kClassName = "com.plov.crosspromotionsdk.CrossPromotion";
  static constexpr int kDefaultPort = 47631;

  CrossPromotionHost(engine::Engine& e, std::shared_ptr<EventLog> log);
  ~CrossPromotionHost() override;

  // The material server, started if it was not running yet (null if it could not start).
  PromoCdnServer* server();
  // The list text as the library would send it now ("" when it has none).
  std::string ListText();
  const std::vector<std::string>& clicks() const { return clicks_; }
  // Hands the crosspromo.server.* settings to the running server (each call does it as well).
  void ApplyServerSettings();
  // The newest stand-in made in this process (tests and benchmarks reach its server through it).
  static CrossPromotionHost* Current();

 protected:
  engine::HostResult Answer(const std::string& method, const engine::HostArgs& args) override;

 private:
  std::unique_ptr<PromoCdnServer> server_;
  PromoCdnServer::Behaviour warned_;  // the last out-of-range settings warned about
  std::vector<std::string> clicks_;
  std::string verifyObject_, verifyMethod_;
  bool verifiedSent_ = false;
  std::shared_ptr<EventLog> log_;
  DelayedSender sender_;
};

}  // namespace host
