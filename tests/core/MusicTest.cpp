// The music: the generated tracks (long enough, looping without a seam, as loud as planned next to
// the effects) and the sound player's handling of them (the switch, one track playing on across a
// scene change, stepping back while a video speaks).
#include "GameFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "core/SoundManager.h"
#include "engine/Audio.h"
#include "engine/Video.h"

using namespace coretest;

namespace {

const std::string kSounds = KNIFE_BINARY_DIR "/assets/sound/";

struct Wav {
  int rate = 0;
  std::vector<float> s;  // mono, -1..1
};

// A 16-bit PCM mono WAV, walking the chunks; empty on anything else.
Wav ReadWav(const std::string& path) {
  Wav w;
  std::ifstream f(path, std::ios::binary);
  std::vector<char> all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, all.data() + at, 4);
    return v;
  };
  if (all.size() < 12 || std::memcmp(all.data(), "RIFF", 4) || std::memcmp(all.data() + 8, "WAVE", 4)) return w;
  int channels = 0, bits = 0;
  for (size_t at = 12; at + 8 <= all.size();) {
    uint32_t len = u32(at + 4);
    if (!std::memcmp(all.data() + at, "fmt ", 4) && len >= 16) {
      uint16_t ch, bps;
      std::memcpy(&ch, all.data() + at + 10, 2);
      std::memcpy(&bps, all.data() + at + 22, 2);
      channels = ch;
      bits = bps;
      w.rate = int(u32(at + 12));
    } else if (!std::memcmp(all.data() + at, "data", 4) && channels == 1 && bits == 16) {
      size_t n = std::min<size_t>(len, all.size() - at - 8) / 2;
      w.s.resize(n);
      for (size_t i = 0; i < n; ++i) {
        int16_t v;
        std::memcpy(&v, all.data() + at + 8 + 2 * i, 2);
        w.s[i] = float(v) / 32768.f;
      }
    }
    at += 8 + len + (len & 1);
  }
  return w;
}

double Db(double rms) { return 20 * std::log10(std::max(rms, 1e-9)); }

double Rms(const std::vector<float>& s, size_t from, size_t n) {
  double sum = 0;
  for (size_t i = from; i < from + n && i < s.size(); ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(std::max<size_t>(1, n)));
}

// The loudest 400 ms of a clip: how loud an effect is while it sounds (a whole-clip figure would
// count the silence after a short hit).
double LoudestRms(const std::vector<float>& s, int rate) {
  size_t win = size_t(rate * 0.4);
  if (s.size() <= win) return Rms(s, 0, s.size());
  double sum = 0, best = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    sum += double(s[i]) * s[i];
    if (i >= win) sum -= double(s[i - win]) * s[i - win];
    if (i + 1 >= win) best = std::max(best, sum);
  }
  return std::sqrt(best / double(win));
}

const char* kTracks[] = {"music_home", "music_stage", "music_boss"};

}  // namespace

TEST(MusicTracks, LoopForAMinuteOrMoreWithoutASeamAndSitUnderTheEffects) {
  // The effects' level while they sound: the median of their loudest 400 ms.
  std::vector<double> effects;
  for (const auto& e : std::filesystem::directory_iterator(kSounds)) {
    std::string name = e.path().stem().string();
    if (e.path().extension() != ".wav" || name.rfind("music_", 0) == 0) continue;
    Wav w = ReadWav(e.path().string());
    ASSERT_FALSE(w.s.empty()) << name;
    effects.push_back(Db(LoudestRms(w.s, w.rate)));
  }
  ASSERT_GE(effects.size(), 10u);
  std::sort(effects.begin(), effects.end());
  const double effectsDb = effects[effects.size() / 2];
  const double volumeDb = Db(SoundManager::kMusicVolume);
  std::printf("effects (median of the loudest 400 ms of %zu clips): %.1f dBFS\n", effects.size(), effectsDb);

  for (const char* name : kTracks) {
    SCOPED_TRACE(name);
    Wav w = ReadWav(kSounds + name + ".wav");
    ASSERT_EQ(w.rate, 44100);
    const size_t n = w.s.size();
    const double seconds = double(n) / w.rate;
    EXPECT_GE(seconds, 60.0);

    // The seam: from the last sample back to the first is a step like any other in the track,
    // and the music neither fades out before it nor in after it.
    std::vector<float> steps(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) steps[i] = std::fabs(w.s[i + 1] - w.s[i]);
    std::vector<float> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() * 999 / 1000), sorted.end());
    const float p999 = sorted[sorted.size() * 999 / 1000];
    const float seam = std::fabs(w.s.front() - w.s.back());
    EXPECT_LE(seam, p999);
    const double whole = Rms(w.s, 0, n);
    const size_t edge = size_t(w.rate * 0.5);
    EXPECT_GT(Db(Rms(w.s, n - edge, edge)), Db(whole) - 9) << "the end fades out";
    EXPECT_GT(Db(Rms(w.s, 0, edge)), Db(whole) - 9) << "the start fades in";

    // Level: as played (file level plus the music's volume), well under the effects, well above
    // silence.
    const double played = Db(whole) + volumeDb;
    EXPECT_LT(played, effectsDb - 6);
    EXPECT_GT(played, effectsDb - 18);
    std::printf("%s: %.2f s, loops from %.2f s back to 0.00 s, seam step %.4f (99.9th step %.4f), "
                "RMS %.1f dBFS in the file, %.1f dBFS as played\n",
                name, seconds, seconds, seam, p999, Db(whole), played);
  }
}

class MusicTest : public GameTest {
 protected:
  // The music voice on the sound player's music source, or null.
  const engine::VoiceInfo* Music() {
    voices_ = eng->audio().voices();
    for (const auto& v : voices_)
      if (v.loop && v.clip.rfind("sound/music_", 0) == 0) return &v;
    return nullptr;
  }
  std::vector<engine::VoiceInfo> voices_;
};

TEST_F(MusicTest, TheSwitchStopsAndRestartsTheTrackAndTheNextStageKeepsItGoing) {
  LevelData::SetDefault(Levels(Tpl("W", 1, Turning(60))));
  LoadGame();
  ASSERT_NE(Music(), nullptr);
  EXPECT_EQ(Music()->clip, "sound/music_stage");
  eng->RunSeconds(1);
  const float before = Music()->time;
  // The next plain stage: the same track plays on, it does not start over.
  ClearStage();
  ASSERT_TRUE(RunUntil([&] { return circle() && GameManager::Stage() == 2; }, 3));
  ASSERT_NE(Music(), nullptr);
  EXPECT_GT(Music()->time, before);

  GameManager::SetMusic(false);
  SoundManager::instance->RefreshMusic();
  eng->RunFrames(1);
  EXPECT_EQ(Music(), nullptr);
  // Effects still play with the music off.
  SoundManager::instance->PlaybtnSfx();
  eng->RunFrames(1);
  bool click = false;
  for (const auto& v : eng->audio().voices()) click |= v.clip == "sound/button_click";
  EXPECT_TRUE(click);
  GameManager::SetMusic(true);
  SoundManager::instance->RefreshMusic();
  eng->RunFrames(1);
  ASSERT_NE(Music(), nullptr);
  EXPECT_EQ(Music()->clip, "sound/music_stage");
}

TEST_F(MusicTest, AVideoWithSoundDucksTheMusicAndAMutedOneDoesNot) {
  LevelData::SetDefault(Levels(Tpl("W", 5, Turning(60))));
  LoadGame();
  SoundManager* sm = SoundManager::instance;
  ASSERT_NE(sm, nullptr);
  engine::AudioSource* music = sm->musicSource.get();
  ASSERT_NE(music, nullptr);
  eng->RunSeconds(0.5);
  EXPECT_FLOAT_EQ(music->volume, SoundManager::kMusicVolume);

  engine::GameObject* screen = engine::GameObject::Create("video");
  auto* src = screen->AddComponent<engine::AudioSource>();
  auto* player = screen->AddComponent<engine::VideoPlayer>();
  player->url = KNIFE_BINARY_DIR "/assets/promo/spin_hero.mp4";  // has a sound track
  player->audioSource = src;
  player->isLooping = true;
  struct Case {
    bool muted;
    float share;
  } cases[] = {{false, SoundManager::kDuckedShare}, {true, 1.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.muted ? "muted video" : "video with sound");
    src->mute = c.muted;
    player->Play();
    ASSERT_TRUE(player->isPlaying());
    eng->RunSeconds(SoundManager::kDuckSeconds + 0.1);
    EXPECT_NEAR(music->volume, SoundManager::kMusicVolume * c.share, 1e-4);
    EXPECT_TRUE(music->isPlaying()) << "ducked, not stopped";
    player->Stop();
    eng->RunSeconds(SoundManager::kDuckSeconds + 0.1);
    EXPECT_FLOAT_EQ(music->volume, SoundManager::kMusicVolume);
  }
}
