/*
 * Sets a canvas scaler's width-or-height match from the shape of the screen. Start finds the
 * scaler, and Update calls Fit each frame, so a resized window is followed without any event. Fit
 * takes the area the scaler grants and passes its aspect ratio to MatchFor, a pure function.
 */
#include "shell/CanvasHelper.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Render.h"
#include "engine/Texture.h"

using namespace engine;

float CanvasHelper::MatchFor(float a, float minAspect, float maxAspect, float minMatch, float maxMatch) {
  // With the default limits 0.5625 and 0.62 and matches 0 and 1, an aspect of 0.59125 lies halfway
  // and gives 0.02875 / 0.0575 = 0.5.
  if (a > maxAspect) return maxMatch;
  if (a < minAspect) return minMatch;
  if (maxAspect <= minAspect) return minMatch;  // a misconfigured helper: no division by zero
  return minMatch + (a - minAspect) / (maxAspect - minAspect) * (maxMatch - minMatch);
}

void CanvasHelper::Start() {
  if (!canvasScaler) canvasScaler = GetComponent<CanvasScaler>();
  // A scaler set beforehand or on this object wins; otherwise the nearest ancestor that has one is
  // used.
  if (!canvasScaler)
    for (GameObject* o = gameObject()->parentObject(); o && !canvasScaler; o = o->parentObject())
      canvasScaler = o->GetComponent<CanvasScaler>();
  if (!canvasScaler) Log::warn("CanvasHelper on", name(), "finds no canvas scaler; nothing to fit");
  if (!(minAspect < maxAspect)) Log::warn("CanvasHelper on", name(), "has minAspect >= maxAspect");
  Fit();
}

void CanvasHelper::Update() { Fit(); }

void CanvasHelper::Fit() {
  CanvasScaler* s = canvasScaler.get();
  Engine* e = Engine::currentOrNull();
  if (!s || !e) return;
  const int w = e->renderer().width(), h = e->renderer().height();
  // A window without a size is skipped and the last match stays, which also avoids dividing by a
  // zero height below.
  if (w <= 0 || h <= 0) return;
  const Rect area = s->AreaFor(float(w), float(h));
  s->matchWidthOrHeight = MatchFor(area.w / area.h, minAspect, maxAspect, minMatch, maxMatch);
}

CanvasHelper* CanvasHelper::Attach(GameObject* canvasObject) {
  if (!canvasObject) return nullptr;
  // An existing helper is returned with its settings untouched, so attaching twice adds no second
  // component.
  if (auto* h = canvasObject->GetComponent<CanvasHelper>()) return h;
  auto* h = canvasObject->AddComponent<CanvasHelper>();
  h->canvasScaler = canvasObject->GetComponent<CanvasScaler>();
  if (CanvasScaler* s = h->canvasScaler.get()) s->maxAspect = kWidestAspect;
  h->Fit();  // right away, so the first frame is laid out for this screen
  return h;
}
