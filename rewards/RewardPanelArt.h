#pragma once
// Shared look of the reward panels: the title ribbon, the turning light rays and soft glows behind
// prizes (drawn here, once per run, as they are plain shapes), and the pop animations.
#include <memory>
#include <string>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/UI.h"

namespace rewardart {
// A title on an orange ribbon.
engine::GameObject* MakeRibbon(engine::GameObject* parent, const std::string& title, engine::Vec2 offset,
                               float width = 680);
// Light rays that turn slowly (a looping animator on the image).
engine::Image* MakeRays(engine::GameObject* parent, const std::string& name, engine::Vec2 size, engine::Vec2 offset,
                        engine::Color tint);
// A soft round glow.
engine::Image* MakeGlow(engine::GameObject* parent, const std::string& name, engine::Vec2 size, engine::Vec2 offset,
                        engine::Color tint);
std::shared_ptr<engine::Sprite> RaysSprite();
std::shared_ptr<engine::Sprite> GlowSprite();
// A desaturated, darker copy of a sprite (claimed rewards).
std::shared_ptr<engine::Sprite> GreySprite(const std::shared_ptr<engine::Sprite>& s);

// "ItemScale": the prize pops in and settles. "PageScale": a page pops open.
std::shared_ptr<engine::AnimatorController> ItemScaleController();
std::shared_ptr<engine::AnimatorController> PageScaleController();
// A gentle endless bob (hints), a slow endless turn (rays) and a pulse (rings).
std::shared_ptr<engine::AnimatorController> BobController(float height);
std::shared_ptr<engine::AnimatorController> SpinController(float secondsPerTurn);
std::shared_ptr<engine::AnimatorController> PulseController();
// A reward cell's wiggle while it can be claimed.
std::shared_ptr<engine::AnimatorController> WiggleController();
}  // namespace rewardart
