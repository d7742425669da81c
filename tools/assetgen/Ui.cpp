// HUD icons, buttons, panels and the small UI pieces.
#include <cmath>

#include "tools/assetgen/Art.h"

namespace ag {

namespace {

// Draws a blurred black copy of the shape, moved down by dy. Call it before the shape's own fills,
// since later drawing covers earlier drawing.
void Shadow(Image& img, const SDF& s, float dy = 4, float blur = 5, float a = 0.4f) {
  Soft(img, Move(s, V(0, dy)), Hex(0x000000, a), blur);
}

// Builds a raised button from two equal boxes, the lower one showing as a dark lip under the face.
// The four colours run from highlight to outline, so a new colour scheme needs no new drawing
// code.
Image Button(uint32_t light, uint32_t base, uint32_t dark, uint32_t edge) {
  Image img(480, 160);
  const V c(240, 72), half(226, 60);
  const float r = 52;
  SDF body = Box(c, half, r);
  // The lip sits 9 pixels lower than the body, which ends at y 132, so a strip down to y 141 stays
  // visible as the button's thickness. The 160 pixel canvas leaves the rest for the shadow.
  SDF lip = Box(c + V(0, 9), half, r);
  Shadow(img, lip, 6, 8, 0.4f);
  // The outline goes round both boxes joined, so no dark line separates the face from the lip.
  Outline(img, Union(body, lip), 4, Hex(edge));
  Fill(img, lip, Hex(dark));
  Fill(img, body, Linear(c - V(0, half.y), c + V(0, half.y), {{0, Hex(light)}, {0.55f, Hex(base)}, {1, Shade(Hex(base), -0.12f)}}));
  InnerEdge(img, body, WithA(Hex(dark), 0.35f), 14);
  // The highlight spans y 20 to 68, the same span as its gradient. Its radius equals its half
  // height, which makes the ends fully round.
  SDF gloss = Box(c + V(0, -28), V(half.x - 22, 24), 24);
  Fill(img, gloss, Linear(c + V(0, -52), c + V(0, -4), {{0, Hex(0xFFFFFF, 0.6f)}, {1, Hex(0xFFFFFF, 0.06f)}}));
  Fill(img, Ellipse(V(58, 38), 12, 6, -20), Hex(0xFFFFFF, 0.85f));
  Fill(img, Circle(V(84, 31), 4), Hex(0xFFFFFF, 0.8f));
  return img;
}

// Draws a framed window of any size larger than its margins. The box keeps 18 pixels free at the
// top and sides and 30 at the bottom, where the shadow, moved down by 10, needs more room.
Image Panel(int w, int h, float r) {
  Image img(w, h);
  const V c(w * 0.5f, h * 0.5f - 6), half(w * 0.5f - 18, h * 0.5f - 24);
  SDF outer = Box(c, half, r);
  Shadow(img, outer, 10, 14, 0.5f);
  Outline(img, outer, 3, Hex(0x0C0824));
  Fill(img, outer, Linear(c - V(0, half.y), c + V(0, half.y), {{0, Hex(0x9D8CFF)}, {1, Hex(0x4B36C2)}}));
  // Shrinking the outer box by 12 leaves a purple frame of that width around the dark inside, and
  // the corners follow the outer curve.
  SDF inner = Grow(outer, -12);
  Fill(img, inner, Linear(c - V(0, half.y), c + V(0, half.y), {{0, Hex(0x3A2F7E)}, {0.5f, Hex(0x2A2262)}, {1, Hex(0x1D1748)}}));
  InnerEdge(img, inner, Hex(0x000000, 0.35f), 18);
  // A lighter title band at the top, and a soft sheen along the border.
  SDF band = Inter(inner, Box(c - V(0, half.y - 70), V(half.x, 70)));
  // The band covers the top 140 pixels of the outer box but is clipped to the inner one, so it
  // shows 128 pixels and leaves the frame alone. The gradient uses the same 140 pixels.
  Fill(img, band, Linear(c - V(0, half.y), c - V(0, half.y - 140), {{0, Hex(0xFFFFFF, 0.12f)}, {1, Hex(0xFFFFFF, 0.02f)}}));
  // The sheen is a 5 pixel ring that lies inside the 12 pixel frame and fades to nothing at half
  // height, as if lit from above.
  Fill(img, Sub(Grow(outer, -3), Grow(outer, -8)), Linear(c - V(0, half.y), c, {{0, Hex(0xFFFFFF, 0.5f)}, {1, Hex(0xFFFFFF, 0)}}));
  return img;
}

Image Pill(int w, int h, RGBA fill, RGBA border) {
  Image img(w, h);
  // The corner radius equals the half height, so the short sides become half circles. The 2 pixel
  // margin keeps the edge off the canvas border.
  SDF s = Box(V(w * 0.5f, h * 0.5f), V(w * 0.5f - 2, h * 0.5f - 2), h * 0.5f - 2);
  Fill(img, s, fill);
  // The border is a ring 2 pixels wide inside the shape. It is blended over the fill, so with
  // translucent colours, as in the toast, both show there.
  Fill(img, Sub(s, Grow(s, -2)), border);
  return img;
}

// The empty trough. It shares the 600 by 44 canvas with BarFill, so the two images line up when
// laid over each other at the same size; change their sizes together.
Image BarBg() {
  Image img(600, 44);
  SDF s = Box(V(300, 22), V(297, 19), 19);
  Fill(img, Grow(s, 2), Hex(0x0A0818));
  Fill(img, s, Hex(0x221A48, 0.95f));
  InnerEdge(img, s, Hex(0x000000, 0.55f), 8);
  return img;
}

Image BarFill() {
  Image img(600, 44);
  // This box is 4 pixels smaller on each side than the trough in BarBg, so a dark rim stays
  // visible around a full bar.
  SDF s = Box(V(300, 22), V(293, 15), 15);
  Fill(img, s, Linear(V(0, 7), V(0, 37), {{0, Hex(0xC6FF6B)}, {0.5f, Hex(0x6BDB34)}, {1, Hex(0x2E9E22)}}));
  Fill(img, Box(V(300, 15), V(284, 5), 5), Hex(0xFFFFFF, 0.4f));
  return img;
}

// Both states use the same canvas and the same box, and selection changes just the glow and the
// rim, so swapping the images does not shift the cell.
Image Cell(bool selected) {
  Image img(240, 280);
  const V c(120, 138), half(106, 126);
  SDF s = Box(c, half, 28);
  // The glow goes down first so that the shadow, rim and face cover its middle and just the halo
  // remains.
  if (selected) Soft(img, s, Hex(0xFFD54A, 0.7f), 10);
  Shadow(img, s, 5, 6, 0.35f);
  Fill(img, Grow(s, selected ? 6.f : 3.f), selected ? Hex(0xFFD54A) : Hex(0x6A5CD6));
  Fill(img, s, Linear(c - V(0, half.y), c + V(0, half.y), {{0, Hex(0x463C92)}, {1, Hex(0x2A2260)}}));
  InnerEdge(img, s, Hex(0x000000, 0.3f), 14);
  Fill(img, Box(c - V(0, half.y - 30), V(half.x - 14, 22), 18),
       Linear(c - V(0, half.y), c - V(0, half.y - 52), {{0, Hex(0xFFFFFF, 0.18f)}, {1, Hex(0xFFFFFF, 0)}}));
  // A pale line on the outer part of the gold rim, from 3.5 to 6 pixels outside the face. It fits
  // because the selected rim is 6 pixels wide, not 3.
  if (selected) Fill(img, Sub(Grow(s, 6), Grow(s, 3.5f)), Hex(0xFFF3B0, 0.8f));
  return img;
}

// An icon body: drop shadow, dark outline, then the caller's fill.
void IconShape(Image& img, const SDF& s, float outline, RGBA edge) {
  // The icons pass all their main parts joined into one shape, so the shadow and the outline
  // follow the common silhouette. Each icon then paints its parts on top.
  Shadow(img, s, 4, 4, 0.45f);
  Outline(img, s, outline, edge);
}

Image Gift() {
  Image img(128, 128);
  // The box starts at y 54 and the lid ends at y 62. The lid is filled later, so it hides the
  // overlap and seems to sit over the box.
  SDF box = Box(V(64, 86), V(42, 32), 6);
  SDF lid = Box(V(64, 50), V(50, 12), 6);
  // Each loop is an ellipse with a smaller one cut out, the hole moved 2 pixels towards the
  // middle. The right loop mirrors the left around x 64, so change both together.
  SDF bowL = Sub(Ellipse(V(46, 30), 19, 11, 25), Ellipse(V(48, 31), 8, 4, 25));
  SDF bowR = Sub(Ellipse(V(82, 30), 19, 11, -25), Ellipse(V(80, 31), 8, 4, -25));
  SDF all = Union({box, lid, bowL, bowR});
  IconShape(img, all, 3.5f, Hex(0x4A0610));
  Fill(img, box, Linear(V(0, 54), V(0, 118), {{0, Hex(0xFF5A6A)}, {1, Hex(0xC2132B)}}));
  Fill(img, lid, Linear(V(0, 38), V(0, 62), {{0, Hex(0xFF7A86)}, {1, Hex(0xD81B3A)}}));
  // The ribbon strips are taller than the parts they cross, and clipping them to the part makes
  // them end exactly at its edges.
  Fill(img, Inter(box, Box(V(64, 86), V(9, 40))), Linear(V(55, 0), V(73, 0), {{0, Hex(0xFFF08A)}, {1, Hex(0xE8A800)}}));
  Fill(img, Inter(lid, Box(V(64, 50), V(10, 20))), Linear(V(54, 0), V(74, 0), {{0, Hex(0xFFF6A8)}, {1, Hex(0xF0B400)}}));
  for (const SDF& b : {bowL, bowR}) Fill(img, b, Linear(V(0, 18), V(0, 42), {{0, Hex(0xFFF08A)}, {1, Hex(0xE8A800)}}));
  // The knot comes after both loops and covers the place where they meet.
  Fill(img, Circle(V(64, 36), 8), Hex(0xF5C000));
  Gloss(img, lid, V(0, 38), V(0, 52), 3, 0.5f);
  return img;
}

Image Gear() {
  Image img(128, 128);
  V c(64, 64);
  // The radius depends on the angle: f is the position within one of eight 45 degree teeth. It is
  // 40 at the root, rises between f 0.15 and 0.3 to 51, and falls back between 0.65 and 0.8. Both
  // ends of the range give 40, so neighbouring teeth join without a step.
  SDF gear = Sub(Radial(c, [](float a) {
                   float f = a * 8 / 360 + 8;
                   f -= std::floor(f);
                   return 40 + 11 * Smooth(0.15f, 0.3f, f) * (1 - Smooth(0.65f, 0.8f, f));
                 }),
                 Circle(c, 15));
  IconShape(img, gear, 3.5f, Hex(0x1E222C));
  Fill(img, gear, Linear(c + V(-50, -50), c + V(50, 50), {{0, Hex(0xFFFFFF)}, {0.5f, Hex(0xC3CAD6)}, {1, Hex(0x7D8798)}}));
  // The gradient runs opposite to that of the body, dark at the upper left, which makes this ring
  // look sunken. Cutting out radius 15 again keeps the centre hole clear.
  Fill(img, Sub(Circle(c, 28), Circle(c, 15)), Linear(c + V(-30, -30), c + V(30, 30), {{0, Hex(0x9AA3B2)}, {1, Hex(0xE8ECF2)}}));
  Fill(img, Ring(c, 15.5f, 1.5f), Hex(0x1E222C));
  return img;
}

Image Shop() {
  Image img(128, 128);
  // Growing the polygon by 4 rounds its corners and also enlarges it, from y 46-114 to 42-118,
  // which is why the gradient below uses the larger span.
  SDF bag = Grow(Poly({V(28, 46), V(100, 46), V(106, 114), V(22, 114)}), 4);
  SDF handle = Stroke(Arc(V(64, 46), 20, 180, 360, 16), 5);
  IconShape(img, Union(bag, handle), 3.5f, Hex(0x5A2600));
  // The handle is filled before the bag so that the bag covers its lower ends.
  Fill(img, handle, Hex(0xB65A00));
  Fill(img, bag, Linear(V(0, 42), V(0, 118), {{0, Hex(0xFFC04D)}, {1, Hex(0xF07800)}}));
  Fill(img, Box(V(64, 54), V(38, 4), 2), Hex(0xFFFFFF, 0.35f));
  Text(img, "$", V(64, 84), 46, Solid(Hex(0xFFFFFF)), 3, Hex(0xA84E00));
  return img;
}

Image Home() {
  Image img(128, 128);
  SDF roof = Grow(Poly({V(16, 62), V(64, 20), V(112, 62)}), 5);
  SDF chimney = Box(V(92, 34), V(7, 14), 2);
  SDF walls = Box(V(64, 88), V(36, 28), 4);
  IconShape(img, Union({roof, chimney, walls}), 3.5f, Hex(0x3A0E0A));
  // Chimney and walls come before the roof, which then hides their edges where they meet it.
  Fill(img, chimney, Hex(0xB23A2E));
  Fill(img, walls, Linear(V(0, 60), V(0, 116), {{0, Hex(0xFFF8EC)}, {1, Hex(0xE6D5BC)}}));
  Fill(img, roof, Linear(V(0, 18), V(0, 66), {{0, Hex(0xFF6B5A)}, {1, Hex(0xC62828)}}));
  SDF door = Box(V(64, 100), V(11, 17), 5);
  // The door frame has the colour of the icon's outline, so the two merge at the foot of the wall.
  Fill(img, Grow(door, 2), Hex(0x3A0E0A));
  Fill(img, door, Linear(V(0, 84), V(0, 116), {{0, Hex(0xA86A3A)}, {1, Hex(0x6E3E1A)}}));
  Fill(img, Circle(V(69, 101), 1.8f), Hex(0xFFD54A));
  Gloss(img, roof, V(0, 18), V(0, 48), 4, 0.45f);
  return img;
}

Image Restart() {
  Image img(128, 128);
  V c(64, 66);
  // The arc covers 275 degrees and leaves an 85 degree gap for the arrowhead.
  SDF arc = Stroke(Arc(c, 34, -40, 235, 40), 9);
  // The head is placed from the arc's own centre, radius and start angle. If one of them changes
  // in the line above, change it here too, or the head comes loose.
  V tip = Polar(c, 34, -40);
  SDF head = Grow(Poly({tip + V(-16, -12), tip + V(14, -14), tip + V(4, 18)}), 2);
  SDF all = Union(arc, head);
  IconShape(img, all, 3.5f, Hex(0x1A1A2A));
  Fill(img, all, Linear(V(0, 20), V(0, 110), {{0, Hex(0xFFFFFF)}, {1, Hex(0xD7DCE8)}}));
  return img;
}

Image Play() {
  Image img(128, 128);
  // The corners average to about x 63, so the triangle looks centred although its box lies to the
  // right of the middle. Growing it by 7 rounds the points.
  SDF tri = Grow(Poly({V(46, 30), V(98, 64), V(46, 98)}), 7);
  IconShape(img, tri, 3.5f, Hex(0x1A1A2A));
  Fill(img, tri, Linear(V(0, 24), V(0, 104), {{0, Hex(0xFFFFFF)}, {1, Hex(0xD7DCE8)}}));
  return img;
}

// A loudspeaker with two sound waves (the sound switch).
Image Sound() {
  Image img(128, 128);
  // The horn's narrow side runs from y 47 to 81, the same height as the box behind it, so the two
  // join without a notch.
  SDF cone = Union(Box(V(34, 64), V(12, 17), 3), Grow(Poly({V(40, 47), V(68, 24), V(68, 104), V(40, 81)}), 2));
  // Both waves share one centre and differ in radius, so they stay parallel.
  SDF waves = Union(Stroke(Arc(V(70, 64), 20, -48, 48, 12), 5.5f), Stroke(Arc(V(70, 64), 38, -50, 50, 16), 5.5f));
  IconShape(img, Union(cone, waves), 3.5f, Hex(0x1A1A2A));
  Fill(img, Union(cone, waves), Linear(V(0, 24), V(0, 104), {{0, Hex(0xFFFFFF)}, {1, Hex(0xD7DCE8)}}));
  return img;
}

// Two beamed eighth notes (the music switch).
Image Music() {
  Image img(128, 128);
  SDF heads = Union(Ellipse(V(38, 96), 15, 11, -20), Ellipse(V(88, 86), 15, 11, -20));
  SDF stems = Union(Box(V(50, 62), V(4.5f, 34)), Box(V(100, 52), V(4.5f, 34)));
  // The beam's ends sit on the outer edges of the stems, x 45.5 and 104.5, and it slopes by 10
  // pixels, as much as the two note heads differ in height.
  SDF beam = Poly({V(45.5f, 26), V(104.5f, 16), V(104.5f, 34), V(45.5f, 44)});
  SDF all = Union({heads, stems, beam});
  IconShape(img, all, 3.5f, Hex(0x1A1A2A));
  Fill(img, all, Linear(V(0, 16), V(0, 108), {{0, Hex(0xFFFFFF)}, {1, Hex(0xD7DCE8)}}));
  return img;
}

// A phone shaking: the handset with zigzag lines at its sides (the vibration switch).
Image Vibrate() {
  Image img(128, 128);
  SDF phone = Box(V(64, 64), V(22, 38), 8);
  // The right zigzag mirrors the left around x 64: 30 becomes 98 and 22 becomes 106.
  SDF buzz = Union(Stroke({V(30, 40), V(22, 52), V(30, 64), V(22, 76), V(30, 88)}, 3.5f),
                   Stroke({V(98, 40), V(106, 52), V(98, 64), V(106, 76), V(98, 88)}, 3.5f));
  IconShape(img, Union(phone, buzz), 3.5f, Hex(0x1A1A2A));
  Fill(img, Union(phone, buzz), Linear(V(0, 24), V(0, 104), {{0, Hex(0xFFFFFF)}, {1, Hex(0xD7DCE8)}}));
  Fill(img, Box(V(64, 60), V(14, 26), 3), Hex(0x3A4A7A));
  Fill(img, Circle(V(64, 94), 3.5f), Hex(0x3A4A7A));
  return img;
}

Image Lucky() {
  Image img(128, 128);
  V c(64, 68);
  const uint32_t cols[] = {0xFF4D6D, 0xFFC928, 0x4CD964, 0x34AADC, 0xFF8A3D, 0xB86BFF, 0xFF5CA8, 0x3DDCCB};
  SDF wheel = Circle(c, 50);
  IconShape(img, wheel, 3.5f, Hex(0x4A2A00));
  Fill(img, wheel, Linear(c + V(-50, -50), c + V(50, 50), {{0, Hex(0xFFF0A0)}, {1, Hex(0xD08A00)}}));
  for (int i = 0; i < 8; ++i) {
    std::vector<V> pts{c};
    // A wedge is the centre plus the points of a 45 degree arc. Starting at -90 puts the first
    // edge at the top, and eight wedges close the circle. Their radius of 41 leaves the gold disc
    // showing as a rim out to 50.
    Append(pts, Arc(c, 41, i * 45.0f - 90, (i + 1) * 45.0f - 90, 8));
    Fill(img, Poly(pts), Hex(cols[i]));
  }
  Fill(img, Circle(c, 41), Radial(c + V(-14, -16), 60, {{0, Hex(0xFFFFFF, 0.35f)}, {1, Hex(0xFFFFFF, 0)}}));
  // The studs sit at the middle angle of each wedge, for example -67.5 between -90 and -45, and at
  // 45.5, halfway across the rim.
  for (int i = 0; i < 8; ++i) Fill(img, Circle(Polar(c, 45.5f, i * 45.0f - 67.5f), 2.6f), Hex(0xFFFDE0));
  SDF knob = Circle(c, 9);
  Outline(img, knob, 2, Hex(0x4A2A00));
  Fill(img, knob, Radial(c + V(-3, -3), 12, {{0, Hex(0xFFF6C0)}, {1, Hex(0xE0A000)}}));
  // The pointer overlaps the rim, which starts at y 18. It is drawn last and has its own outline,
  // so it stands out against the wheel instead of merging with it.
  SDF pointer = Grow(Poly({V(54, 6), V(74, 6), V(64, 26)}), 2);
  Outline(img, pointer, 2.5f, Hex(0x4A0610));
  Fill(img, pointer, Linear(V(0, 4), V(0, 28), {{0, Hex(0xFF6A7A)}, {1, Hex(0xC2132B)}}));
  return img;
}

Image Close() {
  Image img(128, 128);
  V c(64, 64);
  SDF b = Circle(c, 50);
  IconShape(img, b, 3.5f, Hex(0x4A0610));
  Fill(img, b, Radial(c + V(-16, -18), 72, {{0, Hex(0xFF8A8A)}, {0.5f, Hex(0xF03A3A)}, {1, Hex(0xB71C1C)}}));
  InnerEdge(img, b, Hex(0x000000, 0.2f), 10);
  // The cross is one bar drawn twice, turned 45 degrees each way, and joined so that its outline
  // has no lines through the centre.
  SDF x = Union(Box(c, V(28, 7.5f), 4, 45), Box(c, V(28, 7.5f), 4, -45));
  Outline(img, x, 2.5f, Hex(0x7A0A12));
  Fill(img, x, Hex(0xFFFFFF));
  Gloss(img, b, c + V(0, -50), c + V(0, -6), 5, 0.4f);
  return img;
}

Image Lock() {
  Image img(128, 128);
  // Straight legs continue the half circle from y 52 down to 66. The body starts at y 56 and is
  // filled afterwards, so it hides the ends of the legs.
  SDF shackle = Union(Stroke(Arc(V(64, 52), 24, 180, 360, 20), 7), Union(Segment(V(40, 52), V(40, 66), 7), Segment(V(88, 52), V(88, 66), 7)));
  SDF body = Box(V(64, 86), V(40, 30), 9);
  IconShape(img, Union(shackle, body), 3.5f, Hex(0x3A2400));
  Fill(img, shackle, Linear(V(30, 0), V(98, 0), {{0, Hex(0xE8ECF2)}, {0.5f, Hex(0x9AA3B2)}, {1, Hex(0x5A606C)}}));
  Fill(img, body, Linear(V(0, 56), V(0, 116), {{0, Hex(0xFFE57A)}, {0.5f, Hex(0xF5B315)}, {1, Hex(0xC27C00)}}));
  SDF hole = Union(Circle(V(64, 80), 7.5f), Grow(Poly({V(60, 82), V(68, 82), V(70, 100), V(58, 100)}), 1));
  Fill(img, hole, Hex(0x4A2A00));
  Gloss(img, body, V(0, 56), V(0, 84), 4, 0.5f);
  return img;
}

Image Check() {
  Image img(128, 128);
  SDF mark = Stroke({V(28, 66), V(52, 90), V(100, 36)}, 11);
  IconShape(img, mark, 3.5f, Hex(0x0E4A12));
  Fill(img, mark, Linear(V(0, 30), V(0, 102), {{0, Hex(0x9BF06B)}, {1, Hex(0x2E9E22)}}));
  Fill(img, Stroke({V(30, 62), V(52, 84), V(98, 34)}, 3), Hex(0xFFFFFF, 0.35f));
  return img;
}

Image Video() {
  Image img(128, 128);
  SDF body = Box(V(56, 66), V(40, 30), 10);
  // Growing the lens by 3 pushes its narrow side past the body's right edge at x 96. The body is
  // filled later and covers that overlap.
  SDF lens = Grow(Poly({V(96, 56), V(116, 44), V(116, 88), V(96, 76)}), 3);
  IconShape(img, Union(body, lens), 3.5f, Hex(0x3A0A24));
  Fill(img, lens, Linear(V(0, 40), V(0, 92), {{0, Hex(0xFF7AB0)}, {1, Hex(0xB0104F)}}));
  Fill(img, body, Linear(V(0, 36), V(0, 96), {{0, Hex(0xFF8AB8)}, {0.5f, Hex(0xF0337A)}, {1, Hex(0xB0104F)}}));
  SDF tri = Grow(Poly({V(46, 50), V(70, 66), V(46, 82)}), 2.5f);
  Fill(img, tri, Hex(0xFFFFFF));
  Gloss(img, body, V(0, 36), V(0, 64), 4, 0.45f);
  return img;
}

Image Skull() {
  Image img(64, 64);
  V c(32, 32);
  SDF badge = Circle(c, 28);
  IconShape(img, badge, 2.5f, Hex(0x3A0006));
  Fill(img, badge, Radial(c + V(-8, -9), 40, {{0, Hex(0xFF6A6A)}, {0.5f, Hex(0xD81B2A)}, {1, Hex(0x8E0A14)}}));
  SDF skull = Union(Circle(c + V(0, -3), 13.5f), Box(c + V(0, 10), V(8, 5.5f), 2.5f));
  SDF holes = Union({Circle(c + V(-5.5f, -2), 4), Circle(c + V(5.5f, -2), 4), Poly({c + V(0, 3), c + V(-2.2f, 7), c + V(2.2f, 7)})});
  // Eyes and nose are cut out of the face, not painted on it, so the red badge shows through them
  // and the outline below follows their edges as well.
  SDF face = Sub(skull, holes);
  Outline(img, face, 1.5f, Hex(0x3A0006));
  Fill(img, face, Linear(c - V(0, 16), c + V(0, 16), {{0, Hex(0xFFFFFF)}, {1, Hex(0xDCD6E0)}}));
  for (float x : {-3.f, 0.f, 3.f}) Fill(img, Box(c + V(x, 13), V(0.6f, 2.5f)), Hex(0x3A0006));
  Gloss(img, badge, c - V(0, 28), c, 3, 0.3f);
  return img;
}

Image Dot(bool done) {
  Image img(40, 40);
  V c(20, 20);
  // Both states share this circle, and just the outline and fill colours differ, so a dot keeps
  // its size when its stage is done.
  SDF d = Circle(c, 14);
  Shadow(img, d, 2, 2, 0.4f);
  Outline(img, d, 2.5f, done ? Hex(0x6A3A00) : Hex(0x141028));
  if (done)
    Fill(img, d, Radial(c + V(-4, -5), 20, {{0, Hex(0xFFF0A0)}, {0.5f, Hex(0xFFC21A)}, {1, Hex(0xE08A00)}}));
  else
    Fill(img, d, Radial(c + V(-4, -5), 20, {{0, Hex(0x8E88A8)}, {1, Hex(0x4E4868)}}));
  Fill(img, Ellipse(c + V(-4, -5), 4.5f, 2.8f, -30), Hex(0xFFFFFF, 0.7f));
  return img;
}

Image BossBanner() {
  Image img(900, 220);
  const V c(450, 100);
  SDF band = Box(c, V(330, 62), 12);
  // Each tail reaches 50 pixels under the band, and its fifth point, at x 90 or 810, cuts the
  // notch into the end. The right side is the left one mirrored, with x replaced by 900 - x.
  SDF tailL = Poly({V(40, 86), V(170, 86), V(170, 196), V(40, 196), V(90, 141)});
  SDF tailR = Poly({V(860, 86), V(730, 86), V(730, 196), V(860, 196), V(810, 141)});
  SDF foldL = Poly({V(120, 162), V(170, 162), V(170, 196)});
  SDF foldR = Poly({V(780, 162), V(730, 162), V(730, 196)});
  // The folds are left out because they lie wholly inside the tails and would not change the
  // silhouette.
  SDF all = Union({band, tailL, tailR});
  Shadow(img, all, 8, 10, 0.45f);
  Outline(img, all, 4, Hex(0x2A0006));
  for (const SDF& t : {tailL, tailR}) Fill(img, t, Linear(V(0, 86), V(0, 196), {{0, Hex(0xC2132B)}, {1, Hex(0x7A0A14)}}));
  // The dark triangles hang from the band's lower edge at y 162 and suggest the ribbon turning
  // behind it. They must come after the tails, which would otherwise cover them.
  Fill(img, Union(foldL, foldR), Hex(0x4A0610));
  Fill(img, band, Linear(c - V(0, 62), c + V(0, 62), {{0, Hex(0xFF5A5A)}, {0.5f, Hex(0xE01F2F)}, {1, Hex(0xA8101E)}}));
  Fill(img, Sub(Grow(band, -8), Grow(band, -14)), Linear(c - V(0, 62), c + V(0, 62), {{0, Hex(0xFFF0A0)}, {1, Hex(0xE0A000)}}));
  Gloss(img, band, c - V(0, 62), c, 16, 0.4f);
  for (float x : {150.f, 750.f}) DrawStarShape(img, V(x, 100), 26, Hex(0xFFD028));
  return img;
}

Image Circle128() {
  Image img(128, 128);
  Fill(img, Circle(V(64, 64), 63.5f), Hex(0xFFFFFF));
  return img;
}

Image White() {
  Image img(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) img.Blend(x, y, Hex(0xFFFFFF), 1);
  return img;
}

}  // namespace

// Appends one job per image and draws nothing yet: the image is made when the job runs and goes
// straight to out.Png. Paths are given in full here, with folder and extension.
void AddUiJobs(std::vector<Job>& jobs) {
  // std::function lets plain functions such as BarBg and lambdas that supply arguments share one
  // helper. The job holds copies of rel and draw, since it runs after this call's own variables
  // are gone.
  auto one = [&](const std::string& rel, std::function<Image()> draw) {
    jobs.push_back({rel, [rel, draw](Out& out) { out.Png(rel, draw()); }});
  };
  one("ui/button_green.png", [] { return Button(0x9BF06B, 0x43C23A, 0x23801E, 0x0E3A0C); });
  one("ui/button_blue.png", [] { return Button(0x8FD0FF, 0x2F8DF0, 0x1A55B0, 0x0A2456); });
  one("ui/button_orange.png", [] { return Button(0xFFD280, 0xFF9A1F, 0xC25E00, 0x5A2600); });
  one("ui/button_red.png", [] { return Button(0xFF9A9A, 0xF03A3A, 0xA8141E, 0x4A0610); });
  one("ui/button_grey.png", [] { return Button(0xE6E9F0, 0xA9B0BE, 0x6E7484, 0x2A2E38); });
  one("ui/panel.png", [] { return Panel(900, 1100, 56); });
  one("ui/panel_small.png", [] { return Panel(720, 480, 44); });
  one("ui/toast.png", [] { return Pill(800, 120, Hex(0x000000, 0.72f), Hex(0xFFFFFF, 0.18f)); });
  one("ui/bar_bg.png", BarBg);
  one("ui/bar_fill.png", BarFill);
  one("ui/cell.png", [] { return Cell(false); });
  one("ui/cell_selected.png", [] { return Cell(true); });
  one("ui/coin.png", [] {
    Image img(128, 128);
    DrawCoin(img, V(64, 62), 52);
    return img;
  });
  one("ui/star.png", [] {
    Image img(128, 128);
    DrawStarShape(img, V(64, 66), 56, Hex(0xFFD028));
    return img;
  });
  one("ui/gift.png", Gift);
  one("ui/settings.png", Gear);
  one("ui/shop.png", Shop);
  one("ui/home.png", Home);
  one("ui/restart.png", Restart);
  one("ui/play.png", Play);
  one("ui/sound.png", Sound);
  one("ui/music.png", Music);
  one("ui/vibrate.png", Vibrate);
  one("ui/lucky.png", Lucky);
  one("ui/close.png", Close);
  one("ui/lock.png", Lock);
  one("ui/check.png", Check);
  one("ui/video.png", Video);
  one("ui/stage_boss.png", Skull);
  one("ui/stage_dot.png", [] { return Dot(false); });
  one("ui/stage_dot_done.png", [] { return Dot(true); });
  one("ui/boss_banner.png", BossBanner);
  one("ui/apple_icon.png", [] {
    Image img(64, 64);
    DrawApple(img, V(32, 34), 56);
    return img;
  });
  // The full and empty hearts use the same canvas, position and size, so one can replace the other
  // in place.
  one("ui/heart_full.png", [] {
    Image img(64, 64);
    DrawHeart(img, V(32, 33), 52, Hex(0xFF3B5C), true);
    return img;
  });
  one("ui/heart_empty.png", [] {
    Image img(64, 64);
    DrawHeart(img, V(32, 33), 52, Hex(0x3A3452, 0.85f), false);
    return img;
  });
  one("ui/knife_counter_full.png", [] { return DrawKnifeSilhouette(32, 96, Hex(0xFFFFFF), Hex(0x1A1A24)); });
  one("ui/knife_counter_empty.png", [] { return DrawKnifeSilhouette(32, 96, Hex(0x1A1433, 0.75f), Hex(0xFFFFFF, 0.35f)); });
  one("ui/white.png", White);
  one("ui/circle.png", Circle128);
}

}  // namespace ag
