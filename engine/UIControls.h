#pragma once
// Controls that take the pointer: buttons, toggles, scroll lists, and a plain pointer listener.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/UIEvent.h"

namespace engine {

class Graphic;
class RectTransform;

// Base of the controls: an interactable flag and a colour tint of the target graphic by state.
class Selectable : public Component, public PointerHandler {
 public:
  bool interactable = true;
  CompRef<Graphic> targetGraphic;  // tinted; defaults to the Graphic on the same object
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // interactable, and no CanvasGroup above says otherwise.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }

  unsigned pointerEvents() const override { return kDown | kUp | kClick; }
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  // Tints the target graphic for the current state; the canvas pass calls it before drawing,
  // with whether the groups above let the control be used.
  void ApplyTint(bool groupsInteractable);

 protected:
  void Awake() override;
  void OnDisable() override;
  void Start() override;
  void CopySelectableTo(Selectable& s) const;
  void RefreshTint();
  // A template copy finds its graphics again by their path below itself (see Clone).
  virtual void ResolveCopiedRefs();
  bool pressed_ = false;
  std::string targetGraphicPath_;
};

// Calls its listeners when pressed and released on it while interactable.
class Button : public Selectable {
 public:
  UIEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  std::unique_ptr<Component> Clone() const override;
};

class ToggleGroup;

// An on/off switch: a click flips it; `graphic` (the checkmark) shows while on.
class Toggle : public Selectable {
 public:
  Toggle();
  ~Toggle() override;
  CompRef<Graphic> graphic;  // the checkmark
  UIEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Sets the state, telling the listeners (and the group) if it changed.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  ToggleGroup* group() const { return group_.get(); }
  void SetGroup(ToggleGroup* g);

  void OnPointerClick(PointerEventData& e) override;
  std::unique_ptr<Component> Clone() const override;

 protected:
  void Start() override;
  void OnDestroy() override;
  void ResolveCopiedRefs() override;

 private:
  void Set(bool on, bool notify);
  void RefreshGraphic();
  bool isOn_ = true;
  CompRef<ToggleGroup> group_;
  std::string graphicPath_;
};

// At most one toggle of the group is on; with allowSwitchOff false, exactly one (clicking the
// toggle that is on keeps it on).
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  bool AnyTogglesOn() const;
  void SetAllTogglesOff();
  // Turns the other toggles off when `t` turned on.
  void NotifyToggleOn(Toggle* t);
  const std::vector<CompRef<Toggle>>& toggles() const { return toggles_; }

 private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  std::vector<CompRef<Toggle>> toggles_;
};

// A list whose `content` is dragged inside `viewport` by the pointer. When released it glides on
// (inertia) and is held inside the viewport: Clamped stops at the edges, Elastic lets it be
// pulled past them and springs back.
class ScrollRect : public Component, public PointerHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };
  CompRef<RectTransform> content;
  CompRef<RectTransform> viewport;  // defaults to this object's RectTransform
  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds to spring back, roughly
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float scrollSensitivity = 1;
  UIEvent<Vec2> onValueChanged;  // normalized position

  // 0 = content's bottom at the viewport's bottom, 1 = its top at the viewport's top.
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);
  // 0 = content's left edge at the viewport's left, 1 = its right edge at the right.
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v);
  Vec2 velocity() const { return velocity_; }  // content units per second
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  unsigned pointerEvents() const override { return kDrag; }
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  std::unique_ptr<Component> Clone() const override;

 protected:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  RectTransform* View() const;
  // Content bounds and view bounds in the viewport's local units.
  bool Bounds(Rect* view, Rect* contentBox) const;
  // How far the content lies outside the view (0 when inside), for a content offset of `delta`.
  Vec2 Offset(Vec2 delta) const;
  void SetContentPosition(Vec2 anchored);
  void SetNormalized(int axis, float v);
  float Normalized(int axis) const;
  Vec2 velocity_{};
  Vec2 prevPosition_{};
  bool dragging_ = false;
  Vec2 dragStartContent_{};
  Vec2 dragStartLocal_{};
  Vec2 lastNormalized_{-1, -1};
  // Template copies find their content and viewport again by path below themselves.
  std::string contentPath_, viewportPath_;
  void ResolveCopiedRefs();
};

// Forwards pointer events of its object to listeners (for elements that are not buttons, such as
// rating stars that react when the finger slides onto them).
class PointerListener : public Component, public PointerHandler {
 public:
  UIEvent<PointerEventData&> onPointerDown, onPointerUp, onPointerClick, onPointerEnter, onPointerExit,
      onBeginDrag, onDrag, onEndDrag;
  unsigned pointerEvents() const override;
  void OnPointerDown(PointerEventData& e) override { onPointerDown.Invoke(e); }
  void OnPointerUp(PointerEventData& e) override { onPointerUp.Invoke(e); }
  void OnPointerClick(PointerEventData& e) override { onPointerClick.Invoke(e); }
  void OnPointerEnter(PointerEventData& e) override { onPointerEnter.Invoke(e); }
  void OnPointerExit(PointerEventData& e) override { onPointerExit.Invoke(e); }
  void OnBeginDrag(PointerEventData& e) override { onBeginDrag.Invoke(e); }
  void OnDrag(PointerEventData& e) override { onDrag.Invoke(e); }
  void OnEndDrag(PointerEventData& e) override { onEndDrag.Invoke(e); }
};

}  // namespace engine
