#pragma once
// The builders every panel of the app is drawn with (sprite images, nine-sliced panels, labels,
// art and icon buttons, backdrops and dimming layers, a canvas of its own), the layout pieces they
// share (a grid, a spinner, a picture covering the window), and showing or hiding what a reference
// points at. One set for every screen, so every panel is drawn the same way.
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/UI.h"

namespace widgets {

// Shows or hides what a reference points at; a reference to nothing (not built in this scene, or
// already destroyed) is left alone.
inline void Show(const engine::ObjRef& r, bool on) {
  if (engine::GameObject* o = r.get()) o->SetActive(on);
}
template <class T>
void Show(const engine::CompRef<T>& r, bool on) {
  if (T* c = r.get()) c->gameObject()->SetActive(on);
}
// Whether the component's object is shown by itself (false for a reference to nothing).
template <class T>
bool IsShown(const engine::CompRef<T>& r) {
  T* c = r.get();
  return c && c->gameObject()->activeSelf();
}

// Keeps a picture covering the whole window, its proportions kept (the middle shows, the edges
// of the picture are cut on screens of another shape); backdrops use it.
class CoverScreen : public engine::Component {
 public:
  void Fit();

 protected:
  void Start() override { Fit(); }
  void LateUpdate() override { Fit(); }
};
// A full-window backdrop picture under `parent` (which must lie straight on a canvas).
engine::Image* MakeBackdrop(const std::string& name, engine::GameObject* parent, const std::string& sprite);
// Art under the asset folders ("ui/panel").
std::shared_ptr<engine::Sprite> Art(const std::string& name);
// An image element with a sprite (or a solid colour when `sprite` is empty).
engine::Image* MakeImage(const std::string& name, engine::GameObject* parent, const std::string& sprite,
                         engine::Vec2 size, engine::Vec2 offset = {0, 0}, engine::Vec2 anchor = {0.5f, 0.5f});
// A nine-sliced panel image (rounded card art stretched without bending its corners).
engine::Image* MakePanel(const std::string& name, engine::GameObject* parent, const std::string& sprite,
                         engine::Vec2 size, engine::Vec2 offset = {0, 0}, float border = 64,
                         engine::Vec2 anchor = {0.5f, 0.5f});
// A label: centred bold white text with a dark outline, not taking the pointer.
engine::Text* MakeText(const std::string& name, engine::GameObject* parent, const std::string& text, int fontSize,
                       engine::Vec2 size, engine::Vec2 offset = {0, 0}, engine::Color color = engine::Color::White(),
                       engine::Vec2 anchor = {0.5f, 0.5f});
// Keeps a label on one line inside its box: no wrapping, and a smaller font (down to minSize)
// when the letters are wider than the box.
void FitOneLine(engine::Text* t, int minSize = 24);
// A button drawn with button art ("ui/button_green"), with a centred label.
engine::Button* MakeArtButton(const std::string& name, engine::GameObject* parent, const std::string& sprite,
                              const std::string& label, engine::Vec2 size, engine::Vec2 offset = {0, 0},
                              engine::Vec2 anchor = {0.5f, 0.5f});
// A full-screen dimming image that takes the pointer (so taps do not reach what lies behind).
engine::Image* MakeDim(const std::string& name, engine::GameObject* parent, float alpha = 0.7f);
// A canvas of its own above the scene's (kept across scene loads when `persistent`).
engine::GameObject* MakeTopCanvas(const std::string& name, int sortingOrder, bool persistent);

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

}  // namespace widgets
