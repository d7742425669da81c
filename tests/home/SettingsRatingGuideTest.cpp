// The settings panel's switches and links, the GM gate, the rating panel's stars and its rule of
// when to ask, and the newcomer guide's one showing.
#include "engine/Audio.h"
#include "engine/Log.h"
#include "home/NewBieUI.h"
#include "home/RatingPanel.h"
#include "home/SettingUI.h"
#include "shell/CUtils.h"
#include "shell/GlobalConfig.h"
#include "tests/home/HomeFixture.h"

using namespace engine;

namespace {

class SettingsTest : public hometest::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    SetMode("apple");
  }
  // Uses EXPECT because GoogleTest's ASSERT macros work only in functions that return void. The
  // result can therefore be null, and a caller that uses the pointer checks it first.
  SettingUI* OpenSettings() {
    LoadHome();
    EXPECT_TRUE(Click("settingsBtn"));
    SettingUI* s = SettingUI::intance;
    EXPECT_TRUE(s && s->IsShowing());
    return s;
  }
};

TEST_F(SettingsTest, SwitchesWriteThePlayersSettings) {
  PlayerPrefs::SetInt(GameManager::kSoundKey, 2);  // anything but 1 reads as off
  SettingUI* s = OpenSettings();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->soundSelBtn->isSelected);
  // Nothing was stored for vibration, so this also shows that the switch is on by default.
  EXPECT_TRUE(s->vibrationSelBtn->isSelected);

  ASSERT_TRUE(Click("soundSelBtn"));
  EXPECT_TRUE(GameManager::Sound());
  // The stored 2 is replaced by a plain 1, and the next click writes 0, so the switch itself
  // writes only these two values.
  EXPECT_EQ(PlayerPrefs::GetInt(GameManager::kSoundKey), 1);
  ASSERT_TRUE(Click("soundSelBtn"));
  EXPECT_FALSE(GameManager::Sound());
  EXPECT_EQ(PlayerPrefs::GetInt(GameManager::kSoundKey), 0);

  // Turning vibration back on gives one buzz so the player feels it; turning it off gives none.
  Platform::ResetVibrateCount();
  ASSERT_TRUE(Click("vibrationSelBtn"));
  EXPECT_FALSE(GameManager::Vibration());
  EXPECT_EQ(Platform::vibrateCount(), 0);
  ASSERT_TRUE(Click("vibrationSelBtn"));
  EXPECT_TRUE(GameManager::Vibration());
  EXPECT_EQ(Platform::vibrateCount(), 1);

  // The switch shows its state; SetSelect shows it without running the action.
  EXPECT_TRUE(s->vibrationSelBtn->m_SelectedObj->activeSelf());
  EXPECT_FALSE(s->vibrationSelBtn->m_UnSelectedObj->activeSelf());
  // SetSelect changes only the picture, so the switch now shows off while the vibration setting
  // stays on. Only a click keeps the two together.
  s->vibrationSelBtn->SetSelect(false);
  EXPECT_FALSE(s->vibrationSelBtn->m_SelectedObj->activeSelf());
  EXPECT_TRUE(GameManager::Vibration());

  ASSERT_TRUE(Click("CloseBtn"));
  EXPECT_FALSE(s->IsShowing());
  EXPECT_FALSE(s->bg->activeSelf());
}

TEST_F(SettingsTest, TheMusicSwitchStopsAndRestartsTheHomeTuneAndLeavesTheEffectsOn) {
  // Looks for a looping voice with the home tune's clip. The loop test keeps a one-shot effect
  // from counting, and the voices are read again on each call, so the same lambda works before and
  // after a switch.
  auto tune = [] {
    for (const auto& v : Engine::current().audio().voices())
      if (v.loop && v.clip == "sound/music_home") return true;
    return false;
  };
  SettingUI* s = OpenSettings();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->musicSelBtn->isSelected);
  EXPECT_TRUE(tune());
  ASSERT_TRUE(Click("musicSelBtn"));
  EXPECT_FALSE(GameManager::Music());
  EXPECT_EQ(PlayerPrefs::GetInt(GameManager::kMusicKey), 0);
  EXPECT_FALSE(tune());
  EXPECT_TRUE(GameManager::Sound()) << "the effects have a switch of their own";
  ASSERT_TRUE(Click("musicSelBtn"));
  EXPECT_TRUE(GameManager::Music());
  EXPECT_TRUE(tune());
}

TEST_F(SettingsTest, LinksAndContactMailComeFromTheBuildSettings) {
  OpenSettings();
  ASSERT_TRUE(Click("policyBtn"));
  // Opened links are appended to a list, so the last entry belongs to the click just made.
  EXPECT_EQ(CUtils::OpenedLinks().back(), GlobalConfig::policyLink());
  ASSERT_TRUE(Click("termsuseBtn"));
  EXPECT_EQ(CUtils::OpenedLinks().back(), GlobalConfig::termsUseLink());
  ASSERT_TRUE(Click("contactUsBtn"));
  auto mails = HostEvents("sendEmailWithCustomCommonInfo");
  // Exactly one request is expected. Its arguments checked here are the address, the name
  // "Zantor", the opening words for the player's text and the marker line that follows them.
  ASSERT_EQ(mails.size(), 1u);
  auto& a = mails[0]["args"];
  EXPECT_EQ(a[0], GlobalConfig::contactEmail());
  EXPECT_EQ(a[1], "Zantor");
  EXPECT_EQ(a[3], "My problem / suggestion is: ");
  EXPECT_EQ(a[4], "Please don't delete the important info below!--");
  // The host composes the mail with its own device lines after the player's text.
  auto composed = HostEvents("composedEmail");
  ASSERT_EQ(composed.size(), 1u);
  EXPECT_EQ(composed[0]["args"][0], GlobalConfig::contactEmail());
  const std::string body = composed[0]["args"][2];
  // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
  EXPECT_EQ(body.rfind("My problem / suggestion is: ", 0), 0u);
  // The newline in the searched text requires the device lines to follow the marker directly.
  EXPECT_NE(body.find("Please don't delete the important info below!--\nDevice: "), std::string::npos);
}

TEST_F(SettingsTest, GmSectionOnlyInDeveloperBuildsWithTheSettingOn) {
  // Set before the home screen loads, so the panel already finds the setting on when it starts.
  eng->settings().Set("developer.panels", "true");
  SettingUI* s = OpenSettings();
  ASSERT_NE(s, nullptr);
#ifdef KNIFE_DEVELOPER_BUILD
  ASSERT_TRUE(s->gmPartObj);
  EXPECT_FALSE(s->gmPartObj->activeSelf());  // hidden whenever the panel starts
  ASSERT_TRUE(Click("gmBtn"));
  EXPECT_TRUE(s->gmPartObj->activeSelf());
  // The setting is read again on each ShowGmPart, not just at start. The part is open at this
  // point, so it is hidden by hand first; otherwise its old state would hide whether the call was
  // refused.
  eng->settings().Set("developer.panels", "false");
  s->gmPartObj->SetActive(false);
  s->ShowGmPart();
  EXPECT_FALSE(s->gmPartObj->activeSelf());
#else
  // A release build has no way to it, whatever the settings say.
  EXPECT_FALSE(SettingUI::GmPanelAllowed());
  EXPECT_FALSE(s->gmPartObj);
  EXPECT_FALSE(Visible("gmBtn"));
  s->ShowGmPart();
  EXPECT_FALSE(PropCtrl::s_IsGmModel);
#endif
}

// ---------------------------------------------------------------------------------------------

class RatingTest : public hometest::HomeTest {
 protected:
  // Runs two frames after showing the panel, so that it has started before a test reads its stars
  // or clicks on it.
  RatingPanel* Show() {
    RatingPanel* r = RatingPanel::ShowOnTopBar();
    eng->RunFrames(2);
    return r;
  }
  // Counts the active star objects themselves, independently of the Grade field, so a test can
  // check that the picture and the number agree.
  int LitStars(RatingPanel* r) {
    int n = 0;
    for (auto& s : r->starChanging->Stars) n += s->activeSelf() ? 1 : 0;
    return n;
  }
};

TEST_F(RatingTest, AskedUntilAFinalGradeAndOncePerRewardDay) {
  struct Case {
    int grade, shownToday;
    bool ask;
  };
  // Grades 1, 2 and 5 are final and end the asking. Grade 0, meaning none given yet, and grades 3
  // and 4 allow another request, but only while the day's count is 0.
  const Case cases[] = {{0, 0, true}, {3, 0, true}, {4, 0, true}, {4, 1, false}, {0, 1, false},
                        {1, 0, false}, {2, 0, false}, {5, 0, false}};
  for (const Case& c : cases) {
    PlayerPrefs::SetInt(RatingPanel::kGradeKey, c.grade);
    PropCtrl::s_RatingShowCount = c.shownToday;
    // Asked with 0 and with 99 to show that the argument has no influence on the answer in these
    // cases.
    EXPECT_EQ(RatingPanel::IsShouldShowPanel(0), c.ask) << "grade " << c.grade << " shown " << c.shownToday;
    EXPECT_EQ(RatingPanel::IsShouldShowPanel(99), c.ask);
  }
  // The count is static and outlives the test, so it is put back for whichever test runs next in
  // the same process.
  PropCtrl::s_RatingShowCount = 0;
}

TEST_F(RatingTest, StarsLightUpToTheTouchedOneAndAReShownPanelStartsEmpty) {
  SetMode("money");
  LoadHome();
  RatingPanel* r = Show();
  EXPECT_EQ(LitStars(r), 0);
  // OK stays disabled until a star is touched, so an empty grade cannot be confirmed.
  EXPECT_FALSE(r->OKBtn->interactable);
  ASSERT_TRUE(Click("star3"));
  EXPECT_EQ(LitStars(r), 3);
  EXPECT_EQ(r->starChanging->Grade, 3);
  EXPECT_TRUE(r->OKBtn->interactable);

  ASSERT_TRUE(Click("CloseBtn"));
  EXPECT_FALSE(r->gameObject()->activeSelf());
  // The same pointer comes back: closing only hides the panel, which is why its stars and grade
  // have to be cleared when it is shown again.
  EXPECT_EQ(Show(), r);  // the bar keeps its one panel
  EXPECT_EQ(LitStars(r), 0);
  EXPECT_FALSE(r->OKBtn->interactable);

  // A grade outside 1..5 is logged and still applied.
  Log::SetCapture(true);
  // Grade 7 has no star of its own; it lights all five and leaves a line in the log, which is
  // captured here only around this call.
  r->starChanging->ChangeStar(7);
  EXPECT_NE(Log::TakeCaptured().find("outside 1..5"), std::string::npos);
  Log::SetCapture(false);
  EXPECT_EQ(LitStars(r), 5);
}

TEST_F(RatingTest, ConfirmStoresTheGradeAndOpensTheStoreForFiveStarsOrMoneyFreeMode) {
  struct Case {
    const char* mode;
    int grade;
    bool store;
  };
  // In money mode only five stars lead to the store, while four are just stored. In money-free
  // mode the grade makes no difference, which the low grade 2 shows.
  const Case cases[] = {{"money", 4, false}, {"money", 5, true}, {"apple", 2, true}, {"apple", 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " grade " + std::to_string(c.grade));
    MakeEngine(Backend::None, 540, 960);
    SetMode(c.mode);
    LoadHome();
    RatingPanel* r = Show();
    ASSERT_TRUE(Click("star" + std::to_string(c.grade)));
    // Counted just before the click, so the check measures only what OK adds: one link when the
    // store opens, none otherwise.
    size_t links = CUtils::OpenedLinks().size();
    ASSERT_TRUE(Click("OKBtn"));
    EXPECT_EQ(PlayerPrefs::GetInt(RatingPanel::kGradeKey), c.grade);
    EXPECT_FALSE(r->gameObject()->activeSelf());
    EXPECT_EQ(CUtils::OpenedLinks().size(), links + (c.store ? 1 : 0));
    if (c.store) {
      EXPECT_EQ(CUtils::OpenedLinks().back(), RatingPanel::URL());
    }
  }
  EXPECT_NE(RatingPanel::URL().find("com.zantor.game.gp"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------

class GuideTest : public hometest::HomeTest {};

TEST_F(GuideTest, ShownOnceOnTheFirstMoneyModeStartAndScaledOnWideScreens) {
  SetMode("money");
  LoadHome();
  ASSERT_NE(NewBieUI::s_Instance, nullptr);
  EXPECT_TRUE(NewBieUI::s_Instance->IsShow());
  // The default of 1 tells a key that was never written from the 0 stored once the guide has been
  // shown.
  EXPECT_EQ(PlayerPrefs::GetInt(NewBieUI::kShowKey, 1), 0);
  // 540/960 = 0.5625, a phone shape, so the content keeps its full size.
  EXPECT_FLOAT_EQ(NewBieUI::s_Instance->scalePart->transform().localScale().x, 1.0f);  // 540 x 960
  ASSERT_TRUE(Click("CloseBtn"));
  EXPECT_FALSE(NewBieUI::s_Instance->IsShow());

  // The next home showing does not open it by itself; the help button still does.
  eng->scenes().LoadSceneNow("HomeScene");
  eng->RunFrames(3);
  // s_Instance is read again instead of being kept in a local, because loading the scene replaces
  // the home screen and its guide.
  EXPECT_FALSE(NewBieUI::s_Instance->IsShow());
  ASSERT_TRUE(Click("helpBtn"));
  EXPECT_TRUE(NewBieUI::s_Instance->IsShow());

  // A 3:4 screen (0.75) shows the content at 0.8.
  MakeEngine(Backend::None, 720, 960);
  SetMode("money");
  LoadHome();
  EXPECT_FLOAT_EQ(NewBieUI::s_Instance->scalePart->transform().localScale().x, 0.8f);
}

TEST_F(GuideTest, NeverShownByItselfInMoneyFreeMode) {
  SetMode("apple");
  LoadHome();
  ASSERT_NE(NewBieUI::s_Instance, nullptr);
  EXPECT_FALSE(NewBieUI::s_Instance->IsShow());
  // The key still reads as its default 1, so a start in money-free mode does not use up the
  // guide's one showing.
  EXPECT_EQ(PlayerPrefs::GetInt(NewBieUI::kShowKey, 1), 1);
}

}  // namespace
