#pragma once
// Shared set-up of the lucky-draw tests: a headless engine with a tamper-proof clock the test
// moves, the host stand-ins, the lucky-draw scene registered, and helpers to install a prize
// table of the test's own, restart the app on the same save, and load the scene on a page.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdCtrl.h"
#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/InputScript.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "engine/UI.h"
#include "home/Toast.h"
#include "host/BrivoHost.h"
#include "luckydraw/GGKPanel.h"
#include "luckydraw/LDData.h"
#include "luckydraw/LuckyDrawCtrl.h"
#include "luckydraw/LuckyDrawMenu.h"
#include "rewards/DataMgr.h"
#include "rewards/PropCtrl.h"
#include "scenes/LuckyDrawScene.h"
#include "services/GameMain.h"
#include "tests/host/MoneyFixture.h"

namespace ldtest {

namespace Prefs = engine::PlayerPrefs;

// One row of a test table: limits and prize; rows not given are never available.
struct TestRow {
  int day = 0, life = 0, type = 2;
  float value = 100;
  int activeDay = 1;
};

inline nlohmann::json Table(const std::map<int, TestRow>& rows) {
  nlohmann::json j = nlohmann::json::array();
  for (int id = 1; id <= 59; ++id) {
    TestRow r;
    if (auto it = rows.find(id); it != rows.end()) r = it->second;
    j.push_back({{"id", id}, {"pool_id", 0}, {"day_limit", r.day}, {"life_limit", r.life}, {"reward_type", r.type},
                 {"value", r.value}, {"active_day", r.activeDay}});
  }
  return j;
}

class LDTest : public moneytest::MoneyTest {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    Reset();
    StartApp();
  }
  void TearDown() override {
    Reset();
    MoneyTest::TearDown();
  }

 public:
  // Forgets the process-wide lucky-draw state (as a new process would start).
  static void Reset() {
    LDDataCtrl::ResetForTests();
    LuckyDrawMenu::sDeafultPage = -1;
    LuckyDrawMenu::sFirstShow = -1;
  }

 protected:
  // The app's start-up as far as the lucky draw needs it: hosts, tables, the cash-reward client.
  void StartApp() {
    GameMain::IsCommonUser = false;
    eng->settings().Set("remote_ids.url", "");
    RegisterHosts();
    scenes::RegisterLuckyDrawScene();
    GameMain::links().createAdCtrl = [] { engine::GameObject::Create("adctrl")->AddComponent<AdCtrl>(); };
    // The bootstrap loads the tables and the lucky-draw state and starts the services.
    engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
    eng->RunFrames(1);
  }
  // The app is quit and started again on the same save.
  void Restart() {
    Prefs::Save();
    eng.reset();
    Reset();
    engine::EngineConfig cfg;
    cfg.backend = backend();
    cfg.seed = 43;
    cfg.saveDir = saveDir;
    eng = std::make_unique<engine::Engine>(cfg);
    eng->settings().Set("brivo.latency_seconds", "0.05");
    StartApp();
  }
  // Replaces the prize table and makes its rows of active day 1 available for a new day.
  void UseTable(const std::map<int, TestRow>& rows) {
    JsonDataMgr::s_RewardPoolList = JsonDataMgr::ParseTable(Table(rows));
    LDDataCtrl::s_ActiveRewardPool.clear();
    for (const auto& p : JsonDataMgr::s_RewardPoolList)
      if (p.m_ActiveDay == 1) LDDataCtrl::s_ActiveRewardPool.push_back(p.m_ID);
    LuckyDrawCtrl::Init(true);
  }
  // Loads the scene on a page (-1: none chosen) and lets it settle.
  void OpenScene(int page) {
    LuckyDrawMenu::sDeafultPage = page;
    ASSERT_TRUE(eng->scenes().LoadSceneNow("LuckyDrawScene"));
    eng->RunSeconds(0.3);
  }
  bool Click(const std::string& name) {
    bool ok = engine::InputScript::Click(*eng, name);
    eng->RunFrames(3);
    return ok;
  }
  bool Visible(const std::string& name) { return engine::UI::FindActiveByName(name) != nullptr; }
  host::BrivoService& Ledger() { return host::BrivoHost::Current()->service(); }
  // The credits of lucky-draw events, in order.
  std::vector<host::BrivoService::CreditRow> LuckyCredits() {
    std::vector<host::BrivoService::CreditRow> out;
    for (auto& r : Ledger().Credits())
      if (r.event >= 19 && r.event <= 59) out.push_back(r);
    return out;
  }
};

}  // namespace ldtest
