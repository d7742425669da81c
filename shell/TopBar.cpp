#include "shell/TopBar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/ProcessState.h"

engine::CompRef<engine::Text> TopBar::balanceLabel;
engine::CompRef<engine::Text> TopBar::appleLabel;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("TopBar", [] {
  TopBar::balanceLabel = {};
  TopBar::appleLabel = {};
});
}  // namespace

engine::GameObject* TopBar::BalanceTarget() {
  engine::Text* t = balanceLabel.get();
  return t ? t->gameObject() : nullptr;
}

void TopBar::ShowApples(int apples) {
  if (engine::Text* t = appleLabel.get()) t->SetText(std::to_string(apples));
}

std::string TopBar::MoneyStr(float v) {
  // The amount as its shortest float text first (so 0.005f counts as 0.005), then rounded with
  // halves away from zero, as the balance has always been shown.
  auto fmt = [](float x, int decimals, const char* suffix) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", double(x));
    const double scale = decimals == 1 ? 10.0 : 100.0;
    const double r = std::round(std::strtod(buf, nullptr) * scale) / scale;
    std::snprintf(buf, sizeof buf, decimals == 1 ? "%.1f%s" : "%.2f%s", r, suffix);
    return std::string(buf);
  };
  if (v > 10000) return fmt(v / 1000.f, 2, "k");
  if (v > 999) return fmt(v, 1, "");
  return fmt(v, 2, "");
}
