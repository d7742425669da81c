/*
 * Keeps the dim image in step with the dialogs by asking DialogController on every LateUpdate, so
 * no open or close has to notify it; without a controller the dim is off.
 */
#include "shell/DialogOverlay.h"

#include "shell/CanvasHelper.h"
#include "shell/DialogController.h"
#include "shell/Widgets.h"

using namespace engine;

DialogOverlay* DialogOverlay::Create(GameObject* parent) {
  Image* img = widgets::MakeDim("DialogOverlay", parent, 0.65f);
  img->SetEnabled(false);
  auto* o = img->gameObject()->AddComponent<DialogOverlay>();
  o->image = img;
  return o;
}

void DialogOverlay::Start() {
  if (!image) image = GetComponent<Image>();
}

void DialogOverlay::LateUpdate() {
  Image* img = image.get();
  if (!img) return;
  DialogController* c = DialogController::instance;
  const bool on = c && c->IsDialogShowing();
  if (img->enabled() != on) img->SetEnabled(on);
}
