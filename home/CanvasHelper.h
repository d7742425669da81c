#pragma once
// Fits a UI canvas to the screen's shape: on narrow phones the canvas keeps the reference width
// (content grows taller), on wide tablets it keeps the reference height, and in between the
// scaler's width-or-height match moves linearly with the aspect ratio.
//
// The same header carries the few builders the shell's panels are made with (sprite images,
// labels, art buttons), so every panel of the app is drawn the same way.
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/UI.h"

class CanvasHelper : public engine::Component {
 public:
  // Screen width / height at and below which the canvas matches width, and at and above which
  // it matches height; minAspect must be below maxAspect.
  float minAspect = 0.5625f;
  float maxAspect = 0.62f;
  // The widest shape the app's layouts are made for (3:4, a tablet held upright): a wider window
  // shows the canvases pillarboxed in a centred area of this shape, backdrops filling the rest.
  static constexpr float kWidestAspect = 0.75f;
  float minMatch = 0;
  float maxMatch = 1;
  engine::CompRef<engine::CanvasScaler> canvasScaler;

  // The match for aspect ratio a (width / height).
  static float MatchFor(float a, float minAspect, float maxAspect, float minMatch, float maxMatch);
  // Applies the rule to the scaler for the current screen.
  void Fit();
  // A helper with the app's values on `canvasObject` (which carries a CanvasScaler).
  static CanvasHelper* Attach(engine::GameObject* canvasObject);

 protected:
  void Start() override;
  void Update() override;
};

// Builders for the shell's panels.
namespace shellui {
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
}  // namespace shellui
