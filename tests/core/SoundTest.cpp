// The sound player's switches: one-shots and the countdown loop follow "GameSound", vibration
// follows "GameVibration", and one player serves the whole run.
#include "GameFixture.h"

#include "core/SoundManager.h"
#include "engine/Audio.h"

using namespace coretest;

// The tests call the sound player directly or play a stage, then check two places: the player's
// own effects source for the countdown, and the audio engine's list of voices for one-shots.
class SoundTest : public GameTest {
 protected:
  int Voices(const std::string& clip) {
    int n = 0;
    for (const auto& v : eng->audio().voices()) n += v.clip == clip;
    return n;
  }
};

TEST_F(SoundTest, SoundOffSilencesEffectsAndTheCountdownButStopStillClears) {
  SoundManager* sm = SoundManager::Create();
  eng->RunFrames(1);
  sm->PlayTimerSound();
  EXPECT_TRUE(sm->efxSource->isPlaying());
  GameManager::SetSound(false);
  // Stopping comes after the switch is off on purpose: a stop that obeyed the switch would leave
  // the countdown running.
  sm->StopTimerSound();
  EXPECT_FALSE(sm->efxSource->isPlaying());
  EXPECT_EQ(sm->efxSource->clip, nullptr);
  sm->PlayTimerSound();
  EXPECT_FALSE(sm->efxSource->isPlaying());
  // Taken while the countdown is silent, so the click alone moves the count: by 0 with sound off,
  // by 1 with it on.
  size_t before = eng->audio().voiceCount();
  sm->PlaybtnSfx();
  EXPECT_EQ(eng->audio().voiceCount(), before);
  GameManager::SetSound(true);
  sm->PlaybtnSfx();
  EXPECT_EQ(eng->audio().voiceCount(), before + 1);
  // Switching sound off does not cut a one-shot already playing.
  GameManager::SetSound(false);
  eng->RunFrames(1);
  EXPECT_EQ(eng->audio().voiceCount(), before + 1);
}

TEST_F(SoundTest, BounceWithVibrationOffPlaysItsSoundOnly) {
  GameManager::SetVibration(false);
  LevelData::SetDefault(Levels(Tpl("W", 5, {})));
  LoadGame();
  ThrowAndSettle();
  // Read after the first knife has stuck, so only the second, which bounces off it in the still
  // target, could raise the count.
  int vib = engine::Platform::vibrateCount();
  ThrowAndSettle();
  eng->RunFrames(1);
  EXPECT_EQ(engine::Platform::vibrateCount(), vib);
  EXPECT_EQ(Voices("sound/knife_clash"), 1);
}

TEST_F(SoundTest, ASecondPlayerRemovesItselfAndTheFirstKeepsPlaying) {
  SoundManager* first = SoundManager::Create();
  eng->RunFrames(1);
  first->PlayTimerSound();
  // Held by a reference that turns false once the component is destroyed; a raw pointer would
  // dangle.
  engine::CompRef<SoundManager> copy(engine::GameObject::Create("SoundManager2")->AddComponent<SoundManager>());
  eng->RunFrames(2);
  EXPECT_EQ(SoundManager::instance, first);
  EXPECT_FALSE(copy);
  EXPECT_EQ(engine::GameObject::Find("SoundManager2"), nullptr);
  EXPECT_TRUE(first->efxSource->isPlaying());
  // It is kept across scene loads.
  LevelData::SetDefault(Levels(Tpl("W", 5, {})));
  LoadGame();
  EXPECT_EQ(SoundManager::instance, first);
}
