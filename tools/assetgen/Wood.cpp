// Targets: three wood skins, five boss targets, the burst pieces of each, and crack decals.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/Art.h"

namespace ag {

namespace {

// Noise around a circle without a seam: sampled on the circle itself.
float RimNoise(float deg, float freq, uint32_t seed) {
  // A higher freq walks a larger circle through the noise field, so more bumps fit round the rim.
  // The angle is in degrees, and the +50 keeps both coordinates positive for the small frequencies
  // used here.
  float a = deg * kPi / 180;
  return Fbm(std::cos(a) * freq + 50, std::sin(a) * freq + 50, 3, seed);
}

// Multiplies colour near the inside edge of a shape (a fresh cut reads darker), keeping alpha.
void Darken(Image& img, const SDF& s, float width, float amount) {
  const int B = 8;
  // The field is sampled once at a block's centre, and the block is skipped when no pixel in it
  // can reach the band. Half the diagonal of an 8 pixel block is about 5.66; the factor 1.6 allows
  // for fields that change faster than true distance. With width 5 the margin is about 16.
  const float margin = B * 0.7072f * 1.6f + 2 + width;
  for (int by = 0; by < img.h; by += B)
    for (int bx = 0; bx < img.w; bx += B) {
      if (std::fabs(s(V(bx + B * 0.5f, by + B * 0.5f))) > margin) continue;
      for (int y = by; y < std::min(by + B, img.h); ++y)
        for (int x = bx; x < std::min(bx + B, img.w); ++x) {
          float* p = img.at(x, y);
          if (p[3] <= 0) continue;
          float d = s(V(x + 0.5f, y + 0.5f));
          // Distances are negative inside the shape, so the band that gets darker runs from -width
          // to 0.
          if (d > 0 || d < -width) continue;
          // With amount 0.35 a pixel right on the edge keeps 0.65 of its colour, and one that lies
          // width deep keeps all of it.
          float k = 1 - amount * (1 - Smooth(0, width, -d));
          p[0] *= k;
          p[1] *= k;
          p[2] *= k;
        }
    }
}

// Must be drawn before the body: later layers cover it, and only what sticks out below the disc
// stays visible.
void DropShadow(Image& img, V c, float r) { Soft(img, Circle(c + V(0, 7), r), Hex(0x000000, 0.45f), 12); }

// Called last by the drawing functions, so the light lies over all the detail painted before it.
void TopLight(Image& img, V c, float r) {
  // Light from the upper left: a soft sheen over the upper face and a crisp crescent near the rim.
  Fill(img, Circle(c, r), Radial(c + V(-r * 0.45f, -r * 0.5f), r * 1.3f,
                                 {{0, Hex(0xFFFFFF, 0.22f)}, {0.6f, Hex(0xFFFFFF, 0.05f)}, {1, Hex(0xFFFFFF, 0)}}));
  // The cut-out circle is 2 smaller and shifted to the lower right, which leaves a sliver at the
  // upper left only. For r = 188 the shift is about 20 pixels, so the sliver is about 22 thick at
  // its widest and gone on the far side.
  SDF crescent = Sub(Circle(c, r - 6), Circle(c + V(r * 0.06f, r * 0.09f), r - 8));
  Fill(img, crescent, Linear(c + V(-r * 0.5f, -r), c + V(0, 0), {{0, Hex(0xFFFFFF, 0.4f)}, {1, Hex(0xFFFFFF, 0)}}));
}

// Colours are 0xRRGGBB. Spacing is the distance in pixels between growth rings, and birch picks
// spotted bark instead of cracked bark.
struct WoodStyle {
  uint32_t light, dark, bark, barkDark, cambium;
  float spacing;
  bool birch;
};

// Indexed by skin number without a range check, so the loop in AddWoodJobs has to match the number
// of rows.
const WoodStyle kWoods[3] = {
    {0xF2C27E, 0xC48546, 0x6B3F22, 0x3A1F0E, 0xF9DCA8, 13.0f, false},  // oak
    {0xE39A6A, 0xA9583A, 0x4A2A1B, 0x22120A, 0xF3BE95, 11.0f, false},  // cherry
    {0xF6E3B8, 0xD6B47A, 0xEEE8DA, 0x2E2A26, 0xFFF3D6, 15.0f, true},   // birch
};

Image DrawWood(int skin) {
  // Layers go from back to front: shadow, bark, pale band, cut face, splits, pith, shading. Each
  // fill hides what lies under it, so the order matters.
  const WoodStyle& st = kWoods[skin];
  Image img(400, 400);
  const V c(200, 200);
  const float R = 188, face = 166;
  // Gives 11, 42 and 73 for the three skins, further apart than the largest offset added below
  // (9), so no two skins share a noise seed.
  const uint32_t seed = 11u + uint32_t(skin) * 31u;
  DropShadow(img, c, R);
  SDF bark = Radial(c, [&](float a) { return R - 4 + 5 * RimNoise(a, 3.0f, seed); });
  Outline(img, bark, 3.5f, Shade(Hex(st.barkDark), -0.3f));
  Fill(img, bark, [&](V p) {
    V d = p - c;
    // This angle is in radians, while the one handed to the outline function above is in degrees.
    float a = std::atan2(d.y, d.x), r = d.len();
    float grain = Fbm(p.x * 0.07f, p.y * 0.07f, 4, seed + 3);
    if (st.birch) {
      // Sampling by cosine and sine avoids a seam where atan2 jumps from pi to -pi. The narrow
      // range 0.58 to 0.66 turns smooth noise into spots with fairly sharp edges.
      float spot = Smooth(0.58f, 0.66f, Fbm(std::cos(a) * 9 + 3, std::sin(a) * 9 + r * 0.05f, 3, seed + 9));
      RGBA base = Shade(Hex(st.bark), (grain - 0.5f) * 0.2f);
      return Mix(base, Hex(st.barkDark), spot * 0.9f);
    }
    // The multiplier of the angle has to be a whole number, or the pattern would break at the
    // atan2 jump. The absolute value gives 46 cracks round the trunk, and the sixth power makes
    // them thin.
    float cracks = std::pow(std::fabs(std::sin(a * 23 + grain * 6)), 6.0f);
    RGBA base = Mix(Hex(st.bark), Hex(st.barkDark), Clamp(cracks * 0.8f + (0.5f - grain) * 0.7f, 0, 1));
    // Zero at radius 176, about -0.08 where the pale band begins (171) and +0.2 at 188, so the
    // bark brightens outward.
    return Shade(base, (r - (R - 12)) / 60);
  });
  // The pale band of new wood just inside the bark.
  Fill(img, Circle(c, face + 5), Hex(st.cambium));
  SDF faceShape = Circle(c, face);
  // The pith sits a little off centre, and rings vary in spacing and strength as real ones do.
  const V pith = c + V(5, -4);
  Fill(img, faceShape, [&](V p) {
    float r = (p - pith).len();
    // Bends the distance from the pith, so the rings wobble instead of being perfect circles: a
    // slow, wide warp plus a small, quick one.
    float warp = 9 * Fbm(p.x * 0.016f, p.y * 0.016f, 3, seed + 1) + 2.5f * Noise(p.x * 0.09f, p.y * 0.09f, seed + 2);
    // One whole unit of phase is one ring, so oak gets a ring about every 13 pixels. The added
    // noise depends on r alone and shifts a ring equally all the way round.
    float phase = (r + warp) / st.spacing + 1.2f * Fbm(r * 0.025f, 3.5f, 2, seed + 4);
    // The fourth power thins the dark lines: a quarter of the way between two rings the cosine is
    // 0 and the value is 0.5 to the fourth, only 0.06.
    float ring = std::pow(0.5f + 0.5f * std::cos(phase * 2 * kPi), 4.0f);
    ring *= 0.5f + 0.5f * Noise(r * 0.06f, 7.5f, seed + 6);
    // The noise changes about four times faster across than down, which draws it out into faint
    // vertical fibres.
    float grain = (Noise(p.x * 0.5f, p.y * 0.12f, seed + 5) - 0.5f) * 0.08f;
    float rr = (p - c).len() / face;
    RGBA col = Mix(Hex(st.light), Hex(st.dark), ring * 0.85f);
    // The last two terms add 0.10 at the centre and take away 0.10 at the rim, which makes the
    // flat face look slightly domed.
    return Shade(col, grain + 0.10f * (1 - rr) - 0.10f * Smooth(0.7f, 1.0f, rr));
  });
  // Heartwood checks: a few thin splits out from the pith.
  Rng rng("wood-checks-" + std::to_string(skin));
  for (int i = 0; i < 3; ++i) {
    float ang = rng.Uniform(0, 360);
    std::vector<V> pts{pith};
    float r = 0, len = rng.Uniform(22, 46);
    // The length is tested before a step is taken, so a split can overshoot by up to 7 pixels: a
    // length of 30 ends at radius 35.
    while (r < len) {
      r += 7;
      ang += rng.Uniform(-5, 5);
      pts.push_back(Polar(pith, r, ang));
    }
    Fill(img, Stroke(pts, 0.7f), Hex(st.barkDark, 0.5f));
  }
  // Drawn after the splits to cover the point where they all start.
  Fill(img, Circle(pith, 5), Hex(st.dark));
  Fill(img, Circle(pith, 2.5f), Shade(Hex(st.dark), -0.35f));
  InnerEdge(img, faceShape, Hex(0x000000, 0.35f), 16);
  TopLight(img, c, R);
  return img;
}

// ---------------------------------------------------------------- bosses

Image DrawCheese() {
  Image img(440, 440);
  const V c(220, 220);
  const float R = 206;
  DropShadow(img, c, R);
  SDF wheel = Circle(c, R);
  Outline(img, wheel, 4, Hex(0x7A4A00));
  Fill(img, wheel, Radial(c, R, {{0, Hex(0xE9A21A)}, {1, Hex(0xC47A08)}}));
  SDF face = Circle(c, R - 14);
  Fill(img, face, Radial(c + V(-40, -50), R * 1.2f, {{0, Hex(0xFFE680)}, {0.7f, Hex(0xFFD24A)}, {1, Hex(0xF5B82E)}}));
  Rng rng("cheese");
  std::vector<std::pair<V, float>> holes;
  // Random placement with rejection: a candidate that breaks a spacing rule is dropped. The cap on
  // tries guarantees an end, so there may be fewer than 16 holes.
  for (int tries = 0; tries < 400 && holes.size() < 16; ++tries) {
    float r = rng.Uniform(9, 28);
    // The range shrinks with the hole's own radius, so its outer edge stays within R - 30 = 176,
    // well inside the face at 192.
    V p = Polar(c, rng.Uniform(0, R - 30 - r), rng.Uniform(0, 360));
    bool ok = (p - c).len() > 26 + r;  // keep the middle clear for knives
    for (auto& [q, qr] : holes) ok = ok && (p - q).len() > r + qr + 10;
    if (ok) holes.push_back({p, r});
  }
  for (auto& [p, r] : holes) {
    SDF hole = Ellipse(p, r, r * 0.9f);
    Fill(img, hole, Hex(0xE39E1C));
    // Taking away a copy moved down leaves a dark crescent at the top of the hole, the shadow of
    // its upper lip. The next fill does the reverse and leaves a thin bright lip below it.
    Fill(img, Sub(hole, Move(hole, V(0, r * 0.35f))), Hex(0xA86A00, 0.8f));
    Fill(img, Sub(Move(hole, V(0, 2.5f)), hole), Hex(0xFFF3B0, 0.8f));
  }
  InnerEdge(img, face, Hex(0x8A5200, 0.3f), 12);
  TopLight(img, c, R);
  return img;
}

Image DrawLemon() {
  Image img(440, 440);
  const V c(220, 220);
  const float R = 206;
  DropShadow(img, c, R);
  SDF rind = Circle(c, R);
  Outline(img, rind, 4, Hex(0x9C7400));
  Fill(img, rind, [&](V p) {
    float pore = Noise(p.x * 0.35f, p.y * 0.35f, 77);
    return Shade(Hex(0xFFD21A), (pore - 0.5f) * 0.15f);
  });
  Fill(img, Circle(c, R - 12), Hex(0xFFF6D8));
  const int n = 10;
  Rng rng("lemon");
  for (int i = 0; i < n; ++i) {
    // Ten slices of 36 degrees, each trimmed by 2.4 at both sides to show pith between them: the
    // first runs from 2.4 to 33.6.
    float a0 = i * 360.0f / n + 2.4f, a1 = (i + 1) * 360.0f / n - 2.4f;
    std::vector<V> pts = Arc(c, R - 26, a0, a1, 20);
    // Runs backwards so the outline closes without crossing itself. It is 6 degrees wider at both
    // ends, because the 3 pixel shrink below would otherwise leave the narrow tip very thin.
    Append(pts, Arc(c, 18, a1 + 6, a0 - 6, 4));
    SDF seg = Grow(Poly(pts), -3);
    Fill(img, seg, Radial(c, R - 26, {{0, Hex(0xFFF2A0)}, {0.6f, Hex(0xFFE15A)}, {1, Hex(0xFFD02A)}}));
    for (int k = 0; k < 9; ++k) {
      float a = rng.Uniform(a0 + 6, a1 - 6), r = rng.Uniform(50, R - 45);
      SDF v = Ellipse(Polar(c, r, a), 12, 3.5f, a);
      // Clipped to the slice, so a streak near its side can't spill onto the pith.
      Fill(img, Inter(v, seg), Hex(0xFFFFFF, 0.35f));
    }
    InnerEdge(img, seg, Hex(0xE8A800, 0.35f), 7);
  }
  Fill(img, Circle(c, 14), Hex(0xFFFBEA));
  TopLight(img, c, R);
  return img;
}

Image DrawTyre() {
  Image img(440, 440);
  const V c(220, 220);
  const float R = 208;
  DropShadow(img, c, R);
  SDF tread = Radial(c, [&](float a) {
    // Forty tread blocks of 9 degrees. Once the floor is taken off, f is the position within one
    // block, from 0 to 1; the groove is 7 pixels deep between 0.5 and 0.85, with sloped sides.
    float f = a * 40 / 360;
    f -= std::floor(f);
    return R - 7 * Smooth(0.35f, 0.5f, f) * (1 - Smooth(0.85f, 1.0f, f));
  });
  Outline(img, tread, 3, Hex(0x050507));
  Fill(img, tread, [&](V p) {
    float r = (p - c).len();
    float n = Noise(p.x * 0.3f, p.y * 0.3f, 5);
    return Shade(Hex(0x2B2B31), (n - 0.5f) * 0.12f + (r > R - 26 ? 0.04f : 0));
  });
  // Groove between the tread and the sidewall, and sidewall ribs.
  Fill(img, Ring(c, R - 30, 2.5f), Hex(0x111114));
  Fill(img, Circle(c, R - 40), Radial(c, R - 40, {{0.7f, Hex(0x3C3C44)}, {1, Hex(0x2A2A30)}}));
  for (int i = 0; i < 3; ++i) Fill(img, Ring(c, R - 52 - i * 9, 1.2f), Hex(0x55555F, 0.7f));
  SDF rim = Circle(c, 118);
  Outline(img, rim, 4, Hex(0x1A1A20));
  Fill(img, rim, Linear(c + V(-100, -100), c + V(100, 100),
                        {{0, Hex(0xF4F6FA)}, {0.45f, Hex(0xB9C0CC)}, {0.55f, Hex(0x9AA3B2)}, {1, Hex(0xD8DDE6)}}));
  for (int i = 0; i < 5; ++i) {
    // The extra 36 degrees, half a step, puts the holes between the bolts drawn below. Turning the
    // ellipse by a + 90 lays its long side along the rim.
    float a = -90 + i * 72 + 36;
    SDF hole = Ellipse(Polar(c, 72, a), 26, 17, a + 90);
    Fill(img, hole, Hex(0x1C1C22));
    InnerEdge(img, hole, Hex(0x000000, 0.5f), 6);
  }
  SDF hub = Circle(c, 40);
  Outline(img, hub, 3, Hex(0x4A505C));
  Fill(img, hub, Radial(c + V(-12, -14), 50, {{0, Hex(0xFFFFFF)}, {1, Hex(0x9AA3B2)}}));
  for (int i = 0; i < 5; ++i) {
    V b = Polar(c, 24, -90 + i * 72);
    Fill(img, Circle(b, 6.5f), Hex(0x5A606C));
    Fill(img, Circle(b + V(-1.5f, -1.5f), 3.5f), Hex(0xE8ECF2));
  }
  TopLight(img, c, R);
  return img;
}

Image DrawShield() {
  Image img(440, 440);
  const V c(220, 220);
  const float R = 208;
  DropShadow(img, c, R);
  SDF rim = Circle(c, R);
  Outline(img, rim, 4, Hex(0x2A2E36));
  Fill(img, rim, Linear(c + V(-R, -R), c + V(R, R), {{0, Hex(0xE6EBF2)}, {0.5f, Hex(0x8C95A5)}, {1, Hex(0xC2C9D4)}}));
  SDF body = Circle(c, R - 22);
  Fill(img, body, [&](V p) {
    V d = p - c;
    // Painted quarters over vertical planks.
    bool red = (d.x < 0) != (d.y < 0);
    // The test is true where the signs of x and y differ, so the upper right and lower left
    // quarters are red and the other two cream.
    RGBA paint = red ? Hex(0xD7263D) : Hex(0xF6E7C1);
    float plank = std::fmod(p.x + 400, 46.0f);
    // Falls to 0 at both sides of a 46 pixel plank and reaches 1 from 2.5 pixels in, which leaves
    // a thin dark line at the joint.
    float seam = Smooth(0, 2.5f, plank) * Smooth(0, 2.5f, 46 - plank);
    float grain = Fbm(p.x * 0.25f, p.y * 0.02f, 3, 9);
    RGBA col = Shade(paint, (grain - 0.5f) * 0.25f);
    return Shade(col, -0.35f * (1 - seam));
  });
  InnerEdge(img, body, Hex(0x000000, 0.4f), 14);
  for (int i = 0; i < 16; ++i) {
    V b = Polar(c, R - 11, i * 22.5f);
    Fill(img, Circle(b, 5.5f), Hex(0x4A505C));
    Fill(img, Circle(b + V(-1, -1.2f), 3.5f), Hex(0xF4F6FA));
  }
  SDF boss = Circle(c, 50);
  Soft(img, Circle(c + V(0, 6), 50), Hex(0x000000, 0.4f), 8);
  Outline(img, boss, 4, Hex(0x6B4A00));
  Fill(img, boss, Radial(c + V(-16, -18), 70, {{0, Hex(0xFFF4B8)}, {0.4f, Hex(0xFFC928)}, {1, Hex(0xB87A00)}}));
  Fill(img, Ellipse(c + V(-16, -20), 16, 10, -30), Hex(0xFFFFFF, 0.7f));
  TopLight(img, c, R);
  return img;
}

Image DrawCake() {
  Image img(440, 440);
  const V c(220, 220);
  const float R = 206;
  DropShadow(img, c, R);
  SDF sponge = Circle(c, R);
  Outline(img, sponge, 4, Hex(0x4A2412));
  Fill(img, sponge, Radial(c, R, {{0.85f, Hex(0x9A5A32)}, {1, Hex(0x6E3A1E)}}));
  // Icing with drips over the edge.
  SDF icing = Radial(c, [&](float a) {
    // Nine whole waves keep the outline closed at 360 degrees, and the absolute value doubles them
    // to 18 drips. The eighth power makes these narrow, with wide flat stretches between.
    float drip = std::pow(std::fabs(std::sin(a * kPi / 180 * 9 + 0.6f)), 8.0f);
    return R - 16 + 12 * drip + 3 * RimNoise(a, 2, 4);
  });
  Outline(img, icing, 2.5f, Hex(0xC2185B, 0.8f));
  Fill(img, icing, Radial(c + V(-40, -50), R * 1.2f, {{0, Hex(0xFFC1DA)}, {0.7f, Hex(0xFF8DB8)}, {1, Hex(0xF06292)}}));
  Rng rng("cake");
  const RGBA sprinkles[] = {Hex(0xFFEB3B), Hex(0x4FC3F7), Hex(0xFFFFFF), Hex(0x81C784), Hex(0xBA68C8)};
  for (int i = 0; i < 70; ++i) {
    // The outer limit of 144, plus about 7 for half a sprinkle, stays clear of the ring of
    // dollops, whose inner edge is at 153.
    V p = Polar(c, rng.Uniform(30, R - 62), rng.Uniform(0, 360));
    V d = Rot(V(5, 0), rng.Uniform(0, 180));
    Fill(img, Segment(p - d, p + d, 2.2f), sprinkles[rng.Int(0, 5)]);
  }
  for (int i = 0; i < 14; ++i) {
    V p = Polar(c, R - 34, i * 360.0f / 14);
    SDF dollop = Circle(p, 19);
    Soft(img, Circle(p + V(0, 4), 19), Hex(0x880E4F, 0.35f), 5);
    Fill(img, dollop, Radial(p + V(-6, -7), 28, {{0, Hex(0xFFFFFF)}, {1, Hex(0xF3E5EC)}}));
    Fill(img, Stroke(Arc(p, 10, 200, 470, 20), 1.6f), Hex(0xD8C3CE));
    // Every second dollop gets a cherry, 7 in all. The stem is drawn first so that the cherry
    // covers its foot.
    if (i % 2 == 0) {
      V q = p + V(0, -2);
      Fill(img, Segment(q, q + V(7, -15), 1.6f), Hex(0x3E7B27));
      SDF cherry = Circle(q, 10);
      Outline(img, cherry, 2, Hex(0x6A0010));
      Fill(img, cherry, Radial(q + V(-3, -4), 14, {{0, Hex(0xFF5A5A)}, {1, Hex(0xB0001A)}}));
      Fill(img, Ellipse(q + V(-3.5f, -4), 3.5f, 2.2f, -30), Hex(0xFFFFFF, 0.85f));
    }
  }
  TopLight(img, c, R);
  return img;
}

Image DrawBoss(int i) {
  // The number ends up in the output file names, so changing the order here changes which picture
  // a file holds.
  switch (i) {
    case 0: return DrawCheese();
    case 1: return DrawLemon();
    case 2: return DrawTyre();
    case 3: return DrawShield();
    default: return DrawCake();
  }
}

// Three wedges of a target image, cut along shared jagged lines so they fit back together. Each
// piece keeps the full canvas, so it can be placed exactly where the target was.
void WritePieces(Out& out, const Image& target, const std::string& prefix, const std::string& seedName) {
  V c(target.w * 0.5f, target.h * 0.5f);
  float R = target.w * 0.5f;
  Rng rng(seedName);
  float base = rng.Uniform(0, 120);
  std::vector<std::vector<V>> cuts(3);
  std::vector<float> angles(3);
  for (int k = 0; k < 3; ++k) {
    // Cuts start 120 degrees apart and move by up to 12, so a wedge spans between 96 and 144
    // degrees.
    angles[k] = base + k * 120 + rng.Uniform(-12, 12);
    cuts[k].push_back(c);
    // The sideways jitter grows from about 2 degrees near the centre to 6.5 at the rim. The loop
    // runs past R so that a cut fully crosses the disc.
    for (float r = 14; r < R + 14; r += 14) cuts[k].push_back(Polar(c, r, angles[k] + rng.Uniform(-5, 5) * (r / R + 0.3f)));
  }
  for (int k = 0; k < 3; ++k) {
    int j = (k + 1) % 3;
    // The last wedge wraps past 360: with cuts at 50, 170 and 290 it runs from 290 to 410, not
    // backwards to 50.
    float a0 = angles[k], a1 = angles[j] < a0 ? angles[j] + 360 : angles[j];
    std::vector<V> pts = cuts[k];
    Append(pts, Arc(c, R + 20, a0, a1, 24));
    // Closes the wedge: out along its own cut, round the arc, then back along the next wedge's
    // cut. Both neighbours use the same stored points, so their edges match.
    Append(pts, std::vector<V>(cuts[j].rbegin(), cuts[j].rend()));
    SDF wedge = Poly(pts);
    Image piece = target;
    Mask(piece, wedge);
    // The outer arc lies 20 pixels beyond R and the band is only 5 wide, so the two cuts darken
    // but the target's own rim does not.
    Darken(piece, wedge, 5, 0.35f);
    out.Png(prefix + std::to_string(k) + ".png", piece);
  }
}

// Splits running from the rim toward the middle, wider where they start.
Image DrawCracks(int level) {
  Image img(400, 400);
  const V c(200, 200);
  Rng rng("crack-" + std::to_string(level));
  // Levels 0, 1 and 2 give 2, 4 and 6 main cracks of 5, 8 and 11 steps.
  const int count = 2 + level * 2, steps = 5 + level * 3;
  std::vector<SDF> dark, light;
  auto crack = [&](V start, float dir, int n, float width) {
    V p = start;
    for (int i = 0; i < n; ++i) {
      dir += rng.Uniform(-24, 24);
      float len = rng.Uniform(9, 16);
      V q = p + V(std::cos(dir * kPi / 180), std::sin(dir * kPi / 180)) * len;
      // A step ends at the width where the next one starts, so the taper is continuous: 5 steps
      // from width 3 go 3, 2.4, 1.8 and so on. The minimums below keep the tip visible.
      float w0 = width * (1 - float(i) / n), w1 = width * (1 - float(i + 1) / n);
      dark.push_back(Tapered(p, q, std::max(w0, 0.5f), std::max(w1, 0.4f)));
      light.push_back(Tapered(p + V(1.2f, 1.6f), q + V(1.2f, 1.6f), std::max(w0 * 0.8f, 0.5f), 0.4f));
      p = q;
    }
  };
  for (int i = 0; i < count; ++i) {
    float a = rng.Uniform(0, 360);
    V start = Polar(c, rng.Uniform(150, 168), a);
    // Adding 180 to the start angle points the crack at the centre, give or take 20 degrees.
    float inward = a + 180 + rng.Uniform(-20, 20);
    crack(start, inward, steps, 3.0f + level * 0.6f);
    if (level > 0) {
      int branches = level;
      for (int b = 0; b < branches; ++b) {
        V from = Polar(c, rng.Uniform(90, 140), a + rng.Uniform(-6, 6));
        crack(from, inward + (rng.Uniform(0, 1) < 0.5f ? -45.f : 45.f), steps / 2, 1.4f + level * 0.3f);
      }
    }
  }
  // Each list is merged and filled once, so overlapping segments don't build up opacity. The pale
  // lip goes first, so the dark crack stays on top.
  Fill(img, Union(light), Hex(0xFFF1D6, 0.35f));
  Fill(img, Union(dark), Hex(0x1E0E04, 0.85f));
  if (level == 2)
    for (int i = 0; i < 6; ++i) {
      V p = Polar(c, rng.Uniform(60, 150), rng.Uniform(0, 360));
      Fill(img, Star(p, 3, 6, 2.5f, rng.Uniform(0, 120)), Hex(0x2A1406, 0.7f));
    }
  return img;
}

}  // namespace

void AddWoodJobs(std::vector<Job>& jobs) {
  for (int i = 0; i < 3; ++i)
    jobs.push_back({"wood/wood_" + std::to_string(i), [i](Out& out) {
                      Image img = DrawWood(i);
                      out.Png("wood/wood_" + std::to_string(i) + ".png", img);
                      // Pieces are cut from the same image that was just written, so they match
                      // the whole target pixel for pixel except along the darkened cuts.
                      WritePieces(out, img, "wood/piece_" + std::to_string(i) + "_", "piece-wood-" + std::to_string(i));
                    }});
  for (int i = 0; i < 5; ++i)
    jobs.push_back({"wood/boss_" + std::to_string(i), [i](Out& out) {
                      Image img = DrawBoss(i);
                      out.Png("wood/boss_" + std::to_string(i) + ".png", img);
                      WritePieces(out, img, "wood/piece_boss_" + std::to_string(i) + "_",
                                  "piece-boss-" + std::to_string(i));
                    }});
  for (int i = 0; i < 3; ++i)
    jobs.push_back({"wood/crack_" + std::to_string(i),
                    [i](Out& out) { out.Png("wood/crack_" + std::to_string(i) + ".png", DrawCracks(i)); }});
}

}  // namespace ag
