#pragma once
// The money rules: which reward events a stage's money pieces run, the nominal amounts the game
// shows while the service works, and US <-> local currency. The cash-reward service keeps the
// balance; nothing here adds money by itself, and every figure is read from the client on each use.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cashout/BrivoSDK.h"

struct RewardCtrl {
  static constexpr float Type2Value[7] = {0.5f, 0.3f, 0.2f, 0.1f, 0.05f, 0.02f, 0.01f};
  static constexpr float Type2Value2[4] = {0.1f, 0.01f, 0.01f, 0.01f};

  // Currency sign the service reports ("$" until it answers).
  static std::string GetMoneyFlag();
  // US balance: cash balance / dollar rate.
  static float GetMyMoneyUS();
  // Local factor and dollar rate.
  static float GetMoneyK();
  static float GetMoneyK2();
  static float GetLocalMoney(float x);
  static float GetRestGold();   // 17.9 - US balance
  static float GetRestGold2();  // 17.5 - US balance
  // Level reward type of stage `lv`: 1 first clear, 2 ordinary, 3 near the cap or not updated,
  // 4 capped (40 minimum pieces today). A stage cleared before whose first-clear money was never
  // taken by the host counts as not cleared yet.
  static void GetLevelReward(int lv, int& rewardType);
  // Money types of a stage's pieces from its reward list, at least `amount` of them.
  static std::vector<int> GetSplitGold2(const std::vector<float>& rewardList, int amount);
  static int GetMoneyType() { return 0; }
  static int GetMoneyType(const std::string& currency) { return 0; }

  // The money-type table of this player (version-3 players have the short one).
  static std::span<const float> ActiveTable();
  static int GetMinMoneyType();
  // Nominal US value of a money type (the minimum type's value for an index out of range).
  static float GetMoneyValue(int moneyType);
  // A minimum-type piece once 40 of them were paid today: shows nothing and pays nothing.
  static bool IsSuperReward(int moneyType);
  // Money types of a stage's apples: the first-clear split for type 1, else all minimum type.
  static std::vector<int> GetStageMoneyTypes(int lv, int rewardType, int appleCount);
  // Pays the money pieces of a cleared stage: for each of the first `hitCount` entries of
  // `typeList` that is not a super reward, one reward event (61+t for version-3 players, 1+t for
  // others; 62 turns into 63 after 26 uses in the life of the installation). Minimum-type pieces
  // are counted for the day. On success the balance is refreshed. Returns the events launched.
  //
  // `firstClearStage` > 0 names the stage whose first-clear pieces these are. The counters the
  // pieces move are on disk before any event is sent (a crash after the send must not pay them
  // again at the next start); when the host takes none of a first clear's pieces (every answer
  // "no data": a launch that never left the queue, a ledger that cannot be written) the stage is
  // kept as cleared but unpaid, and its next clear pays its first-clear pieces again.
  static std::vector<int> LaunchStageMoney(const std::vector<int>& typeList, int hitCount, int firstClearStage = 0);
  // Stages cleared whose first-clear money the host never took.
  static bool IsFirstClearUnpaid(int stage);
  static std::vector<int> UnpaidFirstClears();
  static void SetFirstClearUnpaid(int stage, bool unpaid);

  // Told just before a stage's pieces are paid (`done` false, no events yet) and right after
  // (`done` true, the events launched): what checking a session against its ledger needs.
  using StageMoneyObserver =
      std::function<void(bool done, const std::vector<int>& typeList, int hitCount, const std::vector<int>& events)>;
  static inline StageMoneyObserver stageMoneyObserver;
};
