// Each scene plays its own track, and only with the music switch on; the home tune runs on into the
// lucky draw; a full-screen ad lowers the music while it covers the game.
#include "ads/AdsHelper.h"
#include "ads/AdsManager.h"
#include "core/SoundManager.h"
#include "engine/Audio.h"
#include "rewards/PropCtrl.h"
#include "tests/e2e/AppFixture.h"

using namespace engine;
using CommonCode::AdsManager;

namespace {

class MusicRun : public e2e::AppTest {
 protected:
  // The clip of the looping music voice, or "" when none plays.
  std::string Track() {
    for (const auto& v : eng->audio().voices())
      if (v.loop && v.clip.rfind("sound/music_", 0) == 0) return v.clip;
    return "";
  }
  float TrackTime() {
    for (const auto& v : eng->audio().voices())
      if (v.loop && v.clip.rfind("sound/music_", 0) == 0) return v.time;
    return -1;
  }
  void Open(const std::string& scene, int startStage = 1) {
    PropCtrl::s_StartLevel = startStage;
    ASSERT_TRUE(eng->scenes().LoadSceneNow(scene));
    eng->RunFrames(3);
  }
};

TEST_F(MusicRun, EachScenePlaysItsTrackOnlyWithTheMusicSwitchOn) {
  struct Step {
    const char* scene;
    int stage;
    const char* track;
  } steps[] = {{"HomeScene", 1, "sound/music_home"},
               {"LuckyDrawScene", 1, "sound/music_home"},
               {"GameScene", 1, "sound/music_stage"},
               {"GameScene", 5, "sound/music_boss"},
               {"HomeScene", 1, "sound/music_home"}};
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "music on" : "music off");
    Launch("money");
    GameManager::SetMusic(on);
    for (const Step& s : steps) {
      SCOPED_TRACE(std::string(s.scene) + " at stage " + std::to_string(s.stage));
      float before = TrackTime();
      std::string was = Track();
      Open(s.scene, s.stage);
      EXPECT_EQ(Track(), on ? s.track : "");
      // Home to the lucky draw: the same tune goes on rather than starting again.
      if (on && was == s.track) {
        EXPECT_GT(TrackTime(), before);
      }
    }
    TearDown();
  }
}

TEST_F(MusicRun, AFullScreenAdDucksTheMusicUntilItCloses) {
  Launch("money");
  GameManager::SetMusic(true);
  Open("GameScene");
  AudioSource* music = SoundManager::instance ? SoundManager::instance->musicSource.get() : nullptr;
  ASSERT_NE(music, nullptr);
  ASSERT_EQ(Track(), "sound/music_stage");
  const std::string id = AdsHelper::ADMOB_REWARDVIDEO_ID();
  ASSERT_TRUE(WaitFor([&] { return AdsManager::instance() && AdsManager::instance()->isRewardedVideoValid(id); }, 10));
  EXPECT_FLOAT_EQ(music->volume, SoundManager::kMusicVolume);
  AdsManager::instance()->rewardedVideo(id, [] {}, [] {});
  host::MaxSdkHost* sdk = host::MaxSdkHost::Current();
  ASSERT_NE(sdk, nullptr);
  ASSERT_TRUE(WaitFor([&] { return sdk->showing() != host::MaxSdkHost::Kind::None; }, 2));
  eng->RunSeconds(SoundManager::kDuckSeconds + 0.1);
  EXPECT_NEAR(music->volume, SoundManager::kMusicVolume * SoundManager::kDuckedShare, 1e-4);
  EXPECT_EQ(Track(), "sound/music_stage") << "ducked, not stopped";
  sdk->CloseAd();
  ASSERT_TRUE(WaitFor([&] { return eng->hasFocus(); }, 2));
  eng->RunSeconds(SoundManager::kDuckSeconds + 0.1);
  EXPECT_FLOAT_EQ(music->volume, SoundManager::kMusicVolume);
}

}  // namespace
