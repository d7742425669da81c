// The developer reward panel credits money unchecked: it must not open outside a developer build
// with developer panels switched on.
#include <gtest/gtest.h>

#include "cashout/TestBrivo.h"
#include "engine/Settings.h"
#include "engine/UI.h"
#include "tests/host/MoneyFixture.h"

namespace {

class TestBrivoPanel : public moneytest::MoneyTest {};

TEST_F(TestBrivoPanel, ClosedUnlessADeveloperBuildSwitchesItOn) {
  EXPECT_EQ(TestBrivo::Open(), nullptr);  // developer panels are off by default
  eng->settings().Set("developer.panels", "true");
#if defined(KNIFE_DEVELOPER_BUILD) && KNIFE_DEVELOPER_BUILD
  ASSERT_NE(TestBrivo::Open(), nullptr);
  eng->RunFrames(2);
  EXPECT_NE(engine::UI::FindActiveByName("Reward 74"), nullptr);
  EXPECT_NE(engine::UI::FindActiveByName("Close "), nullptr);
#else
  EXPECT_FALSE(TestBrivo::Enabled());
  EXPECT_EQ(TestBrivo::Open(), nullptr);
  eng->RunFrames(2);
  EXPECT_EQ(engine::UI::FindActiveByName("Reward 1"), nullptr);
#endif
}

}  // namespace
