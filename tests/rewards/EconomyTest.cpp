// The reward tables and the service's payout table together: a money player who plays every day
// for two months sees first-clear rewards, reaches the near-cap band, and never passes the
// 17.9-dollar ceiling through stage money (and the first reward) alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Prefs.h"
#include "host/BrivoHost.h"
#include "rewards/DataMgr.h"
#include "rewards/PropCtrl.h"
#include "rewards/RewardCtrl.h"
#include "tests/host/MoneyFixture.h"

using namespace moneytest;
namespace Prefs = engine::PlayerPrefs;

namespace {

struct Player {
  int gameVersion;     // 0 = a fresh install (version 3), 2 = the first generation
  bool firstReward;    // collects the 10-dollar welcome reward on day 1
  float nearCapBand;   // balance + stage total where level reward type 3 begins
};

class Economy : public MoneyTest, public ::testing::WithParamInterface<Player> {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    eng->settings().Set("brivo.latency_seconds", "0");
    RegisterHosts();
    // The service's days follow the simulated days.
    eng->host().Register(host::BrivoHost::kClassName,
                         std::make_shared<host::BrivoHost>(*eng, [this] { return serviceMs; }));
  }
  void Settle() {
    eng->RunUntil([] { return BrivoSDK::Existing()->PendingEvents() == 0; }, 5);
    eng->RunFrames(3);  // the refreshes the answers asked for
  }
  int64_t serviceMs = 1'710'000'000'000;
};

TEST_P(Economy, StageMoneyStaysUnderTheCeiling) {
  const Player p = GetParam();
  if (p.gameVersion) Prefs::SetInt("game_version", p.gameVersion);
  DataMgr::Init();
  PropCtrl::InitData();
  CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
  eng->RunSeconds(0.5);
  ASSERT_TRUE(BrivoSDK::IsUpdateSuccess());

  if (p.firstReward) {
    for (int i = 0; i < 5; ++i) BrivoSDK::Instance()->LaunchEvent(18, nullptr);
    Settle();
    BrivoSDK::Instance()->UpdateUserInfo();
    Settle();
    EXPECT_NEAR(RewardCtrl::GetMyMoneyUS(), 10.f, 1e-4);
  }

  int firstClears = 0, nearCap = 0;
  float highest = 0;
  for (int day = 1; day <= 60; ++day) {
    // One game a day from stage 1; a better player goes further each day.
    const int stages = std::min(8 + day, 60);
    for (int lv = 1; lv <= stages; ++lv) {
      int type = 4;
      if (lv <= 50) RewardCtrl::GetLevelReward(lv, type);
      firstClears += type == 1;
      nearCap += type == 3;
      auto types = RewardCtrl::GetStageMoneyTypes(lv, type, 3);
      RewardCtrl::LaunchStageMoney(types, 3);
      Settle();
      Prefs::SetInt("MaxLevel", std::max(Prefs::GetInt("MaxLevel"), lv));
      PropCtrl::UpdateTodayMaxLevel(lv);
      highest = std::max(highest, RewardCtrl::GetMyMoneyUS());
      ASSERT_LE(double(RewardCtrl::GetMyMoneyUS()), 17.9) << "day " << day << " stage " << lv;
    }
    clock.Pass(22 * 3600 + 600);
    serviceMs += 86'400'000;
    PropCtrl::CheckRefreshDay();
  }
  EXPECT_GT(firstClears, 5);
  EXPECT_GT(nearCap, 0);
  // Type 3 begins where balance + the stage's total reaches the band.
  EXPECT_GE(highest, p.nearCapBand - 0.3f);
  // The client's copy and the ledger agree.
  auto* brivo = host::BrivoHost::Current();
  ASSERT_NE(brivo, nullptr);
  EXPECT_FLOAT_EQ(BrivoSDK::GetCash(), float(brivo->service().Cash()));
}

INSTANTIATE_TEST_SUITE_P(Players, Economy,
                         ::testing::Values(Player{0, true, 15.27f}, Player{0, false, 15.27f},
                                           Player{2, true, 14.05f}, Player{2, false, 14.05f}));

}  // namespace
