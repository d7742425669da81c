#pragma once
// Fits a UI canvas to the screen's shape: on narrow phones the canvas keeps the reference width
// (content grows taller), on wide tablets it keeps the reference height, and in between the
// scaler's width-or-height match moves linearly with the aspect ratio.
// The builders every panel is drawn with are in shell/Widgets.h.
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
