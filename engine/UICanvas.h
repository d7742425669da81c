#pragma once
// The UI canvas and the layout of its elements.
//
// Canvas units: a screen-space canvas is screen / scale units big, origin at the bottom-left,
// y up; with a CanvasScaler the scale follows the reference resolution (1080 x 1920), so layouts
// are written once in reference units and fit any screen. Elements are placed by RectTransform
// (anchors in the parent's rectangle, a pivot, an offset and a size), nested through the
// GameObject hierarchy. The object's Transform adds to that: localPosition is an extra offset in
// parent units, localScale and localRotation apply about the pivot, so ordinary move, scale and
// rotate tweens work on UI.
#include <memory>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Camera;
namespace UI {
class EventSystem;
}

enum class RenderMode {
  ScreenSpaceOverlay,  // drawn over the world, sized to the screen
  WorldSpace,          // a rectangle in the world (its RectTransform, 1 unit = 1 world unit before
                       // the object's scale), drawn through the main camera before overlays
};

// The root of a UI tree. Canvases draw in sortingOrder (then creation) order, lower first, world
// canvases before overlays; a canvas inside another canvas is part of that canvas unless it
// sets overrideSorting.
class Canvas : public Component {
 public:
  Canvas();
  ~Canvas() override;
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  bool overrideSorting = false;  // only for a canvas inside another canvas

  // Canvas units -> screen pixels (from the canvas's scaler, 1 without one).
  float scaleFactor() const;
  // The canvas's size in its own units (screen-space: screen / scaleFactor).
  Vec2 size() const;
  // True for a canvas that is drawn on its own (a root, or nested with overrideSorting).
  bool isRootCanvas() const;
  std::unique_ptr<Component> Clone() const override;

 private:
  friend class UI::EventSystem;
  UI::EventSystem* events_ = nullptr;
};

// Scales a screen-space canvas to the screen: scale = exp(lerp(log(w / refW), log(h / refH),
// matchWidthOrHeight)), so match 0 keeps the reference width across the screen, 1 the height.
//
// maxAspect > 0 pillarboxes the canvas: on a screen wider than maxAspect (width / height) the
// canvas covers only a centred area of that shape, so a portrait layout keeps its proportions in
// a landscape window. Elements with RectTransform::fillScreen still reach the window's edges.
class CanvasScaler : public Component {
 public:
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;  // 0 = match width, 1 = match height
  float maxAspect = 0;           // 0 = the whole screen, whatever its shape

  // The scale for a screen of w x h pixels (measured on the area the canvas covers).
  float ScaleFor(float w, float h) const;
  // The part of a w x h pixel screen the canvas covers, pixels, origin bottom-left.
  Rect AreaFor(float w, float h) const;
  std::unique_ptr<Component> Clone() const override;
};

// Placement of a UI element in its parent's rectangle (canvas units).
//   anchorMin / anchorMax: corners of the anchor box, fractions of the parent rectangle
//   pivot: fraction of this rectangle that sits at the anchored point (and turns and scales)
//   anchoredPosition: pivot offset from the anchor reference point
//   sizeDelta: size minus the anchor box's size (the size itself when both anchors coincide)
class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  // The anchors are taken in the whole screen instead of the parent's rectangle: a backdrop or a
  // dimming layer of a pillarboxed canvas still covers the window. (Axis-aligned parents only.)
  bool fillScreen = false;

  // Fills the parent (anchors 0..1, no offset, no size change).
  void Stretch();
  // Anchors and pivot at one point of the parent, with this size and offset.
  void Place(Vec2 anchor, Vec2 size, Vec2 offset = {0, 0});

  // The rectangle relative to the pivot, in local units (before this object's scale).
  Rect rect() const;
  Vec2 size() const { Rect r = rect(); return {r.w, r.h}; }
  // Sets the size along one axis (0 = x, 1 = y) keeping the anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);
  // Pivot point in canvas units (for a screen-space canvas) and in screen pixels.
  Vec2 canvasPosition() const;
  void SetCanvasPosition(Vec2 p);
  Vec2 screenPosition() const;
  // Axis-aligned box around the element, screen pixels (origin bottom-left).
  Rect screenRect() const;
  // Screen point (pixels, origin bottom-left) -> point relative to the pivot in local units.
  // False when this object is not on a canvas (or the mapping is degenerate).
  bool ScreenPointToLocalPoint(Vec2 screen, Vec2* local) const;
  bool ContainsScreenPoint(Vec2 screen) const;
  // The canvas this element belongs to (its nearest drawn-on-its-own canvas), or null.
  Canvas* canvas() const;

  std::unique_ptr<Component> Clone() const override;
};

// Alpha and interaction for a whole subtree.
class CanvasGroup : public Component {
 public:
  float alpha = 1;             // multiplies the alpha of everything below
  bool interactable = true;    // false: buttons, toggles and lists below ignore the pointer
  bool blocksRaycasts = true;  // false: the subtree is invisible to the pointer
  bool ignoreParentGroups = false;
  std::unique_ptr<Component> Clone() const override;
};

// Clips the drawing and the pointer of its children to its own rectangle (axis-aligned: the
// clip is the element's screen box). Scroll lists use it on their viewport.
class RectMask2D : public Component {
 public:
  std::unique_ptr<Component> Clone() const override;
};

}  // namespace engine
