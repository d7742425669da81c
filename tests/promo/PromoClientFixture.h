#pragma once
// The cross-promotion client against the host stand-in: its list, its installed packages, its
// local material server (serving the generated promo pictures and clips) and events.jsonl.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/HostBridge.h"
#include "engine/Settings.h"
#include "host/CompanyHosts.h"
#include "host/CrossPromotionHost.h"
#include "promo/CrossPromotionSdk.h"
#include "tests/promo/PromoFixture.h"

namespace promotest {

class PromoClientTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng->settings().Set("crosspromo.latency_seconds", "0");
    auto log = std::make_shared<host::EventLog>(saveDir + "/events.jsonl");
    promoHost = std::make_shared<host::CrossPromotionHost>(*eng, log);
    eng->host().Register(host::CrossPromotionHost::kClassName, promoHost);
    eng->host().Register("com.korv.companysdk.statistic.KorvStatisticsManager",
                         std::make_shared<host::StatisticsHost>(*eng, log));
    engine::Application::ClearOpenedURLs();
  }
  void TearDown() override {
    // The host first: its threads may still be sending to the bridge until it is gone.
    eng->host().Unregister(host::CrossPromotionHost::kClassName);
    promoHost.reset();
    EngineTest::TearDown();
  }
  std::string cdn() { return promoHost->server()->base() + "/promo/"; }
  // A list entry as the library sends it.
  static nlohmann::json Entry(const std::string& id, const std::string& url, int state = 1,
                              const std::string& pos = "41", const std::string& pkg = "") {
    return {{"id", id},         {"packageName", pkg.empty() ? "com.plov.g" + id : pkg},
            {"materialUrl", url}, {"materialType", 1}, {"materialStyle", 1},
            {"promoteLink", "https://play.google.com/store/apps/details?id=com.plov.g" + id},
            {"state", state},   {"adSlogan", "slogan " + id}, {"gameName", "Game " + id},
            {"backup1", ""},    {"backup2", pos}};
  }
  static std::string List(const std::vector<nlohmann::json>& entries) {
    return nlohmann::json{{"advs", entries}}.dump();
  }
  bool Pump(const std::function<bool()>& pred, double seconds = 10) {
    return testutil::StepUntilWall(*eng, pred, seconds, std::chrono::microseconds(300));
  }
  // The material of `url` downloaded into the cache, as an earlier launch would have left it.
  bool CacheMaterial(const std::string& url) {
    bool cached = false;
    auto task = FileDownloadTask::Create(url, FileDownloadTask::GetCacheFilePath(url), nullptr,
                                         [&](const std::string& error, bool) { cached = error.empty(); });
    if (!task) return false;
    task->StartDownload();
    return Pump([&] { return cached; });
  }
  bool AllDownloaded() {
    auto* sdk = CrossPromotionSdk::InstanceIfMade();
    if (!sdk || !sdk->infosLoaded()) return false;
    for (auto& i : sdk->infos())
      if (!i->isDownLoadFinish) return false;
    return true;
  }
  std::vector<nlohmann::json> Events(const std::string& method = "") {
    std::vector<nlohmann::json> out;
    std::ifstream in(saveDir + "/events.jsonl");
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_discarded() && (method.empty() || j["method"] == method)) out.push_back(j);
    }
    return out;
  }
  std::shared_ptr<host::CrossPromotionHost> promoHost;
};

}  // namespace promotest
