#pragma once
// The renderer: owns the pixel backend (none, off-screen surface, or a window), turns window
// events into input, and draws each frame: the world through the main camera (sprites and
// particles by sorting layer, order and creation), then the UI canvases on top.
//
// Backends:
//   None       no SDL video at all; nothing is drawn (art still loads, cameras still convert).
//   Offscreen  SDL's software renderer on an RGBA surface of the configured size; no video driver
//              is needed; screenshots are the surface itself.
//   Window     a resizable portrait window with SDL's accelerated renderer (software where there
//              is none); a window that cannot be opened logs and falls back to Offscreen.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class Engine;
struct EngineConfig;
enum class Backend;
class Camera;
class Renderer;

// What a world-space drawable needs to place itself on the target.
struct RenderContext {
  SDL_Renderer* sdl = nullptr;
  int width = 0, height = 0;  // target pixels
  float pixelsPerUnit = 1;    // target pixels per world unit
  Vec2 cameraPos;
  float cameraRot = 0;  // degrees

  // World point -> target pixel, SDL style (origin top-left, y down).
  Vec2 ToPixel(Vec2 world) const {
    Vec2 d = (world - cameraPos).Rotated(-cameraRot) * pixelsPerUnit;
    return {width * 0.5f + d.x, height * 0.5f - d.y};
  }
  // World angle (counter-clockwise degrees) -> SDL's clockwise screen angle.
  float ToScreenAngle(float worldDeg) const { return cameraRot - worldDeg; }
  // True when a disc of radiusPx around the target pixel p lies wholly off the target.
  bool Culled(Vec2 p, float radiusPx) const {
    return p.x + radiusPx < 0 || p.y + radiusPx < 0 || p.x - radiusPx > width || p.y - radiusPx > height;
  }
};

// Something the world pass draws (sprite renderers, particle systems). It registers itself with
// the running engine's renderer when made and leaves when destroyed.
class Drawable {
 public:
  Drawable();
  virtual ~Drawable();
  Drawable(const Drawable&) = delete;
  Drawable& operator=(const Drawable&) = delete;

  // Asked every frame: active, enabled and with something to show.
  virtual bool WantsDraw() const = 0;
  virtual int DrawLayer() const = 0;        // sorting layer index
  virtual int DrawOrder() const = 0;        // order within the layer
  virtual uint64_t DrawSequence() const = 0;  // creation order, the last tie-break
  // Draws (or skips, if off the target). Returns the number of quads drawn.
  virtual int Draw(const RenderContext& ctx) = 0;

 private:
  friend class Renderer;
  Renderer* renderer_ = nullptr;
  size_t slot_ = 0;
};

class Renderer {
 public:
  Renderer(Engine& e, const EngineConfig& cfg);
  ~Renderer();
  Renderer(const Renderer&) = delete;

  // Reads window events (pointer, touch, keys, focus, quit) into the input system / engine.
  void PumpEvents();
  // Draws the world (sprites by sorting layer and order, then the UI canvases) and presents it.
  void Render();
  // Draws the current scene and writes it as a PNG. False (and a log line) without pixels.
  bool SaveScreenshot(const std::string& path);
  // Resizes the target to w x h pixels: a window as if the player dragged its edge (the layout
  // follows from the next frame), an off-screen surface at once (it starts blank). False and a
  // log line for a size below 1 or a surface that cannot be made (the old one stays).
  bool Resize(int w, int h);
  // Target size in pixels (a resized window reports its new size).
  int width() const { return width_; }
  int height() const { return height_; }

  // The backend in use (a window that failed to open runs Offscreen).
  Backend backend() const { return backend_; }
  SDL_Renderer* sdlRenderer() const { return sdl_; }
  SDL_Window* window() const { return window_; }
  // SDL's name of the renderer in use ("opengl", "software", ...), or "none".
  std::string rendererName() const;

  // Draws the frame into the target without presenting it.
  void DrawFrame();

  // A freeze of the picture: this frame is drawn, the next `frames` are not, so the moment on
  // screen stays (a hit-stop). Only the picture stops; the game runs on as ever, and a
  // screenshot still draws the scene as it is.
  void HoldFrames(int frames);
  bool holding() const;

  // What the last frame drew, for the debug overlay and benchmarks.
  struct Stats {
    int drawables = 0;  // candidates this frame
    int quads = 0;      // quads drawn
    // Screens' worth of pixels drawn: the clear, then every picture's area on the target.
    double screens = 0;
  };
  const Stats& lastStats() const { return stats_; }

  // Registries (used by Drawable and Camera).
  void AddDrawable(Drawable* d);
  void RemoveDrawable(Drawable* d);
  void AddCamera(Camera* c);
  void RemoveCamera(Camera* c);
  // The first active camera tagged "MainCamera", else the first active camera, else null.
  Camera* mainCamera() const;

 private:
  void OpenWindow(const EngineConfig& cfg);
  void OpenOffscreen();
  void CloseAll();
  void RefreshSize();
  void HandleEvent(const void* sdlEvent);

  struct SortItem {
    int layer, order;
    uint64_t seq;
    Drawable* d;
  };

  Engine& engine_;
  Backend backend_;
  int width_, height_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  SDL_Surface* target_ = nullptr;  // off-screen pixels
  bool videoInited_ = false;
  bool minimized_ = false;
  int64_t touchFinger_ = -1;  // the finger that acts as the pointer, -1 when none is down
  std::vector<Drawable*> drawables_;
  std::vector<Camera*> cameras_;
  std::vector<SortItem> sortList_;
  Stats stats_;
  int64_t holdFrom_ = 0, holdUntil_ = 0;  // frames in [from, until) are not drawn
};

}  // namespace engine
