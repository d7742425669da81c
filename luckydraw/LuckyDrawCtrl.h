#pragma once
// The lucky draw's per-day game state: the day's scratch cards, the pending prize of the slot
// machine and of the spin wheel, and the plays each game has left. One lazily made instance,
// reloaded from the preference store at every day check. A pending prize is stored (and flushed)
// the moment it is drawn, so quitting or crashing in the middle of a spin shows the same prize.
#include <cstdint>
#include <memory>
#include <vector>

class LuckyDrawCtrl {
 public:
  static LuckyDrawCtrl* sInstance;
  static LuckyDrawCtrl& Instance();
  static void Init(bool bRefresh = false);
  void Reset(bool bRefresh);

  std::vector<int> ggkThemeList;
  std::vector<int> ggkRewardList;
  std::vector<int> ggkIconList;
  std::vector<int> ggkFaceList;
  std::vector<bool> ggkUsedList;

  // Scratch cards.
  void ResetGGKTheme();
  void UpdateGGKTheme();
  void ResetGGKReward();
  void UpdateGGKReward();
  bool IsUsedGGKCard(int cardIndex) const;
  void UsedGGKCard(int cardIndex);
  int GetGGKTodayUseCount() const;
  void AddTodayUseCount();
  void ResetGGKTodayUseCount();
  bool IsHasGGkAmount() const;
  // Cards a player may scratch before the allowance must be renewed with an ad.
  static constexpr int kGGKAllowance = 3;

  // Spin wheel.
  int GetZZPRewardID();
  void ClearZZPRewardID();
  void ResetZZPGameCount();
  void UseZZPGameCount();
  int GetZZPGameCount() const;
  bool IsZZPWatchAd(int restAmount) const;

  // Slot machine.
  int GetLHJRewardID();
  void ClearLHJRewardID();
  void ResetLHJGameCount();
  void UseLHJGameCount();
  int GetLHJGameCount() const;
  bool IsLHJWatchAd(int restAmount) const;

  static constexpr int kPlaysPerDay = 10;

  // A prize whose event the cash-reward host did not take (it never left the queue, or the
  // ledger could not be written): its grant is taken back, and, when still the same lucky-draw
  // day (`dayTicks`, the day's start as the prize was shown), its play or card is unspent again
  // and a slot or wheel prize is the game's pending prize once more unless a new spin has begun.
  // `game` 0 slot machine, 1 spin wheel, 2 scratch card `card`, -1 nothing to give back but the grant.
  void GiveBack(int rewardID, int game, int card, int64_t dayTicks, bool gameIdle);

  // 0 slot machine, 1 spin wheel, 2 scratch cards, -1 when the picked game has nothing left.
  int GetRandomGameType() const;

  // Forgets the instance (a fresh process; tests).
  static void ResetToLaunch();

 private:
  static bool IsAdPlay(int rest) { return rest == 2 || rest == 5 || rest == 8; }
};
