#pragma once
// The UI font (DejaVu Sans, regular and bold) through SDL_ttf: a cache of opened sizes, line
// breaking, measuring and rendering. Works with no window at all, so texts measure the same in
// headless runs. A missing font file is logged once; it then measures as 0 and draws nothing.
//
// Main thread only (like the rest of the UI).
#include <string>
#include <vector>

struct SDL_Surface;

namespace engine::Font {

// Font files; tests point them elsewhere (a missing file must not crash). Clears the cache.
void SetFiles(const std::string& regular, const std::string& bold);
// Back to DejaVu Sans from the system's font folder (or the asset folders).
void ResetFiles();
// True if the face can be opened.
bool Available(bool bold);

struct Layout {
  std::vector<std::string> lines;
  std::vector<int> widths;  // pixels per line
  int width = 0;            // widest line, pixels
  int lineHeight = 0;       // pixels from one baseline to the next (after lineSpacing)
  int height = 0;           // lines * lineHeight
};

// Breaks `text` at "\n" and, when wrapPx > 0, between words so that lines fit wrapPx pixels (a
// word wider than that stays whole on its own line), at a font size of `ptSize` pixels.
// False when the font is missing.
bool LayoutText(const std::string& text, int ptSize, bool bold, int wrapPx, float lineSpacing, Layout* out);

// Renders the text in white (the glyphs are in the alpha channel) with each line aligned left
// (0), centred (1) or right (2) within the widest line. Null for an empty text or a missing font.
// The caller owns the surface.
SDL_Surface* Render(const std::string& text, int ptSize, bool bold, int wrapPx, int hAlign, float lineSpacing);

// Closes every opened size (the files stay chosen).
void ClearCache();

}  // namespace engine::Font
