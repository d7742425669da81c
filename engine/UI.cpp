#include "engine/UI.h"
namespace engine::UI {
void RenderCanvases(Engine&, SDL_Renderer*, int, int) {}
bool ProcessPointer(Engine&) { return false; }
}  // namespace engine::UI
