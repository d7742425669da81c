#pragma once
// What the slot machine's reels and the spin wheel's sectors show for a prize row: the prize faces
// of the slot machine and the sector kinds of the wheel, each with the rows that show it.
#include <vector>

struct CLHJItem {
  int id = 0;
  int type = 0;     // 1 cash, 2 coins
  float value = 0;  // nominal prize of the face
  std::vector<int> rewardIDList;

  static const std::vector<CLHJItem>& LHJItemList();
  // Index of the first face showing row r; 7 when none does.
  static int GetRewardFaceID(int rewardID);
  // The three symbols (0-4) the reels stop on: three of a kind for faces 0-4 (the top prize shows
  // symbol 4), a pair for face 5, three different symbols otherwise.
  static std::vector<int> GetRewardIconList(int rewardID);
};

struct CZZPItem {
  int id = 0;
  int type = 0;  // 1 cash, 2 coins
  float value = 0;
  std::vector<int> rewardIDList;

  static const std::vector<CZZPItem>& ZZPItemList();
  static int GetRewardFaceID(int rewardID);
  // Twenty sector kinds: each kind twice, four more at random, shuffled.
  static std::vector<int> GetRandomList();
};
