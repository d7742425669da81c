/*
 * Draws white ray and glow pictures pixel by pixel, makes greyed sprite copies, and builds the
 * ribbon, glow and ray objects and small animations that panels put together. Pictures go through
 * Once, which ties them to the current engine; MakeRays and MakeGlow then tint them. Controllers
 * with fixed curves are built on first use and shared, so changing one changes it for its other
 * users.
 */
#include "rewards/RewardPanelArt.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/Engine.h"
#include "engine/ProcessState.h"
#include "engine/Texture.h"
#include "shell/CanvasHelper.h"
#include "shell/Widgets.h"

using namespace engine;

namespace rewardart {

namespace {

constexpr float kPi = 3.14159265f;

// Pictures made in code belong to the engine that drew them (their GPU copies die with it).
struct Cached {
  uint64_t serial = 0;
  std::shared_ptr<Sprite> sprite;
};

// Runs `make` on the first call and again whenever the engine serial has changed; otherwise the
// held sprite is returned and `make` is not called.
template <class Make>
std::shared_ptr<Sprite> Once(Cached& c, Make make) {
  uint64_t serial = CurrentEngineSerial();
  if (!c.sprite || c.serial != serial) {
    c.sprite = make();
    c.serial = serial;
  }
  return c.sprite;
}

// Samples `alphaAt` at pixel centres, measured from the middle: at size 256 the first pixel gives
// dx = 0.5 - 128 = -127.5. Pixels stay white so that an image's tint alone sets the hue.
std::shared_ptr<Sprite> Draw(int size, float (*alphaAt)(float dx, float dy, float r)) {
  auto tex = Texture::Create(size, size);
  std::vector<Color32> px(size_t(size) * size);
  const float half = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float a = std::clamp(alphaAt(x + 0.5f - half, y + 0.5f - half, half), 0.f, 1.f);
      px[size_t(x) + size_t(y) * size] = {255, 255, 255, uint8_t(a * 255 + 0.5f)};
    }
  tex->SetPixels32(px);
  tex->Apply();
  return Sprite::Create(tex);
}

float RaysAlpha(float dx, float dy, float r) {
  const float d = std::sqrt(dx * dx + dy * dy) / r;
  if (d >= 1) return 0;
  const float ang = std::atan2(dy, dx);
  // A whole number of rays makes the cosine equal at -pi and pi, so no seam shows where atan2
  // wraps.
  const int rays = 14;
  // Soft-edged wedges that fade towards the rim, over a faint core glow.
  float w = 0.5f + 0.5f * std::cos(ang * rays);
  // Values up to 0.35 become clear and those from 0.65 full; the ramp between them is the soft
  // edge.
  w = std::clamp((w - 0.35f) / 0.3f, 0.f, 1.f);
  const float fade = (1 - d) * (1 - d);
  // Reaches zero at d = 1 / 2.2, about 0.45 of the radius.
  const float core = std::max(0.f, 1 - d * 2.2f) * 0.6f;
  return std::max(w * fade * 0.9f, core);
}

float GlowAlpha(float dx, float dy, float r) {
  const float d = std::sqrt(dx * dx + dy * dy) / r;
  // Corners lie beyond the radius, up to d = 1.41; there 1 - d is negative and pow with a
  // fractional exponent would give NaN.
  if (d >= 1) return 0;
  return std::pow(1 - d, 1.8f);
}

}  // namespace

std::shared_ptr<Sprite> RaysSprite() {
  static Cached c;
  return Once(c, [] { return Draw(256, RaysAlpha); });
}

std::shared_ptr<Sprite> GlowSprite() {
  static Cached c;
  return Once(c, [] { return Draw(128, GlowAlpha); });
}

std::shared_ptr<Sprite> GreySprite(const std::shared_ptr<Sprite>& s) {
  if (!s || !s->texture) return s;
  // Keyed by the picture while it lives: the art cache lets go of a scene's pictures when the scene
  // goes, and a later picture may be made at a freed one's address.
  struct Grey {
    std::weak_ptr<Texture> source;
    Cached made;
  };
  static std::map<const Texture*, Grey> cache;
  for (auto it = cache.begin(); it != cache.end();) it = it->second.source.expired() ? cache.erase(it) : std::next(it);
  Grey& g = cache[s->texture.get()];
  // A new entry holds an empty weak_ptr, which counts as expired, so this fills in new entries
  // only; stale ones were erased above.
  if (g.source.expired()) g = Grey{s->texture, {}};
  Cached& c = g.made;
  return Once(c, [&] {
    Texture& src = *s->texture;
    auto tex = Texture::Create(src.width(), src.height());
    auto px = src.GetPixels32();
    for (auto& p : px) {
      // White gives 255 * 0.62 + 30 = 188 and black 30; blue gets 12 more for a cool cast, and
      // alpha is kept so the outline stays.
      const uint8_t l = uint8_t(std::min(255.f, (0.3f * p.r + 0.59f * p.g + 0.11f * p.b) * 0.62f + 30));
      p = {l, l, uint8_t(std::min(255, l + 12)), p.a};
    }
    tex->SetPixels32(px);
    tex->Apply();
    // The whole texture was copied, so the source's rect and pivot fit the copy unchanged.
    auto g = Sprite::Create(tex, s->rect, s->pivot, s->pixelsPerUnit);
    g->name = s->name + "_grey";
    return g;
  });
}

GameObject* MakeRibbon(GameObject* parent, const std::string& title, Vec2 offset, float width) {
  GameObject* g = UI::CreateElement("ribbon", parent, {width, 150}, offset);
  Image* img = widgets::MakeImage("bg", g, "ui/button_orange", {width, 150});
  img->type = ImageType::Sliced;
  img->borderLeft = img->borderRight = 70;
  img->borderTop = img->borderBottom = 50;
  Text* t = widgets::MakeText("title", g, title, 64, {width - 70, 130}, {0, 6});
  t->horizontalWrap = false;
  // A long title gets a smaller font rather than running off the ribbon.
  const float room = width - 90, w = t->preferredWidth();
  // At the default width of 680 the room is 590: a title 800 wide goes from 64 to int(47.2) = 47.
  // Shrinking stops at 30.
  if (w > room) t->fontSize = std::max(30, int(t->fontSize * room / w));
  return g;
}

Image* MakeRays(GameObject* parent, const std::string& name, Vec2 size, Vec2 offset, Color tint) {
  GameObject* g = UI::CreateElement(name, parent, size, offset);
  auto* img = g->AddComponent<Image>(RaysSprite());
  img->color = tint;
  img->raycastTarget = false;
  g->AddComponent<Animator>(SpinController(14));
  return img;
}

Image* MakeGlow(GameObject* parent, const std::string& name, Vec2 size, Vec2 offset, Color tint) {
  GameObject* g = UI::CreateElement(name, parent, size, offset);
  auto* img = g->AddComponent<Image>(GlowSprite());
  img->color = tint;
  img->raycastTarget = false;
  return img;
}

namespace {
// Both callers pass an idle clip without curves, so that state animates nothing.
std::shared_ptr<AnimatorController> Single(AnimationClip idle, AnimationClip clip) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState(idle.name, idle);
  c->AddState(clip.name, clip);
  return c;
}
}  // namespace

std::shared_ptr<AnimatorController> ItemScaleController() {
  static auto c = [] {
    AnimationClip idle{"Idle", 0.1f};
    AnimationClip s{"ItemScale", 0.55f};
    // Both axes share the same keys to keep the picture's proportions; the last key is exactly 1,
    // its normal size.
    s.Curve(AnimProperty::ScaleX, {{0, 0.2f}, {0.3f, 1.25f}, {0.45f, 0.95f}, {0.55f, 1}})
        .Curve(AnimProperty::ScaleY, {{0, 0.2f}, {0.3f, 1.25f}, {0.45f, 0.95f}, {0.55f, 1}});
    return Single(idle, s);
  }();
  return c;
}

std::shared_ptr<AnimatorController> PageScaleController() {
  static auto c = [] {
    AnimationClip idle{"Idle", 0.1f};
    AnimationClip s{"PageScale", 0.35f};
    s.Curve(AnimProperty::ScaleX, {{0, 0.5f}, {0.22f, 1.05f}, {0.35f, 1}})
        .Curve(AnimProperty::ScaleY, {{0, 0.5f}, {0.22f, 1.05f}, {0.35f, 1}});
    return Single(idle, s);
  }();
  return c;
}

std::shared_ptr<AnimatorController> BobController(float height) {
  auto c = std::make_shared<AnimatorController>();
  AnimationClip bob{"Bob", 0.8f, true};
  // Starts and ends at 0, so the loop repeats without a jump.
  bob.Curve(AnimProperty::PositionY, {{0, 0}, {0.4f, height}, {0.8f, 0}});
  c->AddState("Bob", bob);
  return c;
}

std::shared_ptr<AnimatorController> SpinController(float secondsPerTurn) {
  auto c = std::make_shared<AnimatorController>();
  AnimationClip spin{"Spin", secondsPerTurn, true};
  // 0 and -360 degrees look the same, which hides the restart of the loop.
  spin.Curve(AnimProperty::Rotation, {{0, 0}, {secondsPerTurn, -360}});
  c->AddState("Spin", spin);
  return c;
}

std::shared_ptr<AnimatorController> PulseController() {
  static auto c = [] {
    auto ctl = std::make_shared<AnimatorController>();
    AnimationClip p{"Pulse", 1.0f, true};
    // Alpha is 0 by the time the scale reaches 1.5, so the snap back to 0.8 is not seen.
    p.Curve(AnimProperty::ScaleX, {{0, 0.8f}, {1.0f, 1.5f}})
        .Curve(AnimProperty::ScaleY, {{0, 0.8f}, {1.0f, 1.5f}})
        .Curve(AnimProperty::Alpha, {{0, 0.9f}, {1.0f, 0}});
    ctl->AddState("Pulse", p);
    return ctl;
  }();
  return c;
}

std::shared_ptr<AnimatorController> WiggleController() {
  static auto c = [] {
    auto ctl = std::make_shared<AnimatorController>();
    AnimationClip w{"Wiggle", 1.2f, true};
    // The swings die out within 0.5 s; the flat stretch up to 1.2 s is a rest before the next
    // wiggle.
    w.Curve(AnimProperty::Rotation, {{0, 0}, {0.1f, 8}, {0.2f, -8}, {0.3f, 6}, {0.4f, -4}, {0.5f, 0}, {1.2f, 0}});
    ctl->AddState("Wiggle", w);
    return ctl;
  }();
  return c;
}

}  // namespace rewardart
