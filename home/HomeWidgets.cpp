/*
 * Builds round and icon-only buttons, lays children out in a grid and spins decorations. The
 * button builders only assemble objects and leave the click listeners to the caller, while
 * GridLayout and Spinner do their work again every frame.
 */
#include "home/HomeWidgets.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Texture.h"
#include "shell/CanvasHelper.h"

using namespace engine;

namespace homeui {

Button* MakeIconButton(const std::string& name, GameObject* parent, const std::string& sprite, Vec2 size, Vec2 offset,
                       Vec2 anchor) {
  GameObject* g = UI::CreateElement(name, parent, size, offset, anchor);
  auto* img = g->AddComponent<Image>(Assets::LoadSprite(sprite));
  img->preserveAspect = true;
  return g->AddComponent<Button>();
}

Button* MakeMenuButton(const std::string& name, GameObject* parent, const std::string& icon,
                       const std::string& caption, Vec2 offset, Vec2 anchor, Color disc, float size) {
  GameObject* g = UI::CreateElement(name, parent, {size, size}, offset, anchor);
  auto* hit = g->AddComponent<Image>();
  hit->color = Color::Clear();  // the tap area; the drawing is in the children
  auto* b = g->AddComponent<Button>();
  // A darker copy of the disc under it gives the same glossy lip as the pill buttons.
  Image* rim = shellui::MakeImage("rim", g, "ui/circle", {size, size}, {0, -9});
  rim->color = Color{disc.r * 0.5f, disc.g * 0.5f, disc.b * 0.5f, 1};
  Image* face = shellui::MakeImage("disc", g, "ui/circle", {size, size});
  face->color = disc;
  Image* shine = shellui::MakeImage("shine", g, "ui/circle", {size * 0.74f, size * 0.38f}, {0, size * 0.24f});
  shine->color = Color{1, 1, 1, 0.16f};
  if (!icon.empty()) {
    Image* ic = shellui::MakeImage("icon", g, icon, {size * 0.64f, size * 0.64f}, {0, 2});
    ic->preserveAspect = true;
  }
  // The clear hit image has nothing to show, so the visible disc serves as the button's graphic.
  b->targetGraphic = face;
  if (!caption.empty())
    shellui::MakeText("caption", g, caption, std::max(34, int(size * 0.24f)), {size * 1.9f, 50}, {0, -size * 0.5f - 34});
  return b;
}

void GridLayout::Apply() {
  auto* rt = GetComponent<RectTransform>();
  if (!rt || columns < 1) return;
  Vec2 size = rt->size();
  int i = 0;
  for (const ObjRef& r : transform().children()) {
    GameObject* c = r.get();
    // Hidden children are passed over without using up an index, so the cells after them close the
    // gap.
    if (!c || !c->activeSelf()) continue;
    auto* crt = c->GetComponent<RectTransform>();
    if (!crt) continue;
    int col = i % columns, row = i / columns;
    crt->anchorMin = crt->anchorMax = {0.5f, 0.5f};
    crt->sizeDelta = cellSize;
    // Offsets run from the parent's centre to each cell's centre. Width 906, cell 170 and spacing
    // 14 put five columns at -368, -184, 0, 184 and 368.
    crt->anchoredPosition = {-size.x / 2 + cellSize.x / 2 + float(col) * (cellSize.x + spacing.x),
                             size.y / 2 - cellSize.y / 2 - float(row) * (cellSize.y + spacing.y)};
    ++i;
  }
}

void Spinner::Update() {
  Engine* e = Engine::currentOrNull();
  if (!e) return;
  // Scaling by the frame's duration keeps the speed the same at any frame rate.
  transform().Rotate(degreesPerSecond * float(e->time().deltaTime()));
}

}  // namespace homeui
