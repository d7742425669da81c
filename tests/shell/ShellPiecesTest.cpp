// The small shared pieces: canvas fitting, stored flags, delayed tasks, the clock text, the money
// formats and the remote identifiers.
#include <filesystem>

#include "core/GeneralFunction.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Render.h"
#include "rewards/MoneyEffect.h"
#include "shell/CUtils.h"
#include "shell/CanvasHelper.h"
#include "shell/GTil.h"
#include "shell/Timer.h"
#include "shell/TimerText.h"
#include "tests/common/TestHttpServer.h"
#include "tests/shell/ShellFixture.h"

using namespace engine;

namespace {

// ------------------------------------------------------------------------------ canvas fitting

struct AspectCase {
  int w, h;
  // The expected scaler value: 0 at or below the lower aspect limit, 1 at or above the upper one,
  // and linear in between.
  float match;
};

class CanvasFit : public ::testing::TestWithParam<AspectCase> {};

// Checks the rule twice, through the component on a live canvas and by calling MatchFor directly.
// For 1080 x 1920 the aspect is 0.5625, and (0.5625 - 0.5) / (0.75 - 0.5) = 0.25.
TEST_P(CanvasFit, MatchFollowsTheAspectBetweenTheLimits) {
  const AspectCase c = GetParam();
  EngineConfig cfg;
  cfg.width = c.w;
  cfg.height = c.h;
  cfg.saveDir = testutil::FreshDir("fit");
  Engine e(cfg);
  GameObject* canvas = UI::CreateCanvas("Canvas");
  auto* helper = canvas->AddComponent<CanvasHelper>();
  helper->minAspect = 0.5f;
  helper->maxAspect = 0.75f;
  helper->minMatch = 0;
  helper->maxMatch = 1;
  e.RunFrames(2);
  EXPECT_NEAR(canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight, c.match, 1e-5);
  EXPECT_NEAR(CanvasHelper::MatchFor(float(c.w) / float(c.h), 0.5f, 0.75f, 0, 1), c.match, 1e-5);
  std::filesystem::remove_all(cfg.saveDir);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasFit,
                         ::testing::Values(AspectCase{1080, 1920, 0.25f},  // a = 0.5625
                                           AspectCase{1080, 2400, 0.f},    // a = 0.45, a narrow phone
                                           AspectCase{1200, 1500, 1.f}));  // a = 0.8, a tablet

TEST(CanvasFitRule, MatchesBetweenOtherValuesAndSurvivesEqualLimits) {
  // 0.6 lies half way from 0.5 to 0.7, so the result lies half way from 0.2 to 0.8.
  EXPECT_NEAR(CanvasHelper::MatchFor(0.6f, 0.5f, 0.7f, 0.2f, 0.8f), 0.5f, 1e-5);
  // Equal limits leave a range of zero width, which cannot be divided by; the lower match value is
  // the answer then.
  EXPECT_FLOAT_EQ(CanvasHelper::MatchFor(0.6f, 0.6f, 0.6f, 0.3f, 1), 0.3f);
}

// ------------------------------------------------------------------------------ flags and tasks

class Pieces : public shelltest::ShellTest {};

// The default counts only when the key is absent. A stored number other than 1 reads as false even
// if the default is true.
TEST_F(Pieces, StoredFlagsAreTrueOnlyForOne) {
  CUtils::SetBool("flag", true);
  EXPECT_EQ(PlayerPrefs::GetInt("flag"), 1);
  EXPECT_TRUE(CUtils::GetBool("flag"));
  CUtils::SetBool("flag", false);
  // The default of 7 tells a stored 0 from a missing key.
  EXPECT_EQ(PlayerPrefs::GetInt("flag", 7), 0);
  EXPECT_FALSE(CUtils::GetBool("flag", true));
  PlayerPrefs::SetInt("flag", 2);  // written by something else
  EXPECT_FALSE(CUtils::GetBool("flag", true));
  EXPECT_TRUE(CUtils::GetBool("absent", true));
  EXPECT_FALSE(CUtils::GetBool("absent"));
}

TEST_F(Pieces, ScheduledTaskWaitsAtLeastAFrameAndDiesWithItsComponent) {
  GameObject* a = GameObject::Create("a");
  auto* c = a->AddComponent<CanvasHelper>();  // any component
  int now = 0, later = 0, orphan = 0;
  // Even a delay of 0 does not run the task inside Schedule; it waits for the next frame, so
  // callers may finish their own work first.
  Timer::Schedule(c, 0, [&] { ++now; });
  Timer::Schedule(c, 0.5f, [&] { ++later; });
  EXPECT_EQ(Timer::behaviour.get(), c);
  EXPECT_EQ(now, 0);
  Steps(1);
  EXPECT_EQ(now, 1);
  // With the frame above this makes about 0.32 s, short of the 0.5 s delay; the next 0.3 s brings
  // it to about 0.62 s.
  Seconds(0.3);
  EXPECT_EQ(later, 0);
  Seconds(0.3);
  EXPECT_EQ(later, 1);

  Timer::Schedule(c, 0.2f, [&] { ++orphan; });
  // The task belongs to the component, so destroying the owner before the 0.2 s are over drops it.
  // The wait of 0.5 s is long enough to show a late run.
  GameObject::Destroy(a);
  Seconds(0.5);
  EXPECT_EQ(orphan, 0);
}

TEST_F(Pieces, ClockTextFormatsAndCountsDownOnce) {
  // 3725 s is 1 h, 2 min and 5 s. With the hour left out it is folded into the minutes, 62 * 60 +
  // 5 = 3725, so no time is lost from the text.
  EXPECT_EQ(TimerText::Format(3725, true, true, true), "01:02:05");
  EXPECT_EQ(TimerText::Format(3725, false, true, true), "62:05");
  EXPECT_EQ(TimerText::Format(59, false, true, true), "00:59");

  GameObject* g = UI::CreateElement("clock", canvas, {300, 80});
  auto* text = g->AddComponent<Text>();
  auto* timer = g->AddComponent<TimerText>();
  timer->showHour = false;
  int done = 0;
  timer->onCountDownComplete = [&] { ++done; };
  // SetTime writes the label at once, before the countdown is started.
  timer->SetTime(3);
  EXPECT_EQ(text->text(), "00:03");
  timer->Run();
  timer->Run();  // a second Run while running changes nothing
  // Had the second Run started another countdown beside the first, the label would have dropped by
  // two.
  Seconds(1.05);
  EXPECT_EQ(text->text(), "00:02");
  Seconds(2.5);
  EXPECT_EQ(text->text(), "00:00");
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(timer->isRunning());
  // The time left is 0, so no countdown starts, but the handler is called again; that makes the
  // second completion.
  timer->Run();  // below 1: only the completion
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(timer->isRunning());
}

// ------------------------------------------------------------------------------ money formats

struct MoneyCase {
  float v;
  const char* hud;     // the top bar's balance format
  const char* effect;  // the money effects' format
};

class MoneyFormats : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(MoneyFormats, BothFormats) {
  const MoneyCase c = GetParam();
  EXPECT_EQ(GeneralFunction::GetMoneyStr(c.v), c.hud);
  EXPECT_EQ(MoneyEffect::GetMoneyStr(c.v), c.effect);
}

// Several cases sit where a format changes. The bar gives 999 two decimals but 999.5 and 1000 only
// one, and shortens 12000 to 12.00k; the effects round 999.5 up to 1000 and keep the third decimal
// of 0.005.
INSTANTIATE_TEST_SUITE_P(Amounts, MoneyFormats,
                         ::testing::Values(MoneyCase{12000, "12.00k", "12000"}, MoneyCase{999.5f, "999.5", "1000"},
                                           MoneyCase{999, "999.00", "999.0"}, MoneyCase{1000, "1000.0", "1000"},
                                           MoneyCase{150.5f, "150.50", "150.5"}, MoneyCase{12.3f, "12.30", "12.30"},
                                           MoneyCase{0.5f, "0.50", "0.50"}, MoneyCase{0.005f, "0.01", "0.005"},
                                           MoneyCase{0, "0.00", "0.00"}, MoneyCase{9.5f, "9.50", "9.50"}));

// ------------------------------------------------------------------------------ remote identifiers

TEST_F(Pieces, RemoteIdsStoreTheStringKeysOfAnObjectOnly) {
  // Starts at -1 so that a count StoreIds failed to write could not pass for a real one.
  int stored = -1;
  EXPECT_TRUE(GTil::StoreIds(R"({"ba":"b1","ia":"i1","ri":"r9","bi":7,"other":"x"})", &stored));
  EXPECT_EQ(stored, 3);
  EXPECT_EQ(PlayerPrefs::GetString("ba"), "b1");
  EXPECT_EQ(PlayerPrefs::GetString("ia"), "i1");
  EXPECT_EQ(PlayerPrefs::GetString("ri"), "r9");
  EXPECT_FALSE(PlayerPrefs::HasKey("bi"));  // not a string: skipped
  EXPECT_FALSE(PlayerPrefs::HasKey("other"));

  Log::SetCapture(true);
  // Broken text, an array, empty text and a bare null are each refused as a whole: the count is
  // set to 0, and the ids stored above must survive.
  for (const char* bad : {"{\"ba\": \"cut off", "[\"ba\", \"x\"]", "", "null"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(GTil::StoreIds(bad, &stored));
    EXPECT_EQ(stored, 0);
  }
  EXPECT_EQ(PlayerPrefs::GetString("ba"), "b1");  // nothing overwritten
  EXPECT_FALSE(Log::TakeCaptured().empty());
  Log::SetCapture(false);
}

TEST_F(Pieces, RemoteIdsAreNeverFetchedOverPlainHttp) {
  testutil::TestHttpServer server;
  ASSERT_TRUE(server.ok());
  testutil::HttpRoute r;
  r.body = R"({"ba":"from-http"})";
  // The route exists and would answer, so a request count of 0 means that nothing was sent, not
  // that the fetch failed.
  server.SetRoute("/ids.json", r);
  eng->settings().Set(GTil::kUrlSetting, server.url("/ids.json"));
  // Capture has to be on before the fader is made, or the refusal could be logged unseen.
  Log::SetCapture(true);
  ScreenFader::Create();  // starts the download when it first becomes active
  Seconds(0.5);
  const std::string log = Log::TakeCaptured();
  Log::SetCapture(false);
  EXPECT_EQ(server.requestCount("/ids.json"), 0);
  EXPECT_FALSE(PlayerPrefs::HasKey("ba"));
  EXPECT_NE(log.find("non-HTTPS"), std::string::npos) << log;
  EXPECT_TRUE(GTil::IsAllowedUrl("https://ids.example/x.json"));
  // Upper case shows that the refusal does not depend on how the scheme is written.
  EXPECT_FALSE(GTil::IsAllowedUrl("HTTP://ids.example/x.json"));
  EXPECT_FALSE(GTil::IsAllowedUrl("file:///etc/passwd"));
}

}  // namespace
