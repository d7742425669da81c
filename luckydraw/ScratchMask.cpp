/*
 * Turns pointer strokes into holes in a cover and reports when enough of it is gone. Update
 * samples the pointer, ToLocal shifts screen points into layer pixels, and the two touch events
 * hand them on to their listeners. Scratch and ScratchList stamp discs into pixels_, the working
 * copy; Changed then notifies, uploads it and checks the share. SetupSize has to run before the
 * first stamp, because a layer of zero size rejects every pixel.
 */
#include "luckydraw/ScratchMask.h"

#include <cmath>

#include "engine/Input.h"
#include "luckydraw/GGKPanel.h"

using namespace engine;

void ScratchMask::Setup(int brushRadius) {
  int w = 0, h = 0;
  if (auto* rt = GetComponent<RectTransform>()) {
    Vec2 s = rt->size();
    w = int(s.x);
    h = int(s.y);
  }
  SetupSize(w, h, brushRadius);
}

void ScratchMask::SetupSize(int w, int h, int brushRadius) {
  // At least 1 by 1, so a missing rectangle still leaves a texture to create and a non-zero
  // divisor in Reset.
  width_ = std::max(1, w);
  height_ = std::max(1, h);
  scratchRadius = brushRadius;
  Reset();
}

void ScratchMask::Reset() {
  scratchedPixels_ = 0;
  pixels_.assign(size_t(width_) * size_t(height_), Color32{0, 0, 0, 255});
  // The cover's look: its art stretched over the layer, fully opaque (alpha is what is rubbed).
  if (coverArt && coverArt->width() > 0 && coverArt->height() > 0) {
    std::vector<Color32> art = coverArt->GetPixels32();
    const int aw = coverArt->width(), ah = coverArt->height();
    for (int y = 0; y < height_; ++y) {
      // Nearest-pixel scaling: with art 100 rows high on a layer of 300 rows, row 299 reads art
      // row 99.
      const int sy = std::min(ah - 1, y * ah / height_);
      for (int x = 0; x < width_; ++x) {
        Color32 c = art[size_t(std::min(aw - 1, x * aw / width_)) + size_t(sy) * size_t(aw)];
        c.a = 255;
        pixels_[size_t(x) + size_t(y) * size_t(width_)] = c;
      }
    }
  }
  maskTexture_ = Texture::Create(width_, height_, Color::Black());
  maskTexture_->SetName("scratchMask");
  maskTexture_->SetPixels32(pixels_);
  maskTexture_->Apply();
  ++uploads_;
  if (auto* img = GetComponent<RawImage>()) img->texture = maskTexture_;
}

float ScratchMask::ClearedShare() const {
  return width_ > 0 && height_ > 0 ? float(scratchedPixels_) / (float(width_) * float(height_)) : 0.f;
}

bool ScratchMask::TryScratchPixel(int x, int y, std::vector<Color32>& pixels) {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return false;
  Color32& p = pixels[size_t(x) + size_t(y) * size_t(width_)];
  // A cleared pixel is not counted again, so scratchedPixels_ stays equal to the number of
  // transparent pixels however often strokes overlap.
  if (p.a == 0) return false;
  p.a = 0;
  ++scratchedPixels_;
  return true;
}

bool ScratchMask::Stamp(int x, int y) {
  bool changed = false;
  const int r = scratchRadius;
  for (int i = -r; i <= r; ++i) {
    // Half the disc's height at column offset i, rounded up: for r = 10 and i = 6 it is 8, so rows
    // y - 8 to y + 8 are cleared.
    const int h = int(std::ceil(std::sqrt(double(r) * r - double(i) * i)));
    const int px = x + i;
    if (px < 0 || px >= width_) continue;  // the whole column is off the layer
    const int y0 = std::max(0, y - h), y1 = std::min(height_ - 1, y + h);
    for (int py = y0; py <= y1; ++py) changed |= TryScratchPixel(px, py, pixels_);
  }
  return changed;
}

void ScratchMask::Changed() {
  OnScratch.Invoke();
  if (maskTexture_) {
    maskTexture_->SetPixels32(pixels_);
    maskTexture_->Apply();
  }
  ++uploads_;
  // The share must exceed the threshold: a 100 by 100 layer reports from pixel 7501 on, and again
  // after each later stamp that clears something.
  if (ClearedShare() > kPayShare) {
    if (ScratchCard* c = card.get()) c->ShowRewards();
    else if (onCleared) onCleared();
  }
}

void ScratchMask::Scratch(int x, int y, int) {
  if (Stamp(x, y)) Changed();
}

void ScratchMask::ScratchList(const std::vector<Vec2>& points) {
  bool changed = false;
  for (Vec2 p : points) changed |= Stamp(int(p.x), int(p.y));
  if (changed) Changed();
}

// ------------------------------------------------------------------------------- pointer

bool UITouchListener::ToLocal(Vec2 screen, Vec2* local) const {
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return false;
  Vec2 p;
  if (!rt->ScreenPointToLocalPoint(screen, &p)) return false;
  Rect r = rt->rect();
  *local = {p.x - r.x, p.y - r.y};
  return true;
}

void UITouchListener::DrawPoint(Vec2 screen) {
  Vec2 l;
  if (!ToLocal(screen, &l)) return;
  OnTouch.Invoke(int(l.x), int(l.y), 1);
}

void UITouchListener::DrawPointList(const std::vector<Vec2>& screenPoints) {
  std::vector<Vec2> local;
  local.reserve(screenPoints.size());
  for (Vec2 s : screenPoints) {
    Vec2 l;
    if (ToLocal(s, &l)) local.push_back(l);
  }
  OnTouchList.Invoke(local);
}

std::vector<Vec2> UITouchListener::Beizier(Vec2 start, Vec2 mid, Vec2 end, int n) {
  std::vector<Vec2> out;
  out.push_back(mid);
  for (int k = 1; k < n; ++k) {
    const float t = float(k) / float(n);
    // t = 0 would give mid and t = 1 would give end, so both are added outside the loop and n = 1
    // yields just those two points.
    out.push_back(mid * ((1 - t) * (1 - t)) + start * (2 * t * (1 - t)) + end * (t * t));
  }
  out.push_back(end);
  return out;
}

void UITouchListener::Update() {
  radius = float(GGKPanel::scratchR / 6);
  const Vec2 pos = Input::mousePosition();
  if (Input::GetMouseButtonDown()) {
    startDraw = true;
    DrawPoint(pos);
    penultPos = pos;
  } else if (Input::GetMouseButton()) {
    if (twoPoints && (pos - lastPos).Length() > 0.5f) {
      int segments = int((pos - lastPos).Length() / radius);
      if (segments < 2) segments = 1;
      std::vector<Vec2> points = Beizier(penultPos, lastPos, pos, segments);
      DrawPointList(points);
      lastPos = pos;
      // Beizier returns at least two points, so this index is valid; with one segment it is the
      // former lastPos.
      penultPos = points[points.size() - 2];
    } else {
      twoPoints = true;
      lastPos = pos;
      DrawPoint(pos);
    }
  }
  if (Input::GetMouseButtonUp()) {
    DrawPoint(pos);
    startDraw = false;
    // Without this the next press would be joined to the end of this stroke.
    twoPoints = false;
  }
}

void UITouchListener::OnDisable() {
  startDraw = false;
  twoPoints = false;
}
