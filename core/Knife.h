#pragma once
// The knife: waits below the target, flies up when thrown, sticks in the wood or bounces off a
// knife already there. Also the knife templates (the default knife and the shop's skins) and the
// HUD column of knives left to throw.
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "engine/UI.h"

// A knife skin as a template: its art and throw strength. Shared by the shop (which selects one)
// and the game (which throws it).
struct KnifeTemplate {
  int artIndex = 0;            // art "knife/knife_<artIndex>"
  float speed = 28;            // upward impulse of a throw (N*s on a 1 kg body: units/s)
  std::string sprite;          // art name of the knife
  std::string icon;            // art name of its shop / offer picture

  // Builds one knife under `parent` at local zero: sprite, kinematic body, two box colliders (the
  // blade and the handle, switched on by the throw) and the tag "Knife".
  engine::GameObject* Instantiate(engine::GameObject* parent) const;

  // The default knife (art 0), thrown when no skin is chosen and used for the knives a layout
  // places.
  static std::shared_ptr<const KnifeTemplate> Default();
  // The shop's skins, index 0..19 (art 1..20).
  static constexpr int kShopCount = 20;
  static std::shared_ptr<const KnifeTemplate> Shop(int index);
};

class Knife : public engine::Component {
 public:
  float speed = 1.0f;
  bool isFire = false;    // thrown (layout knives are made thrown)
  bool isHitted = false;  // stuck or bounced: reacts to no further contact
  engine::CompRef<engine::Rigidbody2D> rb;
  std::shared_ptr<engine::AudioClip> knifeHitsfx;
  std::shared_ptr<engine::AudioClip> ThrowKnifeSfx;
  std::shared_ptr<engine::Sprite> staticSpr;  // optional: look while waiting
  std::shared_ptr<engine::Sprite> moveSpr;    // optional: look in flight
  engine::CompRef<engine::SpriteRenderer> spriteRenderer;
  engine::CompRef<engine::BoxCollider2D> colliders[2];

  void ThrowKnife();
  // Fades out over 1 s, then destroys the knife.
  void DestroyMe();
  // Switches both colliders on or off together.
  void SetCollidersEnabled(bool on);

  void OnCollisionEnter2D(const engine::Collision2D& c) override;

 protected:
  void Awake() override;
};

class KnifeCounter : public engine::Component {
 public:
  static KnifeCounter* intance;
  std::shared_ptr<engine::Sprite> activeSprite;
  std::shared_ptr<engine::Sprite> deactiveSprite;
  engine::Vec2 iconSize{32, 96};  // canvas units of one icon
  float iconSpacing = 50;         // canvas units between icons, bottom to top
  float iconTilt = -40;           // degrees; the icons lean like knives in a block
  std::vector<engine::CompRef<engine::Image>> iconList;

  void setUpCounterAmount(int totalKnife);
  void setHitedKnife(int val);

 protected:
  void Awake() override;
  void OnDestroy() override;
};
