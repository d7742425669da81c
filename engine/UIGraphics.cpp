/*
 * Draws pictures, raw textures and text for the UI, and measures text. Each DrawUI first folds
 * tints and fades into one colour and stops when it is fully transparent, then works out a
 * rectangle in the element's local units and hands it to the UI quad or fan functions. Partly
 * filled pictures crop their source along with the rectangle, while text is rendered into a cached
 * texture that later draws only place and tint. Local y runs upward, so a rectangle's x and y are
 * its bottom-left corner.
 */
#include "engine/UIGraphics.h"

#include "engine/Material.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Font.h"
#include "engine/Log.h"
#include "engine/UICanvas.h"
#include "engine/UIInternal.h"

namespace engine {

// ---------------------------------------------------------------- Graphic

Color Graphic::DrawColor(float groupAlpha) const {
  // Only alpha is clamped. With color.a 0.8, an opaque state tint, a cross-fade of 0.5 and a group
  // alpha of 0.5, it comes to 0.2.
  return {color.r * stateTint_.r, color.g * stateTint_.g, color.b * stateTint_.b,
          Mathf::Clamp01(color.a * stateTint_.a * crossFadeAlpha_ * groupAlpha)};
}

// The state tint is left out, so a clone of a graphic that is tinted at that moment starts with
// the white default.
void Graphic::CopyGraphicTo(Graphic& g) const {
  g.color = color;
  g.raycastTarget = raycastTarget;
  g.crossFadeAlpha_ = crossFadeAlpha_;
}

namespace {

// Canvas units per sprite pixel: sprites made at 100 pixels per unit show one pixel per unit.
float UnitsPerPixel(const Sprite& s) { return s.pixelsPerUnit > 0 ? 100.f / s.pixelsPerUnit : 1.f; }

// The part of `r` a picture of aspect w/h fills when it keeps its shape (centred).
Rect FitAspect(const Rect& r, float w, float h) {
  if (w <= 0 || h <= 0 || r.w <= 0 || r.h <= 0) return r;
  float ar = w / h;
  if (r.w / r.h > ar) {
    // Too wide for the picture: the height stays and the spare width is split. A 200x100 rectangle
    // with a square picture becomes 100 wide, moved right by 50.
    float nw = r.h * ar;
    return {r.x + (r.w - nw) / 2, r.y, nw, r.h};
  }
  float nh = r.w / ar;
  return {r.x, r.y + (r.h - nh) / 2, r.w, nh};
}

// Size the element so that its rectangle is `size`, whatever its anchors.
void SetElementSize(GameObject* obj, Vec2 size) {
  auto* rt = obj->GetComponent<RectTransform>();
  if (!rt) return;
  rt->SetSizeWithCurrentAnchors(0, size.x);
  rt->SetSizeWithCurrentAnchors(1, size.y);
}

// Point where a ray from the centre of `r` at `deg` (counter-clockwise from +x) leaves it.
Vec2 RayToEdge(const Rect& r, float deg) {
  float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
  float hw = r.w / 2, hh = r.h / 2;
  // t is the distance along the ray to the nearer of the vertical and horizontal edges. In a
  // 200x100 rectangle at 45 degrees these are about 141 and 71, so the ray leaves through the top,
  // 50 right of the centre. A near-zero component is skipped, as that edge is never reached.
  float t = 1e30f;
  if (std::fabs(c) > 1e-6f) t = std::min(t, hw / std::fabs(c));
  if (std::fabs(s) > 1e-6f) t = std::min(t, hh / std::fabs(s));
  Vec2 ctr = r.Center();
  return {ctr.x + c * t, ctr.y + s * t};
}

}  // namespace

// ---------------------------------------------------------------- Image

void Image::SetNativeSize() {
  if (!sprite) return;
  float k = UnitsPerPixel(*sprite);
  SetElementSize(gameObject(), {sprite->rect.w * k, sprite->rect.h * k});
}

void Image::DrawUI(const UI::DrawContext& ctx, const UI::Frame& f, float alpha) {
  Color tint = DrawColor(alpha);
  if (tint.a <= 0) return;
  Texture* tex = sprite && sprite->texture ? sprite->texture.get() : nullptr;
  Rect src = tex ? sprite->rect : Rect{0, 0, 1, 1};
  if (tex && (src.w <= 0 || src.h <= 0)) src = {0, 0, float(tex->width()), float(tex->height())};
  Rect r = f.rect;
  if (tex && preserveAspect && type != ImageType::Sliced) r = FitAspect(r, src.w, src.h);
  auto quad = [&](const Rect& local, const Rect& s) {
    if (tex) UI::DrawQuad(ctx, f, local, *tex, s, tint);
    else UI::DrawSolid(ctx, f, local, tint);
  };

  if (type == ImageType::Sliced && tex) {
    // Corners keep their size, edges stretch along one axis and the middle along both. Each grid
    // line has a place in the element (xs, ys) and in the texture (us, vs). Only the element side
    // is scaled, so shrunken borders still show their whole source strip.
    float k = UnitsPerPixel(*sprite);
    float l = borderLeft * k, rgt = borderRight * k, b = borderBottom * k, t = borderTop * k;
    // Borders wider than the element shrink together, as they would in any 9-slice.
    float sxk = (l + rgt) > r.w && (l + rgt) > 0 ? r.w / (l + rgt) : 1.f;
    // Each axis shrinks on its own: borders of 30 and 30 in a height of 40 become 20 each, leaving
    // the middle row empty.
    float syk = (b + t) > r.h && (b + t) > 0 ? r.h / (b + t) : 1.f;
    l *= sxk; rgt *= sxk; b *= syk; t *= syk;
    float xs[4] = {r.x, r.x + l, r.x + r.w - rgt, r.x + r.w};
    float ys[4] = {r.y, r.y + b, r.y + r.h - t, r.y + r.h};
    float us[4] = {src.x, src.x + borderLeft, src.x + src.w - borderRight, src.x + src.w};
    float vs[4] = {src.y, src.y + borderBottom, src.y + src.h - borderTop, src.y + src.h};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        Rect lr{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
        Rect sr{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]};
        // Empty cells must not reach DrawQuad, which takes an empty source to mean the whole
        // texture.
        if (lr.w <= 0 || lr.h <= 0 || sr.w <= 0 || sr.h <= 0) continue;
        quad(lr, sr);
      }
    return;
  }

  if (type != ImageType::Filled) {
    quad(r, src);
    return;
  }
  float a = Mathf::Clamp01(fillAmount);
  if (a <= 0) return;
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    bool horiz = fillMethod == FillMethod::Horizontal;
    bool fromEnd = fillOrigin == 1;  // right / top
    Rect lr = r, sr = src;
    // Source and rectangle are cut by the same fraction, so the picture is uncovered, not
    // squeezed. At 0.25 from the right, an element 200 wide at x 0 draws 50 units from x 150.
    if (horiz) {
      lr.w = r.w * a;
      sr.w = src.w * a;
      if (fromEnd) {
        lr.x = r.x + r.w - lr.w;
        sr.x = src.x + src.w - sr.w;
      }
    } else {
      lr.h = r.h * a;
      sr.h = src.h * a;
      if (fromEnd) {
        lr.y = r.y + r.h - lr.h;
        sr.y = src.y + src.h - sr.h;
      }
    }
    if (!tex) sr = Rect{0, 0, 1, 1};
    quad(lr, sr);
    return;
  }
  // Radial360: a fan from the centre sweeping a * 360 degrees from the origin side.
  if (a >= 1) {
    quad(r, src);
    return;
  }
  static const float kStart[4] = {-90.f, 0.f, 90.f, 180.f};  // bottom, right, top, left
  float start = kStart[std::clamp(fillOrigin, 0, 3)];
  float dir = fillClockwise ? -1.f : 1.f;
  float sweep = 360.f * a;
  // ts holds angles measured from the start in the sweep direction. Corners inside the sweep are
  // added, or straight edges between the end rays would cut them off. A square filled 0.25
  // clockwise from the bottom passes its bottom-left corner at 45, giving rays at 0, 45 and 90.
  std::vector<float> ts{0.f, sweep};
  Vec2 ctr = r.Center();
  Vec2 corners[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}};
  for (Vec2 c : corners) {
    float ca = std::atan2(c.y - ctr.y, c.x - ctr.x) * kRad2Deg;
    float d = Mathf::Repeat360(dir > 0 ? ca - start : start - ca);
    if (d > 0 && d < sweep) ts.push_back(d);
  }
  std::sort(ts.begin(), ts.end());
  std::vector<Vec2> pts{ctr}, uvs;
  for (float t : ts) pts.push_back(RayToEdge(r, start + dir * t));
  float tw = tex ? float(tex->width()) : 1.f, th = tex ? float(tex->height()) : 1.f;
  for (Vec2 p : pts) {
    // DrawFan wants fractions of the whole texture, unlike DrawQuad, which takes pixels.
    float u = r.w != 0 ? (p.x - r.x) / r.w : 0, v = r.h != 0 ? (p.y - r.y) / r.h : 0;
    uvs.push_back(tex ? Vec2{(src.x + u * src.w) / tw, (src.y + v * src.h) / th} : Vec2{0.5f, 0.5f});
  }
  UI::DrawFan(ctx, f, pts, uvs, tex, tint);
}

std::unique_ptr<Component> Image::Clone() const {
  auto c = std::make_unique<Image>(sprite);
  CopyGraphicTo(*c);
  c->type = type;
  c->fillMethod = fillMethod;
  c->fillOrigin = fillOrigin;
  c->fillClockwise = fillClockwise;
  c->fillAmount = fillAmount;
  c->preserveAspect = preserveAspect;
  c->borderLeft = borderLeft;
  c->borderBottom = borderBottom;
  c->borderRight = borderRight;
  c->borderTop = borderTop;
  return c;
}

// ---------------------------------------------------------------- RawImage

void RawImage::SetNativeSize() {
  if (!texture) return;
  SetElementSize(gameObject(), {texture->width() * std::fabs(uvRect.w), texture->height() * std::fabs(uvRect.h)});
}

void RawImage::DrawUI(const UI::DrawContext& ctx, const UI::Frame& f, float alpha) {
  Color tint = DrawColor(alpha);
  if (tint.a <= 0) return;
  if (!texture) {
    UI::DrawSolid(ctx, f, f.rect, tint);
    return;
  }
  std::shared_ptr<Texture> tex = material ? material->Resolve(texture) : texture;
  if (!tex) return;
  float tw = float(tex->width()), th = float(tex->height());
  Rect src{uvRect.x * tw, uvRect.y * th, uvRect.w * tw, uvRect.h * th};
  // Without this check an empty uvRect would show the whole texture, DrawQuad's reading of such a
  // source.
  if (src.w <= 0 || src.h <= 0) return;
  UI::DrawQuad(ctx, f, f.rect, *tex, src, tint);
}

std::unique_ptr<Component> RawImage::Clone() const {
  auto c = std::make_unique<RawImage>();
  CopyGraphicTo(*c);
  c->texture = texture;
  c->uvRect = uvRect;
  c->material = material;
  return c;
}

// ---------------------------------------------------------------- Text

float Text::WrapWidth() const {
  if (!horizontalWrap) return 0;
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return 0;
  return std::max(0.f, rt->rect().w);
}

namespace {
// Fonts open up to this many pixels; larger texts are measured and drawn scaled up from it.
constexpr int kMaxFontPx = 512;
}  // namespace

float Text::preferredWidth() const {
  if (fontSize <= 0 || text_.empty()) return 0;
  // A fontSize of 1024 is laid out at 512 and the width doubled. The wrap argument of 0 keeps the
  // result independent of the rectangle.
  int pt = std::min(fontSize, kMaxFontPx);
  Font::Layout lay;
  if (!Font::LayoutText(text_, pt, bold, 0, lineSpacing, &lay)) return 0;
  return float(lay.width) * float(fontSize) / float(pt);
}

float Text::preferredHeight() const {
  if (fontSize <= 0 || text_.empty()) return 0;
  int pt = std::min(fontSize, kMaxFontPx);
  float k = float(fontSize) / float(pt);
  Font::Layout lay;
  int wrap = int(std::floor(WrapWidth() / k));
  if (horizontalWrap && wrap <= 0) wrap = 0;
  if (!Font::LayoutText(text_, pt, bold, wrap, lineSpacing, &lay)) return 0;
  return float(lay.height) * k;
}

void Text::DrawUI(const UI::DrawContext& ctx, const UI::Frame& f, float alpha) {
  Color tint = DrawColor(alpha);
  if (tint.a <= 0 || text_.empty() || fontSize <= 0) return;
  // Rendered at the screen's resolution of the canvas, so texts stay sharp at any window size.
  int pt = std::min(kMaxFontPx, int(std::lround(fontSize * f.pixelsPerUnit)));
  if (pt < 1) return;
  // Turns picture pixels back into canvas units. For fontSize 40 at 2 pixels per unit, pt is 80
  // and this is 0.5, so a rectangle 300 wide wraps at 600 pixels.
  float unitsPerPx = float(fontSize) / float(pt);
  int wrapPx = horizontalWrap ? int(std::floor(f.rect.w / unitsPerPx)) : 0;
  // 0 would mean no wrapping, so a rectangle narrower than one pixel wraps at 1 instead.
  if (horizontalWrap && wrapPx <= 0) wrapPx = 1;
  // Relies on TextAnchor being listed row by row: MiddleRight is 5, which gives column 2 and row
  // 1.
  int col = int(alignment) % 3, row = int(alignment) / 3;
  // Colour and row are not compared because they affect only tint and placement. A failed render
  // leaves cache_ null, so the next draw tries again.
  if (!cache_ || cacheText_ != text_ || cachePt_ != pt || cacheBold_ != bold || cacheWrapPx_ != wrapPx ||
      cacheAlign_ != col || cacheSpacing_ != lineSpacing) {
    cacheText_ = text_;
    cachePt_ = pt;
    cacheBold_ = bold;
    cacheWrapPx_ = wrapPx;
    cacheAlign_ = col;
    cacheSpacing_ = lineSpacing;
    cacheUnitsPerPx_ = unitsPerPx;
    SDL_Surface* s = Font::Render(text_, pt, bold, wrapPx, col, lineSpacing);
    cache_ = s ? Texture::FromSurface(s, "text") : nullptr;
  }
  if (!cache_) return;
  float bw = cache_->width() * cacheUnitsPerPx_, bh = cache_->height() * cacheUnitsPerPx_;
  const Rect& r = f.rect;
  float x = col == 0 ? r.x : col == 1 ? r.x + (r.w - bw) / 2 : r.x + r.w - bw;
  // Row 0 hangs the block from the top edge, so text taller than the rectangle runs out below it.
  float y = row == 0 ? r.y + r.h - bh : row == 1 ? r.y + (r.h - bh) / 2 : r.y;
  Rect block{x, y, bw, bh};
  if (outline && outlineWidth > 0) {
    Color oc = outlineColor;
    oc.a = Mathf::Clamp01(oc.a * tint.a);
    float d = outlineWidth;
    const Vec2 offs[8] = {{d, 0}, {-d, 0}, {0, d}, {0, -d}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
    for (Vec2 o : offs) UI::DrawQuad(ctx, f, {block.x + o.x, block.y + o.y, bw, bh}, *cache_, Rect{}, oc);
  }
  UI::DrawQuad(ctx, f, block, *cache_, Rect{}, tint);
}

// The cache is not copied; the copy renders its own picture when first drawn.
std::unique_ptr<Component> Text::Clone() const {
  auto c = std::make_unique<Text>(text_);
  CopyGraphicTo(*c);
  c->fontSize = fontSize;
  c->bold = bold;
  c->alignment = alignment;
  c->horizontalWrap = horizontalWrap;
  c->lineSpacing = lineSpacing;
  c->outline = outline;
  c->outlineColor = outlineColor;
  c->outlineWidth = outlineWidth;
  return c;
}

}  // namespace engine
