#pragma once
// The skin offered after a defeated boss. Placeholder until the random-knife panel's own work
// lands: it keeps the game-wide choice and closes at once without offering anything.
#include <vector>

#include "engine/Object.h"

class RandomKnife : public engine::Component {
 public:
  static std::vector<int> useKnifeList;
  static std::vector<int> lastRandomList;
  static int chooseKnifeIdx;

  engine::ObjRef mainPart;

  static void ResetData();
  static void AddUseKnife(int idx);
  void ShowView(bool show);
  bool IsShow() const;
  void StartRandom();
};
