/*
 * Opens font faces on demand, breaks text into measured lines and draws them into a white picture
 * whose alpha holds the glyphs. LayoutText takes a face from Get, splits the text at newlines,
 * wraps each paragraph and measures the results; Render runs that layout first and then places
 * each line by its stored width. The faces, chosen files and failure flags sit in one shared State
 * without a lock. A face pointer from Get stays valid only until ClearCache closes it.
 */
#include "engine/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine::Font {

namespace {

constexpr const char* kSystemRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSystemBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMaxPt = 512;

struct State {
  std::string files[2];
  bool filesChosen = false;
  // Keyed by bold flag and clamped size; a null value records a failed open. Each entry owns its
  // handle, even a regular face standing in for bold, so closing every entry once is correct.
  std::map<std::pair<bool, int>, TTF_Font*> open;
  std::set<std::string> reported;  // files already logged as missing
  bool ttfFailed = false;
  // Closed at exit so leak checkers see every face returned.
  ~State() {
    for (auto& [k, f] : open)
      if (f) TTF_CloseFont(f);
  }
};

State& S() {
  static State s;
  return s;
}

std::string DefaultFile(bool bold) {
  // A font shipped with the game's art wins over the system copy.
  std::string shipped = Paths::FindAsset(bold ? "fonts/DejaVuSans-Bold.ttf" : "fonts/DejaVuSans.ttf");
  return shipped.empty() ? std::string(bold ? kSystemBold : kSystemRegular) : shipped;
}

// The files are looked up on first use and then kept until ResetFiles clears filesChosen.
const std::string& FileFor(bool bold) {
  State& s = S();
  if (!s.filesChosen) {
    s.files[0] = DefaultFile(false);
    s.files[1] = DefaultFile(true);
    s.filesChosen = true;
  }
  return s.files[bold ? 1 : 0];
}

bool EnsureTtf() {
  State& s = S();
  // Asked before the failure flag, so a library started elsewhere is used even after a failed
  // attempt here.
  if (TTF_WasInit()) return true;
  if (s.ttfFailed) return false;
  if (TTF_Init() != 0) {
    Log::error("cannot start the font library:", TTF_GetError(), "- texts will not be drawn");
    s.ttfFailed = true;
    return false;
  }
  return true;
}

TTF_Font* OpenFile(const std::string& file, int pt) {
  TTF_Font* f = TTF_OpenFont(file.c_str(), pt);
  // The insert runs only on failure and succeeds once per file, so a file missing at ten sizes
  // logs one line.
  if (!f && S().reported.insert(file).second)
    Log::error("cannot open font", file, ":", TTF_GetError(), "- texts in it will not be drawn");
  return f;
}

// The face at a size; a missing bold face falls back to the regular one.
TTF_Font* Get(int pt, bool bold) {
  if (!EnsureTtf()) return nullptr;
  // Clamped before the key is built, so sizes 600 and 512 share one entry and 0 becomes 1.
  pt = std::clamp(pt, 1, kMaxPt);
  State& s = S();
  auto key = std::make_pair(bold, pt);
  auto it = s.open.find(key);
  if (it != s.open.end()) return it->second;
  TTF_Font* f = OpenFile(FileFor(bold), pt);
  if (!f && bold) f = OpenFile(FileFor(false), pt);
  s.open[key] = f;  // a failure is remembered too, so a missing file is tried once per size
  return f;
}

int Width(TTF_Font* f, const std::string& s) {
  if (s.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

void BreakParagraph(TTF_Font* f, const std::string& para, int wrapPx, std::vector<std::string>* lines) {
  if (wrapPx <= 0 || Width(f, para) <= wrapPx) {
    lines->push_back(para);
    return;
  }
  std::string line;
  size_t i = 0;
  while (i < para.size()) {
    size_t sp = para.find(' ', i);
    std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
    i = sp == std::string::npos ? para.size() : sp + 1;
    std::string candidate = line.empty() ? word : line + " " + word;
    // An empty line takes any word, which lets an overlong word through whole. With wrapPx 100, if
    // "aa bb" measures 95 and "aa bb cc" 140, "aa bb" is pushed and "cc" starts the next line.
    if (line.empty() || Width(f, candidate) <= wrapPx) {
      line = std::move(candidate);
    } else {
      lines->push_back(line);
      line = word;
    }
  }
  // The loop pushes a line only when the next word overflows it, so the last one is still pending
  // here.
  lines->push_back(line);
}

}  // namespace

void SetFiles(const std::string& regular, const std::string& bold) {
  // Cache keys hold no file name, so faces of the old files would otherwise still be returned.
  ClearCache();
  State& s = S();
  s.files[0] = regular;
  s.files[1] = bold;
  s.filesChosen = true;
  s.reported.clear();
}

void ResetFiles() {
  ClearCache();
  State& s = S();
  s.filesChosen = false;
  s.reported.clear();
}

// Goes through Get, so bold also counts as available when only the regular fallback opens.
bool Available(bool bold) { return Get(16, bold) != nullptr; }

void ClearCache() {
  State& s = S();
  for (auto& [k, f] : s.open)
    if (f) TTF_CloseFont(f);
  s.open.clear();
}

bool LayoutText(const std::string& text, int ptSize, bool bold, int wrapPx, float lineSpacing, Layout* out) {
  *out = {};
  TTF_Font* f = Get(ptSize, bold);
  if (!f) return false;
  // A line skip of 20 with spacing 1.5 gives 30; zero or negative spacing still gives 1.
  out->lineHeight = std::max(1, int(std::lround(TTF_FontLineSkip(f) * std::max(0.f, lineSpacing))));
  if (text.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    // A trailing newline yields a final empty line: "a\n" becomes "a" and "", two lines high.
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    BreakParagraph(f, para, wrapPx, &out->lines);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  for (auto& l : out->lines) {
    int w = Width(f, l);
    out->widths.push_back(w);
    out->width = std::max(out->width, w);
  }
  out->height = out->lineHeight * int(out->lines.size());
  return true;
}

SDL_Surface* Render(const std::string& text, int ptSize, bool bold, int wrapPx, int hAlign, float lineSpacing) {
  Layout lay;
  if (text.empty() || !LayoutText(text, ptSize, bold, wrapPx, lineSpacing, &lay)) return nullptr;
  if (lay.width <= 0) return nullptr;  // only blanks
  // LayoutText has just cached this face under the same key, so it is not null here.
  TTF_Font* f = Get(ptSize, bold);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, lay.width, std::max(1, lay.height), 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) {
    Log::warn("cannot make a text picture:", SDL_GetError());
    return nullptr;
  }
  // White everywhere, glyph coverage in alpha: colour and fades are applied as a tint.
  {
    auto* px = static_cast<uint8_t*>(out->pixels);
    for (int y = 0; y < out->h; ++y) {
      // Rows are stepped by pitch because a surface row may be padded beyond 4 * w bytes.
      uint8_t* row = px + y * out->pitch;
      for (int x = 0; x < out->w; ++x) {
        row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 255;
        row[4 * x + 3] = 0;
      }
    }
  }
  SDL_Color white{255, 255, 255, 255};
  for (size_t i = 0; i < lay.lines.size(); ++i) {
    // A blank line draws nothing but keeps its row, since y0 comes from the index.
    if (lay.widths[i] <= 0) continue;
    SDL_Surface* ln = TTF_RenderUTF8_Blended(f, lay.lines[i].c_str(), white);
    if (!ln) continue;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(ln, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(ln);
    if (!conv) continue;
    int x0 = hAlign == 1 ? (lay.width - conv->w) / 2 : hAlign == 2 ? lay.width - conv->w : 0;
    int y0 = int(i) * lay.lineHeight;
    // Lines may overlap a little (tall glyphs, tight spacing): keep the stronger coverage.
    for (int y = 0; y < conv->h; ++y) {
      int ty = y0 + y;
      // A line's picture can be taller than lineHeight, so rows outside the output are skipped.
      if (ty < 0 || ty >= out->h) continue;
      const uint8_t* src = static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch;
      uint8_t* dst = static_cast<uint8_t*>(out->pixels) + ty * out->pitch;
      for (int x = 0; x < conv->w; ++x) {
        int tx = x0 + x;
        if (tx < 0 || tx >= out->w) continue;
        dst[4 * tx + 3] = std::max(dst[4 * tx + 3], src[4 * x + 3]);
      }
    }
    SDL_FreeSurface(conv);
  }
  return out;
}

}  // namespace engine::Font
