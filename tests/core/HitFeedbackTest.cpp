// The weight of a hit: a clash shakes the picture, flashes the knife red and holds the picture for
// a few frames; a stuck knife squashes the target; a boss has its own hit sound, splinters and
// flash. None of it may change what the game does: the last test plays the same taps with and
// without it and compares everything the player could see, frame by frame.
#include "GameFixture.h"

#include "core/HitFeedback.h"
#include "engine/Audio.h"
#include "engine/Render.h"
#include "engine/Sprite.h"

using namespace coretest;
using engine::Vec2;

namespace {

// A target with one knife already in it at the bottom (angle 90), in front of the thrower; still
// unless it is given a speed.
CircleTemplate KnifeInFront(int knives = 5, float degPerSec = 0) {
  LevelVariation lv = Layout();
  lv.KnifeAngles = {90};
  return Tpl("W", knives, degPerSec ? Turning(degPerSec) : std::vector<RotationVariation>{}, lv);
}

bool Near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f; }

}  // namespace

class HitFeedbackTest : public GameTest {
 protected:
  int Voices(const std::string& clip) {
    int n = 0;
    for (const auto& v : eng->audio().voices()) n += v.clip == clip;
    return n;
  }
  // Effects are made at the top of the scene.
  int Objects(const std::string& name) {
    int n = 0;
    for (engine::GameObject* o : eng->world().roots()) n += o->name() == name;
    return n;
  }
};

TEST_F(HitFeedbackTest, AClashShakesFlashesRedAndHoldsThePictureThenAllSettles) {
  LevelData::SetDefault(Levels(KnifeInFront()));
  LoadGame();
  engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  const Vec2 camPos = cam->transform().position();
  ASSERT_TRUE(WaitForKnife());
  engine::CompRef<Knife> knife(readyKnife());
  engine::InputScript::TapCenter(*eng);
  ASSERT_TRUE(RunUntil([&] { return knife && knife->isHitted; }, 2));
  ASSERT_EQ(circle()->hitCount(), 0) << "the knife stuck instead of clashing";

  // In the frame of the clash: the picture is shaken, the knife glows red, the hold has begun.
  EXPECT_FALSE(Near(cam->drawOffset, {0, 0}));
  EXPECT_TRUE(Near(cam->transform().position(), camPos)) << "the shake must move only the picture";
  engine::Color f = knife->spriteRenderer->flash;
  EXPECT_GT(f.a, 0.5f);
  EXPECT_GT(f.r, 0.9f);
  EXPECT_LT(f.g, 0.3f);
  int held = 0;
  for (int i = 0; i < 10; ++i) {
    eng->RunFrames(1);
    held += eng->renderer().holding();
  }
  EXPECT_EQ(held, HitFeedback::kClashHoldFrames);

  // Everything is back at rest once the effects have run out, while the knife still falls.
  eng->RunSeconds(0.3);
  EXPECT_TRUE(Near(cam->drawOffset, {0, 0}));
  ASSERT_TRUE(knife);
  EXPECT_EQ(knife->spriteRenderer->flash.a, 0.f);
  EXPECT_FALSE(eng->renderer().holding());
}

TEST_F(HitFeedbackTest, AStuckKnifeSquashesTheDrawnTargetOnlyAndItSpringsBack) {
  LevelData::SetDefault(Levels(Tpl("W", 5, Turning(60))));
  LoadGame();
  engine::SpriteRenderer* wood = circle()->spriteRenderer.get();
  ASSERT_NE(wood, nullptr);
  ASSERT_TRUE(WaitForKnife());
  eng->RunSeconds(0.4);  // past the target's entrance
  const Vec2 scale = circle()->transform().localScale();
  Tap();
  ASSERT_TRUE(RunUntil([&] { return circle()->hitCount() == 1; }, 2));
  EXPECT_LT(wood->drawScale.y, 1.f);
  EXPECT_GT(wood->drawScale.x, 1.f);
  EXPECT_TRUE(Near(circle()->transform().localScale(), scale)) << "the body and its collider keep their size";
  EXPECT_EQ(wood->flash.a, 0.f) << "a plain target does not flash";
  eng->RunSeconds(HitFeedback::kSquashSeconds + 0.05);
  EXPECT_TRUE(Near(wood->drawScale, {1, 1}));
}

TEST_F(HitFeedbackTest, ABossHasItsOwnHitSoundSplintersAndFlash) {
  // The same template on a plain stage and, as a boss, on stage 5; the boss look plays the boss's
  // hit sound.
  CircleTemplate normal = Tpl("W", 5, Turning(60));
  auto data = Levels(normal);
  data->newBossTemplates[0].woodHitSfx = "sound/boss_hit";
  struct Case {
    int stage;
    const char* sound;
    const char* splinters;
    bool flashes;
  } cases[] = {{4, "sound/wood_hit", "hitParticle", false}, {5, "sound/boss_hit", "bossHitParticle", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    Relaunch();
    LevelData::SetDefault(data);
    LoadGame(c.stage);
    ASSERT_TRUE(RunUntil([&] { return circle() && !gm()->inBossTransition(); }, 6));
    ASSERT_EQ(circle()->isBoss, c.stage == 5);
    ThrowAndSettle();
    eng->RunFrames(1);
    EXPECT_EQ(Voices(c.sound), 1);
    EXPECT_EQ(Objects(c.splinters), 1);
    EXPECT_EQ(circle()->spriteRenderer->flash.a > 0.3f, c.flashes);
  }
}

// What a player sees, frame by frame (the session digest), after the same taps on the same seed.
struct Seen {
  uint64_t digest = 0;
  int clashes = 0, bossHits = 0, stage = 0, score = 0;
};

class HitFeedbackReplayTest : public HitFeedbackTest {
 protected:
  Seen Play(bool feedback) {
    Relaunch();
    HitFeedback::s_Enabled = feedback;
    auto data = Levels(KnifeInFront(4, 200));
    data->newBossTemplates[0].woodHitSfx = "sound/boss_hit";
    LevelData::SetDefault(data);
    eng->digest().Enable(true);
    LoadGame(4);
    Seen s;
    int lastLives = gm()->GetGameLife();
    // Blind taps at a steady beat: some land, some clash, the boss stage comes up.
    for (int beat = 0; beat < 60 && !GameManager::isGameOver; ++beat) {
      engine::InputScript::TapCenter(*eng);
      eng->RunSeconds(0.45);
      if (gm()->GetGameLife() < lastLives) ++s.clashes;
      lastLives = gm()->GetGameLife();
      if (circle() && circle()->isBoss) s.bossHits = std::max(s.bossHits, circle()->hitCount());
    }
    eng->RunSeconds(1);
    s.digest = eng->digest().value();
    s.stage = GameManager::Stage();
    s.score = GameManager::score();
    return s;
  }
};

TEST_F(HitFeedbackReplayTest, TheSameTapsGiveTheSameGameWithAndWithoutTheFeedback) {
  Seen plain = Play(false);
  Seen felt = Play(true);
  std::printf("clashes %d, boss hits %d, stage %d, score %d\n", felt.clashes, felt.bossHits, felt.stage, felt.score);
  // The run must have had the moments the feedback is for, or the comparison proves nothing.
  EXPECT_GT(felt.clashes, 0);
  EXPECT_GT(felt.bossHits, 0);
  EXPECT_EQ(felt.clashes, plain.clashes);
  EXPECT_EQ(felt.stage, plain.stage);
  EXPECT_EQ(felt.score, plain.score);
  EXPECT_EQ(engine::SessionDigest::Hex(felt.digest), engine::SessionDigest::Hex(plain.digest));
}
