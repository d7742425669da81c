#pragma once
// Small layout pieces the home screens share on top of the shell's builders: round icon buttons,
// and a grid that places its children in rows.
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/UI.h"

namespace homeui {

// A button drawn as one icon (no label), e.g. the close cross or the round menu buttons.
engine::Button* MakeIconButton(const std::string& name, engine::GameObject* parent, const std::string& sprite,
                               engine::Vec2 size, engine::Vec2 offset = {0, 0}, engine::Vec2 anchor = {0.5f, 0.5f});

// A round menu button: a disc with an icon and a caption under it.
engine::Button* MakeMenuButton(const std::string& name, engine::GameObject* parent, const std::string& icon,
                               const std::string& caption, engine::Vec2 offset, engine::Vec2 anchor,
                               engine::Color disc, float size = 150);

// Places the active children of its object in rows of `columns` cells, left to right and top to
// bottom, starting at the top-left corner of its rectangle. Re-applied every frame, so cells
// added later (or hidden) fall into place.
class GridLayout : public engine::Component {
 public:
  engine::Vec2 cellSize{100, 100};
  engine::Vec2 spacing{0, 0};
  int columns = 1;
  void Apply();

 protected:
  void LateUpdate() override { Apply(); }
};

// Turns its object slowly and for ever (the decorations of the home screen).
class Spinner : public engine::Component {
 public:
  float degreesPerSecond = 20;

 protected:
  void Update() override;
};

}  // namespace homeui
