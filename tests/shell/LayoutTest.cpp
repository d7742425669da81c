// The shell's panels fit every screen from a 9:19.5 phone to a 3:4 tablet: each label and button
// lies wholly on screen. With KNIFE_SHOT_DIR set, each layout is also written as a picture.
#include <cstdlib>
#include <filesystem>

#include "cashout/BrivoSDK.h"
#include "cashout/CompanySDKInterfacesBrivo.h"
#include "engine/Render.h"
#include "rewards/DailyRewardCtrl.h"
#include "rewards/DataMgr.h"
#include "rewards/FirstRewardUI.h"
#include "rewards/MoneyEffect.h"
#include "rewards/PropCtrl.h"
#include "shell/Widgets.h"
#include "shell/YesNoDialog.h"
#include "tests/shell/ShellFixture.h"

using namespace engine;

namespace {

// Builds the shell's panels at several screen sizes and checks that their labels and buttons stay
// inside the screen. Each case starts a drawing engine of its own size, sets up the reward data
// and lays a background, the top bar and the toast on a fresh canvas. A test then opens a panel,
// lets its animation run and hands the root to ExpectOnScreen, which walks the active objects
// below it. Shot can save the same frame as a picture.
struct ScreenCase {
  const char* name;
  int w, h;
};

class Layout : public shelltest::ShellTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  void SetUp() override {
    // The fixture's engine is replaced by one that draws, at this screen's size.
    testutil::EngineTest::SetUp();
    // The old engine has to go before the new one is made: assigning straight over it would
    // construct the second while the first is still alive.
    eng.reset();
    EngineConfig cfg;
    cfg.backend = Backend::Offscreen;
    cfg.width = GetParam().w;
    cfg.height = GetParam().h;
    cfg.seed = 42;
    cfg.saveDir = saveDir;
    eng = std::make_unique<Engine>(cfg);
    // Few frames: the software renderer draws each one, and only the poses matter here.
    eng->time().SetFixedDt(1.0 / 15);
    clock.Install();
    eng->settings().Set("brivo.latency_seconds", "0");
    // ShellTest::SetUp is not called here, so its setting, the money mode and the canvas are
    // repeated against the new engine.
    eng->settings().Set("remote_ids.url", "");
    GameMain::IsCommonUser = false;
    RegisterHosts();
    DataMgr::Init();
    PropCtrl::InitData();
    CompanySDKInterfacesBrivo::Android::Init("468", "460", 544, 1, "K", "S", false, false, "K", "S");
    for (int i = 0; i < 3; ++i) BrivoSDK::Instance()->LaunchEvent(8, nullptr);
    canvas = UI::CreateCanvas("Canvas");
    CanvasHelper::Attach(canvas);
    // Made before the bar and the toast so that it draws behind them. Stretch fits it to the
    // canvas in place of the nominal 10 x 10, and it takes no taps.
    GameObject* bg = UI::CreateElement("bg", canvas, {10, 10});
    bg->GetComponent<RectTransform>()->Stretch();
    bg->AddComponent<Image>(widgets::Art("bg/bg_home"))->raycastTarget = false;
    hud = GeneralFunction::Create(canvas);
    toast = Toast::Create(canvas);
  }

  // Every active label (its drawn text) and button of `root` lies on screen.
  void ExpectOnScreen(GameObject* root) {
    const float W = float(GetParam().w), H = float(GetParam().h);
    int checked = 0;
    root->VisitTree([&](const GameObject* o) {
      // Whatever lies under an inactive object is inactive in the hierarchy too, so nothing below
      // it needs checking.
      if (!o->activeInHierarchy()) return false;
      auto* rt = o->GetComponent<RectTransform>();
      if (!rt) return true;
      Rect r = rt->screenRect();
      if (auto* t = o->GetComponent<Text>(); t && !t->text().empty()) {
        // Preferred text sizes are in canvas units and the rect is in screen pixels, so they are
        // scaled by the canvas factor and the object's own scale before the two are compared.
        const float s = rt->canvas() ? rt->canvas()->scaleFactor() * o->transform().lossyScale().x : 1;
        // Only the width is capped by the rect; the height is not, so text that runs out of its
        // box must still be on screen. At s = 0.5, a preferred width of 300 in a rect 120 wide
        // gives min(150, 120) = 120.
        const float w = std::min(t->preferredWidth() * s, r.w), h = t->preferredHeight() * s;
        // The text is taken as centred in its rect, whatever its alignment: text 80 wide in a rect
        // 200 wide at x = 100 starts at 200 - 40 = 160.
        const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        r = {cx - w / 2, cy - h / 2, w, h};
      } else if (!o->GetComponent<Button>() || (r.w >= W && r.h >= H)) {
        return true;  // not a control, or a full-screen backdrop that takes taps
      }
      ++checked;
      // One pixel of slack on each side allows for rounding; on a screen 540 wide a right edge of
      // up to 541 passes.
      EXPECT_GE(r.x, -1) << o->name();
      EXPECT_GE(r.y, -1) << o->name();
      EXPECT_LE(r.x + r.w, W + 1) << o->name();
      EXPECT_LE(r.y + r.h, H + 1) << o->name();
      return true;
    });
    // Without this a panel that was never activated would pass, as there would be nothing to
    // check.
    EXPECT_GT(checked, 0) << root->name() << " shows nothing";
  }
  // Does nothing unless the variable is set. The case name in the file name keeps the screens from
  // overwriting each other, as in daily_tablet_3x4.png.
  void Shot(const std::string& what) {
    const char* dir = std::getenv("KNIFE_SHOT_DIR");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    eng->renderer().SaveScreenshot(std::string(dir) + "/" + what + "_" + GetParam().name + ".png");
  }
  GeneralFunction* hud = nullptr;
  Toast* toast = nullptr;
};

TEST_P(Layout, DailyPanelAndItsMoneyPage) {
  // These are statics shared by the whole process, so the test sets them itself and does not rely
  // on what ran before.
  PropCtrl::s_MaxLevelToday = 12;
  PropCtrl::s_LastMaxLevelToday = 12;
  PropCtrl::s_TodayRewardList = {};
  Seconds(0.6);
  hud->SetLife(2);
  auto* daily = DailyRewardCtrl::Create(canvas, DailyRewardCtrl::Style::Popup);
  daily->gameObject()->SetActive(true);
  daily->UpdateUI();
  toast->ShowMessage("Complete level 15 to get rewards", 3);
  Seconds(1);
  ExpectOnScreen(daily->gameObject());
  ExpectOnScreen(hud->gameObject());
  ExpectOnScreen(toast->gameObject());
  Shot("daily");

  daily->OnClickReward(0);
  Seconds(0.6);
  ASSERT_TRUE(daily->m_GetRewardPage->activeSelf());
  ExpectOnScreen(daily->m_GetRewardPage.get());
  Shot("daily_page");
  daily->OnClickGetPage();
  Seconds(1.3);
  Shot("daily_star");
}

TEST_P(Layout, GameOverCardWithTheDailyPanel) {
  Seconds(0.5);  // the service's first answers
  PropCtrl::s_MaxLevelToday = 7;
  PropCtrl::s_LastMaxLevelToday = 3;
  GameObject* view = UI::CreateElement("gameOverView", canvas, {1000, 1500}, {0, -120});
  auto* daily = DailyRewardCtrl::Create(view, DailyRewardCtrl::Style::Embedded);
  daily->GetComponent<RectTransform>()->anchoredPosition = {0, 60};
  daily->gameObject()->SetActive(true);
  daily->UpdateUI();
  Seconds(1);
  ExpectOnScreen(view);
  Shot("daily_embedded");
}

TEST_P(Layout, FirstRewardOfferAndResult) {
  // At 1/15 s a frame, half a second is 7.5 frames, so this runs 8 and ends near 0.533 s.
  Seconds(0.5);
  auto* first = FirstReward::Create(canvas);
  first->gameObject()->SetActive(true);
  Seconds(0.5);
  ExpectOnScreen(first->gameObject());
  Shot("first_reward");
  first->OnGetReward();
  Seconds(0.9);
  ExpectOnScreen(first->gameObject());
  Shot("first_reward_result");
}

TEST_P(Layout, DialogAndMoneyNotice) {
  auto* ctl = DialogController::Create(canvas);
  hud->OnShowMoneyPanel();
  ctl->ShowYesNoDialog("Quit game?", "Your progress is saved.\nSee you soon!", nullptr, nullptr);
  Seconds(0.6);
  ExpectOnScreen(ctl->gameObject());
  ExpectOnScreen(hud->superMoneyPanel.get());
  Shot("dialog");
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout,
                         ::testing::Values(ScreenCase{"phone_9x19_5", 540, 1170}, ScreenCase{"reference_9x16", 540, 960},
                                           ScreenCase{"tablet_3x4", 720, 960}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
