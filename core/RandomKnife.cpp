#include "core/RandomKnife.h"

#include <algorithm>

std::vector<int> RandomKnife::useKnifeList;
std::vector<int> RandomKnife::lastRandomList;
int RandomKnife::chooseKnifeIdx = -1;

void RandomKnife::ResetData() {
  useKnifeList.clear();
  lastRandomList.clear();
  chooseKnifeIdx = -1;
}

void RandomKnife::AddUseKnife(int idx) {
  if (std::find(useKnifeList.begin(), useKnifeList.end(), idx) == useKnifeList.end()) useKnifeList.push_back(idx);
}

void RandomKnife::ShowView(bool show) {
  if (engine::GameObject* p = mainPart.get()) p->SetActive(show);
}

bool RandomKnife::IsShow() const {
  engine::GameObject* p = mainPart.get();
  return p && p->activeSelf();
}

void RandomKnife::StartRandom() { ShowView(false); }
