#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "tests/common/EngineFixture.h"

using namespace engine;

namespace {

constexpr double kStep = 1.0 / 60.0;

// A 0.5 s tone: 30 frames at 60 Hz.
std::shared_ptr<AudioClip> HalfSecondTone() {
  std::vector<int16_t> s(22050);
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(8000 * std::sin(i * 0.05));
  return AudioClip::Synthesize("tone", std::move(s), 44100);
}

AudioSource* MakeSource(const char* name, std::shared_ptr<AudioClip> clip, bool loop = false) {
  auto* src = GameObject::Create(name)->AddComponent<AudioSource>();
  src->clip = std::move(clip);
  src->loop = loop;
  return src;
}

class AudioTest : public testutil::EngineTest {};

TEST_F(AudioTest, OneShotEndsAfterItsLengthWhileALoopWrapsAround) {
  auto tone = HalfSecondTone();
  ASSERT_NEAR(tone->length(), 0.5f, 1e-6);
  auto* once = MakeSource("once", tone);
  auto* looped = MakeSource("looped", tone, /*loop=*/true);
  once->Play();
  looped->Play();
  EXPECT_TRUE(once->isPlaying());
  EXPECT_FLOAT_EQ(once->time(), 0.0f);

  eng->RunFrames(29);
  EXPECT_TRUE(once->isPlaying());
  EXPECT_NEAR(once->time(), 29 * kStep, 1e-4);

  eng->RunFrames(1);  // 30 frames = the clip's length
  EXPECT_FALSE(once->isPlaying());
  EXPECT_FLOAT_EQ(once->time(), 0.0f);
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_NEAR(looped->time(), 0.0, 1e-4);

  // Sound ignores the game's time scale, as a paused game's music keeps going.
  eng->time().SetTimeScale(0);
  eng->RunFrames(15);
  EXPECT_NEAR(looped->time(), 0.25, 1e-4);
  EXPECT_EQ(eng->audio().voiceCount(), 1u);

  looped->Stop();
  EXPECT_FALSE(looped->isPlaying());
  EXPECT_EQ(eng->audio().voiceCount(), 0u);
}

TEST_F(AudioTest, PlayStartsOverAndOneShotsOverlapUntilStopped) {
  auto tone = HalfSecondTone();
  auto* src = MakeSource("src", tone);
  src->Play();
  eng->RunFrames(20);
  src->Play();  // a restart, not a second voice
  EXPECT_EQ(eng->audio().voiceCount(), 1u);
  EXPECT_FLOAT_EQ(src->time(), 0.0f);

  src->PlayOneShot(tone, 0.5f);
  src->PlayOneShot(tone, 0.5f);
  EXPECT_EQ(eng->audio().voiceCount(), 3u);
  eng->RunFrames(10);
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(eng->audio().voiceCount(), 0u);

  // A one-shot alone keeps the source playing; the main clip's time stays 0.
  src->PlayOneShot(tone);
  eng->RunFrames(29);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_FLOAT_EQ(src->time(), 0.0f);
  eng->RunFrames(1);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioTest, PausedVoicesHoldTheirPlace) {
  auto* src = MakeSource("src", HalfSecondTone());
  src->Play();
  eng->RunFrames(10);
  src->Pause();
  eng->RunFrames(100);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 10 * kStep, 1e-4);
  // The app going to the background pauses too, and coming back does not undo the game's pause.
  eng->SetPaused(true);
  eng->SetPaused(false);
  eng->RunFrames(5);
  EXPECT_NEAR(src->time(), 10 * kStep, 1e-4);
  src->UnPause();
  eng->RunFrames(20);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioTest, VolumeCombinesWithMasterAndMuteSilencesWithoutStopping) {
  auto* src = MakeSource("src", HalfSecondTone(), true);
  src->volume = 0.5f;
  src->Play();
  EXPECT_FLOAT_EQ(src->effectiveVolume(), 0.5f);

  eng->audio().SetMasterVolume(0.5f);
  EXPECT_FLOAT_EQ(src->effectiveVolume(), 0.25f);

  src->mute = true;
  eng->RunFrames(6);
  EXPECT_FLOAT_EQ(src->effectiveVolume(), 0.0f);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 6 * kStep, 1e-4);

  src->mute = false;
  eng->audio().SetMute(true);
  EXPECT_FLOAT_EQ(src->effectiveVolume(), 0.0f);
  eng->audio().SetMute(false);
  EXPECT_FLOAT_EQ(src->effectiveVolume(), 0.25f);

  src->PlayOneShot(src->clip, 0.5f);
  auto voices = eng->audio().voices();
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_FLOAT_EQ(voices[0].volume, 0.25f);
  EXPECT_FLOAT_EQ(voices[1].volume, 0.125f);
  EXPECT_TRUE(voices[1].oneShot);
  EXPECT_EQ(voices[1].channel, -1);  // no device in a headless run

  // Out-of-range values from outside are clamped, not passed to the mixer.
  eng->audio().SetMasterVolume(7.0f);
  src->volume = NAN;
  EXPECT_FLOAT_EQ(eng->audio().masterVolume(), 1.0f);
  EXPECT_FLOAT_EQ(src->effectiveVolume(), 0.0f);
}

TEST_F(AudioTest, MissingOrBrokenClipsAreLoggedOnceAndPlayAsSilence) {
  Log::SetCapture(true);
  Log::TakeCaptured();
  auto missing = AudioClip::Load("sound/no_such_clip_here");
  std::string log = Log::TakeCaptured();
  ASSERT_NE(missing, nullptr);
  EXPECT_NE(log.find("no_such_clip_here"), std::string::npos) << log;
  EXPECT_FALSE(missing->loaded());
  EXPECT_FLOAT_EQ(missing->length(), 0.0f);
  EXPECT_EQ(AudioClip::Load("sound/no_such_clip_here"), missing);
  EXPECT_EQ(Log::TakeCaptured(), "");

  auto dir = std::filesystem::path(saveDir);
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"garbage.wav", "this is not a RIFF file at all"},
      {"truncated.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16)},
      {"garbage.ogg", "OggS but nothing after it"},
  };
  for (const auto& [file, bytes] : broken) {
    std::ofstream(dir / file, std::ios::binary) << bytes;
    auto clip = AudioClip::Load((dir / file).string());
    ASSERT_NE(clip, nullptr) << file;
    EXPECT_FALSE(clip->loaded()) << file;
    EXPECT_NE(Log::TakeCaptured().find(file), std::string::npos) << file;
  }

  auto* src = MakeSource("src", missing);
  src->Play();
  src->PlayOneShot(nullptr);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(AudioSource::PlayClipAtPoint(missing, {0, 0}), nullptr);
  eng->RunFrames(2);
  EXPECT_EQ(eng->audio().voiceCount(), 0u);
  Log::SetCapture(false);
}

TEST_F(AudioTest, SourcesEndWithTheirObjectOrWhenDisabled) {
  auto tone = HalfSecondTone();
  auto* a = MakeSource("a", tone, true);
  auto* b = MakeSource("b", tone, true);
  a->Play();
  b->Play();
  GameObject::Destroy(a->gameObject());
  b->gameObject()->SetActive(false);
  eng->RunFrames(1);
  EXPECT_EQ(eng->audio().voiceCount(), 0u);

  // Playing a disabled source is refused; re-enabling with playOnAwake starts it again.
  b->Play();
  EXPECT_FALSE(b->isPlaying());
  b->playOnAwake = true;
  b->gameObject()->SetActive(true);
  EXPECT_TRUE(b->isPlaying());
}

TEST_F(AudioTest, ClipAtPointRemovesItsObjectWhenDone) {
  auto tone = HalfSecondTone();
  AudioSource* src = AudioSource::PlayClipAtPoint(tone, {1, 2}, 0.7f);
  ASSERT_NE(src, nullptr);
  ObjRef obj = src->gameObject()->ref();
  EXPECT_TRUE(obj->persistent());
  EXPECT_FLOAT_EQ(src->effectiveVolume(), 0.7f);
  eng->RunFrames(29);
  EXPECT_TRUE(obj);
  eng->RunFrames(3);
  EXPECT_FALSE(obj);
  EXPECT_EQ(eng->audio().voiceCount(), 0u);
}

TEST(VibrationTest, EachCallIsRecorded) {
  Platform::ResetVibrateCount();
  Handheld::Vibrate();
  Platform::Vibrate(50);
  Platform::Vibrate(0);  // not a vibration
  EXPECT_EQ(Platform::vibrateCount(), 2);
  EXPECT_EQ(Platform::lastVibrateMs(), 50);
}

// With a sound device (SDL's dummy driver in tests) voices go to mixer channels, more channels
// are made when all are busy, and the game-visible state is the same as on the silent backend.
TEST(AudioDeviceTest, MixerBackendTracksTheSameStateAsTheSilentOne) {
  EngineConfig cfg;
  cfg.audio = true;
  cfg.saveDir = testutil::FreshDir("audio-device");
  {
    Engine e(cfg);
    ASSERT_TRUE(e.audio().deviceOpen());
    auto tone = HalfSecondTone();
    auto* src = MakeSource("src", tone);
    src->pitch = 1.5f;  // plays a resampled chunk; its length is 1/3 s of game time
    src->Play();
    for (int i = 0; i < 40; ++i) src->PlayOneShot(tone, 0.1f);
    auto voices = e.audio().voices();
    ASSERT_EQ(voices.size(), 41u);
    for (const auto& v : voices) EXPECT_GE(v.channel, 0);
    e.RunFrames(19);
    EXPECT_NEAR(src->time(), 19 * kStep * 1.5, 1e-4);
    e.RunFrames(11);
    EXPECT_FALSE(src->isPlaying());  // its one-shots share the pitch, so they ended too
    EXPECT_EQ(e.audio().voiceCount(), 0u);
  }
  std::filesystem::remove_all(cfg.saveDir);
}

// The build generates every file the game refers to by name.
TEST(GeneratedAssetsTest, EveryListedFileExistsAndSoundsLoad) {
  std::vector<std::string> files = {
      "item/apple.png", "item/apple_half_0.png", "item/apple_half_1.png", "item/money.png", "item/bomb.png",
      "item/freeze.png", "item/hp.png", "item/shake.png",
      "fx/hit.png", "fx/splinter.png", "fx/splash.png", "fx/bomb.png", "fx/snow.png", "fx/heart.png",
      "fx/spark.png", "fx/star.png",
      "bg/bg_normal.png", "bg/bg_boss.png", "bg/bg_frozen.png", "bg/bg_home.png",
  };
  for (const char* ui : {"apple_icon", "heart_full", "heart_empty", "knife_counter_full", "knife_counter_empty",
                         "stage_dot", "stage_dot_done", "stage_boss", "boss_banner", "button_green", "button_blue",
                         "button_orange", "button_red", "button_grey", "panel", "panel_small", "coin", "gift",
                         "settings", "shop", "home", "restart", "play", "lucky", "close", "lock", "check", "star",
                         "toast", "bar_bg", "bar_fill", "cell", "cell_selected", "video", "white", "circle"})
    files.push_back(std::string("ui/") + ui + ".png");
  for (int i = 0; i < 3; ++i) {
    files.push_back("wood/wood_" + std::to_string(i) + ".png");
    files.push_back("wood/crack_" + std::to_string(i) + ".png");
    for (int k = 0; k < 3; ++k) files.push_back("wood/piece_" + std::to_string(i) + "_" + std::to_string(k) + ".png");
  }
  for (int i = 0; i < 5; ++i) {
    files.push_back("wood/boss_" + std::to_string(i) + ".png");
    for (int k = 0; k < 3; ++k)
      files.push_back("wood/piece_boss_" + std::to_string(i) + "_" + std::to_string(k) + ".png");
  }
  for (int i = 0; i < 21; ++i) {
    files.push_back("knife/knife_" + std::to_string(i) + ".png");
    files.push_back("knife/knife_icon_" + std::to_string(i) + ".png");
  }
  const std::vector<std::string> sounds = {"throw", "wood_hit", "last_hit", "knife_clash", "apple_hit", "bomb",
                                           "freeze", "hp", "shake", "money", "countdown_tick", "boss_start",
                                           "boss_end", "button_click", "unlock", "game_over"};
  for (const auto& s : sounds) files.push_back("sound/" + s + ".wav");

  for (const auto& f : files) EXPECT_FALSE(Paths::FindAsset(f).empty()) << "missing asset " << f;

  for (const auto& s : sounds) {
    auto clip = AudioClip::Load("sound/" + s);
    EXPECT_TRUE(clip->loaded()) << s;
    EXPECT_EQ(clip->frequency(), 44100) << s;
    EXPECT_GT(clip->length(), 0.05f) << s;
    EXPECT_LT(clip->length(), 3.0f) << s;
  }
  // The continue offer loops the tick once a second, so it must be exactly one second long.
  EXPECT_EQ(AudioClip::Load("sound/countdown_tick")->samples(), 44100);
}

}  // namespace
