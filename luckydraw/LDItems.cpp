/*
 * Maps a prize row to what the two games display for it. Each game has a fixed table of faces
 * listing the rows they stand for, and both share one lookup from row to face index. The slot
 * machine then turns that index into three symbols, while the wheel's sectors are filled without
 * looking at the prize.
 */
#include "luckydraw/LDItems.h"

#include <algorithm>

#include "engine/Random.h"
#include "luckydraw/LDData.h"

const std::vector<CLHJItem>& CLHJItem::LHJItemList() {
  static const std::vector<CLHJItem> list = {
      {1, 1, 0.4f, {19}},     {2, 1, 0.1f, {20, 21}}, {3, 1, 0.01f, {22, 23, 24}}, {4, 2, 20000, {25}},
      {5, 2, 10000, {26}},    {6, 2, 3000, {27, 29}}, {7, 2, 1000, {28, 30, 59}},
  };
  return list;
}

namespace {
template <class T>
int FaceOf(const std::vector<T>& list, int r) {
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& rows = list[i].rewardIDList;
    if (std::find(rows.begin(), rows.end(), r) != rows.end()) return int(i);
  }
  return 7;
}
}  // namespace

int CLHJItem::GetRewardFaceID(int r) { return FaceOf(LHJItemList(), r); }

std::vector<int> CLHJItem::GetRewardIconList(int r) {
  int f = GetRewardFaceID(r);
  // Row 19 is face 0 and gives 4, 4, 4; row 26 is face 4 and gives 0, 0, 0.
  if (f <= 4) return {4 - f, 4 - f, 4 - f};
  std::vector<int> s = {0, 1, 2, 3, 4};
  RandomShuffle(s);
  if (f == 5) {
    std::vector<int> out = {s[0], s[0], s[0]};
    // s is a permutation, so s[1] differs from s[0] and exactly two symbols match.
    out[size_t(engine::Random::RangeInt(0, 3))] = s[1];
    return out;
  }
  return {s[0], s[1], s[2]};
}

const std::vector<CZZPItem>& CZZPItem::ZZPItemList() {
  static const std::vector<CZZPItem> list = {
      {1, 1, 0.1f, {31, 32}},     {2, 1, 0.01f, {33}}, {3, 2, 200000, {34, 35, 36}}, {4, 2, 50000, {37}},
      {5, 2, 20000, {38}},        {6, 2, 10000, {39}}, {7, 2, 3000, {40, 42}},       {8, 2, 1000, {41, 43, 59}},
  };
  return list;
}

int CZZPItem::GetRewardFaceID(int r) { return FaceOf(ZZPItemList(), r); }

std::vector<int> CZZPItem::GetRandomList() {
  std::vector<int> out;
  for (int k = 0; k < 8; ++k) out.insert(out.end(), {k, k});
  for (int i = 0; i < 4; ++i) out.push_back(engine::Random::RangeInt(0, 8));
  RandomShuffle(out);
  return out;
}
