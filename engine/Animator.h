#pragma once
// Named animations with states and transitions.
//
// An AnimatorController (shareable between copies of an object) lists states, each playing one
// clip, and transitions between them that fire on parameters: triggers (consumed when a
// transition uses them), bools and ints, and/or when the clip reaches an exit time. An Animator
// runs one controller on its object: it advances the current state's clip in LateUpdate, so
// triggers set during this frame's Update take effect in this frame, and writes the animated
// values (local position, rotation, scale, alpha, active flag, sprite frames) of its object or of
// children named by path. A disabled animator holds its pose.
//
//   auto ctl = std::make_shared<AnimatorController>();
//   AnimationClip in{"BannerIn", 0.4f};
//   in.Curve(AnimProperty::ScaleX, {{0, 0}, {0.4f, 1}}).Curve(AnimProperty::ScaleY, {{0, 0}, {0.4f, 1}});
//   ctl->AddState("Hidden", AnimationClip{"Hidden", 0.1f});
//   ctl->AddState("In", in);
//   ctl->AddTransition("Hidden", "In").Trigger("show");
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Texture.h"

namespace engine {

enum class AnimProperty { PositionX, PositionY, Rotation, ScaleX, ScaleY, Alpha, Active };

// A value over time; keys ascending by time, linear in between, held flat outside.
struct AnimCurveTrack {
  struct Key {
    float time, value;
  };
  std::string path;  // "" = the animator's object, else a descendant ("a/b")
  AnimProperty property = AnimProperty::PositionX;
  std::vector<Key> keys;
  float Evaluate(float t) const;
};

// Sprite frames: each key's sprite shows from its time until the next key.
struct AnimSpriteTrack {
  struct Key {
    float time;
    std::shared_ptr<Sprite> sprite;
  };
  std::string path;
  std::vector<Key> keys;
};

class Animator;

struct AnimationClip {
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  std::vector<AnimCurveTrack> curves;
  std::vector<AnimSpriteTrack> sprites;
  // Called when playback passes `time` (each pass of a looping clip).
  struct Event {
    float time;
    std::function<void(Animator&)> fn;
  };
  std::vector<Event> events;

  AnimationClip() = default;
  AnimationClip(std::string n, float len, bool looping = false) : name(std::move(n)), length(len), loop(looping) {}
  AnimationClip& Curve(AnimProperty p, std::vector<AnimCurveTrack::Key> keys, std::string path = {});
  // Evenly spaced frames over the clip's length.
  AnimationClip& Frames(const std::vector<std::shared_ptr<Sprite>>& frames, std::string path = {});
  AnimationClip& AddEvent(float time, std::function<void(Animator&)> fn);
};

enum class ConditionMode { Trigger, IfTrue, IfFalse, Equals, NotEqual, Greater, Less };

struct AnimatorCondition {
  ConditionMode mode = ConditionMode::Trigger;
  std::string parameter;
  int threshold = 0;
};

struct AnimatorTransition {
  std::string from;  // "" = from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  bool hasExitTime = false;
  float exitTime = 1;  // normalised time of the current state at which the transition may fire

  AnimatorTransition& Trigger(std::string name) {
    conditions.push_back({ConditionMode::Trigger, std::move(name), 0});
    return *this;
  }
  AnimatorTransition& If(std::string boolName, bool value = true) {
    conditions.push_back({value ? ConditionMode::IfTrue : ConditionMode::IfFalse, std::move(boolName), 0});
    return *this;
  }
  AnimatorTransition& When(std::string intName, ConditionMode mode, int threshold) {
    conditions.push_back({mode, std::move(intName), threshold});
    return *this;
  }
  AnimatorTransition& ExitTime(float normalized = 1) {
    hasExitTime = true;
    exitTime = normalized;
    return *this;
  }
};

struct AnimatorState {
  std::string name;
  AnimationClip clip;
  float speed = 1;
};

struct AnimatorController {
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::string defaultState;  // empty = the first state

  AnimatorState& AddState(std::string name, AnimationClip clip);
  // `from` "" (or "Any") makes a transition from every state but the target itself.
  AnimatorTransition& AddTransition(std::string from, std::string to);
  const AnimatorState* Find(const std::string& name) const;
  int IndexOf(const std::string& name) const;
};

class Animator : public Component {
 public:
  Animator() = default;
  explicit Animator(std::shared_ptr<AnimatorController> c) : controller(std::move(c)) {}

  std::shared_ptr<AnimatorController> controller;
  float speed = 1;
  bool updateUnscaled = false;  // runs on real time (menus shown while the game is paused)
  // Called with the state's name when its clip reaches its end (each pass of a looping clip).
  std::function<void(const std::string& state)> onStateEnd;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool v);
  bool GetBool(const std::string& name) const;
  void SetInteger(const std::string& name, int v);
  int GetInteger(const std::string& name) const;

  // Jumps to a state at a normalised time (0 = its start) and applies its pose at once. An unknown
  // state is logged and ignored.
  void Play(const std::string& state, float normalizedTime = 0);
  // Back to the default state at its start, every parameter cleared.
  void Rebind();
  // The current state's name ("" without a controller).
  const std::string& GetCurrentState() const;
  bool IsInState(const std::string& name) const { return GetCurrentState() == name; }
  // Time in the current state divided by its clip length (counts up past 1; whole part = passes).
  float normalizedTime() const;
  float currentLength() const;
  // Advances by dt seconds, takes at most one transition, applies the pose (LateUpdate calls it).
  void Advance(float dt);

  // Copies share the controller; onStateEnd is not copied (it names the original's owner).
  std::unique_ptr<Component> Clone() const override;

 protected:
  void LateUpdate() override;

 private:
  struct Param {
    std::string name;
    int value;  // bools and triggers are 0/1
    bool trigger;
  };
  Param* FindParam(const std::string& name);
  const Param* FindParam(const std::string& name) const;
  bool EnsureStarted();
  void Enter(int state, float normalizedTime);
  bool TryTransition();
  void ApplyPose();
  void FireEvents(float fromTime, float toTime);
  GameObject* Resolve(const std::string& path) const;

  std::vector<Param> params_;
  int current_ = -1;
  float time_ = 0;  // seconds in the current state
  std::vector<ObjRef> curveTargets_;   // per curve of the current clip
  std::vector<ObjRef> spriteTargets_;  // per sprite track of the current clip
  std::vector<int> spriteKeyShown_;    // per sprite track: the key last applied, -1 none
  const AnimatorController* startedWith_ = nullptr;
};

}  // namespace engine
