#pragma once
// Rendering backends (none, off-screen, window), sprites, cameras, particles, animators.
// (Module under construction: the hooks below are what the frame calls.)
#include <string>
namespace engine {
class Engine;
struct EngineConfig;
class Renderer {
 public:
  Renderer(Engine& e, const EngineConfig& cfg);
  ~Renderer();
  // Reads window events (pointer, keys, focus, quit) into the input system / engine.
  void PumpEvents();
  // Draws the world (sprites by sorting layer and order, then the UI canvases).
  void Render();
  bool SaveScreenshot(const std::string& path);
  int width() const { return width_; }
  int height() const { return height_; }
 private:
  Engine& engine_;
  int width_, height_;
};
}  // namespace engine
