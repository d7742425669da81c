#pragma once
// The UI: canvases in reference units (1080 x 1920, portrait) with images, texts, buttons,
// toggles, scroll lists and raw images, and the pointer's routing to them.
//
// Pointer routing: every frame, right after input, the topmost active raycast target under the
// pointer (canvases by sortingOrder, elements in hierarchy order, later on top) receives the
// pointer; a press and a release on the same button is a click. Game code asks
// UI::IsPointerOverUI() so a tap on a button does not also act on the game behind it.
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/UICanvas.h"
#include "engine/UIControls.h"
#include "engine/UIEvent.h"
#include "engine/UIGraphics.h"

struct SDL_Renderer;
namespace engine {
class Engine;
class GameObject;
namespace UI {
// Draws every active canvas over the world; called by the renderer each frame.
void RenderCanvases(Engine& e, SDL_Renderer* r, int widthPx, int heightPx);
// Routes this frame's pointer events to UI elements (buttons, toggles, scroll lists); called by
// the engine after input and before the Update pass. Returns true if the pointer went to UI this
// frame (pressed, held or released over UI, or held after a press that started on UI).
bool ProcessPointer(Engine& e);
// True while the pointer is over a raycast target of an active canvas.
bool IsPointerOverUI();

// The main canvas: the lowest-ordered active screen-space root canvas (the one most scenes have).
Canvas* MainCanvas();
// Its size in canvas units (with no canvas: the screen measured with the reference scaler).
Vec2 CanvasSize();
// Screen pixels (origin bottom-left) <-> canvas units of the main canvas.
Vec2 ScreenToCanvas(Vec2 screenPx);
Vec2 CanvasToScreen(Vec2 canvas);

// The topmost active UI object with this name (the one a player would see), or null.
GameObject* FindActiveByName(const std::string& name);
// Centre of a UI object's rectangle in screen pixels (origin bottom-left); false if not on UI.
bool ScreenCenterOf(const GameObject* obj, Vec2* screen);

// One element of the UI as the canvas pass draws it, for layout checks and tools. Listed in
// drawing order (later lies on top); only active objects under active, drawn canvases.
struct DrawnElement {
  GameObject* object = nullptr;
  Rect screenRect;            // axis-aligned box, screen pixels, origin bottom-left
  float pixelsPerUnit = 1;    // screen pixels per local unit (canvas scale times object scales)
  float alpha = 1;            // product of the canvas groups above (not the graphic's own colour)
  bool interactable = true;   // the groups above let controls be used
  bool blocksRaycasts = true;
  bool clipped = false;       // inside a RectMask2D: only `clip` of it is drawn
  Rect clip;
  Canvas* canvas = nullptr;   // the canvas it is drawn with
};
std::vector<DrawnElement> DrawnElements();

// What a player can click now: every active, interactable button or toggle that is the topmost
// thing under its own centre. `canvasPos` is that centre in canvas units of the main canvas (the
// units of "tap X Y" in input scripts).
struct Clickable {
  std::string name;
  Vec2 canvasPos;
};
std::vector<Clickable> Clickables();

// Builders for scenes made in code (what an editor would have made).
// A screen-space canvas with a 1080 x 1920 scaler.
GameObject* CreateCanvas(const std::string& name, int sortingOrder = 0, float matchWidthOrHeight = 0);
// An element under `parent` with a RectTransform anchored at `anchor` of the parent.
GameObject* CreateElement(const std::string& name, GameObject* parent, Vec2 size, Vec2 offset = {0, 0},
                          Vec2 anchor = {0.5f, 0.5f});
// A button: an Image (solid colour unless a sprite is set later) plus Button, with a child Text.
GameObject* CreateButton(const std::string& name, GameObject* parent, Vec2 size, Vec2 offset,
                         const std::string& label, Color color = Color::White());
}  // namespace UI
}  // namespace engine
