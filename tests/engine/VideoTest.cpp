// Video decoding with FFmpeg and the player component: frame times, looping, sound, bad files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Audio.h"
#include "engine/AudioClip.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "engine/Video.h"
#include "engine/VideoLibrary.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/RunAlone.h"

namespace {

const std::string kClip = KNIFE_BINARY_DIR "/assets/promo/spin_hero.mp4";   // 2 s, 30 fps, H.264 + AAC
const std::string kClip2 = KNIFE_BINARY_DIR "/assets/promo/boss_rush.mp4";  // 1.6 s, 25 fps, MPEG-4

TEST(VideoDecoderTest, DecodesEveryFrameAtItsTimeAndRewinds) {
  for (auto [path, frames, fps] : {std::tuple{kClip, 60, 30.0}, std::tuple{kClip2, 40, 25.0}}) {
    SCOPED_TRACE(path);
    engine::VideoDecoder d;
    ASSERT_TRUE(d.Open(path));
    EXPECT_EQ(d.width(), 240);
    EXPECT_EQ(d.height(), 240);
    EXPECT_TRUE(d.hasAudio());
    std::vector<uint8_t> rgba, first;
    double t = 0, last = -1;
    int n = 0;
    while (d.Decode(rgba, t)) {
      if (n == 0) first = rgba;
      EXPECT_NEAR(t, n / fps, 0.002);
      EXPECT_GT(t, last);
      last = t;
      ++n;
    }
    // MPEG-4 Part 2 may code an unchanged last frame as "not coded", which decodes to nothing.
    EXPECT_GE(n, frames - 1);
    EXPECT_LE(n, frames);
    EXPECT_EQ(rgba.size(), 240u * 240 * 4);
    ASSERT_TRUE(d.Rewind());
    ASSERT_TRUE(d.Decode(rgba, t));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(rgba, first);
    auto sound = engine::VideoDecoder::DecodeAudio(path);
    EXPECT_NEAR(sound.size() / 44100.0, frames / fps, 0.1);
  }
}

TEST(VideoDecoderTest, FilesThatAreNoVideoAreRefused) {
  const std::string dir = testutil::FreshDir("video");
  std::string junk(4096, '\0');
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) & 0xff);
  std::string mp4 = engine::FileUtil::ReadText(kClip).value_or("");
  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : {Case{"junk", junk}, Case{"html", "<html>404 Not Found</html>"}, Case{"empty", ""},
                        Case{"png", engine::FileUtil::ReadText(KNIFE_BINARY_DIR "/assets/promo/knife_master.png").value_or("")},
                        Case{"cut mp4", mp4.substr(0, mp4.size() / 3)}}) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/clip.mp4";
    ASSERT_TRUE(engine::FileUtil::WriteText(path, c.bytes));
    engine::VideoDecoder d;
    std::vector<uint8_t> rgba;
    double t = 0;
    int frames = 0;
    if (d.Open(path))
      while (d.Decode(rgba, t) && frames < 1000) ++frames;
    // A cut file may give its first frames; nothing else gives any.
    if (std::string(c.name) != "cut mp4") {
      EXPECT_EQ(frames, 0);
    }
    EXPECT_LT(frames, 60);
  }
  engine::VideoDecoder missing;
  EXPECT_FALSE(missing.Open(dir + "/none.mp4"));
  std::filesystem::remove_all(dir);
}

class VideoPlayerTest : public testutil::EngineTest {};

TEST_F(VideoPlayerTest, ShowsFramesOnTheClipsClockLoopsAndPlaysItsSound) {
  engine::GameObject* go = engine::GameObject::Create("video");
  auto* src = go->AddComponent<engine::AudioSource>();
  auto* p = go->AddComponent<engine::VideoPlayer>();
  p->audioSource = src;
  p->url = kClip;
  p->Play();
  EXPECT_TRUE(p->isPlaying());
  EXPECT_FALSE(p->texture());  // the first frame comes with the next frame of the game
  eng->Step();
  ASSERT_TRUE(p->texture());
  EXPECT_EQ(p->texture()->width(), 240);
  EXPECT_EQ(p->framesShown(), 1);
  ASSERT_TRUE(src->clip);
  EXPECT_TRUE(src->loop);
  EXPECT_TRUE(src->isPlaying());
  // A second of game time at 60 Hz shows the clip's 30 frames of that second, not 60.
  for (int i = 0; i < 60; ++i) eng->Step();
  EXPECT_NEAR(p->framesShown(), 31, 1);
  // Past its end it starts over and keeps going.
  for (int i = 0; i < 90; ++i) eng->Step();
  EXPECT_EQ(p->loops(), 1);
  EXPECT_TRUE(p->isPlaying());
  EXPECT_LT(p->time(), 1.0);
  EXPECT_NEAR(p->framesShown(), 76, 2);
  p->Stop();
  EXPECT_FALSE(src->isPlaying());

  // Not looping: it stops at the end and keeps its last frame.
  p->isLooping = false;
  p->Play();
  for (int i = 0; i < 150; ++i) eng->Step();
  EXPECT_FALSE(p->isPlaying());
  EXPECT_TRUE(p->texture());

  // A file that is no video: stopped, no picture.
  const std::string bad = saveDir + "/bad.mp4";
  ASSERT_TRUE(engine::FileUtil::WriteText(bad, "<html>500</html>"));
  auto* q = engine::GameObject::Create("bad")->AddComponent<engine::VideoPlayer>();
  q->url = bad;
  q->Play();
  eng->Step();
  EXPECT_FALSE(q->isPlaying());
  EXPECT_FALSE(q->texture());
}

bool FfmpegMapped() { return testutil::LibraryMapped("libavformat") || testutil::LibraryMapped("libavcodec"); }

// FFmpeg's libraries cost a run that shows no video about 50 ms of start and 17 MiB: they are
// opened when a video first plays, and when they cannot be, the player stays stopped.
TEST(VideoLibraryTest, OpenedWhenAVideoFirstPlaysAndMissingOnesLeaveThePlayerStopped) {
  if (!std::getenv("KNIFE_VIDEO_ALONE")) {
    const std::string empty = testutil::FreshDir("no-ffmpeg");
    struct Case {
      const char* name;
      std::vector<std::string> env;
    };
    for (const Case& c : {Case{"the system's libraries", {"KNIFE_VIDEO_ALONE=1"}},
                          Case{"no libraries where they are looked for",
                               {"KNIFE_VIDEO_ALONE=1", "KNIFE_FFMPEG_LIB_DIR=" + empty}}}) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(testutil::RunAlone("VideoLibraryTest.*", c.env), 0);
    }
    return;
  }
  const bool available = !std::getenv("KNIFE_FFMPEG_LIB_DIR");
  ASSERT_FALSE(FfmpegMapped()) << "linked in, not opened on demand";
  engine::EngineConfig cfg;
  cfg.seed = 5;
  engine::Engine eng(cfg);
  engine::Log::SetCapture(true);
  auto* p = engine::GameObject::Create("video")->AddComponent<engine::VideoPlayer>();
  p->url = kClip;
  eng.RunFrames(30);
  engine::VideoDecoder unused;  // made and dropped without opening anything
  EXPECT_FALSE(FfmpegMapped()) << "nothing has played yet";
  EXPECT_FALSE(engine::video::Loaded());
  p->Play();
  eng.RunFrames(10);
  const std::string log = engine::Log::TakeCaptured();
  engine::Log::SetCapture(false);
  EXPECT_EQ(FfmpegMapped(), available);
  EXPECT_EQ(engine::video::Loaded(), available);
  EXPECT_EQ(p->isPlaying(), available);
  EXPECT_EQ(p->texture() != nullptr, available);
  EXPECT_EQ(p->framesShown() > 0, available);
  EXPECT_EQ(log.find("cannot be loaded") != std::string::npos, !available) << log;
  EXPECT_TRUE(engine::VideoDecoder::DecodeAudio(kClip).empty() != available);
}

}  // namespace
