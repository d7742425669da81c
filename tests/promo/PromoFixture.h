#pragma once
// A headless engine with a real local promo server (the cross-promotion host's cpp-httplib server)
// serving files written by the test, and a pump that steps frames until a condition holds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "host/PromoCdnServer.h"
#include "promo/WebTasks.h"
#include "tests/common/EngineFixture.h"

namespace promotest {

namespace fu = engine::FileUtil;

// Files left in the download cache folder (whole files, temporaries and parts alike).
inline std::vector<std::string> CacheFiles() {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(FileDownloadTask::CacheDir(), ec))
    out.push_back(e.path().filename().string());
  return out;
}

class PromoServerTest : public testutil::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    files = saveDir + "/cdn";
    fu::MakeDirs(files);
    server = std::make_unique<host::PromoCdnServer>(std::vector<std::string>{files});
    ASSERT_TRUE(server->Start());
  }
  void TearDown() override {
    server.reset();
    EngineTest::TearDown();
  }
  // Writes a file the server hands out at /promo/<name>; returns its URL.
  std::string Serve(const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(fu::WriteText(files + "/" + name, bytes));
    return server->base() + "/promo/" + name;
  }
  std::string ServeCopy(const std::string& name, const std::string& from) {
    EXPECT_TRUE(fu::Copy(from, files + "/" + name));
    return server->base() + "/promo/" + name;
  }
  bool Pump(const std::function<bool()>& pred, double seconds = 10) {
    return testutil::StepUntilWall(*eng, pred, seconds, std::chrono::microseconds(300));
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) eng->Step();
  }
  std::string files;
  std::unique_ptr<host::PromoCdnServer> server;
};

}  // namespace promotest
