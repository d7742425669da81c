#pragma once
// UI canvas in reference units (1080 x 1920, portrait), widgets and pointer events.
// (Module under construction.)
struct SDL_Renderer;
namespace engine {
class Engine;
namespace UI {
// Draws every active canvas over the world; called by the renderer each frame.
void RenderCanvases(Engine& e, SDL_Renderer* r, int widthPx, int heightPx);
// Routes this frame's pointer events to UI elements (buttons, toggles, scroll lists); called by
// the engine after input and before the Update pass. Returns true if the pointer is over UI.
bool ProcessPointer(Engine& e);
}  // namespace UI
}  // namespace engine
