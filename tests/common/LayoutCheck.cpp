/*
 * Finds layout mistakes among the UI elements the current engine draws, measured in screen pixels
 * with y growing upwards. Check first turns the drawn elements into items, then leaves out what
 * lies behind a full-screen element or wholly under an opaque one, and finally tests the remaining
 * texts and buttons against the screen, their panels, the kept-clear areas and the items drawn
 * later. The list keeps drawing order, so a higher index means closer to the viewer, and the
 * covering tests depend on that. Describe turns the problems into text, and WorldToScreenBox gives
 * world objects a box in the same pixels.
 */
#include "tests/common/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/Sprite.h"
#include "engine/UI.h"

using namespace engine;

namespace layoutcheck {

namespace {

struct Item {
  // Points into the elements vector held by Check, which must stay alive and unchanged as long as
  // the items are used.
  const UI::DrawnElement* d = nullptr;
  GameObject* obj = nullptr;
  std::string path;
  bool drawn = false;    // shows something (a graphic with colour, a text with letters)
  bool blocks = false;   // takes the pointer
  bool isText = false;
  bool isButton = false;
  bool opaque = false;   // a solid picture or colour: what lies wholly inside it is hidden
  // Decided with no tolerance, so an item sticking out by a pixel is still checked. An opaque
  // ancestor does not hide its own descendants.
  bool hidden = false;   // wholly under something opaque drawn later
  Rect box;              // what it shows: the text's letters for a text, else its rectangle
};

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Boxes that are apart or merely touch give zero width and height, which callers read as no
  // overlap.
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Both sides of the shared part must exceed tol: with tol 2, a strip of 50 by 1 is not an overlap.
bool Overlaps(const Rect& a, const Rect& b, float tol) {
  Rect i = Intersect(a, b);
  return i.w > tol && i.h > tol;
}

bool Inside(const Rect& inner, const Rect& outer, float tol) {
  return inner.x >= outer.x - tol && inner.y >= outer.y - tol && inner.x + inner.w <= outer.x + outer.w + tol &&
         inner.y + inner.h <= outer.y + outer.h + tol;
}

bool IsAncestor(const GameObject* a, const GameObject* b) {  // a above b
  // Starts at the parent, so an object is not its own ancestor, and a null b gives false.
  for (const GameObject* o = b ? b->parentObject() : nullptr; o; o = o->parentObject())
    if (o == a) return true;
  return false;
}

std::string PathOf(const GameObject* o) {
  std::vector<std::string> parts;
  // Keeps the object and at most two parents, written from the top down, as in "Panel/Row/Label".
  for (const GameObject* p = o; p && parts.size() < 3; p = p->parentObject()) parts.push_back(p->name());
  std::string s;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) s += (s.empty() ? "" : "/") + *it;
  return s;
}

bool NameMatches(const std::string& path, const std::string& name) {
  if (path == name) return true;
  // Matches whole trailing names: "Row/Label" fits "Panel/Row/Label", but "bel" does not because
  // the character before it must be a slash. Paths hold three names at most, so a longer name
  // cannot match.
  return path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
         path[path.size() - name.size() - 1] == '/';
}

bool Allowed(const Options& opt, const Item& a, const Item& b) {
  for (const auto& [x, y] : opt.allowOverlap)
    if ((NameMatches(a.path, x) && NameMatches(b.path, y)) || (NameMatches(a.path, y) && NameMatches(b.path, x)))
      return true;
  return false;
}

bool Under(const std::vector<std::string>& names, const GameObject* o) {
  // Unlike IsAncestor this begins with the object itself, and it compares single names, not paths.
  for (const GameObject* p = o; p; p = p->parentObject())
    for (const std::string& n : names)
      if (p->name() == n) return true;
  return false;
}
bool Ignored(const Options& opt, const GameObject* o) { return Under(opt.ignore, o); }

bool InArea(const Area& k, const GameObject* o) {
  for (const GameObject* p = o; p; p = p->parentObject())
    for (const std::string& n : k.allowed)
      if (p->name() == n) return true;
  return false;
}

std::string Px(const Rect& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "[%.0f,%.0f %.0fx%.0f]", double(r.x), double(r.y), double(r.w), double(r.h));
  return buf;
}

// The letters' box of a text inside its element's box (pixels). Its height counts each line at
// the font's size (capitals and descenders), not the line pitch with the font's leading, so
// lines set tight on purpose do not count as overlapping.
Rect TextBox(const Text& t, const Rect& r, float ppu) {
  // Recovers the line count from the preferred height. At size 40 and spacing 1 the pitch is
  // 46.56, so a height of 93.12 means two lines and a box of 40 + 46.56 = 86.56 units. The floor
  // of 0.1 keeps a zero spacing from causing a division by zero.
  const float pitch = float(t.fontSize) * 1.164f * std::max(0.1f, t.lineSpacing);  // DejaVu Sans
  const float lines = std::max(1.f, std::round(t.preferredHeight() / pitch));
  float w = t.preferredWidth() * ppu;
  float h = (float(t.fontSize) + (lines - 1) * pitch) * ppu;
  if (t.horizontalWrap) w = std::min(w, r.w);
  const int a = int(t.alignment);
  // The alignment counts through a 3 by 3 grid row by row: 5 gives column 2 and row 1, so right
  // and middle.
  const int col = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  float x = col == 0 ? r.x : col == 1 ? r.x + (r.w - w) / 2 : r.x + r.w - w;
  float y = row == 0 ? r.y + r.h - h : row == 1 ? r.y + (r.h - h) / 2 : r.y;
  return {x, y, w, h};
}

}  // namespace

std::vector<Problem> Check(const Options& opt) {
  std::vector<Problem> out;
  Engine* e = Engine::currentOrNull();
  if (!e) return out;
  const float W = float(e->renderer().width()), H = float(e->renderer().height());
  const Rect screen{0, 0, W, H};
  const float tol = opt.tolerancePx;
  Canvas* main = UI::MainCanvas();
  const float mainScale = main ? main->scaleFactor() : W / 1080.f;
  // Converts points to pixels through the 1080-unit canvas width. With a scale of 0.5, 44 points
  // and 360 reference points, the minimum is 44 * 0.5 * 1080 / 360 = 66 px.
  const float minButtonPx = opt.minButtonPoints * mainScale * 1080.f / opt.referencePoints;

  const std::vector<UI::DrawnElement> elements = UI::DrawnElements();
  std::vector<Item> items;
  items.reserve(elements.size());
  for (const UI::DrawnElement& d : elements) {
    Item it;
    it.d = &d;
    it.obj = d.object;
    it.path = PathOf(d.object);
    Rect r = d.screenRect;
    it.box = r;
    for (const auto& c : d.object->components()) {
      if (c->destroyed() || !c->enabled()) continue;
      if (auto* g = dynamic_cast<Graphic*>(c.get())) {
        // The alphas multiply, so a half-faded group with a colour alpha of 0.08 gives 0.04 and
        // does not count as shown.
        const float a = d.alpha * g->color.a * g->crossFadeAlpha() * g->stateTint().a;
        bool shows = a > 0.05f && r.w > 0.5f && r.h > 0.5f;
        if (auto* t = dynamic_cast<Text*>(g)) {
          shows = shows && !t->text().empty();
          if (shows) {
            it.isText = true;
            it.box = TextBox(*t, r, d.pixelsPerUnit);
          }
        }
        it.drawn = it.drawn || shows;
        if (shows && !dynamic_cast<Text*>(g) && a >= 0.95f) it.opaque = true;
        // Does not depend on being visible: a fully transparent graphic can still take the pointer
        // from a button below it.
        it.blocks = it.blocks || (g->raycastTarget && d.blocksRaycasts);
      }
      if (dynamic_cast<Selectable*>(c.get())) it.isButton = true;
    }
    if (d.clipped) {
      // Only the part inside the mask is on screen (a list item half scrolled out of its view).
      Rect v = Intersect(it.box, d.clip);
      if (v.w <= 0.5f || v.h <= 0.5f) it.drawn = false;
      else it.box = v;
    }
    items.push_back(std::move(it));
  }

  // Everything before the last full-screen element is behind it.
  auto fullScreen = [&](const Item& it) {
    // Invisible pointer blockers count as well, since they cut off the elements behind them just
    // as a picture does.
    return (it.drawn || it.blocks) && !it.isText && Inside(screen, it.d->screenRect, tol);
  };
  // Ends up one past the last such element, which is therefore not checked itself; with none it
  // stays 0.
  size_t first = 0;
  for (size_t i = 0; i < items.size(); ++i)
    if (fullScreen(items[i])) first = i + 1;

  // A panel drawn over another one (a result page over its offer) hides what it wholly covers.
  for (size_t i = first; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size() && !items[i].hidden; ++j)
      if (items[j].opaque && !IsAncestor(items[j].obj, items[i].obj) && Inside(items[i].box, items[j].d->screenRect, 0))
        items[i].hidden = true;

  // A button shows when it or a part of it does.
  auto buttonShows = [&](size_t i) {
    // A button without a visible graphic of its own still counts when a later-drawn descendant,
    // such as its label, shows.
    if (items[i].drawn) return true;
    for (size_t j = i + 1; j < items.size(); ++j)
      if (items[j].drawn && IsAncestor(items[i].obj, items[j].obj)) return true;
    return false;
  };

  auto add = [&](const char* kind, const Item& a, const Item* b, const std::string& detail) {
    out.push_back({kind, a.path, b ? b->path : std::string(), detail});
  };

  for (size_t i = first; i < items.size(); ++i) {
    const Item& a = items[i];
    if (Ignored(opt, a.obj) || a.hidden) continue;
    const bool clipped = a.d->clipped;
    if (a.isText && a.drawn) {
      const auto* t = a.obj->GetComponent<Text>();
      const Rect& r = a.d->screenRect;
      // Width is tested only without wrapping, because TextBox has already cut a wrapped text to
      // its box; too many lines then show up as height.
      if (t && ((!t->horizontalWrap && a.box.w > r.w + tol) || a.box.h > r.h + tol))
        add("text overflows its box", a, nullptr,
            "\"" + t->text() + "\" needs " + Px(a.box) + " in " + Px(r));
      if (!clipped && !Inside(a.box, screen, tol))
        add("text runs off the screen", a, nullptr, "\"" + (t ? t->text() : "") + "\" at " + Px(a.box));
      // A text on a panel or a button stays on it.
      for (const GameObject* p = a.obj->parentObject(); p; p = p->parentObject()) {
        auto* img = p->GetComponent<Image>();
        // Only active sliced images count as panels; other parents are stepped over. The nearest
        // panel decides, and one that fills the screen is left to the screen test.
        if (!img || img->type != ImageType::Sliced || !img->isActiveAndEnabled()) continue;
        auto* prt = p->GetComponent<RectTransform>();
        const Rect pr = prt ? prt->screenRect() : Rect{};
        if (!Inside(screen, pr, tol) && !Inside(a.box, pr, tol))
          add("text sticks out of its panel", a, nullptr,
              "\"" + (t ? t->text() : "") + "\" at " + Px(a.box) + ", " + p->name() + " " + Px(pr));
        break;
      }
      // Looks only at items drawn later, since a text lying over an earlier picture is normal. A
      // configured overlay may cover ordinary text.
      for (size_t j = i + 1; j < items.size(); ++j) {
        const Item& b = items[j];
        if (!b.drawn || b.hidden || Ignored(opt, b.obj) || IsAncestor(a.obj, b.obj) || IsAncestor(b.obj, a.obj) ||
            (Under(opt.overlays, b.obj) && !Under(opt.overlays, a.obj)))
          continue;
        if (!Overlaps(a.box, b.box, tol) || Allowed(opt, a, b)) continue;
        add(b.isText ? "texts overlap" : "text under an element drawn over it", a, &b,
            Px(a.box) + " and " + Px(b.box));
      }
      for (const Area& k : opt.keepClear)
        if (Overlaps(a.box, k.screen, tol) && !InArea(k, a.obj)) add("text over a kept-clear area", a, nullptr, k.name + " " + Px(k.screen));
    }
    if (a.isButton && !fullScreen(a) && buttonShows(i)) {
      const Rect& full = a.d->screenRect;
      // What lies over a button counts only where the button is shown (a list item half
      // scrolled out of its view is hidden, not covered, beyond the view's edge).
      const Rect r = clipped ? Intersect(full, a.d->clip) : full;
      if (!clipped && !Inside(r, screen, tol)) add("button runs off the screen", a, nullptr, Px(r));
      // Uses the full rectangle even for a clipped button, so a list entry half scrolled away is
      // not reported as too small.
      const float shorter = std::min(full.w, full.h);
      if (shorter + tol < minButtonPx) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.0f px on its shorter side, %.0f px wanted", double(shorter),
                      double(minButtonPx));
        add("button too small", a, nullptr, buf);
      }
      for (size_t j = i + 1; j < items.size(); ++j) {
        const Item& b = items[j];
        // Invisible blockers matter here, unlike in the text test, because they would swallow the
        // tap. Texts are skipped.
        if ((!b.drawn && !b.blocks) || b.hidden || b.isText || Ignored(opt, b.obj) || IsAncestor(a.obj, b.obj) ||
            IsAncestor(b.obj, a.obj))
          continue;
        if (Under(opt.overlays, b.obj) && !Under(opt.overlays, a.obj)) {
          if (b.blocks && Overlaps(r, b.box, tol)) add("button under a message that takes the pointer", a, &b, Px(b.box));
          continue;
        }
        if (Overlaps(r, b.box, tol) && !Allowed(opt, a, b))
          add("button under another element", a, &b, Px(r) + " and " + Px(b.box));
      }
      for (const Area& k : opt.keepClear)
        if (Overlaps(r, k.screen, tol) && !InArea(k, a.obj)) add("button over a kept-clear area", a, nullptr, k.name + " " + Px(k.screen));
    }
  }
  return out;
}

std::string Describe(const std::vector<Problem>& problems, const std::string& screen, const std::string& shape) {
  std::ostringstream s;
  for (const Problem& p : problems) {
    // One line per problem, in the form "screen @ shape: kind: a / b (detail)"; an empty list
    // gives an empty string.
    s << screen << " @ " << shape << ": " << p.kind << ": " << p.a;
    if (!p.b.empty()) s << " / " << p.b;
    if (!p.detail.empty()) s << " (" << p.detail << ")";
    s << "\n";
  }
  return s.str();
}

Rect WorldToScreenBox(Vec2 centre, Vec2 size) {
  Camera* cam = Camera::main();
  if (!cam) return {};
  // Two opposite corners are projected separately; the minimum and absolute difference keep the
  // size positive whichever way the axes run. Without a main camera the box is empty.
  Vec2 a = cam->WorldToScreenPoint(centre - size * 0.5f), b = cam->WorldToScreenPoint(centre + size * 0.5f);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

}  // namespace layoutcheck
