// Drawing: off-screen pictures of small scenes checked pixel by pixel, the art cache's fallback,
// sorting, culling, particles and animator state machines.
//
// Geometry used throughout: the off-screen target is 540 x 960 and the camera's orthographic size
// is 5, so one world unit is 960 / 10 = 96 pixels and world (0, 0) is pixel (270, 480) counted
// from the top-left. A 100 x 100 pixel texture at 100 pixels per unit is a 1 x 1 unit sprite.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Particles.h"
#include "engine/Render.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "tests/common/EngineFixture.h"

using namespace engine;

namespace {

constexpr Color32 kBg{10, 20, 30, 255};
constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kGreen{0, 255, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};

std::shared_ptr<Sprite> SolidSprite(Color c, Vec2 pivot = {0.5f, 0.5f}) {
  auto tex = Texture::Create(100, 100, c);
  return Sprite::Create(tex, Rect{0, 0, 100, 100}, pivot, 100);
}

SpriteRenderer* AddSprite(const char* name, Vec2 pos, Color c, Vec2 pivot = {0.5f, 0.5f}) {
  GameObject* g = GameObject::Create(name);
  g->transform().SetPosition(pos);
  return g->AddComponent<SpriteRenderer>(SolidSprite(c, pivot));
}

std::string Describe(Color32 c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}

// Exact colours: the scenes below only draw opaque, unscaled solid colours.
#define EXPECT_PIXEL(pic, x, y, want) EXPECT_EQ(Describe((pic).At(x, y)), Describe(want)) << "at " << (x) << "," << (y)

struct Picture {
  int w = 0, h = 0;
  std::vector<Color32> px;  // top row first, as on screen
  Color32 At(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return {};
    return px[size_t(y) * w + x];
  }
};

class RenderTest : public testutil::EngineTest {
 protected:
  Backend backend() const override { return Backend::Offscreen; }
  void SetUp() override {
    EngineTest::SetUp();
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    cam = camObj->AddComponent<Camera>();
    cam->backgroundColor = Color::RGB(kBg.r, kBg.g, kBg.b);
  }
  // The current scene as the renderer draws it.
  Picture Snapshot() {
    Renderer& r = eng->renderer();
    r.DrawFrame();
    Picture p;
    p.w = r.width();
    p.h = r.height();
    p.px.resize(size_t(p.w) * p.h);
    EXPECT_EQ(SDL_RenderReadPixels(r.sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, p.px.data(), p.w * 4), 0)
        << SDL_GetError();
    return p;
  }
  Camera* cam = nullptr;
};

Picture LoadPng(const std::string& path) {
  Picture p;
  SDL_Surface* raw = IMG_Load(path.c_str());
  EXPECT_NE(raw, nullptr) << IMG_GetError();
  if (!raw) return p;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  p.w = s->w;
  p.h = s->h;
  p.px.resize(size_t(p.w) * p.h);
  for (int y = 0; y < p.h; ++y)
    std::memcpy(&p.px[size_t(y) * p.w], static_cast<uint8_t*>(s->pixels) + y * s->pitch, size_t(p.w) * 4);
  SDL_FreeSurface(s);
  return p;
}

// ---------------------------------------------------------------- pictures

TEST_F(RenderTest, ScreenshotShowsSpritesWherePoseAndPivotPutThem) {
  // Red 1x1 at (1, 2): centre pixel (270 + 96, 480 - 192) = (366, 288), 48 px to each side.
  AddSprite("red", {1, 2}, Color::RGB(255, 0, 0));
  // Green turned 45 degrees at (-1, -2): centre (174, 672); a diamond reaching 67.9 px along the
  // axes, so 60 px to the right is inside it and (45, 45) off the centre is outside it.
  AddSprite("green", {-1, -2}, Color::RGB(0, 255, 0))->transform().SetRotation(45);
  // Blue with its pivot at its lower-left corner, mirrored: it covers world x in [-1, 0], y in
  // [0, 1], i.e. pixels x 174..270, y 384..480.
  SpriteRenderer* blue = AddSprite("blue", {0, 0}, Color::RGB(0, 0, 255), {0, 0});
  blue->flipX = true;
  blue->sortingOrder = -1;  // under the red one if they ever met
  eng->Step();

  std::string path = saveDir + "/shot.png";
  ASSERT_TRUE(eng->renderer().SaveScreenshot(path));
  Picture p = LoadPng(path);
  ASSERT_EQ(p.w, 540);
  ASSERT_EQ(p.h, 960);

  EXPECT_PIXEL(p, 366, 288, kRed);
  EXPECT_PIXEL(p, 366 + 40, 288 - 40, kRed);
  EXPECT_PIXEL(p, 366 + 56, 288, kBg);
  EXPECT_PIXEL(p, 366, 288 + 56, kBg);

  EXPECT_PIXEL(p, 174, 672, kGreen);
  EXPECT_PIXEL(p, 174 + 60, 672, kGreen);
  EXPECT_PIXEL(p, 174, 672 - 60, kGreen);
  EXPECT_PIXEL(p, 174 + 45, 672 + 45, kBg);

  EXPECT_PIXEL(p, 222, 432, kBlue);
  EXPECT_PIXEL(p, 318, 432, kBg);  // where it would be without the mirror
  EXPECT_PIXEL(p, 222, 372, kBg);  // above its top edge

  // Moving the camera moves the picture the other way.
  cam->transform().SetPosition({1, 2});
  Picture moved = Snapshot();
  EXPECT_PIXEL(moved, 270, 480, kRed);
}

TEST_F(RenderTest, ScaleAndSizeOverrideChangeTheDrawnSize) {
  SpriteRenderer* r = AddSprite("red", {0, 0}, Color::RGB(255, 0, 0));
  r->transform().SetLocalScale({2, 0.5f});  // 192 x 48 px
  Picture p = Snapshot();
  EXPECT_PIXEL(p, 270 + 90, 480, kRed);
  EXPECT_PIXEL(p, 270, 480 + 20, kRed);
  EXPECT_PIXEL(p, 270, 480 + 30, kBg);

  r->transform().SetLocalScale({1, 1});
  r->size = {0.25f, 3};  // 24 x 288 px
  p = Snapshot();
  EXPECT_PIXEL(p, 270, 480 + 140, kRed);
  EXPECT_PIXEL(p, 270 + 20, 480, kBg);
  EXPECT_FLOAT_EQ(r->bounds().h, 3);
}

TEST_F(RenderTest, PresentationOnlyStretchFlashShakeAndHoldLeaveTheWorldAlone) {
  // Grey 1x1 at the origin: pixels 222..317 across, 432..527 down.
  SpriteRenderer* s = AddSprite("grey", {0, 0}, Color::RGB(128, 128, 128));
  const Color32 grey{128, 128, 128, 255};
  s->drawScale = {2, 0.5f};  // 192 x 48 px about the centre
  s->flash = Color{1, 0, 0, 1};
  Picture p = Snapshot();
  EXPECT_PIXEL(p, 270 + 80, 480, (Color32{255, 128, 128, 255}));  // the red part of the picture added
  EXPECT_PIXEL(p, 270, 480 - 40, kBg);
  EXPECT_EQ(s->transform().lossyScale().x, 1.f);
  EXPECT_EQ(s->bounds().w, 1.f) << "bounds (what touches see) keep the object's own size";

  s->drawScale = {1, 1};
  s->flash.a = 0;
  const Vec2 touch = cam->ScreenToWorldPoint({100, 100});
  cam->drawOffset = {1, 0};  // the picture looks one unit further right: the sprite shows 96 px left
  p = Snapshot();
  EXPECT_PIXEL(p, 270 - 96, 480, grey);
  EXPECT_PIXEL(p, 270 + 30, 480, kBg);
  EXPECT_EQ(cam->ScreenToWorldPoint({100, 100}).x, touch.x);
  cam->drawOffset = {0, 0};

  // A hold: the frame it is asked in is drawn, the next two are not, then drawing goes on.
  auto presented = [&] {
    Picture q;
    q.w = 540;
    q.h = 960;
    q.px.resize(size_t(q.w) * q.h);
    SDL_RenderReadPixels(eng->renderer().sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, q.px.data(), q.w * 4);
    return q.At(270, 480);
  };
  eng->Step();
  eng->renderer().HoldFrames(2);
  s->transform().SetPosition({3, 0});
  for (int i = 0; i < 2; ++i) {
    eng->Step();
    EXPECT_TRUE(eng->renderer().holding());
    EXPECT_EQ(Describe(presented()), Describe(grey)) << "held frame " << i;
  }
  eng->Step();
  EXPECT_FALSE(eng->renderer().holding());
  EXPECT_EQ(Describe(presented()), Describe(kBg));
}

TEST_F(RenderTest, WrittenPixelsReachTheScreenAfterApply) {
  auto tex = Texture::Create(100, 100, Color::RGB(255, 0, 0));
  GameObject* g = GameObject::Create("canvas");
  g->AddComponent<SpriteRenderer>(Sprite::Create(tex));
  EXPECT_PIXEL(Snapshot(), 270, 480, kRed);  // the GPU copy now exists

  // Bottom-left origin: row 0 is the bottom of the picture. Paint the bottom half green.
  std::vector<Color32> px = tex->GetPixels32();
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) px[size_t(y) * 100 + x] = kGreen;
  tex->SetPixels32(px);
  EXPECT_EQ(tex->GetPixel(10, 10), Color::RGB(0, 255, 0));
  EXPECT_EQ(tex->GetPixel(10, 90), Color::RGB(255, 0, 0));
  EXPECT_PIXEL(Snapshot(), 270, 480 + 24, kRed) << "not uploaded before Apply";
  tex->Apply();
  Picture p = Snapshot();
  EXPECT_PIXEL(p, 270, 480 + 24, kGreen);
  EXPECT_PIXEL(p, 270, 480 - 24, kRed);
}

TEST_F(RenderTest, SortingLayerThenOrderThenCreationDecidesWhatIsOnTop) {
  struct Case {
    const char* layerA;
    int orderA;
    const char* layerB;
    int orderB;
    bool bOnTop;
  };
  const Case cases[] = {
      {"Default", 0, "Default", 1, true},   // higher order
      {"Default", 3, "Default", 1, false},
      {"Knife", 0, "Target", 9, false},     // a higher layer beats any order
      {"Background", 5, "Effect", -5, true},
      {"Item", 2, "Item", 2, true},         // a tie: the later one
  };
  for (const Case& c : cases) {
    SpriteRenderer* a = AddSprite("a", {0, 0}, Color::RGB(255, 0, 0));
    SpriteRenderer* b = AddSprite("b", {0, 0}, Color::RGB(0, 255, 0));
    a->SetSortingLayerName(c.layerA);
    a->sortingOrder = c.orderA;
    b->SetSortingLayerName(c.layerB);
    b->sortingOrder = c.orderB;
    EXPECT_PIXEL(Snapshot(), 270, 480, c.bOnTop ? kGreen : kRed)
        << c.layerA << "/" << c.orderA << " vs " << c.layerB << "/" << c.orderB;
    GameObject::Destroy(a->gameObject());
    GameObject::Destroy(b->gameObject());
    eng->Step();
  }
  EXPECT_EQ(SortingLayerIndex("NoSuchLayer"), -1);
  EXPECT_LT(SortingLayerIndex("Circle"), SortingLayerIndex("Target"));
}

TEST_F(RenderTest, HiddenAndOffScreenSpritesAreNotDrawnButEdgeOnesAre) {
  AddSprite("far", {100, 0}, Color::RGB(255, 0, 0));
  // The view is 540 / 96 = 5.625 units wide: x = 3.2 puts the centre off screen but the left
  // edge (2.7) on it.
  AddSprite("edge", {3.2f, 0}, Color::RGB(0, 255, 0));
  AddSprite("inactive", {0, 0}, Color::RGB(0, 0, 255))->gameObject()->SetActive(false);
  AddSprite("disabled", {0, 1}, Color::RGB(0, 0, 255))->SetEnabled(false);
  AddSprite("faded", {0, -1}, Color::RGB(0, 0, 255))->SetAlpha(0);
  Picture p = Snapshot();
  const Renderer::Stats& s = eng->renderer().lastStats();
  EXPECT_EQ(s.drawables, 2);  // far and edge
  EXPECT_EQ(s.quads, 1);      // only edge
  EXPECT_PIXEL(p, 539, 480, kGreen);
  EXPECT_PIXEL(p, 270, 480, kBg);
}

TEST_F(RenderTest, DestroyedSpritesLeaveTheDrawList) {
  SpriteRenderer* r = AddSprite("red", {0, 0}, Color::RGB(255, 0, 0));
  EXPECT_PIXEL(Snapshot(), 270, 480, kRed);
  GameObject::Destroy(r->gameObject());
  eng->Step();
  EXPECT_PIXEL(Snapshot(), 270, 480, kBg);
  EXPECT_EQ(eng->renderer().lastStats().drawables, 0);
}

// ---------------------------------------------------------------- art cache

TEST_F(RenderTest, MissingArtGivesAMagentaPlaceholderAndOneLogLine) {
  Log::SetCapture(true);
  auto s = Assets::LoadSprite("no_such_folder/no_such_art");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->texture, nullptr);
  EXPECT_TRUE(s->isPlaceholder());
  EXPECT_GT(s->sizeUnits().x, 0);
  std::string log = Log::TakeCaptured();
  EXPECT_NE(log.find("no_such_folder/no_such_art"), std::string::npos) << log;
  // Asked again: the same cached answer and no second line.
  EXPECT_EQ(Assets::LoadSprite("no_such_folder/no_such_art"), s);
  EXPECT_EQ(Log::TakeCaptured().find("no_such_art"), std::string::npos);
  EXPECT_FALSE(Assets::Exists("no_such_folder/no_such_art"));

  // A file that is not an image: null from the loader, with the reason logged.
  std::string bad = saveDir + "/broken.png";
  std::ofstream(bad) << "not a png at all";
  EXPECT_EQ(Texture::LoadFile(bad), nullptr);
  EXPECT_NE(Log::TakeCaptured().find("broken.png"), std::string::npos);
  Log::SetCapture(false);

  GameObject::Create("missing")->AddComponent<SpriteRenderer>(s);
  EXPECT_PIXEL(Snapshot(), 270, 480, (Color32{255, 0, 255, 255}));
}

TEST(TextureTest, PixelsCountFromTheBottomLeftAndBadInputIsIgnored) {
  auto t = Texture::Create(4, 2, Color::Clear());
  t->SetPixel(0, 0, Color::RGB(255, 0, 0));
  // SDL keeps rows top first: the bottom-left pixel is the first pixel of the last row.
  const uint8_t* raw = static_cast<const uint8_t*>(t->surface()->pixels) + t->surface()->pitch * 1;
  EXPECT_EQ(raw[0], 255);
  EXPECT_EQ(raw[3], 255);
  EXPECT_EQ(t->GetPixel(0, 0), Color::RGB(255, 0, 0));
  EXPECT_EQ(t->GetPixel(4, 0), Color::Clear());  // out of range
  t->SetPixel(-1, 5, Color::White());             // ignored, no crash
  t->SetPixels(std::vector<Color>(3));            // wrong count: logged and ignored
  EXPECT_EQ(t->GetPixel(0, 0), Color::RGB(255, 0, 0));
  // A sprite rect counts from the bottom-left too.
  auto s = Sprite::Create(t, Rect{0, 0, 2, 1}, {0.5f, 0.5f}, 100);
  EXPECT_FLOAT_EQ(s->sizeUnits().x, 0.02f);
  EXPECT_FALSE(s->isPlaceholder());
}

// ---------------------------------------------------------------- camera

TEST(CameraTest, ScreenAndWorldPointsMapBothWaysWithoutPixels) {
  EngineConfig cfg;  // Backend::None still has a screen size for the game's maths
  cfg.saveDir = testutil::FreshDir("camera");
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{cfg.saveDir};
  Engine e(cfg);
  EXPECT_EQ(Camera::main(), nullptr);
  GameObject* g = GameObject::Create("cam");
  Camera* c = g->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), c);
  // Screen origin bottom-left: world (0, 0) is the centre, the top edge is y = +5.
  EXPECT_EQ(c->WorldToScreenPoint({0, 0}), (Vec2{270, 480}));
  EXPECT_EQ(c->WorldToScreenPoint({0, 5}), (Vec2{270, 960}));
  EXPECT_EQ(c->WorldToScreenPoint({1, 0}), (Vec2{366, 480}));
  EXPECT_FLOAT_EQ(c->viewRect().w, 5.625f);
  g->transform().SetPosition({3, -1});
  g->transform().SetRotation(30);
  for (Vec2 w : {Vec2{0, 0}, Vec2{2.5f, 7}, Vec2{-4, 1}}) {
    Vec2 back = c->ScreenToWorldPoint(c->WorldToScreenPoint(w));
    EXPECT_NEAR(back.x, w.x, 1e-4);
    EXPECT_NEAR(back.y, w.y, 1e-4);
  }
  // A tagged camera wins over an earlier untagged one.
  GameObject* g2 = GameObject::Create("Main Camera");
  g2->SetTag("MainCamera");
  Camera* c2 = g2->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), c2);
  g2->SetActive(false);
  EXPECT_EQ(Camera::main(), c);
}

// ---------------------------------------------------------------- particles

class ParticleTest : public testutil::EngineTest {};

TEST_F(ParticleTest, BurstSpawnsAtOnceAndDiesAfterItsLifetime) {
  GameObject* g = GameObject::Create("fx");
  g->transform().SetPosition({1, 1});
  auto* ps = g->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ps->burstCount = 20;
  ps->lifetime = {0.5f, 0.5f};
  ps->duration = 0.2f;  // emission is over long before the particles die
  ps->speed = {0, 0};
  ps->gravity = {0, -10};
  eng->Step();
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 20);
  EXPECT_EQ(ps->particle(0).pos, (Vec2{1, 1}));
  eng->RunFrames(29);
  EXPECT_EQ(ps->particleCount(), 20);
  EXPECT_LT(ps->particle(0).pos.y, 0.f);  // fell about 1.2 units under gravity
  EXPECT_TRUE(ps->isPlaying());
  eng->Step();  // 30 frames = 0.5 s
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleTest, RateEmitsOverTheDurationAndADoneEffectCanRemoveItself) {
  GameObject* g = GameObject::Create("fx");
  auto* ps = g->AddComponent<ParticleSystem>();  // plays by itself on its first frame
  ps->burstCount = 0;
  ps->rate = 30;
  ps->duration = 1;
  ps->lifetime = {0.25f, 0.25f};
  ps->maxParticles = 50;
  ps->destroyWhenDone = true;
  ObjRef ref = g->ref();
  eng->Step();
  EXPECT_TRUE(ps->isEmitting());
  eng->RunFrames(29);  // 0.5 s of emission at 30/s, each living 0.25 s: about 7-8 alive
  EXPECT_GE(ps->particleCount(), 7);
  EXPECT_LE(ps->particleCount(), 8);
  eng->RunFrames(31);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(bool(ref));
  eng->RunFrames(20);  // the last ones die, then the object goes
  EXPECT_FALSE(bool(ref));
}

TEST_F(ParticleTest, SameSeedSameParticlesAndCopiesKeepTheirSettings) {
  auto make = [](uint64_t seed) {
    auto* ps = GameObject::Create("fx")->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->randomSeed = seed;
    ps->speed = {1, 5};
    ps->angle = {0, 360};
    ps->Play();
    return ps;
  };
  ParticleSystem* a = make(7);
  ParticleSystem* b = make(7);
  ParticleSystem* c = make(8);
  ASSERT_EQ(a->particleCount(), 10);
  EXPECT_EQ(a->particle(3).vel, b->particle(3).vel);
  EXPECT_NE(a->particle(3).vel, c->particle(3).vel);

  a->burstCount = 3;
  a->lifetime = {2, 2};
  GameObject* copy = GameObject::Instantiate(a->gameObject());
  auto* pc = copy->GetComponent<ParticleSystem>();
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->burstCount, 3);
  EXPECT_EQ(pc->particleCount(), 0);  // settings are copied, running particles are not
  pc->Play();
  EXPECT_EQ(pc->particleCount(), 3);
}

// ---------------------------------------------------------------- animator

class AnimatorTest : public testutil::EngineTest {};

TEST_F(AnimatorTest, TriggerMovesToTheNextStateAndExitTimeBringsItBack) {
  auto ctl = std::make_shared<AnimatorController>();
  ctl->AddState("Idle", AnimationClip{"Idle", 1, true});
  AnimationClip hit{"Hit", 0.2f};
  hit.Curve(AnimProperty::PositionY, {{0, 0}, {0.1f, 0.3f}, {0.2f, 0}});
  ctl->AddState("Hit", hit);
  ctl->AddTransition("Idle", "Hit").Trigger("hit");
  ctl->AddTransition("Hit", "Idle").ExitTime(1);

  GameObject* g = GameObject::Create("target");
  auto* anim = g->AddComponent<Animator>(ctl);
  std::vector<std::string> ended;
  anim->onStateEnd = [&](const std::string& s) { ended.push_back(s); };
  EXPECT_EQ(anim->GetCurrentState(), "Idle");
  eng->RunFrames(3);
  EXPECT_TRUE(anim->IsInState("Idle"));

  anim->SetTrigger("hit");
  eng->Step();
  EXPECT_TRUE(anim->IsInState("Hit"));
  eng->RunFrames(6);  // 0.1 s into the bounce: the peak
  EXPECT_NEAR(g->transform().localPosition().y, 0.3f, 1e-3);
  eng->RunFrames(6);  // 0.2 s: the clip ends and the exit time sends it home
  EXPECT_TRUE(anim->IsInState("Idle"));
  EXPECT_EQ(ended, (std::vector<std::string>{"Hit"}));
  EXPECT_NEAR(g->transform().localPosition().y, 0.f, 1e-4);
  eng->RunFrames(20);
  EXPECT_TRUE(anim->IsInState("Idle")) << "the trigger was used up";

  // A trigger reset before the animator sees it does nothing.
  anim->SetTrigger("hit");
  anim->ResetTrigger("hit");
  eng->Step();
  EXPECT_TRUE(anim->IsInState("Idle"));
}

TEST_F(AnimatorTest, BoolsIntsAnyStateAndSpriteFrames) {
  auto red = SolidSprite(Color::RGB(255, 0, 0));
  auto green = SolidSprite(Color::RGB(0, 255, 0));
  auto ctl = std::make_shared<AnimatorController>();
  ctl->AddState("Hidden", AnimationClip{"Hidden", 0.5f});
  AnimationClip shown{"Shown", 0.2f, true};
  shown.Frames({red, green});
  shown.Curve(AnimProperty::Alpha, {{0, 1}});
  ctl->AddState("Shown", shown);
  ctl->AddState("Boss", AnimationClip{"Boss", 1});
  ctl->defaultState = "Hidden";
  ctl->AddTransition("Hidden", "Shown").If("show");
  ctl->AddTransition("Shown", "Hidden").If("show", false);
  ctl->AddTransition("Any", "Boss").When("stage", ConditionMode::Equals, 5);

  GameObject* g = GameObject::Create("banner");
  auto* sr = g->AddComponent<SpriteRenderer>();
  sr->color.a = 0;
  auto* anim = g->AddComponent<Animator>(ctl);
  eng->Step();
  EXPECT_TRUE(anim->IsInState("Hidden"));
  anim->SetBool("show", true);
  eng->Step();
  EXPECT_TRUE(anim->IsInState("Shown"));
  EXPECT_EQ(sr->sprite, red);
  EXPECT_FLOAT_EQ(sr->color.a, 1);
  eng->RunFrames(8);  // 0.13 s: the second frame
  EXPECT_EQ(sr->sprite, green);
  eng->RunFrames(5);  // 0.22 s: looped to the first again
  EXPECT_EQ(sr->sprite, red);
  EXPECT_TRUE(anim->IsInState("Shown")) << "a bool holds until it changes";

  anim->SetInteger("stage", 4);
  eng->Step();
  EXPECT_TRUE(anim->IsInState("Shown"));
  anim->SetInteger("stage", 5);
  eng->Step();
  EXPECT_TRUE(anim->IsInState("Boss"));
  eng->RunFrames(5);
  EXPECT_TRUE(anim->IsInState("Boss")) << "no transition from a state into itself";

  anim->Play("Hidden", 0.5f);
  EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-6);
  anim->Play("NoSuchState");  // logged, ignored
  EXPECT_TRUE(anim->IsInState("Hidden"));
  anim->Rebind();
  EXPECT_EQ(anim->GetInteger("stage"), 0);
  EXPECT_TRUE(anim->IsInState("Hidden"));

  // A switched-off animator holds still.
  anim->SetBool("show", true);
  anim->SetEnabled(false);
  eng->RunFrames(3);
  EXPECT_TRUE(anim->IsInState("Hidden"));
}

}  // namespace
