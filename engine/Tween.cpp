/*
 * Runs timed animations of game objects and plain values. Each maker packs a setter, and where
 * needed a reader for the start value, into a TweenData record held by the engine's TweenManager,
 * and hands back a light Tween handle that finds the record again by id. Tick advances the records
 * once per call: it waits out the delay, captures the start, turns elapsed time into shaped
 * progress and passes that to the setter. Killing or completing a record just marks it finished;
 * the sweep at the end of Tick frees it. Callbacks may add tweens during a tick, so those wait in
 * a second list.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "engine/Engine.h"
#include "engine/ProcessState.h"
#include "engine/Random.h"

namespace engine {

// ---------------------------------------------------------------- easing

namespace {
float OutBounce(float t) {
  const float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
  if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}
}  // namespace

// Input is clamped to 0..1 but the result is not: the Back and Elastic curves leave that range on
// purpose, so setters must accept progress below 0 or above 1.
float Evaluate(Ease e, float t) {
  t = Mathf::Clamp01(t);
  const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    // The In form is the Out form turned round in both time and value; InOutBounce below squeezes
    // one of each into half the time and half the height.
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    case Ease::OutElastic: {
      // The ends are returned exactly because the formula misses at t = 1: 2^-10 * sin(pi/6) + 1
      // is about 1.0005, which would leave the target slightly overshot.
      if (t == 0 || t == 1) return t;
      const float c4 = (2 * kPi) / 3;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
  }
  // A value outside the enum behaves as Linear.
  return t;
}

// Ignores case, punctuation and a leading "ease", so "Ease.OutQuad" becomes "easeoutquad" and then
// matches "outquad". An unknown name returns false and leaves `out` untouched; `out` may be null
// to just test a name.
bool EaseFromName(const std::string& name, Ease* out) {
  std::string k;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) k += char(std::tolower(static_cast<unsigned char>(c)));
  if (k.rfind("ease", 0) == 0) k = k.substr(4);
  static const std::pair<const char*, Ease> table[] = {
      {"linear", Ease::Linear},       {"inquad", Ease::InQuad},         {"outquad", Ease::OutQuad},
      {"inoutquad", Ease::InOutQuad}, {"incubic", Ease::InCubic},       {"outcubic", Ease::OutCubic},
      {"inoutcubic", Ease::InOutCubic}, {"insine", Ease::InSine},       {"outsine", Ease::OutSine},
      {"inoutsine", Ease::InOutSine}, {"inback", Ease::InBack},         {"outback", Ease::OutBack},
      {"inoutback", Ease::InOutBack}, {"inbounce", Ease::InBounce},     {"outbounce", Ease::OutBounce},
      {"inoutbounce", Ease::InOutBounce}, {"outelastic", Ease::OutElastic},
  };
  for (auto& [n, e] : table)
    if (k == n) {
      if (out) *out = e;
      return true;
    }
  return false;
}

// Straight lines between keys, which must be sorted by time. Outside the keys the nearest end
// value holds, and a curve with no keys is linear. With keys (0, 0) and (2, 10), t = 0.5 gives u =
// 0.25 and the result 2.5.
float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return t;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Finds the first key later than t. The two early returns guarantee that it is neither the first
  // key nor the end, so both `it` and `it - 1` can be read.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
  const Key& b = *it;
  const Key& a = *(it - 1);
  float span = b.time - a.time;
  float u = span > 0 ? (t - a.time) / span : 1;
  return a.value + (b.value - a.value) * u;
}

// ---------------------------------------------------------------- tween data

struct TweenData {
  uint64_t id = 0;
  ObjRef owner;
  // Tells a tween made without an owner, which runs on its own, from one whose owner has since
  // been destroyed, which must stop.
  bool hasOwner = false;
  float duration = 0;
  // Time into the current loop, not since the start: Tick takes off one duration per completed
  // loop.
  float elapsed = 0;
  float delay = 0;
  // Total number of passes; a negative count repeats without end. SetLoops turns 0 into 1.
  int loops = 1;
  int completedLoops = 0;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  std::optional<AnimationCurve> curve;
  bool unscaled = false;
  bool relative = false;
  bool started = false;
  bool finished = false;
  std::function<void(float)> apply;           // eased progress 0..1 (may overshoot)
  std::function<void(bool relative)> capture;  // reads the start value when the tween starts
  std::function<void()> onComplete, onUpdate;

  // A custom curve wins over the named ease whenever one is set.
  float Shape(float raw) const { return curve ? curve->Evaluate(raw) : engine::Evaluate(ease, raw); }
  bool OwnerGone() const { return hasOwner && owner.get() == nullptr; }
  // Runs the capture once, however often it is called. A second capture would read a start already
  // moved by the tween, and would add a relative offset twice.
  void Begin() {
    if (started) return;
    started = true;
    if (capture) capture(relative);
  }
  // Applies the value at the end of the last loop.
  void ApplyEnd() {
    // An even number of Yoyo passes finishes back at the start: with loops = 2, (2 - 1) % 2 is 1,
    // so progress 0 is applied. Endless tweens completed by a kill end at progress 1.
    bool backwards = loopType == LoopType::Yoyo && loops > 0 && (loops - 1) % 2 == 1;
    if (apply) apply(Shape(backwards ? 0.f : 1.f));
  }
};

namespace {
// Needs a running engine. Kill and IsActive on a handle go through currentOrNull instead, so they
// can be called when there is none.
TweenManager& Manager() { return Engine::current().tweens(); }
}  // namespace

// The setters look the record up on each call and do nothing once it has been swept. This one also
// drops the curve, which would otherwise keep overriding the ease.
Tween& Tween::SetEase(Ease e) {
  if (auto* d = Manager().Find(id_)) { d->ease = e; d->curve.reset(); }
  return *this;
}
Tween& Tween::SetEase(AnimationCurve c) {
  if (auto* d = Manager().Find(id_)) d->curve = std::move(c);
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto* d = Manager().Find(id_)) { d->loops = loops == 0 ? 1 : loops; d->loopType = type; }
  return *this;
}
Tween& Tween::SetDelay(float s) {
  // Tick counts this same field down, so setting it on a running tween pauses it for that long.
  if (auto* d = Manager().Find(id_)) d->delay = std::max(0.f, s);
  return *this;
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) {
  if (auto* d = Manager().Find(id_)) d->unscaled = ignoreTimeScale;
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (auto* d = Manager().Find(id_)) d->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (auto* d = Manager().Find(id_)) d->onUpdate = std::move(fn);
  return *this;
}
Tween& Tween::SetRelative(bool r) {
  if (auto* d = Manager().Find(id_)) d->relative = r;
  return *this;
}
void Tween::Kill(bool complete) {
  Engine* e = Engine::currentOrNull();
  TweenData* d = e ? e->tweens().Find(id_) : nullptr;
  if (!d || d->finished) return;
  // Marked before the callbacks run, so a Kill of the same tween from inside onComplete returns at
  // once instead of completing it again.
  d->finished = true;
  if (complete && !d->OwnerGone()) {
    // A tween killed during its delay has not read its start value yet, and a relative target
    // cannot be worked out without it.
    d->Begin();
    d->ApplyEnd();
    if (d->onComplete) d->onComplete();
  }
}
bool Tween::IsActive() const {
  Engine* e = Engine::currentOrNull();
  TweenData* d = e ? e->tweens().Find(id_) : nullptr;
  return d && !d->finished;
}

// ---------------------------------------------------------------- manager

TweenManager::TweenManager() = default;
// Defined here because destroying the unique_ptrs needs the full TweenData type, which exists in
// this file alone.
TweenManager::~TweenManager() = default;

// A negative duration becomes 0. The start reader passed here takes no argument, so SetRelative
// has no effect on tweens that rely on it.
Tween TweenManager::Add(ObjRef owner, float duration, std::function<void(float)> apply,
                        std::function<void()> captureStart) {
  auto d = std::make_unique<TweenData>();
  d->id = EngineIdBase(CurrentEngineSerial()) + nextId_++;
  d->owner = owner;
  d->hasOwner = owner.index != UINT32_MAX;
  d->duration = std::max(0.f, duration);
  d->apply = std::move(apply);
  if (captureStart) d->capture = [f = std::move(captureStart)](bool) { f(); };
  // The id is copied out before the record is moved. During a tick the record goes to pending_, so
  // tweens_ cannot grow under the loop in Tick, and the new tween first advances on the next tick.
  uint64_t id = d->id;
  (ticking_ ? pending_ : tweens_).push_back(std::move(d));
  return Tween{id};
}

// A linear search of both lists, so a tween made inside a callback can be configured at once.
// Finished records are still found until the sweep; id 0 matches nothing.
TweenData* TweenManager::Find(uint64_t id) {
  if (id == 0) return nullptr;
  for (auto& t : tweens_) if (t->id == id) return t.get();
  for (auto& t : pending_) if (t->id == id) return t.get();
  return nullptr;
}

void TweenManager::Tick(float dt, float unscaledDt) {
  ticking_ = true;
  for (size_t i = 0; i < tweens_.size(); ++i) {
    TweenData& d = *tweens_[i];
    if (d.finished) continue;
    // The owner is gone, so the tween ends silently: no final value and no onComplete.
    if (d.OwnerGone()) { d.finished = true; continue; }
    float step = d.unscaled ? unscaledDt : dt;
    if (d.delay > 0) {
      d.delay -= step;
      if (d.delay > 0) continue;
      // Time left over after the delay counts towards the tween. With a delay of 0.25 and a step
      // of 0.5, delay falls to -0.25 and the tween starts 0.25 in.
      step = -d.delay;
      d.delay = 0;
    }
    d.Begin();
    d.elapsed += step;
    bool done = false;
    // A zero duration finishes on its first active step whatever the loop count; this also keeps
    // the loop below from running forever and the later division from dividing by 0.
    if (d.duration <= 0) {
      done = true;
    } else {
      // One long step may cross several loops. With duration 1, loops 3 and elapsed 2.5, two loops
      // are taken off and 0.5 of the third remains.
      while (d.elapsed >= d.duration) {
        if (d.loops > 0 && d.completedLoops + 1 >= d.loops) { done = true; break; }
        d.elapsed -= d.duration;
        ++d.completedLoops;
      }
    }
    if (done) {
      d.finished = true;
      d.ApplyEnd();
      if (d.onUpdate) d.onUpdate();
      // The owner is checked again because the setter or onUpdate may have just destroyed it.
      if (d.onComplete && !d.OwnerGone()) d.onComplete();
      continue;
    }
    float raw = d.elapsed / d.duration;
    // Every second Yoyo pass runs progress from 1 down to 0 before easing, so it retraces the same
    // curve.
    bool backwards = d.loopType == LoopType::Yoyo && d.completedLoops % 2 == 1;
    if (d.apply) d.apply(d.Shape(backwards ? 1 - raw : raw));
    if (d.onUpdate) d.onUpdate();
  }
  ticking_ = false;
  // Finished records are removed here, after the loop, since erasing earlier would shift the
  // indexes and free a record whose callback is still running. Pending tweens join afterwards; one
  // already killed goes in the next sweep.
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& t) { return t->finished; }), tweens_.end());
  for (auto& p : pending_) tweens_.push_back(std::move(p));
  pending_.clear();
}

// Returns how many unfinished tweens it stopped. Ownerless tweens never match, even for an empty
// reference, and so must be stopped through their handles.
int TweenManager::KillOwner(ObjRef owner, bool complete) {
  int n = 0;
  auto killList = [&](std::vector<std::unique_ptr<TweenData>>& list) {
    for (auto& t : list) {
      if (t->finished || !t->hasOwner || !(t->owner == owner)) continue;
      ++n;
      t->finished = true;
      if (complete) {
        t->Begin();
        t->ApplyEnd();
        if (t->onComplete) t->onComplete();
      }
    }
  };
  killList(tweens_);
  killList(pending_);
  return n;
}

int TweenManager::count() const {
  int n = 0;
  for (auto& t : tweens_) n += !t->finished;
  for (auto& t : pending_) n += !t->finished;
  return n;
}

// ---------------------------------------------------------------- tween makers

namespace {

// Start/end pair captured when the tween begins (after its delay).
template <class T>
struct Span {
  // Until the capture runs, `to` holds the caller's argument, which may be an offset; with
  // SetRelative, from 3 and to 2 become a target of 5.
  T from{}, to{};
};

// The setter and the capture share one Span on the heap, as they are separate closures that
// outlive this call. Both hold an ObjRef rather than the pointer and resolve it each time, so a
// destroyed object is skipped. A null object gives an empty handle and no tween.
template <class T, class Get, class Set>
Tween MakeTween(GameObject* obj, T to, float duration, Get get, Set set) {
  if (!obj) return {};
  ObjRef ref = obj->ref();
  auto span = std::make_shared<Span<T>>();
  span->to = to;
  Tween t = Manager().Add(
      ref, duration,
      [ref, span, set](float e) {
        if (GameObject* g = ref.get()) set(g, span->from + (span->to - span->from) * e);
      },
      {});
  // The capture is installed directly on the record because Add's own start reader is not told
  // whether the target is relative.
  if (TweenData* d = Manager().Find(t.id())) {
    d->capture = [ref, span, get](bool relative) {
      if (GameObject* g = ref.get()) {
        span->from = get(g);
        if (relative) span->to = span->from + span->to;
      }
    };
  }
  return t;
}

}  // namespace

namespace Tweens {

Tween Move(GameObject* obj, Vec2 to, float duration) {
  return MakeTween<Vec2>(obj, to, duration, [](GameObject* g) { return g->transform().position(); },
                         [](GameObject* g, Vec2 v) { g->transform().SetPosition(v); });
}
Tween MoveLocal(GameObject* obj, Vec2 to, float duration) {
  return MakeTween<Vec2>(obj, to, duration, [](GameObject* g) { return g->transform().localPosition(); },
                         [](GameObject* g, Vec2 v) { g->transform().SetLocalPosition(v); });
}
Tween MoveX(GameObject* obj, float to, float duration) {
  return MakeTween<float>(obj, to, duration, [](GameObject* g) { return g->transform().position().x; },
                          [](GameObject* g, float v) {
                            // Position is read afresh on each step and just x is replaced, so a
                            // MoveY or other motion on y can run at the same time.
                            Vec2 p = g->transform().position();
                            g->transform().SetPosition({v, p.y});
                          });
}
Tween MoveY(GameObject* obj, float to, float duration) {
  return MakeTween<float>(obj, to, duration, [](GameObject* g) { return g->transform().position().y; },
                          [](GameObject* g, float v) {
                            Vec2 p = g->transform().position();
                            g->transform().SetPosition({p.x, v});
                          });
}
Tween LocalMoveY(GameObject* obj, float to, float duration) {
  return MakeTween<float>(obj, to, duration, [](GameObject* g) { return g->transform().localPosition().y; },
                          [](GameObject* g, float v) {
                            Vec2 p = g->transform().localPosition();
                            g->transform().SetLocalPosition({p.x, v});
                          });
}
// Interpolates the plain number and does not look for the shorter way round: from 350 to 10 it
// turns back through 180.
Tween Rotate(GameObject* obj, float toDeg, float duration) {
  return MakeTween<float>(obj, toDeg, duration, [](GameObject* g) { return g->transform().localRotation(); },
                          [](GameObject* g, float v) { g->transform().SetLocalRotation(v); });
}
Tween Scale(GameObject* obj, Vec2 to, float duration) {
  return MakeTween<Vec2>(obj, to, duration, [](GameObject* g) { return g->transform().localScale(); },
                         [](GameObject* g, Vec2 v) { g->transform().SetLocalScale(v); });
}
Tween Scale(GameObject* obj, float to, float duration) { return Scale(obj, Vec2{to, to}, duration); }

// The start is the alpha of the first Fadable component, or 1 if there is none, but the setter
// writes to all of them, so differing alphas become equal on the first step.
Tween Fade(GameObject* obj, float toAlpha, float duration) {
  return MakeTween<float>(
      obj, toAlpha, duration,
      [](GameObject* g) {
        for (auto& c : g->components())
          if (auto* f = dynamic_cast<Fadable*>(c.get())) return f->GetAlpha();
        return 1.f;
      },
      [](GameObject* g, float v) {
        for (auto& c : g->components())
          if (auto* f = dynamic_cast<Fadable*>(c.get())) f->SetAlpha(v);
      });
}

// The range is fixed at the call, with nothing captured, so SetRelative does nothing here. With a
// null owner it runs until it finishes or its handle is killed.
Tween Value(GameObject* owner, float from, float to, float duration, std::function<void(float)> set) {
  ObjRef ref = owner ? owner->ref() : ObjRef{};
  return Manager().Add(ref, duration, [from, to, set = std::move(set)](float e) {
    if (set) set(from + (to - from) * e);
  });
}

Tween ShakePosition(GameObject* obj, float duration, float strength) {
  if (!obj) return {};
  ObjRef ref = obj->ref();
  auto base = std::make_shared<Vec2>();
  return Manager().Add(
      ref, duration,
      [ref, base, strength](float e) {
        GameObject* g = ref.get();
        if (!g) return;
        // Full progress restores the captured position exactly, so the object does not keep a
        // leftover offset.
        if (e >= 1.f) {
          g->transform().SetLocalPosition(*base);
          return;
        }
        // The reach shrinks as progress grows: strength 4 at progress 0.5 gives up to 2 units
        // either way on each axis. Offsets are taken from the captured base, so they do not add up
        // from step to step.
        float s = strength * (1 - e);
        Random& r = Random::Global();
        g->transform().SetLocalPosition(*base + Vec2{r.Range(-s, s), r.Range(-s, s)});
      },
      [ref, base] {
        if (GameObject* g = ref.get()) *base = g->transform().localPosition();
      });
}

// Scales by a half sine that is 0 at both ends: a punch of 0.2 peaks at 1.2 times the captured
// scale halfway through and returns to it.
Tween PunchScale(GameObject* obj, float punch, float duration) {
  if (!obj) return {};
  ObjRef ref = obj->ref();
  auto base = std::make_shared<Vec2>(1, 1);
  Tween t = Manager().Add(
      ref, duration,
      [ref, base, punch](float e) {
        if (GameObject* g = ref.get()) g->transform().SetLocalScale(*base * (1 + punch * std::sin(e * kPi)));
      },
      [ref, base] {
        if (GameObject* g = ref.get()) *base = g->transform().localScale();
      });
  // The sine is the easing already; the default OutQuad would bring the peak forward to about 0.29
  // of the duration.
  t.SetEase(Ease::Linear);
  return t;
}

int Kill(GameObject* obj, bool complete) { return obj ? Manager().KillOwner(obj->ref(), complete) : 0; }
int Kill(ObjRef obj, bool complete) { return Manager().KillOwner(obj, complete); }
int ActiveCount() { return Manager().count(); }

}  // namespace Tweens

}  // namespace engine
