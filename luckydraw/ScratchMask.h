#pragma once
// The rub-off layer of an open scratch card and the pointer input that rubs it.
//
// ScratchMask keeps one RGBA pixel per panel unit of the layer. A brush is a disc of
// `scratchRadius` pixels: every covered pixel whose alpha is not 0 turns transparent and is
// counted, so the cleared share is measured on the mask itself. When more than 75 % is cleared the
// card pays (once; the card guards that). The picture is written in full and uploaded once per
// brush call or list of points, never per pixel.
//
// UITouchListener turns the primary pointer (touch, mouse, scripted down/move/up) into brush
// points in the layer's pixel space (origin at its lower-left corner); a fast stroke's gap is
// filled with points on a quadratic curve through the last positions.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "engine/UI.h"

class ScratchCard;

class ScratchMask : public engine::Component {
 public:
  static constexpr float kPayShare = 0.75f;

  engine::CompRef<ScratchCard> card;
  int scratchRadius = 10;
  engine::UIEvent<> OnScratch;
  // What the cover looks like (its colours; alpha is the mask). Empty: plain black.
  std::shared_ptr<engine::Texture> coverArt;
  // Called when the share passes the threshold (a card set in `card` is paid through it instead).
  std::function<void()> onCleared;

  // Sizes the layer from its rectangle, takes the brush radius and covers it (what creation does).
  void Setup(int brushRadius);
  // Covers the whole layer again.
  void Reset();
  // One brush stamp around (x, y) in layer pixels; `type` is ignored.
  void Scratch(int xCenter, int yCenter, int type = 1);
  // A stamp around each point, then one change check and upload.
  void ScratchList(const std::vector<engine::Vec2>& points);
  bool TryScratchPixel(int posX, int posY, std::vector<engine::Color32>& pixels);

  int width() const { return width_; }
  int height() const { return height_; }
  int scratchedPixels() const { return scratchedPixels_; }
  float ClearedShare() const;
  const std::shared_ptr<engine::Texture>& maskTexture() const { return maskTexture_; }
  // Uploads (times the texture was written) since the layer was made; for tests and benchmarks.
  int uploads() const { return uploads_; }

  // Sizes without a rectangle (benchmarks and tests of the brush alone).
  void SetupSize(int w, int h, int brushRadius);

 private:
  bool Stamp(int x, int y);
  void Changed();
  int width_ = 0, height_ = 0;
  int scratchedPixels_ = 0;
  int uploads_ = 0;
  std::vector<engine::Color32> pixels_;
  std::shared_ptr<engine::Texture> maskTexture_;
};

class UITouchListener : public engine::Component {
 public:
  engine::UIEvent<int, int, int> OnTouch;
  engine::UIEvent<const std::vector<engine::Vec2>&> OnTouchList;
  float radius = 2;
  bool startDraw = false;
  bool twoPoints = false;
  engine::Vec2 lastPos, penultPos;

  void DrawPoint(engine::Vec2 screen);
  void DrawPointList(const std::vector<engine::Vec2>& screenPoints);
  // n + 1 points from `mid` to `end`, bending toward the continuation of start -> mid.
  static std::vector<engine::Vec2> Beizier(engine::Vec2 start, engine::Vec2 mid, engine::Vec2 end, int segments);
  // Screen point -> layer pixel (origin at the rectangle's lower-left corner).
  bool ToLocal(engine::Vec2 screen, engine::Vec2* local) const;

 protected:
  void Update() override;
  void OnDisable() override;
};
