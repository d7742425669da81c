/*
 * Shapes are closures that map a pixel position to a distance, and combinators wrap them into new
 * closures, so nothing is drawn until a drawing function evaluates the result. Fills and the
 * effects built on them walk the image in blocks, turn distance into coverage, ask a paint for a
 * straight-alpha colour and blend it into premultiplied pixels. Image-to-image drawing works on
 * premultiplied values directly. Text goes through SDL_ttf under one global lock, and the PNG
 * functions convert between premultiplied floats and straight 8-bit channels.
 */
#include "tools/assetgen/Raster.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace ag {

// ---------------------------------------------------------------- colour

RGBA Hex(uint32_t rgb, float a) {
  return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a};
}

RGBA Mix(RGBA a, RGBA b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

RGBA Shade(RGBA c, float k) {
  if (k >= 0) return Mix(c, RGBA{1, 1, 1, c.a}, k);
  return Mix(c, RGBA{0, 0, 0, c.a}, -k);
}

// ---------------------------------------------------------------- randomness

Rng::Rng(const std::string& name) : Rng(uint64_t(0)) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  // Reading the bytes as unsigned stops non-ASCII characters from sign-extending, so a name gives
  // the same seed whether or not plain char is signed.
  for (unsigned char ch : name) h = (h ^ ch) * 1099511628211ull;
  s = h;
}

uint64_t Rng::Next() {
  // splitmix64: small, fast and the same on every machine.
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits fit a double exactly, so the division by 2^53 loses nothing before the result is
// narrowed to float.
float Rng::Uniform(float a, float b) { return a + (b - a) * float(double(Next() >> 11) / double(1ull << 53)); }

// An empty or reversed range returns a without drawing, which avoids a modulo by zero and leaves
// the generator's state where it was. Int(3, 7) takes Next() % 4 and yields 3 to 6.
int Rng::Int(int a, int b) { return b <= a ? a : a + int(Next() % uint64_t(b - a)); }

namespace {
// Works in unsigned arithmetic, where wrap-around is well defined and negative lattice coordinates
// are fine. The low 24 bits fit a float exactly, so the result covers 0 to 1 with both ends
// possible.
float Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xFFFFFF) / float(0xFFFFFF);
}
}  // namespace

float Noise(float x, float y, uint32_t seed) {
  // Floor, not truncation, keeps cells continuous below zero: x = -0.25 lies in cell -1 with fx =
  // 0.75.
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = x - xi, fy = y - yi;
  // The easing curve is flat at 0 and 1, so neighbouring cells meet without a visible crease.
  float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  float a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed);
  float c = Hash(xi, yi + 1, seed), d = Hash(xi + 1, yi + 1, seed);
  return Lerp(Lerp(a, b, ux), Lerp(c, d, ux), uy);
}

// Each octave has half the weight of the one before, and dividing by the summed weights keeps the
// result in the range of Noise. Two octaves weigh 0.5 and 0.25 and are divided by 0.75. At least
// one octave is required, because norm would otherwise be zero.
float Fbm(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * Noise(x, y, seed + uint32_t(i) * 101u);
    norm += amp;
    // The offset and the factor slightly above 2 keep the octaves' lattices from lining up at the
    // origin.
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.7f;
    amp *= 0.5f;
  }
  return sum / norm;
}

// ---------------------------------------------------------------- shapes

SDF Circle(V c, float r) {
  return [=](V p) { return (p - c).len() - r; };
}

// An approximate distance: k0 is 1 on the edge, and k1 rescales the result to pixels. It is exact
// on the axes: with rx = 20 and a point 30 along x, k0 is 1.5, k1 is 0.075 and the result is 10.
SDF Ellipse(V c, float rx, float ry, float rotDeg) {
  return [=](V p) {
    V q = Rot(p - c, -rotDeg);
    float k0 = V(q.x / rx, q.y / ry).len();
    float k1 = V(q.x / (rx * rx), q.y / (ry * ry)).len();
    // Both lengths vanish at the centre, where the nearest edge is the smaller radius away.
    if (k1 < 1e-6f) return -std::min(rx, ry);
    return k0 * (k0 - 1) / k1;
  };
}

SDF Box(V c, V half, float radius, float rotDeg) {
  return [=](V p) {
    V q = Rot(p - c, -rotDeg);
    // The box is first shrunk by the radius, and the final subtraction inflates it again with
    // round corners. For half = (10, 6), radius 2 and a point at (13, 0), qx is 5 and qy is -4, so
    // the distance is 5 - 2 = 3.
    float qx = std::fabs(q.x) - half.x + radius, qy = std::fabs(q.y) - half.y + radius;
    float outside = V(std::max(qx, 0.f), std::max(qy, 0.f)).len();
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
  };
}

// Finds the nearest edge in squared distance, so a single square root at the end is enough. The
// sign flips at each edge crossed, which makes the winding direction irrelevant.
SDF Poly(std::vector<V> v) {
  return [v = std::move(v)](V p) {
    size_t n = v.size();
    // Too few points count as far away, so such a shape fills nothing.
    if (n < 3) return 1e9f;
    float d = Dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
      V e = v[j] - v[i], w = p - v[i];
      float ee = Dot(e, e);
      // Repeated points make an edge of zero length; the check avoids dividing by zero and
      // measures to the point itself.
      float t = ee > 0 ? Clamp(Dot(w, e) / ee, 0, 1) : 0;
      V b = w - e * t;
      d = std::min(d, Dot(b, b));
      // One comparison includes equality and the other does not, so a vertex shared by two edges
      // is not counted twice.
      bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}

SDF Segment(V a, V b, float r) {
  return [=](V p) {
    V pa = p - a, ba = b - a;
    float bb = Dot(ba, ba);
    float h = bb > 0 ? Clamp(Dot(pa, ba) / bb, 0, 1) : 0;
    return (pa - ba * h).len() - r;
  };
}

SDF Tapered(V a, V b, float ra, float rb) {
  return [=](V p0) {
    V p = p0 - a, pb = b - a;
    float h = Dot(pb, pb);
    // Coinciding ends would divide by zero below, so the larger circle stands for the whole shape.
    if (h < 1e-6f) return p.len() - std::max(ra, rb);
    // In this frame q.y runs from 0 at a to 1 at b and q.x is the sideways offset, both in units
    // of the segment's length.
    V q = V(Dot(p, V(pb.y, -pb.x)), Dot(p, pb)) / h;
    q.x = std::fabs(q.x);
    float bdiff = ra - rb;
    float cx2 = h - bdiff * bdiff;
    // When one circle contains the other there are no tangent sides and the root below would be of
    // a negative number. Ends 5 apart with radii 10 and 4 give 25 - 36 = -11.
    if (cx2 <= 0) return std::min(p.len() - ra, (p0 - b).len() - rb);
    V c(std::sqrt(cx2), bdiff);
    float k = Cross(c, q), m = Dot(c, q), n = Dot(q, q);
    // The sign and size of k choose the nearest part: the cap at a, the cap at b, or the slanted
    // side between them.
    if (k < 0) return std::sqrt(h * n) - ra;
    if (k > c.x) return std::sqrt(h * (n + 1 - 2 * q.y)) - rb;
    return m - ra;
  };
}

SDF Ring(V c, float r, float halfWidth) {
  return [=](V p) { return std::fabs((p - c).len() - r) - halfWidth; };
}

SDF Stroke(std::vector<V> pts, float r) {
  return [pts = std::move(pts), r](V p) {
    float best = 1e9f;
    for (size_t i = 1; i < pts.size(); ++i) {
      V pa = p - pts[i - 1], ba = pts[i] - pts[i - 1];
      float bb = Dot(ba, ba);
      float h = bb > 0 ? Clamp(Dot(pa, ba) / bb, 0, 1) : 0;
      best = std::min(best, Dot(pa - ba * h, pa - ba * h));
    }
    // With fewer than two points best stays at 1e9, whose root of about 31623 still counts as far
    // outside.
    return std::sqrt(best) - r;
  };
}

SDF Union(SDF a, SDF b) {
  return [=](V p) { return std::min(a(p), b(p)); };
}
SDF Union(std::vector<SDF> all) {
  return [all = std::move(all)](V p) {
    // An empty list keeps this value and so behaves as an empty shape.
    float d = 1e9f;
    for (auto& s : all) d = std::min(d, s(p));
    return d;
  };
}
// Where the distances differ by k or more this is a plain union. Closer than that, the join is
// filled in, by k / 4 at most: with k = 8 and both distances 3, the result is 1. k must not be
// zero.
SDF SmoothUnion(SDF a, SDF b, float k) {
  return [=](V p) {
    float d1 = a(p), d2 = b(p);
    float h = Clamp(0.5f + 0.5f * (d2 - d1) / k, 0, 1);
    return Lerp(d2, d1, h) - k * h * (1 - h);
  };
}
SDF Inter(SDF a, SDF b) {
  return [=](V p) { return std::max(a(p), b(p)); };
}
// Negating b swaps its inside and outside, so the maximum keeps what is in a but not in b.
SDF Sub(SDF a, SDF b) {
  return [=](V p) { return std::max(a(p), -b(p)); };
}
SDF Grow(SDF a, float by) {
  return [=](V p) { return a(p) - by; };
}
SDF Move(SDF a, V by) {
  return [=](V p) { return a(p - by); };
}
// The point is mapped back into the original shape's space, undoing the move, then the rotation,
// then the scale. The distance found there is multiplied by scale to return to pixels, which the
// edge smoothing relies on. scale must be positive.
SDF Xform(SDF a, V pivot, float rotDeg, float scale, V move) {
  return [=](V p) { return a(pivot + Rot(p - pivot - move, -rotDeg) / scale) * scale; };
}
// The angle from atan2 runs from -180 to 180, so radiusAt must accept negative degrees and agree
// at both ends to avoid a seam. The gap along the ray overstates the true distance where the
// radius varies, hence the reduction by 0.8.
SDF Radial(V c, std::function<float(float)> radiusAt) {
  return [=](V p) {
    V q = p - c;
    float ang = std::atan2(q.y, q.x) * 180 / kPi;
    return (q.len() - radiusAt(ang)) * 0.8f;
  };
}

SDF Star(V c, int points, float rOuter, float rInner, float rotDeg, float rounding) {
  std::vector<V> pts;
  // The corners start further in because Grow then pushes the whole outline out by rounding.
  float ro = rOuter - rounding * 1.6f, ri = rInner - rounding * 0.6f;
  for (int i = 0; i < points * 2; ++i)
    pts.push_back(Polar(c, (i % 2) ? ri : ro, rotDeg + i * 180.0f / points));
  return Grow(Poly(pts), rounding);
}

SDF Heart(V c, float size) {
  return [=](V q) {
    // Maps to a unit heart with y up, its tip at 0 and its notch at 1, so c lies at height 0.52.
    // Mirroring x below leaves one half to solve.
    V p((q.x - c.x) / size, -(q.y - c.y) / size + 0.52f);
    p.x = std::fabs(p.x);
    float d;
    // Above this diagonal the lobe is a circle; below it the nearest point is either the notch or
    // the straight side along x = y.
    if (p.y + p.x > 1.0f) {
      d = (p - V(0.25f, 0.75f)).len() - std::sqrt(2.0f) / 4;
    } else {
      float m = 0.5f * std::max(p.x + p.y, 0.0f);
      float a = Dot(p - V(0, 1), p - V(0, 1));
      float b = Dot(p - V(m, m), p - V(m, m));
      d = std::sqrt(std::min(a, b)) * (p.x - p.y > 0 ? 1.f : -1.f);
    }
    return d * size;
  };
}

// Returns n + 1 points including both ends, so n must be at least 1; Arc does the same. Joining
// two runs with Append may repeat a point, which Poly and Stroke tolerate.
std::vector<V> Bezier(V p0, V p1, V p2, V p3, int n) {
  std::vector<V> out;
  for (int i = 0; i <= n; ++i) {
    float t = float(i) / n, u = 1 - t;
    out.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
  }
  return out;
}

std::vector<V> Arc(V c, float r, float fromDeg, float toDeg, int n) {
  std::vector<V> out;
  for (int i = 0; i <= n; ++i) out.push_back(Polar(c, r, Lerp(fromDeg, toDeg, float(i) / n)));
  return out;
}

void Append(std::vector<V>& a, const std::vector<V>& b) { a.insert(a.end(), b.begin(), b.end()); }

// ---------------------------------------------------------------- paints

RGBA Gradient(const std::vector<Stop>& stops, float t) {
  // No stops gives the default RGBA, which is opaque black.
  if (stops.empty()) return {};
  if (t <= stops.front().t) return stops.front().c;
  for (size_t i = 1; i < stops.size(); ++i)
    if (t <= stops[i].t) {
      // Stops must be in ascending t. Between stops at 0.2 and 0.6, t = 0.3 mixes in a quarter of
      // the second colour. Two stops at the same t make a hard step.
      float span = stops[i].t - stops[i - 1].t;
      return Mix(stops[i - 1].c, stops[i].c, span > 0 ? (t - stops[i - 1].t) / span : 1);
    }
  return stops.back().c;
}

Paint Solid(RGBA c) {
  return [=](V) { return c; };
}
// Projects the point onto the line from a to b. Points beyond either end keep the end colours, and
// coinciding ends give the first colour.
Paint Linear(V a, V b, std::vector<Stop> stops) {
  V ab = b - a;
  float ll = Dot(ab, ab);
  return [=, stops = std::move(stops)](V p) { return Gradient(stops, ll > 0 ? Dot(p - a, ab) / ll : 0); };
}
Paint Radial(V c, float r, std::vector<Stop> stops) {
  return [=, stops = std::move(stops)](V p) { return Gradient(stops, (p - c).len() / r); };
}

// ---------------------------------------------------------------- drawing

namespace {

constexpr int kBlock = 8;

// Calls fn(x, y, p, d) for every pixel whose centre lies closer than `reach` outside the shape
// (inside counts as negative). Blocks far outside are skipped; blocks deep inside pass d = -1e9
// without evaluating the shape per pixel.
template <class F>
void ForNear(Image& img, const SDF& s, float reach, F&& fn, bool exactInside = false) {
  // Half a block's diagonal, about 5.66 pixels: no pixel centre in a block is further than this
  // from the block's centre.
  const float blockR = kBlock * 0.7072f;
  for (int by = 0; by < img.h; by += kBlock)
    for (int bx = 0; bx < img.w; bx += kBlock) {
      int x1 = std::min(bx + kBlock, img.w), y1 = std::min(by + kBlock, img.h);
      float dc = s(V(bx + kBlock * 0.5f, by + kBlock * 0.5f));
      // The margin allows for shapes whose distance is only approximate (ellipses, noise).
      if (dc > reach + blockR * 1.6f + 2) continue;
      // The centre must be about 13 pixels inside before the block is taken as solid. Callers that
      // need the real depth pass exactInside.
      bool deep = !exactInside && dc < -(blockR * 1.6f + 4);
      for (int y = by; y < y1; ++y)
        for (int x = bx; x < x1; ++x) {
          V p(x + 0.5f, y + 0.5f);
          float d = deep ? -1e9f : s(p);
          if (d < reach) fn(x, y, p, d);
        }
    }
}

float Coverage(const SDF& s, V p, float d) {
  // The 1.5 pixel limit exceeds a pixel's half diagonal of 0.71, so only pixels near the edge pay
  // for 16 more evaluations. The -1e9 of deep blocks also ends here.
  if (d <= -1.5f) return 1;
  if (d >= 1.5f) return 0;
  // Edge pixel: 4x4 subsamples, each with its own quarter-pixel ramp.
  float sum = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      float ds = s(V(p.x - 0.375f + i * 0.25f, p.y - 0.375f + j * 0.25f));
      // The ramp runs from full at 0.125 inside to none at 0.125 outside, so a straight edge
      // through the pixel's centre gives exactly one half.
      sum += Clamp(0.5f - ds * 4, 0, 1);
    }
  return sum / 16;
}

}  // namespace

void Fill(Image& img, const SDF& s, const Paint& paint, float opacity) {
  ForNear(img, s, 1.5f, [&](int x, int y, V p, float d) {
    float cov = Coverage(s, p, d) * opacity;
    if (cov > 0) img.Blend(x, y, paint(p), cov);
  });
}

void Fill(Image& img, const SDF& s, RGBA c) { Fill(img, s, Solid(c)); }

void Soft(Image& img, const SDF& s, RGBA c, float blur) {
  // The fade is centred on the edge: full at blur inside, half on the edge, nothing at blur
  // outside. blur must be above zero, since Smooth divides by the range.
  ForNear(img, s, blur, [&](int x, int y, V, float d) { img.Blend(x, y, c, 1 - Smooth(-blur, blur, d)); });
}

void InnerEdge(Image& img, const SDF& s, RGBA c, float width) {
  ForNear(img, s, 1.5f, [&](int x, int y, V p, float d) {
    // Returns before the costly supersampling where the fade has already reached zero. This test
    // needs true depths, so the walk below asks for exactInside; -1e9 would drop pixels that a
    // wide band should reach.
    if (d < -width - 2) return;
    float cov = Coverage(s, p, d) * (1 - Smooth(0, width, -d));
    img.Blend(x, y, c, cov);
  }, /*exactInside=*/true);
}

void Outline(Image& img, const SDF& s, float width, RGBA c) { Fill(img, Grow(s, width), c); }

void Gloss(Image& img, const SDF& s, V top, V bottom, float inset, float alpha) {
  // Past bottom the gradient's alpha is 0, and Blend leaves those pixels untouched.
  Fill(img, Grow(s, -inset), Linear(top, bottom, {{0, RGBA{1, 1, 1, alpha}}, {1, RGBA{1, 1, 1, 0}}}));
}

void Image::Sample(float x, float y, float out[4]) const {
  // Pixel centres sit at half coordinates, so sampling at 2.5 returns pixel 2 unmixed.
  x -= 0.5f;
  y -= 0.5f;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - x0, fy = y - y0;
  for (int k = 0; k < 4; ++k) out[k] = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      int xx = x0 + i, yy = y0 + j;
      // Neighbours outside add nothing and the weights are not rescaled, so the image's border
      // fades to transparent.
      if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
      float wgt = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
      const float* p = at(xx, yy);
      for (int k = 0; k < 4; ++k) out[k] += p[k] * wgt;
    }
}

void Draw(Image& dst, const Image& src, int ox, int oy, float opacity) {
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      int dx = x + ox, dy = y + oy;
      if (dx < 0 || dy < 0 || dx >= dst.w || dy >= dst.h) continue;
      const float* s = src.at(x, y);
      float* d = dst.at(dx, dy);
      float a = s[3] * opacity;
      // The source is premultiplied, so opacity scales its colour as well as its alpha.
      for (int k = 0; k < 4; ++k) d[k] = s[k] * opacity + d[k] * (1 - a);
    }
}

void DrawXform(Image& dst, const Image& src, V at, float rotDeg, float scale) {
  V half(src.w * 0.5f, src.h * 0.5f);
  // Half the scaled diagonal covers the source at any rotation, with 2 pixels to spare; the loops
  // below visit only that square, clipped to dst.
  float reach = half.len() * scale + 2;
  int x0 = std::max(0, int(at.x - reach)), x1 = std::min(dst.w, int(at.x + reach) + 1);
  int y0 = std::max(0, int(at.y - reach)), y1 = std::min(dst.h, int(at.y + reach) + 1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          V p(x + (i + 0.5f) / 3, y + (j + 0.5f) / 3);
          // Goes from destination back to source so that no pixel is missed. With at.x = 100,
          // scale 2, no rotation and a source 10 wide, x = 104 reads source position 7.
          V q = Rot(p - at, -rotDeg) / scale + half;
          float s[4];
          src.Sample(q.x, q.y, s);
          // Averaging premultiplied values keeps transparent samples from darkening the edges.
          for (int k = 0; k < 4; ++k) acc[k] += s[k] / 9;
        }
      if (acc[3] <= 0) continue;
      float* d = dst.at(x, y);
      for (int k = 0; k < 4; ++k) d[k] = acc[k] + d[k] * (1 - acc[3]);
    }
}

void Mask(Image& img, const SDF& s) {
  // The same slack for approximate distances as in ForNear. That walk cannot be used here because
  // it skips pixels outside the shape, the very ones to be cleared.
  const float margin = kBlock * 0.7072f * 1.6f + 2;
  for (int by = 0; by < img.h; by += kBlock)
    for (int bx = 0; bx < img.w; bx += kBlock) {
      int x1 = std::min(bx + kBlock, img.w), y1 = std::min(by + kBlock, img.h);
      float dc = s(V(bx + kBlock * 0.5f, by + kBlock * 0.5f));
      if (dc < -margin) continue;  // wholly inside: kept as it is
      bool outside = dc > margin;
      for (int y = by; y < y1; ++y)
        for (int x = bx; x < x1; ++x) {
          float* d = img.at(x, y);
          if (d[3] <= 0) continue;
          V p(x + 0.5f, y + 0.5f);
          float cov = outside ? 0 : Coverage(s, p, s(p));
          // All four channels scale together to stay premultiplied.
          for (int k = 0; k < 4; ++k) d[k] *= cov;
        }
    }
}

namespace {
std::mutex g_ttf;  // FreeType's library object is shared by every font

const char* FontPath() {
  static const char* paths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"};
  for (const char* p : paths)
    if (FILE* f = std::fopen(p, "rb")) {
      std::fclose(f);
      return p;
    }
  return nullptr;
}

// Renders text at `pt` points into an alpha mask (1 = ink).
bool RenderMask(const std::string& text, int pt, int outline, std::vector<float>& mask, int& w, int& h) {
  const char* path = FontPath();
  if (!path) {
    std::fprintf(stderr, "assetgen: warning: DejaVu Sans Bold not found; text left out\n");
    return false;
  }
  // SDL_ttf starts on first use. This and the font calls below rely on the caller holding g_ttf,
  // as Text does.
  if (!TTF_WasInit() && TTF_Init() < 0) return false;
  TTF_Font* font = TTF_OpenFont(path, pt);
  if (!font) return false;
  TTF_SetFontOutline(font, outline);
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  TTF_CloseFont(font);
  if (!s) return false;
  // RGBA32 fixes the byte order in memory on every platform, so alpha is the fourth byte. Rows are
  // stepped by pitch because they may be padded.
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!c) return false;
  w = c->w;
  h = c->h;
  mask.assign(size_t(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<const uint8_t*>(c->pixels) + y * c->pitch;
    for (int x = 0; x < w; ++x) mask[size_t(y) * w + x] = row[x * 4 + 3] / 255.f;
  }
  SDL_FreeSurface(c);
  return true;
}
}  // namespace

void Text(Image& img, const std::string& text, V c, float px, const Paint& p, float outline, RGBA outlineColor) {
  std::lock_guard lock(g_ttf);
  int pt = std::max(4, int(std::lround(px)));
  auto put = [&](int ol, const Paint& paint) {
    std::vector<float> mask;
    int w = 0, h = 0;
    if (!RenderMask(text, pt, ol, mask, w, h)) return;
    // An outlined bitmap is larger than the plain one, so each pass is centred by its own size to
    // keep the two aligned.
    int ox = int(std::lround(c.x - w * 0.5f)), oy = int(std::lround(c.y - h * 0.5f));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int dx = x + ox, dy = y + oy;
        float m = mask[size_t(y) * w + x];
        if (m <= 0 || dx < 0 || dy < 0 || dx >= img.w || dy >= img.h) continue;
        img.Blend(dx, dy, paint(V(dx + 0.5f, dy + 0.5f)), m);
      }
  };
  // The outline goes first because its glyphs also cover the area of the text drawn on top. Its
  // width is rounded to whole pixels.
  if (outline > 0) put(int(std::lround(outline)), Solid(outlineColor));
  put(0, p);
}

bool SavePng(const Image& img, const std::string& path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, img.w, img.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  for (int y = 0; y < img.h; ++y) {
    auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < img.w; ++x) {
      const float* p = img.at(x, y);
      float a = Clamp(p[3], 0, 1);
      // PNG stores straight alpha, so colour is divided by alpha, with a guard for empty pixels. A
      // stored 0.25 at alpha 0.5 becomes 0.5 and is written as 128.
      auto chan = [&](float v) { return uint8_t(std::lround(Clamp(a > 0 ? v / a : 0, 0, 1) * 255)); };
      row[x * 4 + 0] = chan(p[0]);
      row[x * 4 + 1] = chan(p[1]);
      row[x * 4 + 2] = chan(p[2]);
      row[x * 4 + 3] = uint8_t(std::lround(a * 255));
    }
  }
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

bool LoadPng(const std::string& path, Image& out) {
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) return false;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return false;
  // out is replaced only once decoding has succeeded, so a failed load leaves it unchanged.
  out = Image(s->w, s->h);
  for (int y = 0; y < s->h; ++y) {
    auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      float a = row[x * 4 + 3] / 255.f;
      float* p = out.at(x, y);
      // Multiplying by alpha restores the premultiplied form that Image holds, reversing the
      // division in SavePng.
      p[0] = row[x * 4] / 255.f * a;
      p[1] = row[x * 4 + 1] / 255.f * a;
      p[2] = row[x * 4 + 2] / 255.f * a;
      p[3] = a;
    }
  }
  SDL_FreeSurface(s);
  return true;
}

}  // namespace ag
