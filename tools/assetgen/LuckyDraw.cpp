// The lucky draw's art: reel symbols and the slot machine, the wheel of twenty sectors, the five
// scratch-card themes with their icons, the digit glyphs, the reward and money panels, the tab bar
// and the fly effect. Same palette and finish as the home menu and shop: deep purple panels with a
// light rim, gold accents, dark outlines and a glossy top.
#include <cmath>
#include <string>

#include "tools/assetgen/Art.h"

namespace ag {

namespace {

// Gold runs from kGoldHi at the top of a gradient through kGold to kGoldLo at the bottom. kEdge is
// the near-black outline shared by the frames, cards and buttons, so a change here shifts them
// together.
const RGBA kGoldHi = Hex(0xFFF3B0), kGold = Hex(0xFFD54A), kGoldLo = Hex(0xC28A00), kEdge = Hex(0x0C0824);

// Blurs a black copy of the shape moved down by dy. Call it before the shape's own fills, since
// later drawing covers what lies beneath and a late shadow would darken the shape itself.
void Shadow(Image& img, const SDF& s, float dy = 4, float blur = 5, float a = 0.4f) {
  Soft(img, Move(s, V(0, dy)), Hex(0x000000, a), blur);
}

// A purple card with a light rim, as the shell's panels are drawn.
void PurplePanel(Image& img, V c, V half, float r, RGBA rimTop, RGBA rimBottom) {
  SDF outer = Box(c, half, r);
  Shadow(img, outer, 10, 14, 0.5f);
  Outline(img, outer, 3, kEdge);
  Fill(img, outer, Linear(c - V(0, half.y), c + V(0, half.y), {{0, rimTop}, {1, rimBottom}}));
  // A negative Grow shrinks the shape, so the purple inner card starts 12 pixels inside the outer
  // edge and the rim gradient stays visible as a band of that width.
  SDF inner = Grow(outer, -12);
  Fill(img, inner, Linear(c - V(0, half.y), c + V(0, half.y), {{0, Hex(0x3A2F7E)}, {0.5f, Hex(0x2A2262)}, {1, Hex(0x1D1748)}}));
  InnerEdge(img, inner, Hex(0x000000, 0.35f), 18);
  // The band 3 to 8 pixels inside the edge is the shine on the rim. Its gradient ends at the
  // panel's centre line, so the white fades out halfway down and the lower rim stays plain.
  Fill(img, Sub(Grow(outer, -3), Grow(outer, -8)), Linear(c - V(0, half.y), c, {{0, Hex(0xFFFFFF, 0.5f)}, {1, Hex(0xFFFFFF, 0)}}));
}

// The outline is a five-point polygon, widest at a quarter of r above c and pointed at r below it.
// After the base gradient, three translucent facets go on top: a light upper left, a dark upper
// right and a light lower left. They reuse the outline's corner points, so a changed corner must
// be changed in the facets too.
void Gem(Image& img, V c, float r, RGBA base) {
  SDF g = Poly({c + V(-r, -r * 0.25f), c + V(-r * 0.55f, -r * 0.75f), c + V(r * 0.55f, -r * 0.75f), c + V(r, -r * 0.25f),
                c + V(0, r)});
  Shadow(img, g, r * 0.08f, r * 0.1f, 0.35f);
  Outline(img, g, std::max(2.f, r * 0.06f), Shade(base, -0.65f));
  Fill(img, g, Linear(c - V(r, r), c + V(r, r), {{0, Shade(base, 0.6f)}, {0.5f, base}, {1, Shade(base, -0.35f)}}));
  Fill(img, Poly({c + V(-r * 0.55f, -r * 0.75f), c + V(0, -r * 0.25f), c + V(-r, -r * 0.25f)}), Hex(0xFFFFFF, 0.35f));
  Fill(img, Poly({c + V(r * 0.55f, -r * 0.75f), c + V(r, -r * 0.25f), c + V(0, -r * 0.25f)}), Hex(0x000000, 0.15f));
  Fill(img, Poly({c + V(-r, -r * 0.25f), c + V(0, -r * 0.25f), c + V(0, r)}), Hex(0xFFFFFF, 0.15f));
}

// The three parts share one shadow and one outline through their union, so no dark seams show
// between them. The fill order matters: the lip goes last and hides both the lower edge of the
// body and the top of the clapper, which starts at 0.57 r while the lip reaches down to 0.64 r.
void Bell(Image& img, V c, float r, RGBA base) {
  SDF bell = Union(Poly({c + V(-r * 0.5f, -r * 0.55f), c + V(r * 0.5f, -r * 0.55f), c + V(r * 0.8f, r * 0.45f),
                         c + V(-r * 0.8f, r * 0.45f)}),
                   Circle(c + V(0, -r * 0.5f), r * 0.5f));
  SDF lip = Box(c + V(0, r * 0.5f), V(r * 0.92f, r * 0.14f), r * 0.12f);
  SDF clap = Circle(c + V(0, r * 0.75f), r * 0.18f);
  SDF all = Union({bell, lip, clap});
  Shadow(img, all, r * 0.08f, r * 0.1f, 0.35f);
  Outline(img, all, std::max(2.f, r * 0.06f), Shade(base, -0.65f));
  Fill(img, clap, Shade(base, -0.3f));
  Fill(img, bell, Linear(c - V(r, 0), c + V(r, 0), {{0, Shade(base, -0.2f)}, {0.35f, Shade(base, 0.5f)}, {1, Shade(base, -0.35f)}}));
  Fill(img, lip, Linear(c - V(r, 0), c + V(r, 0), {{0, Shade(base, -0.1f)}, {0.4f, Shade(base, 0.4f)}, {1, Shade(base, -0.4f)}}));
}

// Unlike the other symbols it takes no base colour; its reds and greens are fixed, and CardIcon
// has to work around that. Both stems meet at the same upper point, and they are drawn first so
// that the berries cover their lower ends.
void Cherry(Image& img, V c, float r) {
  SDF stems = Union(Stroke(Bezier(c + V(-r * 0.4f, r * 0.2f), c + V(-r * 0.3f, -r * 0.3f), c + V(0, -r * 0.6f),
                                  c + V(r * 0.2f, -r * 0.8f)), r * 0.06f),
                    Stroke(Bezier(c + V(r * 0.45f, r * 0.3f), c + V(r * 0.4f, -r * 0.2f), c + V(r * 0.3f, -r * 0.6f),
                                  c + V(r * 0.2f, -r * 0.8f)), r * 0.06f));
  SDF leaf = Ellipse(c + V(r * 0.45f, -r * 0.75f), r * 0.3f, r * 0.14f, -20);
  Fill(img, stems, Hex(0x3C7A1E));
  Outline(img, leaf, 2, Hex(0x1C3A0C));
  Fill(img, leaf, Linear(c, c + V(r, -r), {{0, Hex(0x7BD34A)}, {1, Hex(0x3C8A22)}}));
  for (V p : {c + V(-r * 0.42f, r * 0.42f), c + V(r * 0.45f, r * 0.5f)}) {
    SDF b = Circle(p, r * 0.38f);
    Shadow(img, b, r * 0.06f, r * 0.08f, 0.35f);
    Outline(img, b, std::max(2.f, r * 0.05f), Hex(0x4A0610));
    Fill(img, b, Radial(p + V(-r * 0.12f, -r * 0.14f), r * 0.5f, {{0, Hex(0xFF8A8A)}, {0.5f, Hex(0xE81B2E)}, {1, Hex(0x8A0A14)}}));
    Fill(img, Ellipse(p + V(-r * 0.14f, -r * 0.16f), r * 0.09f, r * 0.05f, -35), Hex(0xFFFFFF, 0.85f));
  }
}

void Seven(Image& img, V c, float r) {
  // The leg's top lies inside the bar, so the union gives one closed figure and the outline
  // doesn't cut across the join.
  SDF seven = Union(Box(c + V(0, -r * 0.62f), V(r * 0.62f, r * 0.2f), r * 0.06f),
                    Poly({c + V(r * 0.62f, -r * 0.6f), c + V(r * 0.18f, r * 0.85f), c + V(-r * 0.28f, r * 0.85f),
                          c + V(r * 0.2f, -r * 0.42f)}));
  // The glow comes from a slightly larger copy of the shape and must go under the outline, or it
  // would tint the figure yellow.
  Soft(img, Grow(seven, r * 0.1f), Hex(0xFFD54A, 0.6f), r * 0.14f);
  Outline(img, seven, std::max(3.f, r * 0.09f), Hex(0x4A0610));
  Fill(img, seven, Linear(c - V(0, r), c + V(0, r), {{0, Hex(0xFF8A8A)}, {0.45f, Hex(0xF03A3A)}, {1, Hex(0x9A0A16)}}));
  Gloss(img, seven, c - V(0, r * 0.85f), c - V(0, r * 0.3f), r * 0.05f, 0.45f);
}

// Indices 0 to 3 pick a picture and any other value gives the seven. The radius of about 62 on a
// canvas with a half-width of 75 leaves roughly 13 pixels for outline, shadow and glow.
Image ReelSymbol(int i) {
  Image img(150, 150);
  const V c(75, 75);
  switch (i) {
    case 0: Cherry(img, c, 62); break;
    case 1: DrawStarShape(img, c, 62, Hex(0x4AC8FF)); break;
    case 2: Bell(img, c, 60, kGold); break;
    case 3: Gem(img, c, 62, Hex(0x9B6BFF)); break;
    default: Seven(img, c, 64); break;
  }
  return img;
}

// Works on its own copy of the image and returns it, so the caller must use the result. Colour
// follows the position in the list, even entries gold and odd ones pink, which makes the order of
// the points part of the design.
Image Bulbs(Image img, const std::vector<V>& at, float r) {
  for (size_t i = 0; i < at.size(); ++i) {
    const bool on = i % 2 == 0;
    Soft(img, Circle(at[i], r * 1.6f), on ? Hex(0xFFE27A, 0.55f) : Hex(0xFF6A9A, 0.35f), r);
    Fill(img, Circle(at[i], r), Radial(at[i] - V(r * 0.3f, r * 0.3f), r * 1.3f,
                                       {{0, Hex(0xFFFFFF)}, {0.5f, on ? Hex(0xFFE27A) : Hex(0xFF8AB8)}, {1, on ? kGoldLo : Hex(0xB0306A)}}));
  }
  return img;
}

Image SlotMachineFrame() {
  Image img(1000, 900);
  const V c(500, 450);
  PurplePanel(img, c, V(480, 430), 80, Hex(0xFFB84A), Hex(0xC2132B));
  // Three reel bays.
  for (int i = 0; i < 3; ++i) {
    // Bay centres fall at x 238, 500 and 762, symmetrical about the machine's centre. The gold
    // surround is the same box grown by 10, and the dark bay is filled last so that it cuts the
    // surround down to a frame.
    SDF bay = Box(V(238.f + 262.f * float(i), 450), V(128, 222), 26);
    Fill(img, Grow(bay, 10), Linear(V(0, 220), V(0, 680), {{0, kGoldHi}, {0.5f, kGold}, {1, kGoldLo}}));
    Outline(img, Grow(bay, 10), 3, kEdge);
    Fill(img, bay, Hex(0x120D36));
  }
  // The win line across the middle.
  Fill(img, Box(V(500, 450), V(440, 5), 4), Hex(0xFF5A6A, 0.85f));
  // Each column adds its top bulb and then its bottom one, so top bulbs get even indices and come
  // out gold while the bottom row is pink. The columns run from x 90 to 910, centred on 500.
  std::vector<V> bulbs;
  for (int i = 0; i < 11; ++i) {
    bulbs.push_back(V(90.f + 82.f * float(i), 62));
    bulbs.push_back(V(90.f + 82.f * float(i), 840));
  }
  return Bulbs(img, bulbs, 13);
}

Image SlotWindow() {
  Image img(232, 420);
  SDF s = Box(V(116, 210), V(114, 208), 22);
  // Greyish ends and a white middle make the flat strip look like a curved drum turning away at
  // the top and bottom; the inner edge shade strengthens this.
  Fill(img, s, Linear(V(0, 0), V(0, 420), {{0, Hex(0x9A92C8)}, {0.3f, Hex(0xFFFFFF)}, {0.7f, Hex(0xFFFFFF)}, {1, Hex(0x9A92C8)}}));
  InnerEdge(img, s, Hex(0x1D1748, 0.5f), 26);
  return img;
}

// Draws a hollow frame: subtracting a copy shrunk by 10 leaves the middle transparent, so whatever
// lies under the mark stays visible. The glow uses a wider band, from 6 pixels outside to 10
// inside, and goes down before the rim.
Image Mark(RGBA glow, RGBA rim) {
  Image img(250, 250);
  SDF s = Box(V(125, 125), V(108, 108), 28);
  Soft(img, Sub(Grow(s, 6), Grow(s, -10)), WithA(glow, 0.8f), 10);
  Fill(img, Sub(s, Grow(s, -10)), Linear(V(0, 17), V(0, 233), {{0, Shade(rim, 0.5f)}, {0.5f, rim}, {1, Shade(rim, -0.3f)}}));
  Outline(img, Sub(s, Grow(s, -10)), 2, kEdge);
  return img;
}

// A darker disc 6 pixels lower shows beneath the face as the button's thickness, which is why the
// face sits 3 pixels above the middle. At size 110 the radius is 50.6 and the lower disc ends at
// 52 + 6 + 50.6 = 108.6, just inside the canvas. The icon callback runs last, over the gloss, and
// receives the face's centre rather than the image's.
Image RoundButton(uint32_t light, uint32_t base, const std::function<void(Image&, V)>& icon, int size) {
  Image img(size, size);
  const V c(size * 0.5f, size * 0.5f - 3);
  const float r = size * 0.46f;
  SDF disc = Circle(c, r);
  Shadow(img, Circle(c + V(0, 6), r), 4, 5, 0.45f);
  Fill(img, Circle(c + V(0, 6), r), Shade(Hex(base), -0.45f));
  Outline(img, disc, 3, kEdge);
  Fill(img, disc, Linear(c - V(0, r), c + V(0, r), {{0, Hex(light)}, {1, Hex(base)}}));
  Fill(img, Ellipse(c - V(0, r * 0.45f), r * 0.65f, r * 0.3f), Hex(0xFFFFFF, 0.2f));
  icon(img, c);
  return img;
}

// Sector i of the wheel is centred straight below the hub at rest and the sectors go round
// counter-clockwise, 18 degrees apart; the image's y points down, so "below" is +y.
Image Wheel() {
  const int S = 1024;
  Image img(S, S);
  const V c(S * 0.5f, S * 0.5f);
  const float R = S * 0.5f - 6;
  const RGBA cols[4] = {Hex(0xF03A3A), Hex(0xFFB01F), Hex(0x2F8DF0), Hex(0x43C23A)};
  Outline(img, Circle(c, R), 4, kEdge);
  for (int i = 0; i < 20; ++i) {
    // Screen angle of the sector's centre (degrees, 0 = +x, +y down): below is 90; counter-clockwise
    // on screen is a decreasing angle here.
    const float mid = 90.f - 18.f * float(i);
    std::vector<V> pts = {c};
    // The sector is a fan from the hub through nine points 2.25 degrees apart. At a radius of 506
    // the straight pieces stray only about 0.1 pixel from the true arc, so the rim looks round.
    for (int k = 0; k <= 8; ++k) pts.push_back(Polar(c, R, mid - 9.f + 18.f * float(k) / 8.f));
    // Twenty is a multiple of the four colours, so the cycle closes: sector 19 takes colour 3 next
    // to sector 0 with colour 0, and no two neighbours match.
    RGBA base = cols[i % 4];
    Fill(img, Poly(pts), Radial(c, R, {{0, Shade(base, 0.35f)}, {0.7f, base}, {1, Shade(base, -0.25f)}}));
  }
  // The dividers need their own pass after the sectors, because a sector filled later would cover
  // half of the line it shares with the one before. For i = 0 the edge is 81 degrees, the border
  // between sectors 0 and 1.
  for (int i = 0; i < 20; ++i) {
    const float edge = 90.f - 18.f * float(i) - 9.f;
    Fill(img, Segment(Polar(c, R * 0.16f, edge), Polar(c, R, edge), 3), Hex(0xFFF3B0, 0.9f));
  }
  Fill(img, Ring(c, R - 3, 4), kGold);
  // An off-centre, mostly transparent white gradient lays one soft highlight over the whole disc,
  // across sectors and dividers alike.
  Fill(img, Circle(c, R), Radial(c - V(R * 0.3f, R * 0.35f), R * 1.2f, {{0, Hex(0xFFFFFF, 0.18f)}, {1, Hex(0xFFFFFF, 0)}}));
  return img;
}

Image WheelFrame() {
  const int S = 1120;
  Image img(S, S);
  const V c(S * 0.5f, S * 0.5f);
  const float R = S * 0.5f - 10;
  // R is 550, so the ring's inner edge is at about 498. The wheel's radius is 506, so at equal
  // scale the two overlap by about 8 pixels and leave no gap between them.
  SDF rim = Sub(Circle(c, R), Circle(c, R * 0.905f));
  // The shadow is cast from the full disc rather than the ring, so the area inside the ring
  // carries a dark tint too.
  Shadow(img, Circle(c, R), 12, 16, 0.5f);
  Outline(img, rim, 4, kEdge);
  Fill(img, rim, Linear(c - V(0, R), c + V(0, R), {{0, Hex(0x9D8CFF)}, {1, Hex(0x4B36C2)}}));
  Fill(img, Sub(Circle(c, R * 0.97f), Circle(c, R * 0.94f)), Linear(c - V(0, R), c + V(0, R), {{0, kGoldHi}, {1, kGoldLo}}));
  std::vector<V> bulbs;
  // The bulbs sit inside the gold band, which spans 0.94 to 0.97 of R. The 9 degree offset puts
  // them on the borders between sectors of the resting wheel instead of on sector centres, and an
  // even count keeps gold and pink alternating all the way round.
  for (int i = 0; i < 20; ++i) bulbs.push_back(Polar(c, R * 0.952f, 18.f * float(i) + 9.f));
  return Bulbs(img, bulbs, 12);
}

// The red disc of radius 92 over the gold one of radius 120 leaves a 28 pixel gold ring around the
// star.
Image WheelHub() {
  Image img(300, 300);
  const V c(150, 150);
  Shadow(img, Circle(c, 120), 6, 10, 0.5f);
  Outline(img, Circle(c, 120), 4, kEdge);
  Fill(img, Circle(c, 120), Linear(c - V(0, 120), c + V(0, 120), {{0, kGoldHi}, {0.5f, kGold}, {1, kGoldLo}}));
  Fill(img, Circle(c, 92), Linear(c - V(0, 92), c + V(0, 92), {{0, Hex(0xFF7A86)}, {1, Hex(0xA8141E)}}));
  DrawStarShape(img, c, 64, kGold);
  return img;
}

// Below the hub, pointing up at the sector that wins.
Image WheelPointer() {
  Image img(170, 230);
  // Arrow and round base are joined before the shadow and outline, so they read as one piece. The
  // shape spans y 8 at the tip to 212 at the base, the same range as its gradient.
  SDF p = Union(Poly({V(85, 8), V(150, 120), V(20, 120)}), Circle(V(85, 150), 62));
  Shadow(img, p, 6, 8, 0.5f);
  Outline(img, p, 4, kEdge);
  Fill(img, p, Linear(V(0, 8), V(0, 212), {{0, Hex(0xFF9A9A)}, {0.5f, Hex(0xF03A3A)}, {1, Hex(0xA8141E)}}));
  Fill(img, Circle(V(85, 150), 30), Linear(V(0, 120), V(0, 180), {{0, kGoldHi}, {1, kGoldLo}}));
  Gloss(img, p, V(0, 8), V(0, 110), 6, 0.4f);
  return img;
}

Image CashIcon(int size) {
  Image img(size, size);
  // Measurements are written for a 128 pixel icon and multiplied by k, so the picture keeps its
  // proportions at another size. A new length here needs the factor as well.
  const float k = size / 128.f;
  const V c(size * 0.5f, size * 0.5f);
  SDF bill = Box(c, V(56 * k, 34 * k), 8 * k, -12);
  Shadow(img, bill, 4 * k, 5 * k, 0.4f);
  Outline(img, bill, 3 * k, Hex(0x0E3A0C));
  Fill(img, bill, Linear(c - V(56 * k, 34 * k), c + V(56 * k, 34 * k), {{0, Hex(0x9BF06B)}, {0.5f, Hex(0x43C23A)}, {1, Hex(0x23801E)}}));
  // Subtracting two shrunken copies leaves a 3 unit line between 7 and 10 units inside the note's
  // edge, following its tilt.
  Fill(img, Sub(Grow(bill, -7 * k), Grow(bill, -10 * k)), Hex(0xE8FFD8, 0.7f));
  Fill(img, Circle(c, 22 * k), Hex(0xD8FFC0));
  Text(img, "$", c + V(0, 2 * k), 40 * k, Solid(Hex(0x1A6A14)));
  return img;
}

Image CoinIcon(int size) {
  Image img(size, size);
  DrawCoin(img, V(size * 0.5f, size * 0.5f), size * 0.42f);
  return img;
}

// A radial halo plus twelve narrow beams, each 6 degrees wide and 30 apart. Both fade to zero
// alpha at half the image size, so the square canvas shows no edge when the glow is laid over
// other art.
Image Glow(int size, RGBA c) {
  Image img(size, size);
  const V m(size * 0.5f, size * 0.5f);
  Fill(img, Circle(m, size * 0.5f), Radial(m, size * 0.5f, {{0, WithA(c, 0.85f)}, {0.45f, WithA(c, 0.35f)}, {1, WithA(c, 0)}}));
  for (int i = 0; i < 12; ++i)
    Fill(img, Poly({m, Polar(m, size * 0.5f, 30.f * float(i) - 3), Polar(m, size * 0.5f, 30.f * float(i) + 3)}),
         Radial(m, size * 0.5f, {{0, WithA(c, 0.5f)}, {1, WithA(c, 0)}}));
  return img;
}

// Sixteen wedges 12 degrees wide at steps of 22.5 leave clear gaps of 10.5 degrees. They fade out
// at the image's edge, and the soft disc in the middle hides the point where they meet.
Image Rays(int size) {
  Image img(size, size);
  const V m(size * 0.5f, size * 0.5f);
  for (int i = 0; i < 16; ++i)
    Fill(img, Poly({m, Polar(m, size * 0.5f, 22.5f * float(i) - 6), Polar(m, size * 0.5f, 22.5f * float(i) + 6)}),
         Radial(m, size * 0.5f, {{0, Hex(0xFFE27A, 0.7f)}, {0.6f, Hex(0xFFB84A, 0.3f)}, {1, Hex(0xFFB84A, 0)}}));
  Fill(img, Circle(m, size * 0.3f), Radial(m, size * 0.3f, {{0, Hex(0xFFF3B0, 0.6f)}, {1, Hex(0xFFF3B0, 0)}}));
  return img;
}

Image BigWin() {
  Image img(900, 420);
  const V c(450, 210);
  Soft(img, Ellipse(c, 420, 180), Hex(0xFFB84A, 0.5f), 40);
  SDF band = Box(c, V(400, 110), 50);
  Shadow(img, band, 8, 12, 0.5f);
  Outline(img, band, 5, Hex(0x4A0610));
  Fill(img, band, Linear(c - V(0, 110), c + V(0, 110), {{0, Hex(0xFF7A86)}, {0.5f, Hex(0xE01F2F)}, {1, Hex(0x8A0A14)}}));
  Fill(img, Sub(Grow(band, -10), Grow(band, -18)), Linear(c - V(0, 110), c + V(0, 110), {{0, kGoldHi}, {1, kGoldLo}}));
  Text(img, "JACKPOT!", c + V(0, 4), 120, Linear(c - V(0, 60), c + V(0, 60), {{0, kGoldHi}, {1, kGold}}), 6, Hex(0x4A0610));
  // The band spans x 50 to 850, so stars of radius 46 centred at 70 and 830 stick out past its
  // ends. They come after the band to lie on top of it.
  for (float x : {70.f, 830.f}) DrawStarShape(img, V(x, 210), 46, kGold);
  return img;
}

// The five scratch-card themes: colours of the card and of its pattern.
struct Theme {
  uint32_t top, bottom, pattern;
};
// The position in this table is the theme index that Card uses without a bounds check. Output
// names count from one, so entry 0 becomes Card1.png, and reordering the rows changes which file
// gets which colours.
const Theme kThemes[5] = {
    {0xFF8AB8, 0xC2136A, 0xFFD0E4}, {0x8FD0FF, 0x1A55B0, 0xD0ECFF}, {0x9BF06B, 0x23801E, 0xE0FFD0},
    {0xFFD280, 0xC25E00, 0xFFF0C8}, {0xC8A8FF, 0x5A2DB8, 0xECE0FF},
};

Image Card(int theme) {
  Image img(460, 300);
  const Theme& t = kThemes[theme];
  const V c(230, 146);
  SDF card = Box(c, V(214, 130), 30);
  Shadow(img, card, 6, 8, 0.45f);
  Outline(img, card, 3, kEdge);
  Fill(img, card, Linear(c - V(0, 130), c + V(0, 130), {{0, Hex(t.top)}, {1, Hex(t.bottom)}}));
  // A pattern of small stars and dots across the card.
  Rng rng("card" + std::to_string(theme));
  for (int i = 0; i < 26; ++i) {
    V p(rng.Uniform(30, 430), rng.Uniform(30, 270));
    // Every third shape is a star, the rest are dots, and both are clipped to the card so nothing
    // spills over its rounded edge. A dot draws an extra random number for its radius, so changing
    // this split also moves the shapes that follow.
    if (i % 3 == 0) Fill(img, Inter(card, Star(p, 5, 12, 5)), Hex(t.pattern, 0.35f));
    else Fill(img, Inter(card, Circle(p, rng.Uniform(3, 7))), Hex(t.pattern, 0.3f));
  }
  // The amount window on the right.
  SDF win = Box(V(335, 120), V(105, 60), 22);
  Fill(img, win, Hex(0x1D1748, 0.75f));
  InnerEdge(img, win, Hex(0x000000, 0.4f), 8);
  // The light inner line comes after the window, whose right end reaches across it, so the line
  // stays unbroken along that side.
  Fill(img, Sub(Grow(card, -8), Grow(card, -12)), Hex(0xFFFFFF, 0.45f));
  Fill(img, Box(c - V(0, 96), V(190, 22), 20), Linear(c - V(0, 126), c - V(0, 70), {{0, Hex(0xFFFFFF, 0.35f)}, {1, Hex(0xFFFFFF, 0)}}));
  return img;
}

// Uses the same canvas, box and rim as Card, so either image can take the other's place without
// shifting. Keep the two in step if the card's size changes.
Image CardNext() {
  Image img(460, 300);
  const V c(230, 146);
  SDF card = Box(c, V(214, 130), 30);
  Shadow(img, card, 6, 8, 0.4f);
  Outline(img, card, 3, kEdge);
  Fill(img, card, Linear(c - V(0, 130), c + V(0, 130), {{0, Hex(0x6E6690)}, {1, Hex(0x3A3460)}}));
  Fill(img, Sub(Grow(card, -8), Grow(card, -12)), Hex(0xFFFFFF, 0.25f));
  return img;
}

// Icons of the cards: five bright main icons (1-5) and twenty grey ones (6-25), each a small
// picture on a round badge.
void IconPicture(Image& img, int kind, V c, float r, RGBA base) {
  // Kinds wrap at ten and 9 falls to the default, the drop. Most pictures are shaded from base,
  // but the cherry ignores it.
  switch (kind % 10) {
    case 0: DrawStarShape(img, c, r, base); break;
    case 1: DrawHeart(img, c, r * 1.7f, base, true); break;
    case 2: Gem(img, c, r, base); break;
    case 3: Bell(img, c, r * 0.95f, base); break;
    case 4: {
      SDF crown = Poly({c + V(-r, r * 0.6f), c + V(-r, -r * 0.4f), c + V(-r * 0.5f, 0), c + V(0, -r * 0.8f),
                        c + V(r * 0.5f, 0), c + V(r, -r * 0.4f), c + V(r, r * 0.6f)});
      Shadow(img, crown, r * 0.08f, r * 0.1f, 0.35f);
      Outline(img, crown, std::max(2.f, r * 0.07f), Shade(base, -0.65f));
      Fill(img, crown, Linear(c - V(0, r), c + V(0, r), {{0, Shade(base, 0.55f)}, {1, Shade(base, -0.3f)}}));
      // The three jewels are a fixed red and don't follow base.
      for (float x : {-0.5f, 0.f, 0.5f}) Fill(img, Circle(c + V(r * x, r * 0.3f), r * 0.12f), Hex(0xF03A3A));
      break;
    }
    case 5: {
      // A second circle shifted up and to the right is cut out of the first, leaving a crescent
      // that is thickest at the lower left.
      SDF moon = Sub(Circle(c, r * 0.85f), Circle(c + V(r * 0.4f, -r * 0.25f), r * 0.7f));
      Shadow(img, moon, r * 0.08f, r * 0.1f, 0.35f);
      Outline(img, moon, std::max(2.f, r * 0.07f), Shade(base, -0.65f));
      Fill(img, moon, Radial(c - V(r * 0.3f, r * 0.3f), r * 1.3f, {{0, Shade(base, 0.55f)}, {1, Shade(base, -0.3f)}}));
      break;
    }
    case 6: {
      std::vector<SDF> leaves;
      // Each leaf's radius equals its distance from the centre, so the four circles meet exactly
      // at c and leave no hole. The 45 degree start sets them on the diagonals.
      for (int i = 0; i < 4; ++i) leaves.push_back(Circle(Polar(c, r * 0.42f, 90.f * float(i) + 45), r * 0.42f));
      SDF clover = Union(Union(leaves), Segment(c, c + V(r * 0.3f, r * 0.95f), r * 0.08f));
      Shadow(img, clover, r * 0.08f, r * 0.1f, 0.35f);
      Outline(img, clover, std::max(2.f, r * 0.07f), Shade(base, -0.65f));
      Fill(img, clover, Radial(c - V(r * 0.3f, r * 0.3f), r * 1.3f, {{0, Shade(base, 0.55f)}, {1, Shade(base, -0.3f)}}));
      break;
    }
    case 7: Cherry(img, c, r); break;
    case 8: {
      SDF bolt = Poly({c + V(r * 0.2f, -r), c + V(-r * 0.6f, r * 0.1f), c + V(-r * 0.05f, r * 0.1f), c + V(-r * 0.25f, r),
                       c + V(r * 0.6f, -r * 0.15f), c + V(r * 0.05f, -r * 0.15f)});
      Shadow(img, bolt, r * 0.08f, r * 0.1f, 0.35f);
      Outline(img, bolt, std::max(2.f, r * 0.07f), Shade(base, -0.65f));
      Fill(img, bolt, Linear(c - V(0, r), c + V(0, r), {{0, Shade(base, 0.55f)}, {1, Shade(base, -0.2f)}}));
      break;
    }
    default: {
      // The triangle's lower corners are 0.55 r from the axis, where the circle is about 0.59 r
      // wide on each side, so they stay hidden inside it and the tip flows into the round part.
      SDF drop = Union(Circle(c + V(0, r * 0.25f), r * 0.62f), Poly({c + V(0, -r), c + V(-r * 0.55f, r * 0.05f), c + V(r * 0.55f, r * 0.05f)}));
      Shadow(img, drop, r * 0.08f, r * 0.1f, 0.35f);
      Outline(img, drop, std::max(2.f, r * 0.07f), Shade(base, -0.65f));
      Fill(img, drop, Radial(c - V(r * 0.25f, r * 0.1f), r * 1.2f, {{0, Shade(base, 0.6f)}, {1, Shade(base, -0.3f)}}));
      break;
    }
  }
}

// Numbers start at 1, matching the output names. One to five use the two main tables at n - 1 and
// get a warm halo; higher numbers get a grey picture without one. A negative n must not be passed,
// as it would index the grey table out of range.
Image CardIcon(int n) {
  Image img(150, 150);
  const V c(75, 75);
  // The main icons, bright; the grey icons, muted versions of other pictures.
  static const int kMainKind[5] = {0, 1, 4, 2, 7};
  static const uint32_t kMainCol[5] = {0xFFD54A, 0xF03A3A, 0xFFB01F, 0x4AC8FF, 0xE81B2E};
  if (n >= 1 && n <= 5) {
    Soft(img, Circle(c, 64), Hex(0xFFF3B0, 0.5f), 10);
    IconPicture(img, kMainKind[n - 1], c, 52, Hex(kMainCol[n - 1]));
    return img;
  }
  // Multiplying by 7 mixes the pictures, so neighbouring numbers don't follow the order of the
  // cases. For n = 6, 42 % 10 = 2 is a gem in grey 2; for n = 11, 77 % 10 = 7 would be the cherry
  // and becomes the drop.
  int kind = (n * 7) % 10;
  if (kind == 7) kind = 9;  // the cherry keeps its colours: a grey icon must not look like a main one
  static const uint32_t kGrey[4] = {0xA9B0BE, 0x8E9AB8, 0xB8A9BE, 0x9EB8AE};
  IconPicture(img, kind, c, 50, Hex(kGrey[n % 4]));
  return img;
}

Image ScratchCardBack() {
  Image img(900, 900);
  const V c(450, 450);
  PurplePanel(img, c, V(440, 440), 60, Hex(0xFFD54A), Hex(0xC27C00));
  for (int i = 0; i < 9; ++i) {
    // The nine slots go row by row: i % 3 is the column and i / 3, an integer division, the row.
    // Slot 5 lands at (700, 450). Slots are 224 wide at steps of 250, which leaves 26 pixels
    // between them.
    V p(200.f + 250.f * float(i % 3), 200.f + 250.f * float(i / 3));
    SDF slot = Box(p, V(112, 112), 26);
    Fill(img, slot, Linear(p - V(0, 112), p + V(0, 112), {{0, Hex(0xFFF8E8)}, {1, Hex(0xE8DCC0)}}));
    InnerEdge(img, slot, Hex(0x6A5030, 0.35f), 12);
  }
  return img;
}

// The rub-off cover: brushed silver with a faint diagonal "SCRATCH" pattern.
Image ScratchFoil() {
  Image img(380, 380);
  Fill(img, Box(V(190, 190), V(190, 190)), Linear(V(0, 0), V(380, 380), {{0, Hex(0xE6E9F0)}, {0.5f, Hex(0xA9B0BE)}, {1, Hex(0xD0D4DE)}}));
  for (int y = 0; y < 380; ++y)
    for (int x = 0; x < 380; ++x) {
      // The noise is sampled far more slowly along y than along x, which stretches it into
      // vertical streaks like brushed metal. The sign then picks white or black and the size gives
      // the opacity, with 0.12 keeping the effect faint.
      float n = Noise(x * 0.5f, y * 0.03f, 7) * 0.12f;
      img.Blend(x, y, n > 0 ? Hex(0xFFFFFF) : Hex(0x000000), std::fabs(n));
    }
  // The pattern consists of dollar signs, five to a row. The middle row is shifted by 40, half the
  // step of 80, so the rows are staggered: x runs from 40 to 360 in the outer rows and from 80 to
  // 400 in the middle one, whose last sign runs over the right edge.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 3; ++j)
      Text(img, "$", V(40.f + 80.f * float(i) + (j % 2) * 40.f, 70.f + 120.f * float(j)), 56, Solid(Hex(0x6E7484, 0.35f)));
  return img;
}

// The text is centred on a canvas of fixed height and the given width, so glyphs made with the
// same w can be set side by side at an even pitch.
Image Digit(const std::string& s, int w) {
  Image img(w, 60);
  Text(img, s, V(w * 0.5f, 30), 56, Linear(V(0, 6), V(0, 54), {{0, kGoldHi}, {0.5f, kGold}, {1, Hex(0xF09A00)}}), 4,
       Hex(0x5A2600));
  return img;
}

Image BalancePill() {
  Image img(330, 110);
  // The corner radius equals the half-height of 48, which turns both ends into half circles.
  SDF s = Box(V(165, 55), V(160, 48), 48);
  Shadow(img, s, 4, 5, 0.45f);
  Outline(img, s, 3, kEdge);
  Fill(img, s, Linear(V(0, 7), V(0, 103), {{0, Hex(0x3A2F7E)}, {1, Hex(0x1D1748)}}));
  Fill(img, Sub(s, Grow(s, -4)), Linear(V(0, 7), V(0, 103), {{0, Hex(0x9D8CFF)}, {1, Hex(0x4B36C2)}}));
  return img;
}

Image RewardPanel() {
  Image img(860, 760);
  // The centre is 6 pixels above the middle of the canvas. The panel ends at y 730, which leaves
  // 30 pixels below for the shadow against 18 above.
  PurplePanel(img, V(430, 374), V(412, 356), 64, kGold, Hex(0xC27C00));
  return img;
}

Image TabBar() {
  Image img(1080, 230);
  // The box runs past the bottom of the image so that no edge shows there. The stop at 0.06
  // squeezes the bright purple into about the top 14 pixels, just under the light line drawn next.
  Fill(img, Box(V(540, 125), V(540, 125)), Linear(V(0, 0), V(0, 230), {{0, Hex(0x4B36C2)}, {0.06f, Hex(0x2A2262)}, {1, Hex(0x120D36)}}));
  Fill(img, Box(V(540, 3), V(540, 3)), Hex(0x9D8CFF));
  return img;
}

// The fill is translucent, stronger at the top, so the bar it is laid on shows through; only the 4
// pixel border is nearly solid.
Image TabSel() {
  Image img(360, 210);
  SDF s = Box(V(180, 105), V(168, 96), 36);
  Fill(img, s, Linear(V(0, 9), V(0, 201), {{0, Hex(0xFFD54A, 0.55f)}, {1, Hex(0xFF9A1F, 0.25f)}}));
  Fill(img, Sub(s, Grow(s, -4)), Hex(0xFFF3B0, 0.85f));
  return img;
}

Image TabSplit() {
  Image img(8, 170);
  Fill(img, Box(V(4, 85), V(2, 80), 2), Hex(0x9D8CFF, 0.5f));
  return img;
}

// Zero is the slot machine, 1 the wheel and any other value the scratch card. This order must
// match the names array in AddLuckyDrawJobs.
Image TabIcon(int which) {
  Image img(120, 120);
  const V c(60, 60);
  if (which == 0) {
    SDF body = Box(c + V(-6, 4), V(40, 44), 10);
    Outline(img, body, 3, kEdge);
    Fill(img, body, Linear(c - V(0, 40), c + V(0, 48), {{0, Hex(0xFF7A86)}, {1, Hex(0xA8141E)}}));
    for (int i = 0; i < 3; ++i) Fill(img, Box(c + V(-30.f + 24.f * float(i), 0), V(9, 18), 3), Hex(0xFFFFFF));
    Fill(img, Segment(c + V(42, -20), c + V(50, -44), 4), kGold);
    Fill(img, Circle(c + V(50, -46), 8), Hex(0xF03A3A));
  } else if (which == 1) {
    // Renders the full wheel and scales it down to 104 pixels, so the tab picture follows any
    // change to Wheel. The price is a second complete wheel drawing.
    Image w = Wheel();
    DrawXform(img, w, c, 0, 104.f / 1024.f);
    Fill(img, Circle(c, 12), kGold);
  } else {
    SDF card = Box(c, V(48, 34), 8, -10);
    Outline(img, card, 3, kEdge);
    Fill(img, card, Linear(c - V(0, 34), c + V(0, 34), {{0, Hex(0x8FD0FF)}, {1, Hex(0x1A55B0)}}));
    // The silver part has the same tilt as the card and is clipped to it, so it covers the
    // right-hand side without crossing the card's outline. The light stroke after it suggests a
    // scratch.
    Fill(img, Inter(card, Box(c + V(14, 0), V(24, 34), 0, -10)), Hex(0xC3CAD6));
    Fill(img, Segment(c + V(-8, 36), c + V(26, -30), 5), Hex(0xFFFFFF, 0.7f));
  }
  return img;
}

Image TipHand() {
  Image img(120, 140);
  // Finger and palm overlap between y 64 and 78, so their union has a single outline. The gold
  // ring at the end circles the fingertip at (52, 14), the spot the hand points to.
  SDF finger = Box(V(52, 44), V(13, 34), 13);
  SDF palm = Box(V(64, 96), V(38, 32), 18);
  SDF hand = Union(finger, palm);
  Shadow(img, hand, 4, 5, 0.45f);
  Outline(img, hand, 3, Hex(0x5A2600));
  Fill(img, hand, Linear(V(0, 10), V(0, 130), {{0, Hex(0xFFFFFF)}, {1, Hex(0xE6E9F0)}}));
  Fill(img, Ring(V(52, 14), 16, 3), Hex(0xFFD54A, 0.8f));
  return img;
}

}  // namespace

// Only appends to the list; each image is drawn when its job runs. A new asset needs a drawing
// function above and a line here.
void AddLuckyDrawJobs(std::vector<Job>& jobs) {
  // The job holds copies of rel and draw because it outlives this call. For the same reason the
  // loops below capture their counters by value; a reference would be dangling by the time the job
  // runs.
  auto one = [&](const std::string& rel, std::function<Image()> draw) {
    jobs.push_back({rel, [rel, draw](Out& out) { out.Png(rel, draw()); }});
  };
  for (int i = 0; i < 5; ++i) one("ld/reel_sym_" + std::to_string(i) + ".png", [i] { return ReelSymbol(i); });
  one("ld/slot_machine.png", SlotMachineFrame);
  one("ld/slot_window.png", SlotWindow);
  // Win and pair share one shape and differ only in colour, gold against blue.
  one("ld/slot_win.png", [] { return Mark(Hex(0xFFD54A), Hex(0xFFD54A)); });
  one("ld/slot_pair.png", [] { return Mark(Hex(0x5AC8FF), Hex(0x8FD0FF)); });
  one("ld/help.png", [] {
    return RoundButton(0x8FD0FF, 0x2F8DF0, [](Image& img, V c) { Text(img, "?", c + V(0, 2), 70, Solid(Hex(0xFFFFFF)), 4, Hex(0x0A2456)); }, 110);
  });
  one("ld/home_round.png", [] {
    return RoundButton(0xFFD280, 0xFF9A1F, [](Image& img, V c) {
      SDF house = Union(Poly({c + V(-36, -4), c + V(0, -38), c + V(36, -4)}), Box(c + V(0, 18), V(26, 24), 4));
      Outline(img, house, 3, Hex(0x5A2600));
      Fill(img, house, Hex(0xFFFFFF));
      // The door has the button's own base orange, so it looks like an opening cut through the
      // white house.
      Fill(img, Box(c + V(0, 28), V(8, 14), 3), Hex(0xFF9A1F));
    }, 130);
  });
  // These two jobs are pushed directly because their job name has no extension, whereas the helper
  // uses the output path as the name.
  jobs.push_back({"ld/wheel", [](Out& out) { out.Png("ld/wheel.png", Wheel()); }});
  jobs.push_back({"ld/wheel_frame", [](Out& out) { out.Png("ld/wheel_frame.png", WheelFrame()); }});
  one("ld/wheel_hub.png", WheelHub);
  one("ld/wheel_pointer.png", WheelPointer);
  one("ld/icon_cash.png", [] { return CashIcon(128); });
  one("ld/icon_coin.png", [] { return CoinIcon(128); });
  one("ld/win_glow.png", [] { return Glow(600, Hex(0xFFD54A)); });
  one("ld/big_win.png", BigWin);
  one("ld/reward_rays.png", [] { return Rays(1100); });
  for (int t = 0; t < 5; ++t) one("ld/Card" + std::to_string(t + 1) + ".png", [t] { return Card(t); });
  one("ld/card_next.png", CardNext);
  for (int n = 1; n <= 25; ++n) one("ld/cardIcon" + std::to_string(n) + ".png", [n] { return CardIcon(n); });
  one("ld/scratch_card.png", ScratchCardBack);
  one("ld/scratch_foil.png", ScratchFoil);
  one("ld/cell_glow.png", [] { return Glow(220, Hex(0xFFD54A)); });
  one("ld/cell_glow_corner.png", [] { return Glow(220, Hex(0xFF9A1F)); });
  // Starting from a std::string makes + d append the character; adding a char to a bare literal
  // would move the pointer instead.
  for (char d = '0'; d <= '9'; ++d) one(std::string("ld/digit_") + d + ".png", [d] { return Digit(std::string(1, d), 40); });
  // The names need care: digit_dot holds the comma and digit_point the full stop. Both are as wide
  // as a digit.
  one("ld/digit_dot.png", [] { return Digit(",", 40); });
  one("ld/digit_point.png", [] { return Digit(".", 40); });
  one("ld/balance_pill.png", BalancePill);
  one("ld/reward_panel.png", RewardPanel);
  one("ld/fly_star.png", [] {
    Image img(90, 90);
    // The halo has the star's radius of 30 plus a blur of 12, so it fades out just within the 45
    // pixels to the canvas edge.
    Soft(img, Circle(V(45, 45), 30), Hex(0xFFF3B0, 0.7f), 12);
    DrawStarShape(img, V(45, 45), 30, kGold);
    return img;
  });
  one("ld/tab_bar.png", TabBar);
  one("ld/tab_sel.png", TabSel);
  one("ld/tab_split.png", TabSplit);
  for (int i = 0; i < 3; ++i) {
    static const char* names[3] = {"ld/tab_lhj.png", "ld/tab_zzp.png", "ld/tab_ggk.png"};
    one(names[i], [i] { return TabIcon(i); });
  }
  one("ld/tip_hand.png", TipHand);
}

}  // namespace ag
