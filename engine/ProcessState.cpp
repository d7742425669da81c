#include "engine/ProcessState.h"

#include <utility>
#include <vector>

namespace engine {

namespace {
struct Reset {
  const char* owner;
  std::function<void()> fn;
};
// Function-local: modules register from their own static initialisers, in any order.
std::vector<Reset>& Registry() {
  static std::vector<Reset> r;
  return r;
}
}  // namespace

bool RegisterProcessReset(const char* owner, std::function<void()> reset) {
  Registry().push_back({owner, std::move(reset)});
  return true;
}

void ResetProcessState() {
  for (const Reset& r : Registry()) r.fn();
}

}  // namespace engine
