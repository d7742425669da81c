#pragma once
// A headless engine with the host stand-ins and the home scene registered, and helpers to click
// the scene's buttons by name. Process-wide state that outlives an engine (the home menu's
// once-per-run flags, the random-knife offer) is reset for every test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdCtrl.h"
#include "core/GameManager.h"
#include "core/RandomKnife.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/Prefs.h"
#include "engine/Render.h"
#include "engine/SceneManager.h"
#include "engine/Settings.h"
#include "engine/UI.h"
#include "home/KnifeShop.h"
#include "home/MainMenu.h"
#include "host/RegisterAll.h"
#include "rewards/PropCtrl.h"
#include "scenes/HomeScene.h"
#include "services/GameMain.h"
#include "shell/Toast.h"
#include "tests/common/EngineFixture.h"

namespace hometest {

class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeEngine(engine::Backend::None, 540, 960); }
  void TearDown() override {
    eng.reset();
    std::error_code ec;
    std::filesystem::remove_all(saveDir, ec);
  }

  // A fresh engine (and save directory) of the given backend and screen size.
  void MakeEngine(engine::Backend backend, int w, int h) {
    eng.reset();
    if (!saveDir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(saveDir, ec);
    }
    engine::EngineConfig cfg;
    cfg.backend = backend;
    cfg.width = w;
    cfg.height = h;
    cfg.seed = 7;
    cfg.saveDir = testutil::FreshDir("home");
    saveDir = cfg.saveDir;
    eng = std::make_unique<engine::Engine>(cfg);
    eng->settings().Set("brivo.latency_seconds", "0.05");
    host::RegisterAll(*eng);
    scenes::RegisterHomeScene();
    // The ad facade, as the app makes it behind the bootstrap.
    GameMain::links().createAdCtrl = [] { engine::GameObject::Create("adctrl")->AddComponent<AdCtrl>(); };
  }

  void SetMode(const std::string& mode) { eng->settings().Set("channel.mode", mode); }

  // Loads the home scene and lets its first frames run.
  void LoadHome(int frames = 3) {
    ASSERT_TRUE(eng->scenes().LoadSceneNow("HomeScene"));
    eng->RunFrames(frames);
  }

  // Clicks the visible UI object of that name and lets the click land.
  bool Click(const std::string& name) {
    if (!engine::InputScript::Click(*eng, name)) return false;
    eng->RunFrames(3);
    return true;
  }
  static bool Visible(const std::string& name) { return engine::UI::FindActiveByName(name) != nullptr; }

  void Seconds(double s) { eng->RunSeconds(s); }

  // The message the toast shows now ("" when none).
  static std::string ToastText() { return Toast::instance ? Toast::instance->currentText() : std::string(); }

  // Calls the company hosts recorded: {"class", "method", "args"} objects, oldest first.
  std::vector<nlohmann::json> HostEvents(const std::string& method) {
    std::vector<nlohmann::json> out;
    std::ifstream in(host::EventsPath(*eng));
    std::string line;
    while (std::getline(in, line)) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_discarded() && j.value("method", "") == method) out.push_back(j);
    }
    return out;
  }
  // Statistics events of protocol 103 with this operation code.
  std::vector<nlohmann::json> Stats(const std::string& op) {
    std::vector<nlohmann::json> out;
    for (auto& j : HostEvents("upload103Statistics"))
      if (j["args"].size() > 1 && j["args"][1] == op) out.push_back(j);
    return out;
  }

  std::unique_ptr<engine::Engine> eng;
  std::string saveDir;
};

}  // namespace hometest
