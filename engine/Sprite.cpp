/*
 * Maps world units to pixels and draws sprites through that mapping. Sorting layers are positions
 * in one fixed list, which sprite renderers store as an index. A camera signs up with the running
 * engine's renderer when constructed and signs off when destroyed. WantsDraw has to be true before
 * Draw is called, because Draw uses the sprite and its texture unchecked.
 */
#include "engine/Sprite.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

// ---------------------------------------------------------------- sorting layers

const std::vector<std::string>& SortingLayerNames() {
  // "Circle" holds the target's shadow: above the background, under everything on the board.
  static const std::vector<std::string> names = {"Background", "Circle", "Default", "Target",
                                                 "Knife",      "Item",   "Effect",  "Foreground"};
  // A name's position is its index, from Background 0 to Foreground 7. Inserting a name shifts the
  // indices after it, which matters to callers that pass numbers to SetSortingLayer.
  return names;
}

// The match is exact, case included; an unknown name gives -1.
int SortingLayerIndex(std::string_view name) {
  const auto& n = SortingLayerNames();
  for (size_t i = 0; i < n.size(); ++i)
    if (n[i] == name) return int(i);
  return -1;
}

int DefaultSortingLayer() {
  static const int d = SortingLayerIndex("Default");
  return d;
}

// ---------------------------------------------------------------- camera

namespace {
// Null when no engine is running; callers have to allow for that.
Renderer* CurrentRenderer() {
  Engine* e = Engine::currentOrNull();
  return e ? &e->renderer() : nullptr;
}
}  // namespace

// The renderer is remembered so that the destructor signs off from the same one. A camera made
// without an engine stays unregistered.
Camera::Camera() : renderer_(CurrentRenderer()) {
  if (renderer_) renderer_->AddCamera(this);
}

Camera::~Camera() {
  // The engine destroys its objects before its renderer, so renderer_ is still alive here.
  if (renderer_) renderer_->RemoveCamera(this);
}

Camera* Camera::main() {
  Renderer* r = CurrentRenderer();
  return r ? r->mainCamera() : nullptr;
}

int Camera::pixelWidth() const {
  Engine* e = Engine::currentOrNull();
  return e ? e->renderer().width() : 0;
}
int Camera::pixelHeight() const {
  Engine* e = Engine::currentOrNull();
  return e ? e->renderer().height() : 0;
}
float Camera::aspect() const {
  int h = pixelHeight();
  // Without an engine the height is 0, and a square view is assumed rather than dividing by it.
  return h > 0 ? float(pixelWidth()) / float(h) : 1.f;
}
float Camera::pixelsPerUnit() const {
  // orthographicSize is half the view's height in world units: size 5 on a screen 1000 pixels high
  // gives 1000 / 10 = 100 pixels per unit. The floor keeps a zero or negative size from breaking
  // the division.
  float s = orthographicSize > 1e-6f ? orthographicSize : 1e-6f;
  return float(pixelHeight()) / (2.f * s);
}

Vec2 Camera::WorldToScreenPoint(Vec2 world) const {
  const Transform& t = transform();
  // Turning by the opposite of the camera's rotation brings the offset into camera axes. At 100
  // pixels per unit on an 800 by 1000 screen, an unrotated camera at the origin puts (1, 2) at
  // (500, 700). Screen y grows with world y here.
  Vec2 d = (world - t.position()).Rotated(-t.rotation()) * pixelsPerUnit();
  return {pixelWidth() * 0.5f + d.x, pixelHeight() * 0.5f + d.y};
}

Vec2 Camera::ScreenToWorldPoint(Vec2 screen) const {
  const Transform& t = transform();
  float ppu = pixelsPerUnit();
  // Zero pixels per unit means no engine or no height, so the camera's own position stands in for
  // a division by zero.
  if (ppu <= 0) return t.position();
  Vec2 d{(screen.x - pixelWidth() * 0.5f) / ppu, (screen.y - pixelHeight() * 0.5f) / ppu};
  return t.position() + d.Rotated(t.rotation());
}

// The camera's rotation is not applied. Size 5 at aspect 0.8 gives a box 8 wide and 10 high,
// centred on the camera.
Rect Camera::viewRect() const {
  float h = orthographicSize * 2.f;
  float w = h * aspect();
  Vec2 p = transform().position();
  return {p.x - w / 2, p.y - h / 2, w, h};
}

// The constructor registers the copy as a camera of its own. Fields are copied by hand, so a new
// one must be added here or clones get its default.
std::unique_ptr<Component> Camera::Clone() const {
  auto c = std::make_unique<Camera>();
  c->orthographicSize = orthographicSize;
  c->backgroundColor = backgroundColor;
  c->drawOffset = drawOffset;
  return c;
}

// ---------------------------------------------------------------- sprite renderer

void SpriteRenderer::SetSortingLayer(int index) {
  int n = int(SortingLayerNames().size());
  if (index < 0 || index >= n) {
    Log::warn("sorting layer index", index, "does not exist; using Default");
    // layer_ must stay a valid index, since sortingLayerName looks it up without a check.
    index = DefaultSortingLayer();
  }
  layer_ = index;
}

const std::string& SpriteRenderer::sortingLayerName() const { return SortingLayerNames()[size_t(layer_)]; }

void SpriteRenderer::SetSortingLayerName(std::string_view name) {
  int i = SortingLayerIndex(name);
  if (i < 0) {
    static std::set<std::string, std::less<>> warned;
    // The set is shared by all sprite renderers, so each unknown name is logged once, not once per
    // object.
    if (warned.insert(std::string(name)).second)
      Log::warn("unknown sorting layer", "'" + std::string(name) + "'", "- drawing in Default");
    i = DefaultSortingLayer();
  }
  layer_ = i;
}

Vec2 SpriteRenderer::drawSize() const {
  // One non-zero component is enough to override the sprite's own size: (2, 0) means zero height,
  // and Draw then skips it.
  if (size.x != 0 || size.y != 0) return size;
  return sprite ? sprite->sizeUnits() : Vec2{};
}

Rect SpriteRenderer::bounds() const {
  const Transform& t = transform();
  Vec2 sc = t.lossyScale();
  Vec2 sz = drawSize();
  Vec2 pivot = sprite ? sprite->pivot : Vec2{0.5f, 0.5f};
  float rot = t.rotation();
  Vec2 pos = t.position();
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks left or right and bit 1 bottom or top, measured from the pivot, so a flip
    // mirrors about the pivot. The box encloses all four rotated corners: a centred 2 by 2 sprite
    // at 45 degrees is about 2.83 wide. drawScale does not enter.
    Vec2 corner{((i & 1) ? 1.f : 0.f) - pivot.x, ((i & 2) ? 1.f : 0.f) - pivot.y};
    if (flipX) corner.x = -corner.x;
    if (flipY) corner.y = -corner.y;
    Vec2 w = pos + (corner * sz * sc).Rotated(rot);
    minX = std::min(minX, w.x);
    maxX = std::max(maxX, w.x);
    minY = std::min(minY, w.y);
    maxY = std::max(maxY, w.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

bool SpriteRenderer::WantsDraw() const {
  return sprite && sprite->texture && color.a > 0.f && !destroyed() && isActiveAndEnabled();
}

// Returns the number of texture draws issued: 0 when empty or culled, 1 normally, 2 with a flash.
int SpriteRenderer::Draw(const RenderContext& ctx) {
  const Transform& t = transform();
  Vec2 sc = t.lossyScale();
  Vec2 sz = drawSize();
  float w = std::fabs(sz.x * sc.x * drawScale.x) * ctx.pixelsPerUnit;
  float h = std::fabs(sz.y * sc.y * drawScale.y) * ctx.pixelsPerUnit;
  if (w <= 0.f || h <= 0.f) return 0;
  // A flip and a negative scale cancel out, which is why the size above is taken as an absolute
  // value.
  bool fx = flipX != (sc.x < 0);
  bool fy = flipY != (sc.y < 0);
  // Pivot measured from the destination's top-left; a mirror keeps the pivot on the object.
  float px = (fx ? 1.f - sprite->pivot.x : sprite->pivot.x) * w;
  // Pixel y runs downwards while the pivot is measured upwards: with h 100 and pivot.y 0.25, py is
  // 75, or 25 when mirrored.
  float py = (fy ? sprite->pivot.y : 1.f - sprite->pivot.y) * h;
  Vec2 p = ctx.ToPixel(t.position());
  // The distance from the pivot to the farthest corner bounds the sprite at any rotation. A 100 by
  // 100 sprite with px 50 and py 75 gets a radius of about 90.
  float rx = std::max(px, w - px), ry = std::max(py, h - py);
  if (ctx.Culled(p, std::sqrt(rx * rx + ry * ry))) return 0;
  SDL_FRect dst{p.x - px, p.y - py, w, h};
  DrawTexture(ctx.sdl, *sprite->texture, sprite->rect, dst, ctx.ToScreenAngle(t.rotation()), SDL_FPoint{px, py},
              color, fx, fy);
  if (flash.a <= 0.f) return 1;
  // The flash lights the sprite's own shape: its texture again, tinted and added.
  Color add{flash.r, flash.g, flash.b, Mathf::Clamp01(flash.a) * color.a};
  DrawTexture(ctx.sdl, *sprite->texture, sprite->rect, dst, ctx.ToScreenAngle(t.rotation()), SDL_FPoint{px, py}, add,
              fx, fy, true);
  return 2;
}

std::unique_ptr<Component> SpriteRenderer::Clone() const {
  auto c = std::make_unique<SpriteRenderer>(sprite);
  c->color = color;
  c->flipX = flipX;
  c->flipY = flipY;
  c->sortingOrder = sortingOrder;
  c->size = size;
  c->drawScale = drawScale;
  c->flash = flash;
  // Already validated by the setters, so it is copied directly.
  c->layer_ = layer_;
  return c;
}

}  // namespace engine
