#pragma once
// The one way a module calls up the layers (app -> scenes -> game modules -> shell -> engine; see
// docs/layers.md). The lower module names the call as a Link in its links table and calls it; the
// module above that answers it registers its callback there when it is set up (in its Awake, or
// where a scene builder wires the two). The lower module never includes the higher one.
//
// A Link that is called before anything registered logs that once, naming the call, and answers a
// default value, so a missing registration shows in the log instead of silently doing nothing.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/Log.h"

template <class Sig>
class Link;

template <class R, class... A>
class Link<R(A...)> {
 public:
  // `name` says what answers the call ("MainMenu.ShowChosenKnife").
  explicit Link(const char* name) : name_(name) {}
  Link& operator=(std::function<R(A...)> fn) {
    fn_ = std::move(fn);
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }

  R operator()(A... a) const {
    if (fn_) return fn_(std::forward<A>(a)...);
    if (!warned_) {
      warned_ = true;
      engine::Log::warn("nothing has registered", name_, "- the call does nothing");
    }
    if constexpr (!std::is_void_v<R>) return R{};
  }

 private:
  const char* name_;
  std::function<R(A...)> fn_;
  mutable bool warned_ = false;
};
