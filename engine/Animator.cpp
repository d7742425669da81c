/*
 * Plays a controller's clips on a game object and switches states on parameters. Advance drives a
 * step: it makes sure a state is entered, moves the clock, fires the events passed, writes the
 * pose, then looks for a transition. Enter is the common way into a state: it resolves the clip's
 * paths once into target lists that run parallel to its tracks, and ApplyPose relies on that
 * pairing. The current state is an index into the controller's list, so reordering states while an
 * animator runs changes what it plays.
 */
#include "engine/Animator.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace engine {

namespace {
// Fixed steps add up to a clip's end with float error (12 x 1/60 may fall a hair short of 0.2), so
// reaching an end, an event or an exit time allows this much slack, in seconds or normalised time.
constexpr float kSlack = 1e-5f;
}  // namespace

// ---------------------------------------------------------------- clips

float AnimCurveTrack::Evaluate(float t) const {
  // The search needs keys in ascending time. The test below is strict, so when two later keys
  // share a time the last one wins from that moment, which makes a hard step: keys (0,0), (1,5),
  // (1,9) climb towards 5 and read 9 at t = 1.
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    const Key& b = keys[i];
    if (t < b.time) {
      const Key& a = keys[i - 1];
      float span = b.time - a.time;
      // Keys (0,0) and (0.4,1) at t = 0.1 give 0 + 1 * 0.1 / 0.4 = 0.25. The span test keeps the
      // division away from zero.
      return span > 0 ? a.value + (b.value - a.value) * (t - a.time) / span : b.value;
    }
  }
  return keys.back().value;
}

AnimationClip& AnimationClip::Curve(AnimProperty p, std::vector<AnimCurveTrack::Key> keys, std::string path) {
  curves.push_back(AnimCurveTrack{std::move(path), p, std::move(keys)});
  return *this;
}

// Key times are worked out from the length the clip has now, so set the length first. Four frames
// over 0.4 s start at 0, 0.1, 0.2 and 0.3, and the last also holds for a full step. An empty list
// adds a track without keys, which ApplyPose passes over.
AnimationClip& AnimationClip::Frames(const std::vector<std::shared_ptr<Sprite>>& frames, std::string path) {
  AnimSpriteTrack track{std::move(path), {}};
  float step = frames.empty() ? 0 : length / float(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) track.keys.push_back({step * float(i), frames[i]});
  sprites.push_back(std::move(track));
  return *this;
}

AnimationClip& AnimationClip::AddEvent(float time, std::function<void(Animator&)> fn) {
  events.push_back({time, std::move(fn)});
  return *this;
}

// ---------------------------------------------------------------- controller

AnimatorState& AnimatorController::AddState(std::string name, AnimationClip clip) {
  // Must come before the name is moved into the state below. The clip's name appears in the
  // warnings that Enter logs.
  if (clip.name.empty()) clip.name = name;
  states.push_back(AnimatorState{std::move(name), std::move(clip), 1});
  // The reference points into the vector, so it holds only until another state is added. Finish
  // setting up one state before adding the next.
  return states.back();
}

AnimatorTransition& AnimatorController::AddTransition(std::string from, std::string to) {
  // An empty source is the stored form of "any state", and TryTransition tests for that alone, so
  // a state really named "Any" cannot be a source here.
  if (from == "Any") from.clear();
  AnimatorTransition t;
  t.from = std::move(from);
  t.to = std::move(to);
  transitions.push_back(std::move(t));
  // Meant for chaining conditions straight away; adding another transition may move the vector's
  // storage and leave this reference dangling.
  return transitions.back();
}

int AnimatorController::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return int(i);
  return -1;
}

const AnimatorState* AnimatorController::Find(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &states[size_t(i)];
}

// ---------------------------------------------------------------- parameters

Animator::Param* Animator::FindParam(const std::string& name) {
  for (Param& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}
const Animator::Param* Animator::FindParam(const std::string& name) const {
  for (const Param& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

// Creates the parameter on first use, so no declaration is needed. The flag matters as well as the
// value: a Trigger condition does not accept a parameter that was only ever set as a bool or int.
void Animator::SetTrigger(const std::string& name) {
  if (Param* p = FindParam(name)) {
    p->value = 1;
    p->trigger = true;
  } else {
    params_.push_back({name, 1, true});
  }
}

void Animator::ResetTrigger(const std::string& name) {
  // Lowers the value but keeps the entry and its trigger flag; an unknown name is ignored and
  // creates nothing.
  if (Param* p = FindParam(name)) p->value = 0;
}

// Bools and ints share one store and one namespace, so SetBool("x", true) reads back as 1 through
// GetInteger("x").
void Animator::SetBool(const std::string& name, bool v) { SetInteger(name, v ? 1 : 0); }
bool Animator::GetBool(const std::string& name) const { return GetInteger(name) != 0; }

void Animator::SetInteger(const std::string& name, int v) {
  if (Param* p = FindParam(name)) p->value = v;
  else params_.push_back({name, v, false});
}

// A parameter never set reads as 0, the same default that TryTransition uses for its conditions.
int Animator::GetInteger(const std::string& name) const {
  const Param* p = FindParam(name);
  return p ? p->value : 0;
}

// ---------------------------------------------------------------- playback

const std::string& Animator::GetCurrentState() const {
  // A static empty string gives the returned reference something that outlives the call.
  static const std::string none;
  if (!controller || controller->states.empty()) return none;
  if (controller.get() == startedWith_ && current_ >= 0 && current_ < int(controller->states.size()))
    return controller->states[size_t(current_)].name;
  // Not started yet, or the controller was swapped: report the state EnsureStarted would enter,
  // without entering it, since this method is const. A default name that does not exist falls back
  // to index 0 in both places.
  int d = controller->defaultState.empty() ? 0 : controller->IndexOf(controller->defaultState);
  return controller->states[size_t(d < 0 ? 0 : d)].name;
}

float Animator::currentLength() const {
  if (!controller || current_ < 0 || current_ >= int(controller->states.size())) return 0;
  return controller->states[size_t(current_)].clip.length;
}

float Animator::normalizedTime() const {
  float len = currentLength();
  if (current_ < 0) return 0;
  // A clip without length counts as finished, so an exit time of 1 or less is met at once and
  // nothing divides by zero.
  return len > 0 ? time_ / len : 1.f;
}

// Returns true only when current_ is a valid index, which Advance depends on. Comparing controller
// addresses catches a controller assigned while running: the new one begins in its default state,
// but parameters already set are kept, unlike in Rebind.
bool Animator::EnsureStarted() {
  if (!controller || controller->states.empty()) return false;
  if (controller.get() != startedWith_ || current_ < 0 || current_ >= int(controller->states.size())) {
    startedWith_ = controller.get();
    int d = 0;
    if (!controller->defaultState.empty()) {
      d = controller->IndexOf(controller->defaultState);
      if (d < 0) {
        Log::warn("animator on", name(), ": default state", controller->defaultState, "does not exist");
        d = 0;
      }
    }
    Enter(d, 0);
  }
  return true;
}

GameObject* Animator::Resolve(const std::string& path) const {
  if (path.empty()) return gameObject();
  Transform* t = transform().Find(path);
  if (!t) return nullptr;
  return t->gameObject();
}

// The caller must have checked the controller and the index. Parameters are left alone, and
// entering the state already running restarts it.
void Animator::Enter(int state, float normalizedTime) {
  current_ = state;
  const AnimationClip& clip = controller->states[size_t(state)].clip;
  time_ = std::max(0.f, normalizedTime) * clip.length;
  curveTargets_.clear();
  for (const auto& c : clip.curves) {
    GameObject* g = Resolve(c.path);
    if (!g) Log::warn("animation", clip.name, "on", name(), ": no object at", "'" + c.path + "'");
    // A missing target still gets an empty entry, so that entry i keeps belonging to curve i;
    // skipping it would shift later curves onto the wrong objects.
    curveTargets_.push_back(g ? g->ref() : ObjRef{});
  }
  spriteTargets_.clear();
  // No key counts as shown yet, so the pose below sets the sprite even if the previous state had
  // reached the same key number.
  spriteKeyShown_.assign(clip.sprites.size(), -1);
  for (const auto& s : clip.sprites) {
    GameObject* g = Resolve(s.path);
    if (!g) Log::warn("animation", clip.name, "on", name(), ": no object at", "'" + s.path + "'");
    spriteTargets_.push_back(g ? g->ref() : ObjRef{});
  }
  ApplyPose();
}

void Animator::Play(const std::string& state, float normalizedTime) {
  if (!controller) {
    Log::warn("animator on", name(), "has no controller; cannot play", state);
    return;
  }
  int i = controller->IndexOf(state);
  if (i < 0) {
    Log::warn("animator on", name(), "has no state", "'" + state + "'");
    return;
  }
  // Marks this controller as started; otherwise the next Advance would take it for a new one and
  // jump back to the default state.
  startedWith_ = controller.get();
  Enter(i, normalizedTime);
}

void Animator::Rebind() {
  params_.clear();
  // An invalid index makes EnsureStarted enter the default state again even though the controller
  // is the same.
  current_ = -1;
  EnsureStarted();
}

bool Animator::TryTransition() {
  const std::string& here = controller->states[size_t(current_)].name;
  float nt = normalizedTime();
  // Transitions from any state are looked at first, then the current state's own, in the order
  // they were added; the first that holds is taken.
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimatorTransition& tr : controller->transitions) {
      bool any = tr.from.empty();
      // Pass 0 keeps any-state transitions whose target is not the current state, since
      // re-entering it would restart the clip. Pass 1 keeps those whose source is the current
      // state.
      if (pass == 0 ? !(any && tr.to != here) : (any || tr.from != here)) continue;
      if (!tr.hasExitTime && tr.conditions.empty()) continue;  // would fire every frame
      // Normalised time keeps growing in a looping clip, so an exit time of 0.5 also holds
      // throughout later passes, not just in the second half of each.
      if (tr.hasExitTime && nt < tr.exitTime - kSlack) continue;
      bool ok = true;
      for (const AnimatorCondition& c : tr.conditions) {
        const Param* p = FindParam(c.parameter);
        // An unset parameter counts as 0, so IfFalse and Equals 0 hold for it, while a Trigger
        // condition needs an entry that exists.
        int v = p ? p->value : 0;
        switch (c.mode) {
          case ConditionMode::Trigger: ok = p && p->trigger && v != 0; break;
          case ConditionMode::IfTrue: ok = v != 0; break;
          case ConditionMode::IfFalse: ok = v == 0; break;
          case ConditionMode::Equals: ok = v == c.threshold; break;
          case ConditionMode::NotEqual: ok = v != c.threshold; break;
          case ConditionMode::Greater: ok = v > c.threshold; break;
          case ConditionMode::Less: ok = v < c.threshold; break;
        }
        if (!ok) break;
      }
      if (!ok) continue;
      int to = controller->IndexOf(tr.to);
      if (to < 0) {
        Log::warn("animator on", name(), ": transition to missing state", "'" + tr.to + "'");
        continue;
      }
      // Triggers are consumed only once the transition is certain to be taken; one that fails
      // another condition or names a missing state leaves them armed.
      for (const AnimatorCondition& c : tr.conditions)
        if (c.mode == ConditionMode::Trigger) ResetTrigger(c.parameter);
      Enter(to, 0);
      return true;
    }
  }
  return false;
}

// The range excludes from and includes to, both shifted by the slack. Successive steps share a
// boundary, so an event lying on it fires in one step and not again in the next.
void Animator::FireEvents(float from, float to) {
  // Events and end notices of the pass(es) between from and to (seconds in the state).
  const AnimatorState& st = controller->states[size_t(current_)];
  const AnimationClip& clip = st.clip;
  std::string stateName = st.name;  // callbacks may switch state or edit the controller
  int stateBefore = current_;
  float len = clip.length;
  if (len <= 0) {
    // A clip without length ends on its first forward step from time 0. Its events are not run.
    if (from <= 0 && to > 0 && onStateEnd) onStateEnd(stateName);
    return;
  }
  // Passes touched by (from, to]: a non-looping clip has one.
  int firstPass = int(std::floor((from + kSlack) / len));
  int lastPass = clip.loop ? int(std::floor((to + kSlack) / len)) : 0;
  // Looping clip of 0.2 s stepping from 0.15 to 0.45: passes 0 to 2 are visited, and the ends at
  // 0.2 and 0.4 are reported while the one at 0.6 waits. A long frame therefore skips no pass.
  for (int pass = std::max(0, firstPass); pass <= lastPass; ++pass) {
    float base = pass * len;
    for (size_t i = 0; i < clip.events.size(); ++i) {
      float at = base + clip.events[i].time;
      if (at > from + kSlack && at <= to + kSlack && clip.events[i].fn) {
        // Calls a copy, so the function stays alive while it runs even if it changes the clip's
        // event list.
        auto fn = clip.events[i].fn;
        fn(*this);
        // The remaining events belong to a state that is no longer current.
        if (current_ != stateBefore) return;
      }
    }
    float end = base + len;
    if (end > from + kSlack && end <= to + kSlack && onStateEnd) {
      onStateEnd(stateName);
      if (current_ != stateBefore) return;
    }
  }
}

void Animator::Advance(float dt) {
  if (!EnsureStarted()) return;
  const AnimatorState& st = controller->states[size_t(current_)];
  float prev = time_;
  time_ += dt * speed * st.speed;
  int stateBefore = current_;
  // Events fire on forward movement only; a zero or negative step still writes the pose and checks
  // transitions.
  if (time_ > prev) FireEvents(prev, time_);
  if (current_ != stateBefore || !controller || current_ < 0) return;  // a callback moved it
  // The old state's pose at its new time first: a clip that ended this frame leaves its last
  // values behind (a bounce lands back at rest) even when the next state does not animate them.
  ApplyPose();
  TryTransition();
}

void Animator::ApplyPose() {
  if (!controller || current_ < 0) return;
  const AnimationClip& clip = controller->states[size_t(current_)].clip;
  float t = time_;
  // The clock itself is not wrapped, only the sampling time: 0.5 s in a 0.4 s loop samples at 0.1.
  // A clip that does not loop stays on its last values.
  if (clip.length > 0) t = clip.loop ? std::fmod(time_, clip.length) : std::min(time_, clip.length);
  for (size_t i = 0; i < clip.curves.size() && i < curveTargets_.size(); ++i) {
    GameObject* g = curveTargets_[i].get();
    if (!g) continue;
    const AnimCurveTrack& c = clip.curves[i];
    if (c.keys.empty()) continue;
    float v = c.Evaluate(t);
    Transform& tr = g->transform();
    switch (c.property) {
      // Position and scale curves drive one axis and read the other back, so a curve for X leaves
      // a Y set elsewhere untouched.
      case AnimProperty::PositionX: tr.SetLocalPosition({v, tr.localPosition().y}); break;
      case AnimProperty::PositionY: tr.SetLocalPosition({tr.localPosition().x, v}); break;
      case AnimProperty::Rotation: tr.SetLocalRotation(v); break;
      case AnimProperty::ScaleX: tr.SetLocalScale({v, tr.localScale().y}); break;
      case AnimProperty::ScaleY: tr.SetLocalScale({tr.localScale().x, v}); break;
      case AnimProperty::Alpha:
        for (auto& comp : g->components())
          if (auto* f = dynamic_cast<Fadable*>(comp.get()); f && !comp->destroyed()) f->SetAlpha(v);
        break;
      case AnimProperty::Active:
        // Called only on a real change, as the pose is written on every step.
        if (g->activeSelf() != (v > 0.5f)) g->SetActive(v > 0.5f);
        break;
    }
  }
  for (size_t i = 0; i < clip.sprites.size() && i < spriteTargets_.size(); ++i) {
    const AnimSpriteTrack& s = clip.sprites[i];
    int key = -1;
    for (size_t k = 0; k < s.keys.size(); ++k)
      if (s.keys[k].time <= t + 1e-6f) key = int(k);
    // Before the first key's time the first sprite is shown rather than none.
    if (key < 0 && !s.keys.empty()) key = 0;
    // A sprite is set when its key changes, not on every step, so one assigned from elsewhere
    // stays until the next key.
    if (key < 0 || key == spriteKeyShown_[i]) continue;
    GameObject* g = spriteTargets_[i].get();
    if (!g) continue;
    spriteKeyShown_[i] = key;
    for (auto& comp : g->components())
      if (auto* sw = dynamic_cast<SpriteSwappable*>(comp.get()); sw && !comp->destroyed())
        sw->SetAnimatedSprite(s.keys[size_t(key)].sprite);
  }
}

void Animator::LateUpdate() { Advance(updateUnscaled ? Time::unscaledDeltaTime() : Time::deltaTime()); }

// Parameters, current state and clock are not carried over, so the copy begins in the default
// state on its first Advance.
std::unique_ptr<Component> Animator::Clone() const {
  auto a = std::make_unique<Animator>(controller);
  a->speed = speed;
  a->updateUnscaled = updateUnscaled;
  return a;
}

}  // namespace engine
