#pragma once
// Inside the UI module: layout frames, the drawing context and the per-engine event system.
// Game code uses engine/UI.h instead.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "engine/UIEvent.h"
#include "engine/UI.h"

struct SDL_Renderer;

namespace engine {
class Engine;
class Canvas;
class Graphic;
class PointerHandler;
class RectTransform;

namespace UI {

// 2D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 operator()(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Vec2 Linear(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  Affine operator*(const Affine& o) const {  // this after o
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  float Det() const { return a * d - b * c; }
  bool Invert(Affine* out) const;
  static Affine Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
  static Affine Rotate(float deg);
};

// Where an element is: its rectangle in local units (relative to its pivot) and the map from
// local units to screen pixels (origin bottom-left, y up).
struct Frame {
  Rect rect;
  Affine toScreen;
  float pixelsPerUnit = 1;  // screen pixels per local unit of the canvas (text resolution)
  Canvas* canvas = nullptr;
};

// The axis-aligned screen box of a local rectangle.
Rect ScreenBounds(const Frame& f, const Rect& local);
// Local rect of a child RectTransform (or a stretch-filling plain object) inside `parent`.
Frame ChildFrame(const Frame& parent, const GameObject* child);
Frame ChildFrame(const Frame& parent, const GameObject* child, const RectTransform* rt);
// Frame of a drawn-on-its-own canvas's root object.
bool CanvasRootFrame(Canvas* c, Frame* out);
// Frame of any object under a canvas; false when it is on none.
bool FrameOf(const GameObject* obj, Frame* out);
// The canvas an object is drawn with (its nearest ancestor canvas that draws on its own).
Canvas* CanvasOf(const GameObject* obj);

// Path of `target` below `root` ("a/b"), empty for root itself; false if it is not below it.
bool RelativePath(const GameObject* root, const GameObject* target, std::string* path);
// The descendant at `path` (empty = root itself), or null.
GameObject* FindByPath(GameObject* root, const std::string& path);
// A component reference copied from a template: the matching component of the copy, found by
// the template target's path below the template; `path` is cleared once resolved (or hopeless).
template <class T>
void ResolveCopied(GameObject* self, std::string& path, CompRef<T>& ref) {
  if (path.empty() || !self) return;
  std::string p = path == "." ? std::string() : path;
  if (GameObject* g = FindByPath(self, p))
    if (T* t = g->GetComponent<T>()) {
      ref = CompRef<T>(t);
      path.clear();
    }
}
// What a copy of `self` should remember about a reference: "." for a target on self, its path
// for one below self, nothing (keep the reference itself) for a target elsewhere.
template <class T>
std::string CopyPathOf(const GameObject* self, const CompRef<T>& ref) {
  T* t = ref.get();
  if (!t || !self) return {};
  std::string p;
  if (!RelativePath(self, t->gameObject(), &p)) return {};
  return p.empty() ? "." : p;
}

struct DrawContext {
  SDL_Renderer* sdl = nullptr;
  int width = 0, height = 0;  // target pixels
  bool clipping = false;
  Rect clip;  // screen pixels, origin bottom-left (when clipping)
};

// Draws a textured quad: `local` rectangle of the frame, `srcPx` region of the texture (origin
// bottom-left; w or h <= 0 = whole texture).
void DrawQuad(const DrawContext& ctx, const Frame& f, const Rect& local, Texture& tex, const Rect& srcPx,
              Color tint);
// A solid quad (a white pixel tinted).
void DrawSolid(const DrawContext& ctx, const Frame& f, const Rect& local, Color tint);
// A textured triangle fan given in local units with matching texture coordinates (0..1, origin
// bottom-left); used by radial fills.
void DrawFan(const DrawContext& ctx, const Frame& f, const std::vector<Vec2>& localPts,
             const std::vector<Vec2>& uvs, Texture* tex, Color tint);

// Pointer routing and the registry of canvases, one per engine (owned by its InputSystem).
class EventSystem {
 public:
  explicit EventSystem(Engine& e);
  ~EventSystem();
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  // Drawn-on-their-own canvases that are active, in drawing order.
  std::vector<Canvas*> DrawOrder();

  bool Process();
  bool IsPointerOverUI();
  // Topmost raycast-target graphic under a screen point, or null.
  Graphic* Raycast(Vec2 screen);
  GameObject* FindActiveByName(const std::string& name);
  std::vector<DrawnElement> Elements();
  void Render(SDL_Renderer* r, int w, int h);

  float dragThreshold = 20;  // canvas units of the main canvas before a press becomes a drag

 private:
  struct Hit {
    Graphic* g = nullptr;
  };
  // Visits every element of the drawn canvases in drawing order.
  struct Visit;
  PointerHandler* HandlerFor(GameObject* from, unsigned kind, GameObject** owner);
  void UpdateHover(GameObject* hovered, PointerEventData& data);

  Engine& engine_;
  std::vector<Canvas*> canvases_;
  uint64_t overFrame_ = UINT64_MAX;
  bool overUI_ = false;
  // The press being tracked.
  ObjRef pressObj_, dragObj_, lastHit_;
  bool eligibleForClick_ = false;
  bool dragging_ = false;
  bool pressOnUI_ = false;
  std::vector<ObjRef> hoverChain_;
  PointerEventData data_;
};

}  // namespace UI
}  // namespace engine
