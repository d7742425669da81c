#pragma once
// World-space drawing: the camera and sprite renderers, and the sorting layers that order them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Texture.h"
#include "engine/Tween.h"

namespace engine {

// Sorting layers, back to front. Within a layer, higher sortingOrder draws on top; equal orders
// draw in creation order (the later one on top).
const std::vector<std::string>& SortingLayerNames();
// Index of a layer by name, or -1 for a name that is not a layer.
int SortingLayerIndex(std::string_view name);
// Index of "Default".
int DefaultSortingLayer();

// An orthographic camera looking down the z axis at its object's position (its object's rotation
// turns the view). The main camera is the one the world pass draws through.
class Camera : public Component {
 public:
  Camera();
  ~Camera() override;

  float orthographicSize = 5;  // half the visible height, world units
  Color backgroundColor = Color::Black();
  // Moves only the picture (a screen shake): drawing looks from position + drawOffset, while
  // every conversion between screen and world, and so every touch, keeps the camera's position.
  Vec2 drawOffset{0, 0};

  // The first active camera tagged "MainCamera", else the first active camera; null if none.
  static Camera* main();

  // Screen pixels of the renderer (the configured size when nothing is drawn).
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  // Screen pixels per world unit.
  float pixelsPerUnit() const;
  // Screen points have their origin at the bottom-left, y up, as Input::mousePosition reports.
  Vec2 WorldToScreenPoint(Vec2 world) const;
  Vec2 ScreenToWorldPoint(Vec2 screen) const;
  // The world rectangle the camera sees (ignoring its rotation).
  Rect viewRect() const;

  std::unique_ptr<Component> Clone() const override;

 private:
  friend class Renderer;
  Renderer* renderer_ = nullptr;
};

// Draws a sprite at its object's world position, rotation and scale (a negative scale mirrors).
class SpriteRenderer : public Component, public Fadable, public SpriteSwappable, public Drawable {
 public:
  SpriteRenderer() = default;
  explicit SpriteRenderer(std::shared_ptr<Sprite> s) : sprite(std::move(s)) {}

  std::shared_ptr<Sprite> sprite;  // null draws nothing
  Color color = Color::White();    // tint; color.a is the opacity
  bool flipX = false, flipY = false;  // mirror about the pivot
  int sortingOrder = 0;
  // Drawn size in world units before the object's scale; {0, 0} = the sprite's own size.
  Vec2 size{0, 0};
  // Presentation only, never seen by physics or the object's transform: a stretch of the drawn
  // picture about its pivot (a squash on impact), and a flash: the sprite's picture once more,
  // multiplied by flash's colour and added on top (flash.a is its strength, 0 = none).
  Vec2 drawScale{1, 1};
  Color flash{1, 1, 1, 0};

  int sortingLayer() const { return layer_; }
  void SetSortingLayer(int index);
  const std::string& sortingLayerName() const;
  // Unknown names are logged once and mean "Default".
  void SetSortingLayerName(std::string_view name);

  // The drawn size in world units, before the object's scale.
  Vec2 drawSize() const;
  // Axis-aligned world box around the drawn sprite.
  Rect bounds() const;

  float GetAlpha() const override { return color.a; }
  void SetAlpha(float a) override { color.a = a; }
  void SetAnimatedSprite(std::shared_ptr<Sprite> s) override { sprite = std::move(s); }
  std::unique_ptr<Component> Clone() const override;

  bool WantsDraw() const override;
  int DrawLayer() const override { return layer_; }
  int DrawOrder() const override { return sortingOrder; }
  uint64_t DrawSequence() const override { return id(); }
  int Draw(const RenderContext& ctx) override;

 private:
  int layer_ = DefaultSortingLayer();
};

}  // namespace engine
