// Twenty-one knife skins, 70 x 260 px, blade up. Each is a set of parts; the union of the parts
// gets one drop shadow and one cartoon outline, then every part paints itself.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/Art.h"

namespace ag {

namespace {

// Builds the knife skins from vector shapes and turns them into sprites and shop icons. Build
// picks the function for a skin number; that function fills a Knife with shapes and deferred paint
// steps, and Knife::Render plays them back onto one canvas. Skins are written directly in canvas
// pixels, with y growing downwards, the tip near y = 4 and the blade usually ending near y = 150.
// DrawKnife adds scaling, and AddKnifeJobs writes two pictures per skin. DrawKnifeSilhouette
// stands apart and makes a plain two-colour knife for other drawings.
constexpr float kW = 70, kH = 260, kCx = 35;

// Shapes and paint are kept apart: silhouette decides only where the shadow and outline go, while
// layers hold the colouring. Nothing is painted before Render, so a skin may set outline before or
// after adding its parts.
struct Knife {
  std::vector<SDF> silhouette;
  std::vector<std::function<void(Image&)>> before;  // under the outline: glows
  std::vector<std::function<void(Image&)>> layers;
  RGBA outline = Hex(0x1A1A24);
  float outlineWidth = 2.4f;

  // Registers the shape for the common outline and queues its paint. Layers run in the order of
  // the calls, so a later part covers an earlier one where they overlap. The shape and the painter
  // are copied into the closure because the skin function has returned by the time it runs.
  void Part(const SDF& s, std::function<void(Image&, const SDF&)> paint) {
    silhouette.push_back(s);
    layers.push_back([s, paint](Image& img) { paint(img, s); });
  }
  void Over(std::function<void(Image&)> fn) { layers.push_back(std::move(fn)); }
  // The glowing shape isn't added to the silhouette here, so a glow alone gets no outline or
  // shadow. Skins pass the same shape to Part as well.
  void Glow(const SDF& s, RGBA c, float blur) {
    before.push_back([=](Image& img) { Soft(img, s, c, blur); });
  }
  // Merging the parts first means no outline is drawn between parts that touch. Glows lie over the
  // shadow but under the outline and the paint, so a handle's glow can't tint the blade. The
  // outline has to come before the layers, which would otherwise be partly covered by it.
  Image Render() const {
    Image img{int(kW), int(kH)};
    SDF all = Union(silhouette);
    Soft(img, Move(all, V(2, 3)), Hex(0x000000, 0.35f), 3);
    for (auto& f : before) f(img);
    Outline(img, all, outlineWidth, outline);
    for (auto& f : layers) f(img);
    return img;
  }
};

std::vector<V> Line(std::initializer_list<V> pts) { return std::vector<V>(pts); }

std::vector<V> Mirror(const std::vector<V>& right) {
  // Right half from tip to base; the left half is its mirror image, base to tip.
  std::vector<V> pts = right;
  // Points on the centre line are skipped, as their mirror image would be a duplicate. The sword's
  // (35,5), (43,24), (43,150) gains (27,150) and (27,24), giving five points in order round the
  // blade. The list must therefore begin on the centre line if the tip is to be sharp.
  for (auto it = right.rbegin(); it != right.rend(); ++it)
    if (std::fabs(it->x - kCx) > 0.01f) pts.push_back(V(2 * kCx - it->x, it->y));
  return pts;
}

// The colour depends on x alone. x0 and x1 are canvas positions, not offsets within a part, so
// they should match the part's left and right edges.
Paint Across(float x0, float x1, std::vector<Stop> stops) { return Linear(V(x0, 0), V(x1, 0), std::move(stops)); }

// Round shading across a handle or rod: dark rims, a bright band left of the middle.
Paint Cyl(float x0, float x1, RGBA base) {
  return Across(x0, x1, {{0, Shade(base, -0.45f)}, {0.28f, Shade(base, 0.35f)}, {0.5f, base}, {1, Shade(base, -0.5f)}});
}

// A polished blade: a bright bevel all round, a two-tone flat, and a thin glint along the spine.
void Blade(Image& img, const SDF& s, float x0, float x1, RGBA light, RGBA dark, float bevel = 4.0f,
           float glintX = -1) {
  // The whole shape gets the bright colour first and the shrunken flat is painted over it; the rim
  // left showing is the bevel.
  Fill(img, s, Across(x0, x1, {{0, Shade(light, 0.5f)}, {1, Shade(Mix(light, dark, 0.5f), 0.3f)}}));
  SDF flat = Grow(s, -bevel);
  // The stops at 0.48 and 0.52 squeeze a colour change into a narrow strip, which reads as a
  // ridge. For a blade from 24 to 46 it lies between about 34.6 and 35.4.
  Fill(img, flat, Across(x0, x1, {{0, light}, {0.48f, Mix(light, dark, 0.35f)}, {0.52f, Mix(light, dark, 0.65f)}, {1, dark}}));
  // A negative glintX asks for the default, 30% of the way across: 30.6 for a blade from 24 to 46.
  float gx = glintX >= 0 ? glintX : x0 + (x1 - x0) * 0.3f;
  Fill(img, Inter(Grow(flat, -1), Box(V(gx, kH / 2), V(1.3f, kH))), Hex(0xFFFFFF, 0.6f));
}

// Both ends are included: 168 to 232 in steps of 8 gives nine bands. The step must be above zero
// or the loop won't end. The boxes are wider than the canvas and rely on the intersection with s
// to trim them.
void Bands(Image& img, const SDF& s, float y0, float y1, float step, RGBA c, float half = 1.4f) {
  for (float y = y0; y <= y1; y += step) Fill(img, Inter(s, Box(V(kCx, y), V(40, half))), c);
}

void Rivet(Image& img, V p, float r = 3.2f) {
  Fill(img, Circle(p, r + 0.8f), Hex(0x3A3A44));
  Fill(img, Circle(p, r), Radial(p + V(-1, -1), r * 1.6f, {{0, Hex(0xFFFFFF)}, {0.5f, Hex(0xC9CED6)}, {1, Hex(0x7A8190)}}));
}

// Paints only and adds nothing to the silhouette, so a gem needs to sit inside a part to have an
// outline round it. The grown copy underneath serves as its setting.
void Gem(Image& img, V p, float r, RGBA c) {
  SDF g = Circle(p, r);
  Fill(img, Grow(g, 1), Shade(c, -0.6f));
  Fill(img, g, Radial(p + V(-r * 0.3f, -r * 0.3f), r * 1.5f, {{0, Shade(c, 0.6f)}, {0.5f, c}, {1, Shade(c, -0.4f)}}));
  Fill(img, Circle(p + V(-r * 0.35f, -r * 0.35f), r * 0.3f), Hex(0xFFFFFF, 0.9f));
}

// Not cut to any shape, so the caller has to pick a point with room for the rays.
void Sparkle(Image& img, V p, float r) {
  Fill(img, Star(p, 4, r, r * 0.18f, -90), Hex(0xFFFFFF, 0.95f));
  Soft(img, Circle(p, r * 0.3f), Hex(0xFFFFFF, 0.6f), r * 0.5f);
}

// Wood grain running along the handle, with round shading.
Paint WoodGrain(float x0, float x1, RGBA base, uint32_t seed) {
  // The noise is sampled almost nine times more coarsely along y than along x, which stretches its
  // blobs into lengthwise streaks. The seed gives each handle a grain of its own. Everything is
  // captured by value because the returned Paint outlives this call.
  Paint cyl = Cyl(x0, x1, base);
  return [=](V p) {
    float g = Fbm(p.x * 0.35f, p.y * 0.04f, 3, seed);
    return Shade(cyl(p), (g - 0.5f) * 0.45f);
  };
}

const RGBA kSteelL = Hex(0xF4F7FB), kSteelD = Hex(0x8C96A8);
const RGBA kGoldL = Hex(0xFFF0A0), kGoldD = Hex(0xC7860A), kGold = Hex(0xF2B818);

// Adds a complete part, not just paint. The gradient runs over the guard's own height: centre 157
// and half height 5.5 put it between 151.5 and 162.5.
void SteelGuard(Knife& k, V c, V half, float r, RGBA light = Hex(0xDDE2EA), RGBA dark = Hex(0x6F7888)) {
  k.Part(Box(c, half, r), [=](Image& img, const SDF& s) {
    Fill(img, s, Linear(c - V(0, half.y), c + V(0, half.y), {{0, Shade(light, 0.3f)}, {0.5f, light}, {1, dark}}));
  });
}

// ---------------------------------------------------------------- the skins

Knife Classic() {
  Knife k;
  // The outline runs up the left side, over the tip and down the right. The right curve reaches 10
  // px further down than the left, so the tip leans like a real knife's. The blade ends at 152,
  // half a pixel under the guard, which is added later and covers the end.
  std::vector<V> b = Line({{24, 152}, {24, 52}});
  Append(b, Bezier({24, 52}, {24, 30}, {29, 14}, {35, 5}, 12));
  Append(b, Bezier({35, 5}, {41, 18}, {46, 38}, {46, 62}, 12));
  b.push_back({46, 152});
  k.Part(Poly(b), [](Image& img, const SDF& s) { Blade(img, s, 24, 46, kSteelL, kSteelD); });
  SteelGuard(k, {35, 157}, {15, 5.5f}, 3);
  k.Part(Box({35, 201}, {9.5f, 38}, 6), [](Image& img, const SDF& s) {
    Fill(img, s, WoodGrain(25.5f, 44.5f, Hex(0x9C5A2C), 3));
    for (float y : {178.f, 201.f, 224.f}) Rivet(img, {35, y});
  });
  k.Part(Box({35, 244}, {11, 6}, 5), [](Image& img, const SDF& s) { Fill(img, s, Cyl(24, 46, Hex(0xB8BFCB))); });
  return k;
}

Knife Cleaver() {
  Knife k;
  std::vector<V> b = Line({{10, 150}, {10, 34}});
  Append(b, Bezier({10, 34}, {10, 26}, {14, 24}, {20, 23}, 6));
  b.push_back({56, 14});
  Append(b, Bezier({56, 14}, {60, 13}, {61, 17}, {61, 21}, 6));
  b.push_back({61, 150});
  // The hole is cut before the shape becomes a part, so shadow and outline follow it too. Painting
  // a dark disc instead would leave the hole solid.
  SDF blade = Sub(Poly(b), Circle({22, 42}, 6));
  k.Part(blade, [](Image& img, const SDF& s) {
    Blade(img, s, 10, 61, Hex(0xE9EDF3), Hex(0x7D8798), 5, 18);
    Fill(img, Inter(s, Box({35, 142}, {30, 6})), Hex(0x5B6474, 0.35f));  // the darker heel of a heavy blade
  });
  k.Part(Box({35, 202}, {8.5f, 48}, 5), [](Image& img, const SDF& s) {
    Fill(img, s, WoodGrain(26, 44, Hex(0x5A3418), 7));
    for (float y : {172.f, 200.f, 228.f}) Rivet(img, {35, y}, 3.4f);
  });
  // Added last so that it hides both the blade's end at 150 and the top of the handle at 154.
  k.Part(Box({35, 155}, {11, 6}, 3), [](Image& img, const SDF& s) { Fill(img, s, Cyl(24, 46, Hex(0xAEB5C2))); });
  return k;
}

Knife Dagger() {
  Knife k;
  std::vector<V> right = Bezier({35, 3}, {40, 30}, {46, 60}, {45, 96}, 14);
  right.push_back({43, 150});
  SDF blade = Poly(Mirror(right));
  k.Part(blade, [](Image& img, const SDF& s) {
    Fill(img, s, Hex(0xF7F9FC));
    SDF flat = Grow(s, -3.5f);
    // Two stops at the same place make a hard change of tone at x = 35, the ridge between the two
    // ground faces. The segment below puts a thin highlight on it.
    Fill(img, flat, Across(24, 46, {{0, Hex(0xE7ECF3)}, {0.5f, Hex(0xC6CDD8)}, {0.5f, Hex(0x8C96A8)}, {1, Hex(0x707A8C)}}));
    Fill(img, Inter(flat, Segment({35, 12}, {35, 146}, 0.9f)), Hex(0xFFFFFF, 0.8f));
  });
  k.Part(Union(Box({35, 156}, {22, 4.5f}, 4), Union(Circle({11, 156}, 6), Circle({59, 156}, 6))),
         [](Image& img, const SDF& s) {
           Fill(img, s, Linear({0, 150}, {0, 162}, {{0, kGoldL}, {0.5f, kGold}, {1, kGoldD}}));
         });
  k.Part(Box({35, 199}, {8, 38}, 5), [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(27, 43, Hex(0xB3202E)));
    Bands(img, s, 168, 232, 8, Hex(0x5A0A12, 0.7f), 1.2f);
  });
  k.Part(Circle({35, 245}, 10), [](Image& img, const SDF& s) {
    Fill(img, s, Radial({31, 241}, 14, {{0, kGoldL}, {0.6f, kGold}, {1, kGoldD}}));
    Gem(img, {35, 245}, 5, Hex(0xE8173A));
  });
  return k;
}

Knife Katana() {
  Knife k;
  std::vector<V> b = Bezier({30, 150}, {29, 90}, {30, 36}, {39, 5}, 18);
  Append(b, Bezier({39, 5}, {42, 28}, {42, 90}, {41, 150}, 18));
  k.Part(Poly(b), [](Image& img, const SDF& s) {
    Fill(img, s, Hex(0xF2F5FA));
    SDF flat = Grow(s, -3);
    // The tempering line: a wavy pale band along the edge.
    Fill(img, flat, [](V p) {
      // The boundary swings 1.2 px either side of x = 38 and repeats about every 18 px. To its
      // right lies the pale edge; to its left the steel darkens from x = 30 onwards.
      float hamon = 38 + 1.2f * std::sin(p.y * 0.35f);
      return p.x > hamon ? Hex(0xF7FAFF) : Mix(Hex(0xC9D0DC), Hex(0x8E98AA), Clamp((p.x - 30) / 8, 0, 1));
    });
    Fill(img, Inter(flat, Box({32.5f, 80}, {0.9f, 80})), Hex(0xFFFFFF, 0.7f));
  });
  k.Part(Box({35, 153}, {6.5f, 3.5f}, 1), [](Image& img, const SDF& s) { Fill(img, s, Cyl(28, 42, kGold)); });
  k.Part(Ellipse({35, 160}, 17, 4.5f), [](Image& img, const SDF& s) {
    Fill(img, s, Linear({0, 155}, {0, 165}, {{0, Hex(0x6A6F7A)}, {1, Hex(0x22252C)}}));
  });
  k.Part(Box({35, 206}, {6.8f, 42}, 3), [](Image& img, const SDF& s) {
    Fill(img, s, [](V p) {
      // Silk cord wound in diamonds over black ray skin.
      float u = std::fmod(p.y - 164 + 140, 14.0f);
      float w = std::fabs(u - 7) * 0.85f;
      bool cord = std::fabs(p.x - 35) > w;
      RGBA c = cord ? Hex(0xF2F2F0) : Hex(0x1E1E26);
      return Shade(c, -0.45f * Smooth(3, 7, std::fabs(p.x - 35)));
    });
  });
  k.Part(Box({35, 251}, {7.5f, 4}, 2.5f), [](Image& img, const SDF& s) { Fill(img, s, Cyl(27, 43, Hex(0x2A2A33))); });
  return k;
}

Knife Axe() {
  Knife k;
  k.Part(Box({35, 166}, {5.5f, 89}, 4), [](Image& img, const SDF& s) {
    Fill(img, s, WoodGrain(29.5f, 40.5f, Hex(0xC98A4B), 21));
    // Cutting the wrap out of the haft keeps it inside the haft's outline. It covers y = 210 to
    // 254, and the bands are trimmed to the same piece.
    SDF grip = Inter(s, Box({35, 232}, {8, 22}));
    Fill(img, grip, Cyl(29, 41, Hex(0x2E2E36)));
    Bands(img, grip, 214, 252, 6, Hex(0x000000, 0.5f), 1);
  });
  // A broad bit whose curved cutting edge faces up, narrowing to the eye round the haft.
  std::vector<V> head = Bezier({3, 44}, {8, 10}, {62, 10}, {67, 44}, 24);
  Append(head, Bezier({67, 44}, {54, 46}, {44, 56}, {42, 92}, 12));
  Append(head, Bezier({28, 92}, {26, 56}, {16, 46}, {3, 44}, 12));
  // Comes after the haft, whose top at y = 77 disappears under the head.
  k.Part(Poly(head), [](Image& img, const SDF& s) {
    Fill(img, s, Linear({0, 8}, {0, 40}, {{0, Hex(0xFFFFFF)}, {1, Hex(0xC9D0DB)}}));
    // Overlapping the head with a copy of itself 9 px lower leaves out a strip along the top. That
    // strip keeps the bright fill from the line above and becomes the sharpened edge, following
    // the curve by itself.
    SDF body = Inter(s, Move(s, V(0, 9)));
    Fill(img, body, Linear({0, 20}, {0, 92}, {{0, Hex(0xB4BCC9)}, {0.6f, Hex(0x7D8798)}, {1, Hex(0x5C6576)}}));
    Fill(img, Box({35, 74}, {6.5f, 12}, 2), Hex(0x2B2F38));
    Fill(img, Inter(Grow(body, -3), Ellipse({20, 36}, 12, 3.5f, -14)), Hex(0xFFFFFF, 0.55f));
    Rivet(img, {35, 56}, 3);
  });
  return k;
}

Knife Golden() {
  Knife k;
  std::vector<V> b = Line({{23, 150}, {23, 54}});
  Append(b, Bezier({23, 54}, {23, 30}, {28, 14}, {35, 4}, 12));
  Append(b, Bezier({35, 4}, {42, 16}, {47, 36}, {47, 60}, 12));
  b.push_back({47, 150});
  k.outline = Hex(0x5A3A00);
  k.Part(Poly(b), [](Image& img, const SDF& s) {
    Blade(img, s, 23, 47, kGoldL, kGoldD, 4);
    Sparkle(img, {30, 40}, 7);
  });
  // Bar and disc form one part, so a single gradient runs across both and the gem gets a wider
  // seat in the middle.
  k.Part(Union(Box({35, 156}, {20, 5}, 4), Circle({35, 156}, 8)), [](Image& img, const SDF& s) {
    Fill(img, s, Linear({0, 148}, {0, 164}, {{0, kGoldL}, {0.5f, kGold}, {1, kGoldD}}));
    Gem(img, {35, 156}, 4.5f, Hex(0xE0115F));
  });
  k.Part(Box({35, 200}, {8.5f, 36}, 5), [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(26, 44, Hex(0x4A1D6B)));
    Bands(img, s, 172, 228, 14, Hex(0xF2B818), 2);
  });
  k.Part(Star({35, 245}, 6, 12, 7, -90, 1.5f), [](Image& img, const SDF& s) {
    Fill(img, s, Radial({31, 241}, 16, {{0, kGoldL}, {0.6f, kGold}, {1, kGoldD}}));
    Gem(img, {35, 245}, 4, Hex(0x2AA7FF));
  });
  return k;
}

Knife Neon() {
  Knife k;
  std::vector<V> b = Line({{24, 150}, {24, 40}, {35, 4}, {46, 26}, {46, 150}});
  SDF blade = Poly(b);
  k.outline = Hex(0x05050C);
  k.Glow(blade, Hex(0x00F0FF, 0.55f), 7);
  k.Part(blade, [](Image& img, const SDF& s) {
    Fill(img, s, Across(24, 46, {{0, Hex(0x2A2A4A)}, {1, Hex(0x12122A)}}));
    // Taking the shrunken shape away from the full one leaves a 2.5 px band along the border, like
    // a lit tube. The magenta core is held 6 px inside, so the two lights don't touch.
    Fill(img, Sub(s, Grow(s, -2.5f)), Hex(0x3CF6FF));
    Fill(img, Inter(Grow(s, -6), Box({35, 90}, {1.2f, 60})), Hex(0xFF3CF0));
    Soft(img, Inter(Grow(s, -6), Box({35, 90}, {1.2f, 60})), Hex(0xFF3CF0, 0.5f), 3);
  });
  SDF handle = Box({35, 200}, {8.5f, 44}, 4);
  k.Glow(handle, Hex(0xFF3CF0, 0.4f), 6);
  k.Part(Box({35, 155}, {14, 4.5f}, 2), [](Image& img, const SDF& s) {
    Fill(img, s, Hex(0x1C1C30));
    Fill(img, Sub(s, Grow(s, -1.8f)), Hex(0x3CF6FF));
  });
  k.Part(handle, [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(26, 44, Hex(0x22223A)));
    for (float y : {176.f, 200.f, 224.f}) Fill(img, Inter(s, Box({35, y}, {12, 1.6f})), Hex(0xFF5CF4));
  });
  return k;
}

Knife Bone() {
  Knife k;
  Rng rng("bone-knife");
  std::vector<V> b = Line({{25, 150}, {24, 60}});
  Append(b, Bezier({24, 60}, {24, 34}, {29, 16}, {35, 5}, 10));
  // The right side starts at x = 40 near the tip and widens by a quarter pixel per pixel of
  // height, reaching 46.75 at y = 39 and staying at 47 after that.
  for (float y = 12; y < 150; y += 9) b.push_back({y < 40 ? 40 + (y - 12) * 0.25f : 47.f, y});
  // Index 13 depends on how many points the line and the curve above have added, so changing the
  // curve's step count moves the first notch. Odd points are pulled in by 4 to 5.5 px; the closing
  // corner is added afterwards and stays where it is.
  for (size_t i = 13; i < b.size(); ++i)
    if (i % 2) b[i].x -= 4 + rng.Uniform(0, 1.5f);  // a jagged, chipped edge
  b.push_back({46, 150});
  k.outline = Hex(0x3A2A18);
  k.Part(Poly(b), [](Image& img, const SDF& s) {
    Fill(img, s, [](V p) {
      float n = Fbm(p.x * 0.2f, p.y * 0.05f, 3, 41);
      return Shade(Across(24, 47, {{0, Hex(0xFFFBEA)}, {0.6f, Hex(0xEDE0C0)}, {1, Hex(0xC8B48A)}})(p), (n - 0.5f) * 0.25f);
    });
    Fill(img, Stroke(Line({{31, 60}, {33, 80}, {30, 96}, {32, 112}}), 0.7f), Hex(0x8A6F48, 0.7f));
  });
  for (int i = 0; i < 5; ++i) {
    // Each vertebra has a small box below it reaching y + 12, while the next ellipse starts at y +
    // 9.5. That overlap keeps the spine in one piece. The painter copies y, since the loop
    // variable is gone when it runs.
    float y = 162 + i * 18;
    k.Part(Union(Ellipse({35, y}, 11 - (i % 2), 8.5f), Box({35, y + 9}, {5, 3})), [y](Image& img, const SDF& s) {
      Fill(img, s, Radial({31, y - 3}, 16, {{0, Hex(0xFFF8E6)}, {0.7f, Hex(0xE4D3AE)}, {1, Hex(0xB79E72)}}));
    });
  }
  k.Part(Circle({35, 251}, 6), [](Image& img, const SDF& s) { Fill(img, s, Hex(0xEDE0C0)); });
  return k;
}

Knife Kunai() {
  Knife k;
  std::vector<V> right = Bezier({35, 4}, {40, 26}, {49, 52}, {47, 74}, 12);
  Append(right, Bezier({47, 74}, {45, 92}, {40, 108}, {38.5f, 118}, 8));
  SDF blade = Poly(Mirror(right));
  k.Part(blade, [](Image& img, const SDF& s) {
    Fill(img, s, Hex(0xA3ABBA));
    Fill(img, Grow(s, -2.5f), Across(21, 49, {{0, Hex(0x6A7386)}, {0.5f, Hex(0x4A5264)}, {0.5f, Hex(0x30343F)}, {1, Hex(0x22252D)}}));
    Fill(img, Inter(s, Segment({35, 10}, {35, 112}, 0.8f)), Hex(0xC9D0DC, 0.8f));
  });
  SDF handle = Box({35, 172}, {4.8f, 54}, 2);
  k.Part(handle, [](Image& img, const SDF& s) {
    Fill(img, s, [](V p) {
      // Adding p.x to the height slants the stripes: 6 px of red and 3 of dark in every 9. The
      // shading after it darkens both sides so that the wrap looks round.
      float u = std::fmod(p.y + p.x * 0.9f, 9.0f);
      RGBA c = u < 6 ? Hex(0xD62839) : Hex(0x7A0E1A);
      return Shade(c, -0.45f * Smooth(1.5f, 4.8f, std::fabs(p.x - 35)));
    });
  });
  // With its centre at 238 and a radius of 12, the ring meets the handle's lower end at 226.
  k.Part(Ring({35, 238}, 12, 3.4f), [](Image& img, const SDF& s) {
    Fill(img, s, Radial({30, 232}, 22, {{0, Hex(0x9AA3B2)}, {1, Hex(0x3A404C)}}));
  });
  return k;
}

Knife Machete() {
  Knife k;
  std::vector<V> b = Line({{21, 150}, {21, 26}, {50, 5}});
  Append(b, Bezier({50, 5}, {52, 30}, {52, 70}, {49, 150}, 14));
  k.Part(Poly(b), [](Image& img, const SDF& s) {
    Blade(img, s, 21, 52, Hex(0xE6EAF0), Hex(0x747E90), 4.5f, 26);
    Fill(img, Inter(s, Box({35, 146}, {20, 5})), Hex(0x4E5666, 0.4f));
  });
  std::vector<V> grip = Line({{26, 152}, {44, 152}});
  for (int i = 0; i < 4; ++i) {
    float y = 162 + i * 20;
    // Four bulges for the fingers, each 18 px long and 20 px from the next, which leaves a short
    // flat between them. Only the right side is shaped; the left comes back in a nearly straight
    // line.
    Append(grip, Bezier({44, y}, {49, y + 4}, {49, y + 14}, {44, y + 18}, 6));
  }
  Append(grip, Line({{46, 246}, {24, 246}, {25, 152}}));
  k.Part(Grow(Poly(grip), 1), [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(24, 48, Hex(0x2E8B3A)));
    for (float y : {180.f, 220.f}) Rivet(img, {35, y});
  });
  return k;
}

Knife Cutlass() {
  Knife k;
  std::vector<V> b = Bezier({28, 150}, {26, 84}, {33, 34}, {51, 7}, 18);
  Append(b, Bezier({51, 7}, {47, 40}, {44, 90}, {44, 150}, 18));
  k.Part(Poly(b), [](Image& img, const SDF& s) { Blade(img, s, 26, 48, kSteelL, kSteelD, 4, 31); });
  k.Part(Ellipse({36, 157}, 16, 5.5f), [](Image& img, const SDF& s) {
    Fill(img, s, Linear({0, 151}, {0, 163}, {{0, kGoldL}, {0.5f, kGold}, {1, kGoldD}}));
  });
  // The bow goes in before the grip and the pommel, so they cover its lower end where it meets
  // them.
  k.Part(Stroke(Bezier({50, 158}, {64, 182}, {62, 226}, {42, 244}, 16), 3), [](Image& img, const SDF& s) {
    Fill(img, s, Radial({54, 190}, 50, {{0, kGoldL}, {0.5f, kGold}, {1, kGoldD}}));
  });
  k.Part(Box({35, 203}, {7.5f, 40}, 4), [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(27, 43, Hex(0x26201E)));
    Fill(img, Inter(s, Stroke([] {
                      std::vector<V> w;
                      // Sampling every 3 px moves the sine by 2.4 radians each time, so
                      // neighbouring points land far apart and the line turns into a zigzag. A
                      // smaller step would give a smooth wave instead of wire binding.
                      for (float y = 166; y < 242; y += 3) w.push_back({35 + 6.5f * std::sin(y * 0.8f), y});
                      return w;
                    }(), 0.8f)),
         Hex(0xE8B83A, 0.8f));
  });
  k.Part(Circle({35, 248}, 7.5f), [](Image& img, const SDF& s) {
    Fill(img, s, Radial({32, 245}, 11, {{0, kGoldL}, {1, kGoldD}}));
  });
  return k;
}

Knife Ice() {
  Knife k;
  std::vector<V> b = Line({{25, 150}, {23, 118}, {27, 104}, {22, 80}, {27, 62}, {24, 40}, {35, 3},
                          {46, 34}, {43, 52}, {48, 74}, {44, 96}, {48, 120}, {45, 150}});
  SDF blade = Poly(b);
  k.outline = Hex(0x0D4A7A);
  k.Glow(blade, Hex(0x7FE7FF, 0.45f), 6);
  k.Part(blade, [b](Image& img, const SDF& s) {
    Fill(img, s, Across(22, 48, {{0, Hex(0xE8FCFF, 0.95f)}, {0.5f, Hex(0x9FE6FF, 0.9f)}, {1, Hex(0x4FB6E8, 0.9f)}}));
    // Facets: triangles fanned from the middle line, alternately lit and shaded.
    for (size_t i = 1; i < b.size(); ++i) {
      V a = b[i - 1], c = b[i];
      // The third corner lies halfway down the edge and 70% of the way to the centre line. For the
      // edge from (25,150) to (23,118) that is (31.7, 134). The closing edge at the bottom gets no
      // facet, because the loop only joins neighbouring points.
      V m((a.x + c.x) * 0.5f * 0.3f + kCx * 0.7f, (a.y + c.y) * 0.5f);
      Fill(img, Inter(s, Poly({a, c, m})), i % 2 ? Hex(0xFFFFFF, 0.35f) : Hex(0x1E78B4, 0.25f));
    }
    Sparkle(img, {31, 36}, 7);
    Sparkle(img, {40, 104}, 4.5f);
  });
  k.Part(Box({35, 156}, {15, 5}, 2.5f), [](Image& img, const SDF& s) { Fill(img, s, Cyl(20, 50, Hex(0xB8E8FF))); });
  k.Part(Box({35, 201}, {8, 39}, 5), [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(27, 43, Hex(0x3A7CC8)));
    Bands(img, s, 170, 234, 9, Hex(0xDFF6FF, 0.85f), 1.5f);
  });
  k.Part(Poly({{35, 238}, {44, 248}, {35, 258}, {26, 248}}), [](Image& img, const SDF& s) {
    Fill(img, s, Across(26, 44, {{0, Hex(0xE8FCFF)}, {1, Hex(0x4FB6E8)}}));
  });
  return k;
}

Knife Fire() {
  Knife k;
  std::vector<V> b = Line({{24, 150}, {24, 60}});
  Append(b, Bezier({24, 60}, {24, 34}, {29, 16}, {35, 4}, 10));
  // Flame tongues licking up the edge.
  for (int i = 0; i < 6; ++i) {
    float y = 18 + i * 22;
    // A tongue ends at x = 44 while the next begins further in, at 41.6 for the second one. The
    // jump makes the notch between flames. The sixth ends at y = 150, level with the base.
    Append(b, Bezier({41 + i * 0.6f, y}, {50, y + 4}, {49, y + 12}, {44, y + 22}, 6));
  }
  b.push_back({46, 150});
  SDF blade = Poly(b);
  k.outline = Hex(0x4A0A00);
  k.Glow(blade, Hex(0xFF7A00, 0.55f), 7);
  k.Part(blade, [](Image& img, const SDF& s) {
    Fill(img, s, Linear({0, 4}, {0, 150}, {{0, Hex(0xFFF176)}, {0.35f, Hex(0xFFB300)}, {0.7f, Hex(0xFF5722)}, {1, Hex(0xC62828)}}));
    // A paler, partly transparent copy 5 px inside the blade lets the colours below show through,
    // strongest at the tip, so the middle looks hottest.
    Fill(img, Grow(s, -5), Linear({0, 10}, {0, 150}, {{0, Hex(0xFFFDE7, 0.9f)}, {0.5f, Hex(0xFFE082, 0.6f)}, {1, Hex(0xFF8A65, 0.3f)}}));
  });
  SteelGuard(k, {35, 156}, {14, 5}, 2.5f, Hex(0x5A5A66), Hex(0x1E1E24));
  k.Part(Box({35, 201}, {8, 39}, 5), [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(27, 43, Hex(0x2A2424)));
    Bands(img, s, 170, 234, 10, Hex(0xE53935), 2);
  });
  k.Part(Circle({35, 246}, 8), [](Image& img, const SDF& s) {
    Fill(img, s, Radial({32, 243}, 12, {{0, Hex(0xFFE082)}, {0.5f, Hex(0xFF7043)}, {1, Hex(0xB71C1C)}}));
  });
  return k;
}

Knife Candy() {
  Knife k;
  std::vector<V> b = Line({{24, 150}, {24, 50}});
  Append(b, Bezier({24, 50}, {24, 28}, {29, 13}, {35, 4}, 12));
  Append(b, Bezier({35, 4}, {41, 13}, {46, 28}, {46, 50}, 12));
  b.push_back({46, 150});
  k.outline = Hex(0x6A0020);
  k.Part(Poly(b), [](Image& img, const SDF& s) {
    Fill(img, s, [](V p) {
      // The 400 keeps fmod's argument positive. At the tip, (35,4), the sum would otherwise be
      // about -32, fmod would return a negative value, and the stripes there would merge into
      // solid red.
      float u = std::fmod(p.y * 0.8f - p.x + 400, 18.0f);
      RGBA c = u < 9 ? Hex(0xF02848) : Hex(0xFFF7F8);
      return Shade(c, -0.3f * Smooth(4, 11, std::fabs(p.x - 33)));
    });
    Fill(img, Inter(Grow(s, -3), Box({30, 80}, {1.8f, 80})), Hex(0xFFFFFF, 0.7f));
  });
  k.Part(Box({35, 200}, {8.5f, 44}, 8.5f), [](Image& img, const SDF& s) {
    Paint cyl = Cyl(26, 44, Hex(0x6FE3C1));
    Fill(img, s, [cyl](V p) {
      float u = std::fmod(p.y - p.x * 0.6f + 400, 14.0f);
      return u < 4 ? Shade(cyl(p), 0.7f) : cyl(p);
    });
  });
  k.Part(Circle({35, 247}, 10), [](Image& img, const SDF& s) {
    Fill(img, s, [](V p) {
      V d = p - V(35, 247);
      // Adding the distance to the angle twists the sectors into a spiral. The factor 3 gives
      // three pink and three white arms, and being whole it hides the jump in atan2.
      float a = std::atan2(d.y, d.x) + d.len() * 0.35f;
      return std::sin(a * 3) > 0 ? Hex(0xFF5CA8) : Hex(0xFFFFFF);
    });
    Fill(img, Circle({32, 244}, 3), Hex(0xFFFFFF, 0.7f));
  });
  return k;
}

Knife Pencil() {
  Knife k;
  k.outline = Hex(0x3A2A10);
  SDF body = Box({35, 150}, {12, 80}, 1);
  k.Part(body, [](Image& img, const SDF& s) {
    // Paired stops at 0.33/0.34 and 0.66/0.67 change the colour almost at once, which shows three
    // flat sides of the barrel.
    Fill(img, s, Across(23, 47, {{0, Hex(0xFFB300)}, {0.33f, Hex(0xFFB300)}, {0.34f, Hex(0xFFE066)}, {0.66f, Hex(0xFFD23F)},
                                 {0.67f, Hex(0xE69500)}, {1, Hex(0xC77C00)}}));
  });
  // The sharpened end: bare wood with a scalloped paint line, and the lead.
  std::vector<V> cone = Line({{23, 72}, {35, 8}, {47, 72}});
  k.Part(Poly(cone), [](Image& img, const SDF& s) {
    Fill(img, s, Across(23, 47, {{0, Hex(0xF6D6A8)}, {0.5f, Hex(0xE9BE86)}, {1, Hex(0xC99A5E)}}));
    // The paint discs aren't cut to the cone. They reach up to about y = 70 and cover the straight
    // joint between cone and body with three arcs.
    for (float x : {27.f, 35.f, 43.f}) Fill(img, Circle({x, 74}, 4.2f), Hex(0xFFC21A));
    // The box spans y = 4 to 24 and the cone trims it to a point. At y = 24 the lead is 6 px wide.
    Fill(img, Inter(s, Box({35, 14}, {8, 10})), Across(30, 40, {{0, Hex(0x6A6A72)}, {1, Hex(0x2A2A30)}}));
  });
  k.Part(Box({35, 238}, {12.5f, 9}, 1.5f), [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(22, 48, Hex(0xC9CED6)));
    Bands(img, s, 233, 244, 4, Hex(0x6A7080, 0.8f), 0.8f);
  });
  k.Part(Box({35, 251}, {12, 7}, 5), [](Image& img, const SDF& s) { Fill(img, s, Cyl(23, 47, Hex(0xFF8FA3))); });
  return k;
}

// A faceted gem blade (ruby) or a wavy jade kris.
Knife Gemstone(bool ruby) {
  Knife k;
  std::vector<V> right;
  if (ruby) {
    right = Line({{35, 3}, {44, 40}, {47, 90}, {43, 150}});
  } else {
    // Below y = 20 the half width grows steadily from the tip; after that it swings between 5 and
    // 11. The first point is then replaced so that the blade starts on the centre line.
    for (float y = 6; y <= 150; y += 4) right.push_back({35 + (y < 20 ? (y - 6) * 0.55f : 8 + 3 * std::sin(y * 0.12f)), y});
    right.front() = {35, 3};
  }
  std::vector<V> b = Mirror(right);
  if (!ruby)  // a kris is wavy on both sides in step
    for (auto& p : b)
      if (p.x < kCx - 0.01f && p.y >= 20) p.x += 6 * std::sin(p.y * 0.12f);
  SDF blade = Poly(b);
  RGBA base = ruby ? Hex(0xE0115F) : Hex(0x2EAD6B);
  k.outline = ruby ? Hex(0x4A0018) : Hex(0x0B3A22);
  k.Part(blade, [=](Image& img, const SDF& s) {
    Fill(img, s, Across(22, 48, {{0, Shade(base, 0.45f)}, {0.5f, base}, {1, Shade(base, -0.45f)}}));
    if (ruby) {
      for (float y = 10; y < 150; y += 20) {
        Fill(img, Inter(s, Poly({{35, y}, {20, y + 20}, {35, y + 20}})), Hex(0xFFFFFF, 0.25f));
        Fill(img, Inter(s, Poly({{35, y}, {50, y + 10}, {50, y + 30}})), Hex(0x000000, 0.18f));
      }
      Sparkle(img, {30, 44}, 6);
    } else {
      Fill(img, Grow(s, -1), [base](V p) {
        // The noise is stretched lengthwise to look like veins in the stone. At 60% alpha the
        // left-to-right shading below still shows.
        float n = Fbm(p.x * 0.12f, p.y * 0.05f, 4, 7);
        return WithA(Shade(base, (n - 0.5f) * 1.1f), 0.6f);
      });
      Fill(img, Inter(s, Segment({35, 12}, {35, 146}, 1)), Hex(0xE8C547, 0.9f));
    }
  });
  RGBA metal = ruby ? Hex(0xD7DCE4) : kGold;
  k.Part(Box({35, 156}, {16, 5}, 3), [=](Image& img, const SDF& s) { Fill(img, s, Cyl(19, 51, metal)); });
  k.Part(Box({35, 200}, {8, 38}, 5), [=](Image& img, const SDF& s) {
    Fill(img, s, Cyl(27, 43, ruby ? Hex(0x9AA3B2) : Hex(0x5A2E12)));
    Bands(img, s, 168, 232, 6, ruby ? Hex(0x4A505C, 0.7f) : Hex(0xE8C547, 0.7f), 0.9f);
  });
  k.Part(Circle({35, 245}, 8), [=](Image& img, const SDF& s) {
    Fill(img, s, Cyl(27, 43, metal));
    Gem(img, {35, 245}, 4, base);
  });
  return k;
}

Knife Tactical() {
  Knife k;
  std::vector<V> b = Line({{24, 150}});
  // Walks up the spine from the base. Teeth appear only above y = 120: the first goes from
  // (24,118) out to (20,114) and back to (24,110), and there are six in all.
  for (float y = 150; y > 70; y -= 8) {
    b.push_back({24, y});
    if (y < 120) b.push_back({20, y - 4});  // saw teeth on the spine
  }
  Append(b, Line({{24, 62}, {24, 30}, {35, 4}, {46, 18}, {46, 150}}));
  k.outline = Hex(0x0A0B0D);
  k.Part(Poly(b), [](Image& img, const SDF& s) {
    Fill(img, s, Hex(0x8C939E));
    Fill(img, Grow(s, -3.5f), Across(20, 46, {{0, Hex(0x4A4F58)}, {1, Hex(0x23262C)}}));
    Fill(img, Inter(Grow(s, -3.5f), Poly({{24, 30}, {35, 8}, {46, 20}, {46, 30}})), Hex(0x5E6470, 0.8f));
  });
  k.Part(Box({35, 155}, {13, 4}, 2), [](Image& img, const SDF& s) { Fill(img, s, Cyl(22, 48, Hex(0x3A3E46))); });
  k.Part(Sub(Box({35, 203}, {9.5f, 45}, 6), Circle({35, 238}, 3.5f)), [](Image& img, const SDF& s) {
    Paint cyl = Cyl(25, 45, Hex(0x5E6E3A));
    Fill(img, s, [cyl](V p) {
      // Both remainders must fall in the first half of a 4 px cell, which leaves 2 px dots in a
      // quarter of the area, like moulded grip texture.
      bool dot = std::fmod(p.x + 100, 4.0f) < 2 && std::fmod(p.y, 4.0f) < 2;
      return dot ? Shade(cyl(p), -0.25f) : cyl(p);
    });
  });
  return k;
}

Knife Rainbow() {
  Knife k;
  std::vector<V> b = Line({{22, 150}, {22, 54}});
  Append(b, Bezier({22, 54}, {22, 30}, {28, 14}, {35, 4}, 12));
  Append(b, Bezier({35, 4}, {42, 14}, {48, 30}, {48, 54}, 12));
  b.push_back({48, 150});
  k.Part(Poly(b), [](Image& img, const SDF& s) {
    const RGBA bands[] = {Hex(0xFF4D4D), Hex(0xFF9F1C), Hex(0xFFE03A), Hex(0x4CD964), Hex(0x34AADC), Hex(0x7A5CFF)};
    Fill(img, s, [&](V p) {
      // Splits the blade into six bands of 24.5 px: y = 60 gives 2.28, so band 2. The clamp keeps
      // the index inside the array for points above the tip or below the base.
      int i = std::clamp(int((p.y - 4) / 24.5f), 0, 5);
      return Shade(bands[i], 0.25f - 0.5f * Clamp((p.x - 22) / 26, 0, 1));
    });
    Gloss(img, s, {22, 0}, {40, 0}, 3, 0.55f);
  });
  SteelGuard(k, {35, 156}, {16, 5}, 3, Hex(0xFFFFFF), Hex(0xB8BFCB));
  k.Part(Box({35, 200}, {8.5f, 38}, 6), [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(26, 44, Hex(0xF4F4FA)));
    Bands(img, s, 172, 228, 14, Hex(0xFF8FC8), 2.2f);
  });
  k.Part(Star({35, 246}, 5, 12, 5.5f, -90, 1.5f), [](Image& img, const SDF& s) {
    Fill(img, s, Radial({32, 242}, 16, {{0, Hex(0xFFF6A0)}, {1, Hex(0xF2B818)}}));
  });
  return k;
}

Knife Sword() {
  Knife k;
  // Just the right half is listed; Mirror supplies the rest, so tip and base have to stay in this
  // order.
  std::vector<V> right = Line({{35, 5}, {43, 24}, {43, 150}});
  k.Part(Poly(Mirror(right)), [](Image& img, const SDF& s) {
    Blade(img, s, 27, 43, kSteelL, kSteelD, 3.5f, 31);
    Fill(img, Inter(s, Box({35, 92}, {1.6f, 52})), Hex(0x5C6678, 0.8f));  // the fuller
  });
  std::vector<V> guard = Bezier({4, 150}, {14, 160}, {56, 160}, {66, 150}, 16);
  // Goes back along a deeper curve to the starting point. The two curves share their ends, so the
  // guard is thickest in the middle, about 4.5 px, and runs out to points.
  Append(guard, Bezier({66, 150}, {62, 166}, {8, 166}, {4, 150}, 16));
  k.Part(Poly(guard), [](Image& img, const SDF& s) {
    Fill(img, s, Linear({0, 150}, {0, 166}, {{0, Hex(0xCFE3FF)}, {0.5f, Hex(0x7FA7D9)}, {1, Hex(0x3D5F94)}}));
  });
  k.Part(Box({35, 202}, {7, 38}, 4), [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(28, 42, Hex(0x7A4A26)));
    for (float y = 168; y < 240; y += 7) Fill(img, Inter(s, Segment({26, y}, {44, y + 5}, 1.2f)), Hex(0x3E2210, 0.8f));
  });
  k.Part(Circle({35, 247}, 10), [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(25, 45, Hex(0xB8C4D6)));
    Gem(img, {35, 247}, 5.5f, Hex(0x2A7FFF));
  });
  return k;
}

Knife Royal() {
  Knife k;
  std::vector<V> right = Bezier({35, 3}, {42, 18}, {47, 40}, {46, 70}, 12);
  Append(right, Bezier({46, 70}, {45, 100}, {49, 130}, {45, 150}, 12));
  k.outline = Hex(0x2A1050);
  k.Part(Poly(Mirror(right)), [](Image& img, const SDF& s) {
    Blade(img, s, 21, 49, Hex(0xF1E8FF), Hex(0x7E57C2), 4, 29);
    // The wave is built on the spot and trimmed to the blade shrunk by 6 px, so the gold line
    // can't run into the bevel. Steps of 2 px are fine enough to keep it smooth.
    Fill(img, Inter(Grow(s, -6), Stroke([] {
                      std::vector<V> w;
                      for (float y = 24; y < 146; y += 2) w.push_back({35 + 2.5f * std::sin(y * 0.25f), y});
                      return w;
                    }(), 1.1f)),
         Hex(0xF2C84B));
  });
  std::vector<V> guard = Line({{6, 154}, {18, 148}, {35, 152}, {52, 148}, {64, 154}, {52, 162}, {35, 160}, {18, 162}});
  k.Part(Grow(Poly(guard), 1.5f), [](Image& img, const SDF& s) {
    Fill(img, s, Linear({0, 146}, {0, 164}, {{0, kGoldL}, {0.5f, kGold}, {1, kGoldD}}));
    Gem(img, {35, 155}, 4.5f, Hex(0x9C27FF));
    Gem(img, {15, 155}, 2.8f, Hex(0xFF2D6F));
    Gem(img, {55, 155}, 2.8f, Hex(0xFF2D6F));
  });
  k.Part(Box({35, 201}, {8, 38}, 5), [](Image& img, const SDF& s) {
    Fill(img, s, Cyl(27, 43, Hex(0x5B2A9E)));
    Fill(img, Inter(s, Stroke([] {
                      std::vector<V> w;
                      for (float y = 164; y < 240; y += 2) w.push_back({35 + 7 * std::sin(y * 0.3f), y});
                      return w;
                    }(), 1.1f)),
         Hex(0xF2C84B));
  });
  // Seven points draw a crown with three spikes at x = 24, 35 and 46. It is added last, so its
  // middle spike overlaps the end of the handle.
  k.Part(Poly({{24, 254}, {24, 240}, {29, 246}, {35, 236}, {41, 246}, {46, 240}, {46, 254}}),
         [](Image& img, const SDF& s) {
           Fill(img, s, Linear({0, 236}, {0, 254}, {{0, kGoldL}, {1, kGoldD}}));
         });
  return k;
}

Knife Build(int skin) {
  // The number also names the output files, so reordering the cases puts a different knife behind
  // an existing name. Any value outside 0 to 19, negative ones included, gives the royal knife.
  switch (skin) {
    case 0: return Classic();
    case 1: return Cleaver();
    case 2: return Dagger();
    case 3: return Katana();
    case 4: return Axe();
    case 5: return Golden();
    case 6: return Neon();
    case 7: return Bone();
    case 8: return Kunai();
    case 9: return Machete();
    case 10: return Cutlass();
    case 11: return Ice();
    case 12: return Fire();
    case 13: return Candy();
    case 14: return Pencil();
    case 15: return Gemstone(true);
    case 16: return Gemstone(false);
    case 17: return Tactical();
    case 18: return Rainbow();
    case 19: return Sword();
    default: return Royal();
  }
}

}  // namespace

Image DrawKnife(int skin, float scale) {
  Image full = Build(skin).Render();
  // At full size the render is returned as it is, with no resampling to blur it. Otherwise the
  // canvas is rounded to whole pixels, 35 x 130 for a scale of 0.5, and the knife is centred on
  // it.
  if (scale == 1) return full;
  Image out(int(std::lround(kW * scale)), int(std::lround(kH * scale)));
  DrawXform(out, full, V(out.w * 0.5f, out.h * 0.5f), 0, scale);
  return out;
}

Image DrawKnifeSilhouette(int w, int h, RGBA fill, RGBA edge) {
  std::vector<V> b = Line({{24, 150}, {24, 52}});
  Append(b, Bezier({24, 52}, {24, 30}, {29, 14}, {35, 5}, 12));
  Append(b, Bezier({35, 5}, {41, 18}, {46, 38}, {46, 62}, 12));
  b.push_back({46, 150});
  // One union and one fill, without separate parts, because at small sizes only the outer form can
  // be read.
  SDF knife = Union({Poly(b), Box({35, 157}, {15, 5.5f}, 3), Box({35, 201}, {9.5f, 38}, 6), Box({35, 244}, {11, 6}, 5)});
  // Keeps 2 px free on every side for the 1.5 px outline, so w and h must both be above 4. The
  // tighter direction wins: 22 x 70 allows 0.257 by width and 0.254 by height, so 0.254 is used.
  float s = std::min((w - 4) / kW, (h - 4) / kH);
  // Scales about the knife's own middle, then shifts that middle to the centre of the image; for
  // 22 x 70 the shift is (-24, -95).
  SDF placed = Xform(knife, V(kCx, kH / 2), 0, s, V(w * 0.5f - kCx, h * 0.5f - kH / 2));
  Image img(w, h);
  Outline(img, placed, 1.5f, edge);
  Fill(img, placed, Linear({0, 0}, {float(w), 0}, {{0, Shade(fill, 0.15f)}, {1, Shade(fill, -0.15f)}}));
  return img;
}

void AddKnifeJobs(std::vector<Job>& jobs) {
  for (int i = 0; i < kKnifeSkins; ++i)
    jobs.push_back({"knife/knife_" + std::to_string(i), [i](Out& out) {
                      // Rendered once and used for both files. The job copies i, because it runs
                      // after the loop has finished.
                      Image knife = DrawKnife(i);
                      out.Png("knife/knife_" + std::to_string(i) + ".png", knife);
                      // The shop shows each skin tilted in a square cell.
                      Image icon(160, 160);
                      // At 0.58 the canvas is about 151 px long; tilted by 40 degrees it takes up
                      // roughly 128 x 142 px, so it fits the cell with a margin.
                      DrawXform(icon, knife, V(80, 80), 40, 0.58f);
                      out.Png("knife/knife_icon_" + std::to_string(i) + ".png", icon);
                    }});
}

}  // namespace ag
