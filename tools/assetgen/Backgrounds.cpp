// Full-screen backgrounds, 1080 x 1920: deep colours so the target stands out, a soft light behind
// the target, rays, out-of-focus circles, a vignette, and a touch of noise against banding.
#include <cmath>

#include "tools/assetgen/Art.h"

namespace ag {

namespace {

// Paints the full-screen backdrops pixel by pixel and hands them to the asset generator as named
// jobs. Each job fills a BgStyle and passes it to Render, which builds the picture in a float
// buffer: sky, glow, rays and frost first, then circles and specks over them, then the vignette
// and dither on the way into the image. Random placement comes from a generator seeded with the
// picture's name, so renaming a seed moves the circles. The frozen job alone goes on painting
// after Render returns.
constexpr int kW = 1080, kH = 1920;
const V kGlow(540, 700);  // where the target sits

struct Bokeh {
  V c;
  float r, a;
  RGBA col;
};

// The jobs fill this by position, so a field added or moved here shifts the values in their
// initialisers. Zero rays or specks switches that feature off, but bokehColors must not be empty
// while bokehCount is above zero, because Render picks an index from it.
struct BgStyle {
  std::vector<Stop> sky;
  RGBA glow;
  float glowAmount;
  int rays;
  float rayAlpha;
  float vignette;
  std::vector<RGBA> bokehColors;
  int bokehCount;
  int specks;  // embers or snow
  RGBA speckColor;
  bool frost;
};

// Hashes the pixel position, so a pixel gets the same offset on every run. The low ten bits become
// -0.5 to 0.5, then at most 0.75 of one 8-bit step either way: enough to break up bands without
// visible grain.
float Dither(int x, int y) {
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return (float(h & 1023) / 1023.f - 0.5f) / 255.f * 1.5f;
}

Image Render(const BgStyle& st, const std::string& name) {
  Image img(kW, kH);
  Rng rng(name);
  std::vector<Bokeh> bokeh;
  for (int i = 0; i < st.bokehCount; ++i)
    bokeh.push_back({V(rng.Uniform(-50, kW + 50), rng.Uniform(-50, kH + 50)), rng.Uniform(25, 110), rng.Uniform(0.03f, 0.09f),
                     st.bokehColors[size_t(rng.Int(0, int(st.bokehColors.size())))]});
  std::vector<Bokeh> specks;
  for (int i = 0; i < st.specks; ++i)
    specks.push_back({V(rng.Uniform(0, kW), rng.Uniform(0, kH)), rng.Uniform(1.5f, 5.5f), rng.Uniform(0.25f, 0.8f), st.speckColor});
  const float glowR = 950;
  std::vector<RGBA> px(size_t(kW) * kH);
  auto at = [&](int x, int y) -> RGBA& { return px[size_t(y) * kW + x]; };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      V p(x + 0.5f, y + 0.5f);
      RGBA c = Gradient(st.sky, p.y / kH);
      V d = p - kGlow;
      float dist = d.len();
      float g = Clamp(1 - dist / glowR, 0, 1);
      // Squaring g makes the light fall off quickly: 475 px out, g is 0.5, so a glowAmount of 0.5
      // mixes in only 0.125.
      c = Mix(c, st.glow, st.glowAmount * g * g);
      if (st.rays > 0) {
        float ang = std::atan2(d.y, d.x);
        // The cosine peaks st.rays times per turn. The count has to be whole, or a seam would show
        // where atan2 jumps from pi to -pi. The next line fades the rays out close to the centre,
        // where they would merge into a blob.
        float ray = Smooth(0.55f, 0.95f, 0.5f + 0.5f * std::cos(ang * st.rays + 0.4f));
        c = Mix(c, Hex(0xFFFFFF), st.rayAlpha * ray * Clamp(1 - dist / 1500, 0, 1) * Smooth(40, 260, dist));
      }
      if (st.frost) {
        float e = std::min(std::min(p.x, kW - p.x), std::min(p.y, kH - p.y)) / kW;
        // Beyond 0.3 of the width the noise can no longer pull e under the 0.2 limit, as it shifts
        // e by at most 0.08 for noise between 0 and 1. The test just saves two noise calls per
        // pixel.
        if (e < 0.3f) {
          float n = Fbm(p.x * 0.006f, p.y * 0.006f, 5, 3);
          float frost = Smooth(0.2f, 0.0f, e + (n - 0.5f) * 0.16f);
          float grain = Fbm(p.x * 0.05f, p.y * 0.05f, 3, 8);
          c = Mix(c, Hex(0xD8F4FF), frost * (0.3f + 0.25f * grain));
        }
      }
      at(x, y) = c;
    }
  // Round things are drawn over their own boxes only.
  auto overBox = [&](V c, float reach, auto&& fn) {
    // Clipping to the screen lets circles be centred outside it; one that misses it entirely gives
    // an empty loop.
    int x0 = std::max(0, int(c.x - reach)), x1 = std::min(kW, int(c.x + reach) + 1);
    int y0 = std::max(0, int(c.y - reach)), y1 = std::min(kH, int(c.y + reach) + 1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) fn(at(x, y), (V(x + 0.5f, y + 0.5f) - c).len());
  };
  for (const auto& b : bokeh)
    overBox(b.c, b.r + 4, [&](RGBA& c, float bd) {
      float disc = 1 - Smooth(b.r - 4, b.r + 2, bd);
      float rim = Smooth(b.r * 0.7f, b.r - 2, bd) * disc;
      c = Mix(c, b.col, b.a * (disc * 0.7f + rim * 0.6f));
    });
  for (const auto& s : specks)
    overBox(s.c, s.r * 3, [&](RGBA& c, float sd) {
      c = Mix(c, s.col, s.a * (1 - Smooth(0, s.r * 3, sd)) * (sd < s.r ? 1.0f : 0.5f));
    });
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Scaled so that q has length 1 at the side edges and at the bottom. The centre sits at 45%
      // of the height, so the top edge is only about 0.82 away and stays lighter.
      V q((x + 0.5f - kW * 0.5f) / (kW * 0.5f), (y + 0.5f - kH * 0.45f) / (kH * 0.55f));
      RGBA c = Shade(at(x, y), -st.vignette * Smooth(0.45f, 1.35f, q.len()));
      float* o = img.at(x, y);
      float dz = Dither(x, y);
      o[0] = Clamp(c.r + dz, 0, 1);
      o[1] = Clamp(c.g + dz, 0, 1);
      o[2] = Clamp(c.b + dz, 0, 1);
      o[3] = 1;
    }
  return img;
}

}  // namespace

void AddBackgroundJobs(std::vector<Job>& jobs) {
  jobs.push_back({"bg/bg_normal", [](Out& out) {
                    BgStyle st{{{0, Hex(0x33206A)}, {0.45f, Hex(0x3D2C82)}, {1, Hex(0x130D30)}},
                               Hex(0x8A6CFF), 0.5f, 12, 0.035f, 0.6f,
                               {Hex(0xFFFFFF), Hex(0xB9A8FF), Hex(0x7FD8FF)}, 28, 0, {}, false};
                    out.Png("bg/bg_normal.png", Render(st, "bg_normal"));
                  }});
  jobs.push_back({"bg/bg_boss", [](Out& out) {
                    BgStyle st{{{0, Hex(0x42091A)}, {0.45f, Hex(0x5E1022)}, {1, Hex(0x170308)}},
                               Hex(0xFF4A2A), 0.5f, 8, 0.05f, 0.7f,
                               {Hex(0xFF8A65), Hex(0xFFD180)}, 16, 90, Hex(0xFFB040), false};
                    out.Png("bg/bg_boss.png", Render(st, "bg_boss"));
                  }});
  jobs.push_back({"bg/bg_frozen", [](Out& out) {
                    BgStyle st{{{0, Hex(0x0C3A66)}, {0.5f, Hex(0x136596)}, {1, Hex(0x05203A)}},
                               Hex(0x9BEBFF), 0.45f, 10, 0.03f, 0.5f,
                               {Hex(0xFFFFFF), Hex(0xBDF3FF)}, 22, 140, Hex(0xFFFFFF), true};
                    Image img = Render(st, "bg_frozen");
                    // Ice crystals grown on the frosted edges.
                    Rng rng("bg_frozen_flakes");
                    for (int i = 0; i < 26; ++i) {
                      float along = rng.Uniform(0, 1);
                      int side = rng.Int(0, 4);
                      float inset = rng.Uniform(20, 120);
                      V at = side == 0   ? V(along * kW, inset)
                             : side == 1 ? V(along * kW, kH - inset)
                             : side == 2 ? V(inset, along * kH)
                                         : V(kW - inset, along * kH);
                      float r = rng.Uniform(22, 70);
                      // Drawn on a tile of its own: far cheaper than testing the whole screen.
                      int size = int(2 * r + 24);
                      V mid(size * 0.5f, size * 0.5f);
                      Image tile(size, size);
                      SDF flake = Xform(SnowflakeShape(mid, r, r * 0.07f), mid, rng.Uniform(0, 60));
                      Soft(tile, flake, Hex(0xBFF0FF, 0.25f), r * 0.12f);
                      Fill(tile, flake, Hex(0xFFFFFF, rng.Uniform(0.35f, 0.7f)));
                      Draw(img, tile, int(at.x - mid.x), int(at.y - mid.y));
                    }
                    out.Png("bg/bg_frozen.png", img);
                  }});
  jobs.push_back({"bg/bg_home", [](Out& out) {
                    BgStyle st{{{0, Hex(0x1A2C72)}, {0.5f, Hex(0x3B2A92)}, {1, Hex(0x120D36)}},
                               Hex(0x5AC8FF), 0.4f, 16, 0.05f, 0.6f,
                               {Hex(0xFF8AD8), Hex(0x7FE3FF), Hex(0xFFFFFF)}, 30, 0, {}, false};
                    out.Png("bg/bg_home.png", Render(st, "bg_home"));
                  }});
  // The lucky draw: the home screen's night sky, warmer, with more confetti.
  jobs.push_back({"ld/bg_lucky", [](Out& out) {
                    BgStyle st{{{0, Hex(0x3A1A78)}, {0.5f, Hex(0x5A2596)}, {1, Hex(0x1A0C3E)}},
                               Hex(0xFFB84A), 0.35f, 16, 0.05f, 0.6f,
                               {Hex(0xFFD54A), Hex(0xFF8AD8), Hex(0xFFFFFF)}, 40, 0, {}, false};
                    out.Png("ld/bg_lucky.png", Render(st, "bg_lucky"));
                  }});
}

}  // namespace ag
