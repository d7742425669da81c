#pragma once
// What the UI draws: images, raw images and texts. Each is a Graphic: a colour (whose alpha fade
// tweens drive) drawn in its object's RectTransform, and a raycast target for the pointer.
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "engine/Tween.h"

namespace engine {

class Material;

namespace UI {
class EventSystem;
struct Frame;
struct DrawContext;
}  // namespace UI

class Graphic : public Component, public Fadable {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // takes the pointer (blocks what lies under it)

  float GetAlpha() const override { return color.a; }
  void SetAlpha(float a) override { color.a = a; }

  // Multiplies the drawn colour without touching `color` (buttons tint their graphic on press, a
  // toggle shows and hides its checkmark), so fades and tints do not fight.
  void SetStateTint(Color c) { stateTint_ = c; }
  Color stateTint() const { return stateTint_; }
  void SetCrossFadeAlpha(float a) { crossFadeAlpha_ = a; }
  float crossFadeAlpha() const { return crossFadeAlpha_; }

  // Draws the graphic in `frame` (called by the canvas pass; `alpha` is the groups' product).
  virtual void DrawUI(const UI::DrawContext& ctx, const UI::Frame& frame, float alpha) = 0;

 protected:
  Color DrawColor(float groupAlpha) const;
  void CopyGraphicTo(Graphic& g) const;

 private:
  Color stateTint_ = Color::White();
  float crossFadeAlpha_ = 1;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// A sprite (or a plain colour when there is none) in the element's rectangle.
class Image : public Graphic, public SpriteSwappable {
 public:
  Image() = default;
  explicit Image(std::shared_ptr<Sprite> s) : sprite(std::move(s)) {}

  std::shared_ptr<Sprite> sprite;  // null = a solid rectangle of `color`
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  // Radial360: the wedge grows from 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;    // Radial360 only
  float fillAmount = 1;         // 0..1
  bool preserveAspect = false;  // Simple/Filled: fit the sprite's shape in the rect
  // Sliced: the sprite's unscaled border, texture pixels (left, bottom, right, top).
  float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;

  // Sizes the element to the sprite's pixel size (100 canvas units per world unit of sprite).
  void SetNativeSize();
  void SetAnimatedSprite(std::shared_ptr<Sprite> s) override { sprite = std::move(s); }

  void DrawUI(const UI::DrawContext& ctx, const UI::Frame& frame, float alpha) override;
  std::unique_ptr<Component> Clone() const override;
};

// A whole texture, or the uvRect part of it (0..1, origin bottom-left), in the rectangle. Video
// frames and downloaded pictures show through it.
class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;  // null = a solid rectangle of `color`
  Rect uvRect{0, 0, 1, 1};
  // How `texture` is drawn (null: as it is); see engine/Material.h.
  std::shared_ptr<Material> material;

  void SetNativeSize();
  void DrawUI(const UI::DrawContext& ctx, const UI::Frame& frame, float alpha) override;
  std::unique_ptr<Component> Clone() const override;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// A string drawn with the UI font (DejaVu Sans) in the rectangle. fontSize is in canvas units.
// Lines break at "\n" and, with horizontalWrap, at spaces so they fit the rectangle's width;
// text that does not fit vertically overflows (it is never cut). The rendered picture is kept
// until the string, size, style or width changes; colour and alpha only tint it.
class Text : public Graphic {
 public:
  Text() = default;
  explicit Text(std::string s) : text_(std::move(s)) {}

  const std::string& text() const { return text_; }
  void SetText(std::string s) { text_ = std::move(s); }
  int fontSize = 40;
  bool bold = false;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool horizontalWrap = true;
  float lineSpacing = 1;  // multiple of the font's line height
  // A thin outline drawn around the glyphs (offset copies in outlineColor).
  bool outline = false;
  Color outlineColor = Color::Black();
  float outlineWidth = 2;  // canvas units

  // The unwrapped width of the longest line and the height of every line (wrapped to the
  // current width when horizontalWrap is on), canvas units. Measured with the font even when
  // nothing is drawn; 0 when the font is missing.
  float preferredWidth() const;
  float preferredHeight() const;

  void DrawUI(const UI::DrawContext& ctx, const UI::Frame& frame, float alpha) override;
  std::unique_ptr<Component> Clone() const override;

 private:
  float WrapWidth() const;
  std::string text_;
  // The cached picture and what it was made from.
  std::shared_ptr<Texture> cache_;
  std::string cacheText_;
  int cachePt_ = 0;
  bool cacheBold_ = false;
  int cacheWrapPx_ = 0;
  int cacheAlign_ = -1;
  float cacheSpacing_ = 0;
  float cacheUnitsPerPx_ = 1;
};

}  // namespace engine
