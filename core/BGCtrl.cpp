/*
 * Swaps the picture on each assigned background; a too-short list changes nothing.
 */
#include "core/BGCtrl.h"

void BGCtrl::SwitchBG(bool isBoss) {
  size_t i = isBoss ? 1 : 0;
  if (i >= bgSpr.size()) return;
  if (engine::Image* img = bgImage.get()) img->sprite = bgSpr[i];
  if (engine::SpriteRenderer* sr = bgRenderer.get()) sr->sprite = bgSpr[i];
}
