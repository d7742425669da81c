#pragma once
// A layout check of whatever the UI shows right now, as a player would look at it:
//
//   - no two visible texts overlap (unless the pair is allowed, or one lies inside the other
//     because it is part of it: a label nested in its element);
//   - no text overflows its own box, sticks out of the panel or button it is on (the nearest
//     nine-sliced image above it), or runs off the screen;
//   - no text lies under an element drawn over it;
//   - no button runs off the screen or lies under another visible element, and every button is
//     at least 44 points on its shorter side (the reference width of 1080 canvas units being a
//     390-point phone, so 44 points are 61 pixels on a 540-pixel-wide phone);
//   - no text or button reaches into the areas the caller keeps clear (the target in play).
//
// What lies under a full-screen element (a backdrop, the dimming layer of a popup) is behind the
// popup and out of play: only the elements from the last full-screen one on are checked. What
// lies wholly under an opaque element drawn later (a result page over its offer) is hidden.
#include <string>
#include <vector>

#include "engine/Math.h"

namespace layoutcheck {

struct Area {
  std::string name;
  engine::Rect screen;               // pixels, origin bottom-left
  std::vector<std::string> allowed;  // objects that sit in it by design (a panel on the target)
};

struct Options {
  float minButtonPoints = 44;
  float referencePoints = 390;  // points across the 1080 reference units
  float tolerancePx = 2;        // overlaps and overflows up to this many pixels are not faults
  // Pairs of object names that overlap by design (either order; a name matches an object's own
  // name or the end of its path, "panel/title").
  std::vector<std::pair<std::string, std::string>> allowOverlap;
  // Object names whose subtrees are not checked.
  std::vector<std::string> ignore;
  // Object names whose subtrees are passing messages (toasts): checked themselves, but they may
  // lie over anything for the moment they show. They must not take the pointer.
  std::vector<std::string> overlays{"Toast"};
  std::vector<Area> keepClear;
};

struct Problem {
  std::string kind;  // "texts overlap", "text overflows its box", ...
  std::string a, b;  // paths of the objects ("gameOverView/panel/title"); b may be empty
  std::string detail;
};

// Checks the UI of the running engine as it is now.
std::vector<Problem> Check(const Options& opt = {});
// One line per problem, each naming the screen and the shape: "home @ 9:16 (540x960): ...".
std::string Describe(const std::vector<Problem>& problems, const std::string& screen, const std::string& shape);

// The screen box of a world-space rectangle seen through the main camera (for keep-clear areas).
engine::Rect WorldToScreenBox(engine::Vec2 centre, engine::Vec2 size);

}  // namespace layoutcheck
