/*
 * Provides plain value types for 2D vectors, colours and rectangles, and inline scalar helpers,
 * with no shared state. Vector arithmetic works on each component and returns a new value; the
 * compound assignments change the vector in place. Interpolation differs by place: Mathf::Lerp
 * clamps t, while Vec2::Lerp and LerpUnclamped do not.
 */
#pragma once
// Small value types shared by every engine module. Units: world units (1 unit = 100 art pixels),
// angles in degrees about z (counter-clockwise positive), colours 0..1.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  // Multiplies axis by axis, as scaling needs; for the scalar product use Dot.
  constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Exact comparison of floats, with no tolerance; results of arithmetic may differ in the last
  // bits.
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  // Saves the square root where lengths are only compared; compare it with a squared limit.
  float LengthSq() const { return x * x + y * y; }
  // A length of 1e-8 or less gives the zero vector instead of a division by almost nothing, so the
  // result is not always of length 1.
  Vec2 Normalized() const { float l = Length(); return l > 1e-8f ? Vec2{x / l, y / l} : Vec2{}; }
  static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
  // t may lie outside 0..1 and then extrapolates: from 0 to 10, t = 1.5 gives 15.
  static Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
  // Rotates by `deg` degrees counter-clockwise.
  Vec2 Rotated(float deg) const {
    float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
    // Check of the signs: (1, 0) turned by 90 degrees gives (0, 1), up to rounding.
    return {x * c - y * s, x * s + y * c};
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color RGB(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  constexpr bool operator==(const Color&) const = default;
  Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // x,y = lower-left corner
  // All four edges count as inside, so a point on the border of two touching rectangles is in
  // both.
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vec2 Center() const { return {x + w / 2, y + h / 2}; }
};

namespace Mathf {
// The upper bound is applied last, so hi wins if lo is greater than hi. NaN passes through.
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Angle wrapped into [0, 360).
inline float Repeat360(float deg) { float r = std::fmod(deg, 360.f); return r < 0 ? r + 360.f : r; }
// Shortest signed difference b - a in (-180, 180].
inline float DeltaAngle(float a, float b) {
  // From 350 to 10 the raw -340 wraps to 20 and is returned; from 10 to 350 the 340 exceeds 180
  // and becomes -20.
  float d = Repeat360(b - a);
  return d > 180.f ? d - 360.f : d;
}
// The tolerance is 1e-5 for values up to 1 and grows with the larger one above that: about 0.01 at
// 1000.
inline bool Approximately(float a, float b) { return std::fabs(a - b) < 1e-5f * std::max(1.f, std::max(std::fabs(a), std::fabs(b))); }
}  // namespace Mathf

}  // namespace engine
