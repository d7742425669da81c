#pragma once
// Tweens: animations of a value over time, filed under the object they animate, so that killing
// every tween of an object is one call and a destroyed object's tweens end with it.
//
//   Tweens::Move(obj, {0, 2}, 0.3f).SetEase(Ease::OutQuad).OnComplete([]{ ... });
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

enum class Ease {
  Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
  InSine, OutSine, InOutSine, InBack, OutBack, InOutBack, InBounce, OutBounce, InOutBounce,
  OutElastic,
};
// Reshapes normalised time t in 0..1.
float Evaluate(Ease e, float t);
// Looks up an easing by name ("linear", "outBounce", "OutBounce", "ease-out-bounce", ...).
bool EaseFromName(const std::string& name, Ease* out);

// A 0..1 curve given as samples (time, value), linearly interpolated; times ascending.
struct AnimationCurve {
  struct Key { float time, value; };
  std::vector<Key> keys;
  float Evaluate(float t) const;
  bool empty() const { return keys.empty(); }
  static AnimationCurve Linear() { return AnimationCurve{{{0, 0}, {1, 1}}}; }
};

enum class LoopType { Restart, Yoyo };

struct TweenData;

// Fluent handle of one tween; every setter is safe on a tween that already ended.
class Tween {
 public:
  Tween() = default;
  explicit Tween(uint64_t id) : id_(id) {}
  Tween& SetEase(Ease e);
  Tween& SetEase(AnimationCurve curve);
  // loops: total number of plays; -1 = forever. Yoyo plays back and forth.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetDelay(float seconds);
  Tween& SetUpdate(bool ignoreTimeScale);
  Tween& OnComplete(std::function<void()> fn);
  Tween& OnUpdate(std::function<void()> fn);
  // Relative: the end value is start + given value.
  Tween& SetRelative(bool relative = true);
  void Kill(bool complete = false);
  bool IsActive() const;
  uint64_t id() const { return id_; }

 private:
  uint64_t id_ = 0;
};

namespace Tweens {
Tween Move(GameObject* obj, Vec2 to, float duration);
Tween MoveLocal(GameObject* obj, Vec2 to, float duration);
Tween MoveX(GameObject* obj, float to, float duration);
Tween MoveY(GameObject* obj, float to, float duration);
Tween LocalMoveY(GameObject* obj, float to, float duration);
// Local rotation about z, degrees (no wrapping: 0 -> 720 turns twice).
Tween Rotate(GameObject* obj, float toDeg, float duration);
Tween Scale(GameObject* obj, Vec2 to, float duration);
Tween Scale(GameObject* obj, float to, float duration);
// Alpha of every fadable component on the object (sprites, images, texts).
Tween Fade(GameObject* obj, float toAlpha, float duration);
// A plain value, owned by `owner` (ends with it).
Tween Value(GameObject* owner, float from, float to, float duration, std::function<void(float)> set);
// Shakes the local position around its start by up to `strength` units.
Tween ShakePosition(GameObject* obj, float duration, float strength);
// Pops the scale up to `punch` times and back.
Tween PunchScale(GameObject* obj, float punch, float duration);
// Kills every tween of the object (optionally jumping them to their end).
int Kill(GameObject* obj, bool complete = false);
int Kill(ObjRef obj, bool complete = false);
int ActiveCount();
}  // namespace Tweens

// Anything whose alpha a fade tween can drive.
class Fadable {
 public:
  virtual ~Fadable() = default;
  virtual float GetAlpha() const = 0;
  virtual void SetAlpha(float a) = 0;
};

class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  Tween Add(ObjRef owner, float duration, std::function<void(float)> apply,
            std::function<void()> captureStart = {});
  void Tick(float dt, float unscaledDt);
  int KillOwner(ObjRef owner, bool complete);
  int count() const;
  TweenData* Find(uint64_t id);

 private:
  std::vector<std::unique_ptr<TweenData>> tweens_;
  uint64_t nextId_ = 1;
  bool ticking_ = false;
  std::vector<std::unique_ptr<TweenData>> pending_;
};

}  // namespace engine
