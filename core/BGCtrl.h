#pragma once
// Switches a background between its normal and its boss picture.
#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/UI.h"

class BGCtrl : public engine::Component {
 public:
  engine::CompRef<engine::Image> bgImage;                // a UI background, or
  engine::CompRef<engine::SpriteRenderer> bgRenderer;    // a world background
  std::vector<std::shared_ptr<engine::Sprite>> bgSpr;    // 0 normal, 1 boss

  void SwitchBG(bool isBoss);
};
