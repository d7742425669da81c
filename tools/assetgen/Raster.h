#pragma once
// A small vector rasteriser for the game's generated art.
//
// Shapes are signed distance functions in pixel space (negative inside, y down). Filling a shape
// culls 8x8 blocks far from its edge, paints interior pixels once, and supersamples edge pixels
// 4x4, so outlines, gradients, soft shadows and highlights all come out anti-aliased. Images hold
// premultiplied float RGBA and composite with "over".
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ag {

constexpr float kPi = 3.14159265358979f;

struct V {
  float x = 0, y = 0;
  constexpr V() = default;
  constexpr V(float x_, float y_) : x(x_), y(y_) {}
  constexpr V operator+(V o) const { return {x + o.x, y + o.y}; }
  constexpr V operator-(V o) const { return {x - o.x, y - o.y}; }
  constexpr V operator*(float s) const { return {x * s, y * s}; }
  constexpr V operator/(float s) const { return {x / s, y / s}; }
  constexpr V operator-() const { return {-x, -y}; }
  float len() const { return std::sqrt(x * x + y * y); }
};
inline float Dot(V a, V b) { return a.x * b.x + a.y * b.y; }
inline float Cross(V a, V b) { return a.x * b.y - a.y * b.x; }
inline V Rot(V p, float deg) {
  float c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}
inline V Polar(V c, float r, float deg) { return c + V(std::cos(deg * kPi / 180), std::sin(deg * kPi / 180)) * r; }
inline float Clamp(float v, float a, float b) { return v < a ? a : (v > b ? b : v); }
inline float Smooth(float e0, float e1, float x) {
  float t = Clamp((x - e0) / (e1 - e0), 0, 1);
  return t * t * (3 - 2 * t);
}
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

struct RGBA {
  float r = 0, g = 0, b = 0, a = 1;
};
RGBA Hex(uint32_t rgb, float a = 1);
RGBA Mix(RGBA a, RGBA b, float t);
// k in -1..1: toward black (negative) or white (positive).
RGBA Shade(RGBA c, float k);
inline RGBA WithA(RGBA c, float a) { return {c.r, c.g, c.b, a}; }

// Deterministic randomness: every asset seeds its own generator from its name.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  explicit Rng(const std::string& name);
  uint64_t Next();
  float Uniform(float a = 0, float b = 1);  // [a, b)
  int Int(int a, int b);                    // [a, b)
};
// Smooth value noise in 0..1 and fractal sums of it.
float Noise(float x, float y, uint32_t seed = 0);
float Fbm(float x, float y, int octaves, uint32_t seed = 0);

struct Image {
  int w = 0, h = 0;
  std::vector<float> px;  // premultiplied RGBA
  Image() = default;
  Image(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0.0f) {}
  float* at(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
  const float* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
  // Composites a straight-alpha colour over the pixel with extra coverage `cov`.
  void Blend(int x, int y, RGBA c, float cov) {
    float a = c.a * cov;
    if (a <= 0) return;
    float* p = at(x, y);
    float k = 1 - a;
    p[0] = c.r * a + p[0] * k;
    p[1] = c.g * a + p[1] * k;
    p[2] = c.b * a + p[2] * k;
    p[3] = a + p[3] * k;
  }
  // Bilinear sample (premultiplied), transparent outside.
  void Sample(float x, float y, float out[4]) const;
};

using SDF = std::function<float(V)>;
using Paint = std::function<RGBA(V)>;

// Shapes.
SDF Circle(V c, float r);
SDF Ellipse(V c, float rx, float ry, float rotDeg = 0);
SDF Box(V c, V half, float radius = 0, float rotDeg = 0);
SDF Poly(std::vector<V> pts);  // any simple polygon
SDF Segment(V a, V b, float r);
SDF Tapered(V a, V b, float ra, float rb);
SDF Ring(V c, float r, float halfWidth);
// Polyline of capsules (a stroke along points).
SDF Stroke(std::vector<V> pts, float r);
SDF Union(SDF a, SDF b);
SDF Union(std::vector<SDF> all);
SDF SmoothUnion(SDF a, SDF b, float k);
SDF Inter(SDF a, SDF b);
SDF Sub(SDF a, SDF b);
SDF Grow(SDF a, float by);  // positive grows
SDF Move(SDF a, V by);
// Maps the shape by rotating about `pivot` and scaling.
SDF Xform(SDF a, V pivot, float rotDeg, float scale = 1, V move = {});
// Polar teeth (gears, stars): radius modulated by a function of the angle in degrees.
SDF Radial(V c, std::function<float(float)> radiusAt);
SDF Star(V c, int points, float rOuter, float rInner, float rotDeg = -90, float rounding = 0);
SDF Heart(V c, float size);

// Points along curves, for polygons and strokes.
std::vector<V> Bezier(V p0, V p1, V p2, V p3, int n = 16);
std::vector<V> Arc(V c, float r, float fromDeg, float toDeg, int n = 24);
void Append(std::vector<V>& a, const std::vector<V>& b);

// Paints.
struct Stop {
  float t;
  RGBA c;
};
Paint Solid(RGBA c);
Paint Linear(V a, V b, std::vector<Stop> stops);
Paint Radial(V c, float r, std::vector<Stop> stops);
RGBA Gradient(const std::vector<Stop>& stops, float t);

// Drawing.
void Fill(Image& img, const SDF& s, const Paint& p, float opacity = 1);
void Fill(Image& img, const SDF& s, RGBA c);
// A blurred copy of the shape: shadows and glows. `blur` is the fall-off width in pixels.
void Soft(Image& img, const SDF& s, RGBA c, float blur);
// Darkens (or lights) the inside of a shape near its edge, fading over `width` pixels.
void InnerEdge(Image& img, const SDF& s, RGBA c, float width);
// The classic cartoon outline: the shape grown by `width` in `c`, drawn before the body.
void Outline(Image& img, const SDF& s, float width, RGBA c);
// Glossy top highlight: the shape's top part, shrunk by `inset`, fading from `alpha` to nothing.
void Gloss(Image& img, const SDF& s, V top, V bottom, float inset, float alpha);
// Composites `src` over `dst` at (x, y).
void Draw(Image& dst, const Image& src, int x, int y, float opacity = 1);
// Draws `src` rotated and scaled about its centre, centred on `at` (supersampled).
void DrawXform(Image& dst, const Image& src, V at, float rotDeg, float scale);
// Text as an alpha mask through SDL_ttf (DejaVu Sans Bold), centred on `c`, `px` tall.
void Text(Image& img, const std::string& text, V c, float px, const Paint& p, float outline = 0,
          RGBA outlineColor = {});
// Keeps only what lies inside the shape (multiplies alpha by its coverage).
void Mask(Image& img, const SDF& s);

bool SavePng(const Image& img, const std::string& path);
bool LoadPng(const std::string& path, Image& out);

}  // namespace ag
