// Items on the target (apple, money, power items) and the particle sprites.
#include <cmath>

#include "tools/assetgen/Art.h"

namespace ag {

namespace {

// Draws the target items and particle sprites as layered vector shapes. A drawing builds distance
// shapes, then paints them back to front, typically shadow, outline, gradient and highlights, so
// the order of the calls decides what covers what. Functions in the unnamed namespace mostly
// return a finished image of fixed size, while the shared ones after them paint onto a caller's
// image at a given centre and size, with details scaled to match. AddItemJobs ties each picture to
// its output path; nothing is drawn until a job runs.
SDF AppleBody(V c, float s) {
  SDF lobes = SmoothUnion(Circle(c + V(-10, 2) * s, 26 * s), Circle(c + V(10, 2) * s, 26 * s), 8 * s);
  SDF body = SmoothUnion(lobes, Circle(c + V(0, 9) * s, 25 * s), 10 * s);
  return Sub(body, Circle(c + V(0, -29) * s, 7 * s));  // the dip round the stem
}

// Expects the body's outline to be painted already and the same c and s that built the body, since
// the gradient and highlights are placed from them. The large highlight is cut to the body so that
// it can't spill over the edge.
void AppleSkin(Image& img, const SDF& body, V c, float s) {
  Fill(img, body, Radial(c + V(-11, -9) * s, 46 * s, {{0, Hex(0xFF7A6B)}, {0.45f, Hex(0xE8232B)}, {1, Hex(0x9E0C16)}}));
  InnerEdge(img, body, Hex(0x5A0008, 0.3f), 9 * s);
  Fill(img, Inter(body, Ellipse(c + V(-13, -9) * s, 6 * s, 11 * s, 28)), Hex(0xFFFFFF, 0.75f));
  Fill(img, Circle(c + V(-5, -19) * s, 2.5f * s), Hex(0xFFFFFF, 0.8f));
}

// Goes on after the skin, because the stem starts inside the body at the dip.
void AppleTop(Image& img, V c, float s, bool leaf) {
  SDF stem = Tapered(c + V(0, -20) * s, c + V(3, -37) * s, 3 * s, 2 * s);
  Outline(img, stem, 1.8f * s, Hex(0x2E1606));
  Fill(img, stem, Hex(0x7A4A22));
  if (!leaf) return;
  V lc = c + V(14, -33) * s;
  // Two circles of radius 12 with centres 14 apart overlap in a lens 10 wide and about 19.5 long,
  // which is the leaf. The vein runs 9 each way from the middle, so it stays just inside the tips.
  SDF l = Inter(Circle(lc + Rot(V(0, 7), -30) * s, 12 * s), Circle(lc + Rot(V(0, -7), -30) * s, 12 * s));
  Outline(img, l, 1.8f * s, Hex(0x1B5E20));
  Fill(img, l, Linear(lc + V(-8, -6) * s, lc + V(8, 6) * s, {{0, Hex(0x9BE15D)}, {1, Hex(0x2E9E3E)}}));
  Fill(img, Inter(l, Segment(lc + Rot(V(-9, 0), -30) * s, lc + Rot(V(9, 0), -30) * s, 0.7f * s)), Hex(0x1B5E20, 0.8f));
}

// One half of a cut apple: its skin on the outside, fresh flesh along the cut.
Image AppleHalf(bool right) {
  Image img(90, 90);
  const V c(45, 47);
  SDF body = AppleBody(c, 1);
  // Box takes half sizes, so the right half covers c.x + 1 to c.x + 47. Each half therefore stops
  // 1 px short of the cut line.
  SDF half = right ? Box(c + V(24, 0), V(23, 60)) : Box(c - V(24, 0), V(23, 60));
  SDF part = Inter(body, half);
  Outline(img, part, 2.5f, Hex(0x5A0008));
  Fill(img, part, Radial(c + V(-11, -9), 46, {{0, Hex(0xFF7A6B)}, {0.45f, Hex(0xE8232B)}, {1, Hex(0x9E0C16)}}));
  // The body is shrunk by 3 px first, which leaves a band of skin above and below the flesh. The
  // strip itself is 10 px wide, starting at the cut.
  SDF flesh = Inter(Grow(body, -3), right ? Box(c + V(6, 0), V(5, 60)) : Box(c - V(6, 0), V(5, 60)));
  Fill(img, flesh, Linear(c + V(0, -30), c + V(0, 30), {{0, Hex(0xFFF8DC)}, {1, Hex(0xF5E2A8)}}));
  V seed = c + V(right ? 4.5f : -4.5f, 4);
  Fill(img, Ellipse(seed, 2.2f, 4, right ? 15.f : -15.f), Hex(0x4A2A10));
  // The whole stem and leaf go with the left half, so the two pieces together still show one stem.
  if (!right) AppleTop(img, c, 1, true);
  return img;
}

Image Money() {
  Image img(90, 90);
  // Paints one complete note, shadow included, so the second call drops its shadow onto the first
  // note. A negative shade darkens the note at the back.
  auto note = [&](V c, float rot, float shade) {
    SDF n = Box(c, V(36, 20), 4, rot);
    Soft(img, Move(n, V(1, 3)), Hex(0x000000, 0.35f), 3);
    Outline(img, n, 2.2f, Hex(0x0B4A1E));
    Fill(img, n, Linear(c + Rot(V(0, -20), rot), c + Rot(V(0, 20), rot),
                        {{0, Shade(Hex(0x8CE99A), shade)}, {1, Shade(Hex(0x2FA84F), shade)}}));
    Fill(img, Sub(Box(c, V(32, 16), 3, rot), Box(c, V(30, 14), 2, rot)), Hex(0xE8FFE8, 0.7f));
    Fill(img, Ellipse(c, 12, 11, rot), Shade(Hex(0xC8F5CF), shade));
    for (V corner : {V(-25, -10), V(25, 10)}) Fill(img, Circle(c + Rot(corner, rot), 3.5f), Hex(0xE8FFE8, 0.8f));
  };
  note(V(47, 40), 10, -0.12f);
  note(V(43, 50), -12, 0);
  Text(img, "$", V(43, 50), 20, Solid(Hex(0x1B7A36)));
  // The box repeats the front note's centre, size and angle; if that note moves, this and the text
  // above have to move with it.
  Gloss(img, Box(V(43, 50), V(36, 20), 4, -12), V(0, 30), V(0, 52), 2, 0.35f);
  return img;
}

Image Bomb() {
  Image img(90, 90);
  V c(41, 52);
  SDF body = Circle(c, 30);
  Soft(img, Circle(c + V(0, 4), 30), Hex(0x000000, 0.35f), 4);
  SDF cap = Box(V(59, 28), V(9, 7), 2.5f, 42);
  // Outlining the union keeps a dark line from running between cap and body. The body is filled
  // after the cap and so hides the cap's lower end.
  Outline(img, Union(body, cap), 2.5f, Hex(0x050508));
  Fill(img, cap, Linear(V(52, 22), V(66, 34), {{0, Hex(0xC9CED6)}, {1, Hex(0x5A606C)}}));
  Fill(img, body, Radial(c + V(-12, -12), 46, {{0, Hex(0x6A6A82)}, {0.5f, Hex(0x262634)}, {1, Hex(0x0B0B12)}}));
  Fill(img, Ellipse(c + V(-12, -12), 9, 5.5f, -40), Hex(0xFFFFFF, 0.7f));
  SDF fuse = Stroke(Bezier(V(63, 24), V(70, 16), V(66, 10), V(75, 8), 10), 2.2f);
  Outline(img, fuse, 1.5f, Hex(0x3A2A10));
  Fill(img, fuse, Hex(0xE8D6A8));
  Soft(img, Circle(V(76, 8), 5), Hex(0xFF9800, 0.8f), 6);
  Fill(img, Star(V(76, 8), 8, 9, 3.5f, -90), Hex(0xFFE066));
  Fill(img, Circle(V(76, 8), 2.5f), Hex(0xFFFFFF));
  return img;
}

// The shared round base for power items. Colours come as packed hex values, and the gradient's
// centre is shifted up and left to suggest light from there. Callers paint their symbol on top,
// then may add gloss over both.
void Badge(Image& img, V c, float r, uint32_t light, uint32_t mid, uint32_t dark, uint32_t edge) {
  SDF b = Circle(c, r);
  Soft(img, Circle(c + V(0, 3), r), Hex(0x000000, 0.35f), 4);
  Outline(img, b, 2.5f, Hex(edge));
  Fill(img, b, Radial(c + V(-r * 0.3f, -r * 0.35f), r * 1.5f, {{0, Hex(light)}, {0.45f, Hex(mid)}, {1, Hex(dark)}}));
  InnerEdge(img, b, Hex(0x000000, 0.2f), r * 0.2f);
}

Image Freeze() {
  Image img(90, 90);
  V c(45, 45);
  Badge(img, c, 38, 0xB5F1FF, 0x3FA9F5, 0x1257B8, 0x0B2E66);
  DrawSnowflake(img, c, 26, 3.2f, Hex(0xFFFFFF));
  Gloss(img, Circle(c, 38), c + V(0, -38), c + V(0, 2), 4, 0.4f);
  return img;
}

Image Hp() {
  Image img(90, 90);
  DrawHeart(img, V(45, 46), 74, Hex(0xFF3B5C), true);
  // The two bars are joined before outlining, otherwise each bar's outline would cross the other.
  SDF plus = Union(Box(V(45, 46), V(11, 3.5f), 1.5f), Box(V(45, 46), V(3.5f, 11), 1.5f));
  Outline(img, plus, 2, Hex(0x8E0B2A));
  Fill(img, plus, Hex(0xFFFFFF));
  return img;
}

Image Shake() {
  Image img(90, 90);
  V c(45, 45);
  Badge(img, c, 38, 0xE3B8FF, 0xA55CF5, 0x5A1AB8, 0x2A0A5E);
  // Drawn once and stamped twice, tilted 24 degrees each way. Its edge colour equals the badge's
  // edge colour, which keeps the knives apart where they cross.
  Image knife = DrawKnifeSilhouette(22, 70, Hex(0xFFFFFF), Hex(0x2A0A5E));
  DrawXform(img, knife, c + V(-7, 1), -24, 0.85f);
  DrawXform(img, knife, c + V(7, 1), 24, 0.85f);
  for (float side : {-1.f, 1.f}) {
    Fill(img, Stroke(Arc(c, 30, side < 0 ? 150 : -30, side < 0 ? 210 : 30, 10), 2.2f), Hex(0xFFFFFF, 0.9f));
    Fill(img, Stroke(Arc(c, 24, side < 0 ? 160 : -20, side < 0 ? 200 : 20, 8), 1.8f), Hex(0xFFFFFF, 0.6f));
  }
  Gloss(img, Circle(c, 38), c + V(0, -38), c + V(0, 0), 4, 0.3f);
  return img;
}

// ---------------------------------------------------------------- particles

Image Hit() {
  Image img(64, 64);
  V c(32, 32);
  Soft(img, Circle(c, 10), Hex(0xFFF6D0, 0.7f), 14);
  // The gradient reaches zero alpha at 30 px, the same radius as the star's points, so the spikes
  // fade out instead of ending sharply.
  Fill(img, Star(c, 8, 30, 7, -90), Radial(c, 30, {{0, Hex(0xFFFFFF)}, {0.5f, Hex(0xFFF4C2, 0.9f)}, {1, Hex(0xFFE08A, 0)}}));
  Fill(img, Circle(c, 6), Hex(0xFFFFFF));
  return img;
}

Image Splinter() {
  Image img(48, 16);
  SDF s = Poly({V(2, 9), V(12, 4), V(30, 5), V(46, 7), V(40, 10), V(24, 12), V(10, 13)});
  Outline(img, s, 1.2f, Hex(0x4A2A10));
  Fill(img, s, Linear(V(0, 4), V(0, 13), {{0, Hex(0xF6D39A)}, {1, Hex(0xB9783E)}}));
  Fill(img, Stroke({V(8, 9), V(26, 8), V(40, 8.5f)}, 0.5f), Hex(0x8A5528, 0.7f));
  return img;
}

Image Splash() {
  Image img(64, 64);
  Rng rng("splash");
  std::vector<SDF> blobs{Circle(V(32, 32), 13)};
  for (int i = 0; i < 7; ++i) {
    // Seven drops stand about 51 degrees apart. With up to 15 degrees of jitter on each,
    // neighbours stay at least 21 degrees apart, so the splash looks irregular but keeps its
    // spread.
    float a = i * 360.0f / 7 + rng.Uniform(-15, 15);
    float r = rng.Uniform(17, 26);
    blobs.push_back(Circle(Polar(V(32, 32), r, a), rng.Uniform(3, 6.5f)));
    blobs.push_back(Segment(V(32, 32), Polar(V(32, 32), r * 0.8f, a), rng.Uniform(2, 3.5f)));
  }
  SDF s = Union(blobs);
  // The grown copy goes underneath and shows as a 1.2 px darker rim once the real shape is filled
  // over it.
  Fill(img, Grow(s, 1.2f), Hex(0xE8B93A, 0.9f));
  Fill(img, s, Radial(V(28, 28), 30, {{0, Hex(0xFFFCE6)}, {0.5f, Hex(0xFFF0A6)}, {1, Hex(0xF7D154)}}));
  Fill(img, Ellipse(V(28, 27), 4, 2.5f, -30), Hex(0xFFFFFF, 0.9f));
  return img;
}

Image Explosion() {
  Image img(64, 64);
  Rng rng("explosion");
  SDF s = Circle(V(32, 33), 14);
  // Each puff is blended into the shape built so far, which gives a single lumpy cloud with soft
  // creases rather than overlapping discs.
  for (int i = 0; i < 8; ++i) s = SmoothUnion(s, Circle(Polar(V(32, 33), rng.Uniform(11, 15), i * 45.0f), rng.Uniform(8, 11)), 4);
  Soft(img, s, Hex(0xFF6A00, 0.5f), 4);
  Fill(img, s, Radial(V(30, 30), 29, {{0, Hex(0xFFFDE0)}, {0.3f, Hex(0xFFD54F)}, {0.65f, Hex(0xFF8F00)}, {1, Hex(0xD84315)}}));
  Fill(img, Circle(V(27, 27), 5), Hex(0xFFFFFF, 0.7f));
  return img;
}

Image Snow() {
  Image img(32, 32);
  Soft(img, Circle(V(16, 16), 6), Hex(0xBFF0FF, 0.5f), 8);
  DrawSnowflake(img, V(16, 16), 12, 1.5f, Hex(0xFFFFFF));
  return img;
}

Image SmallHeart() {
  Image img(48, 48);
  DrawHeart(img, V(24, 25), 38, Hex(0xFF5C8A), true);
  return img;
}

Image Spark() {
  Image img(32, 32);
  Fill(img, Circle(V(16, 16), 15.5f), Radial(V(16, 16), 15.5f, {{0, Hex(0xFFFFFF)}, {0.25f, Hex(0xFFF7C8, 0.9f)},
                                                                  {0.6f, Hex(0xFFC940, 0.35f)}, {1, Hex(0xFF9800, 0)}}));
  return img;
}

Image SmallStar() {
  Image img(48, 48);
  DrawStarShape(img, V(24, 25), 21, Hex(0xFFD028));
  return img;
}

}  // namespace

// ---------------------------------------------------------------- shared drawings

void DrawApple(Image& img, V c, float size) {
  // The apple's measurements are written for a size of 80, where s is 1. A size of 40 gives s =
  // 0.5 and halves everything, including the outline, from 2.5 to 1.25 px.
  float s = size / 80;
  SDF body = AppleBody(c, s);
  Soft(img, Move(body, V(0, 3 * s)), Hex(0x000000, 0.35f), 4 * s);
  Outline(img, body, 2.5f * s, Hex(0x5A0008));
  AppleSkin(img, body, c, s);
  AppleTop(img, c, s, true);
}

void DrawHeart(Image& img, V c, float size, RGBA base, bool glossy) {
  SDF h = Heart(c, size);
  // Line widths are written for a heart of size 74, the one on the health item. Without glossy
  // only the outline and the gradient are painted: no shadow, inner edge or highlights.
  float k = size / 74;
  if (glossy) Soft(img, Move(h, V(0, 3 * k)), Hex(0x000000, 0.35f), 4 * k);
  Outline(img, h, 2.5f * k, Shade(base, -0.6f));
  Fill(img, h, Radial(c + V(-size * 0.18f, -size * 0.25f), size * 0.9f,
                      {{0, Shade(base, 0.45f)}, {0.45f, base}, {1, Shade(base, -0.4f)}}));
  if (!glossy) return;
  InnerEdge(img, h, Hex(0x000000, 0.18f), 7 * k);
  Fill(img, Ellipse(c + V(-size * 0.2f, -size * 0.2f), size * 0.1f, size * 0.065f, -35), Hex(0xFFFFFF, 0.85f));
  Fill(img, Circle(c + V(-size * 0.07f, -size * 0.3f), size * 0.03f), Hex(0xFFFFFF, 0.8f));
}

// Returns the shape unpainted, so a caller can turn it or give it other colours. Each of the six
// arms carries two pairs of barbs: with r = 26 they branch off at 13 and about 20 px and are about
// 8.3 and 5.2 px long. The disc in the middle covers the joint.
SDF SnowflakeShape(V c, float r, float arm) {
  std::vector<SDF> parts;
  for (int i = 0; i < 6; ++i) {
    float a = -90 + i * 60.0f;
    parts.push_back(Segment(c, Polar(c, r, a), arm));
    for (float t : {0.5f, 0.78f}) {
      V base = Polar(c, r * t, a);
      float len = r * (t < 0.6f ? 0.32f : 0.2f);
      parts.push_back(Segment(base, Polar(base, len, a + 45), arm * 0.8f));
      parts.push_back(Segment(base, Polar(base, len, a - 45), arm * 0.8f));
    }
  }
  parts.push_back(Circle(c, arm * 1.8f));
  return Union(parts);
}

void DrawSnowflake(Image& img, V c, float r, float arm, RGBA color) {
  SDF flake = SnowflakeShape(c, r, arm);
  // The floor keeps small flakes readable: an arm of 1.5 would give an outline of 0.9, so 1.2 is
  // used, while an arm of 3.2 gets 1.92.
  Outline(img, flake, std::max(1.2f, arm * 0.6f), Hex(0x1565C0, 0.85f));
  Fill(img, flake, color);
}

void DrawCoin(Image& img, V c, float r) {
  SDF coin = Circle(c, r);
  Soft(img, Circle(c + V(0, r * 0.08f), r), Hex(0x000000, 0.35f), r * 0.1f);
  Outline(img, coin, std::max(1.5f, r * 0.06f), Hex(0x7A4A00));
  Fill(img, coin, Linear(c + V(-r, -r), c + V(r, r), {{0, Hex(0xFFE57A)}, {0.5f, Hex(0xF5B315)}, {1, Hex(0xC27C00)}}));
  SDF face = Circle(c, r * 0.78f);
  // Runs dark to light where the rim runs light to dark, so the face looks sunk into the coin.
  Fill(img, face, Linear(c + V(-r, -r), c + V(r, r), {{0, Hex(0xE79A00)}, {0.5f, Hex(0xFFCB2E)}, {1, Hex(0xFFE27A)}}));
  // The dark sign sits slightly down and right, the pale one slightly up and left over it, which
  // makes the symbol look raised.
  Text(img, "$", c + V(r * 0.04f, r * 0.06f), r * 1.15f, Solid(Hex(0xA86200)));
  Text(img, "$", c - V(r * 0.02f, r * 0.02f), r * 1.15f, Solid(Hex(0xFFF3B0)));
  Fill(img, Inter(coin, Box(c + V(-r * 0.2f, -r * 0.1f), V(r * 0.12f, r * 2), 0, 35)), Hex(0xFFFFFF, 0.3f));
}

void DrawStarShape(Image& img, V c, float r, RGBA base) {
  SDF s = Star(c, 5, r, r * 0.48f, -90, r * 0.1f);
  Soft(img, Move(s, V(0, r * 0.08f)), Hex(0x000000, 0.3f), r * 0.12f);
  Outline(img, s, std::max(1.5f, r * 0.07f), Shade(base, -0.6f));
  Fill(img, s, Radial(c + V(-r * 0.2f, -r * 0.3f), r * 1.2f, {{0, Shade(base, 0.6f)}, {0.5f, base}, {1, Shade(base, -0.3f)}}));
  Gloss(img, s, c + V(0, -r), c + V(0, r * 0.1f), r * 0.1f, 0.45f);
}

void AddItemJobs(std::vector<Job>& jobs) {
  // For jobs that write one file: rel is both job name and output path. The inner lambda copies
  // rel and the function pointer because the job runs after this function's locals are gone.
  auto one = [&](const std::string& rel, Image (*draw)()) {
    jobs.push_back({rel, [rel, draw](Out& out) { out.Png(rel, draw()); }});
  };
  jobs.push_back({"item/apple", [](Out& out) {
                    Image img(90, 90);
                    DrawApple(img, V(45, 47), 80);
                    out.Png("item/apple.png", img);
                    out.Png("item/apple_half_0.png", AppleHalf(false));
                    out.Png("item/apple_half_1.png", AppleHalf(true));
                  }});
  one("item/money.png", Money);
  one("item/bomb.png", Bomb);
  one("item/freeze.png", Freeze);
  one("item/hp.png", Hp);
  one("item/shake.png", Shake);
  one("fx/hit.png", Hit);
  one("fx/splinter.png", Splinter);
  one("fx/splash.png", Splash);
  one("fx/bomb.png", Explosion);
  one("fx/snow.png", Snow);
  one("fx/heart.png", SmallHeart);
  one("fx/spark.png", Spark);
  one("fx/star.png", SmallStar);
}

}  // namespace ag
