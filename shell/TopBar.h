#pragma once
// The top bar's plumbing, for the screens and effects below the bar itself: where the balance is
// drawn (money effects fly to it), the apple counter, and how the bar writes money. The bar (the
// game core's GeneralFunction) registers its labels here when it is built.
#include <string>

#include "engine/Object.h"
#include "engine/UI.h"

struct TopBar {
  static engine::CompRef<engine::Text> balanceLabel;  // money mode: currency sign + balance
  static engine::CompRef<engine::Text> appleLabel;    // money-free mode: the apple count

  // The balance label's object (what a money effect flies to), or null without a bar.
  static engine::GameObject* BalanceTarget();
  // Writes the apple count into the bar, if there is one.
  static void ShowApples(int apples);
  // An amount as the bar writes it: two decimals, one above 999, thousands ("k") above 10000.
  static std::string MoneyStr(float v);
};
