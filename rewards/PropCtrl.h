#pragma once
// Day-by-day progress of the player: login days, today's highest stage, the daily-reward claims,
// minimum-money pieces paid today, wins, rating showings, rewarded ads and the reward-table
// generation. Days are reward days of at least 22 hours, read from the tamper-proof clock (so moving
// the device clock neither starts a day early nor holds one back). Mirrored to the preference store.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Clock.h"

struct PropCtrl {
  static int s_LoginDays;
  static int s_MaxLevelToday;
  static int s_LastMaxLevelToday;
  static int s_MaxLevelLife;
  static std::vector<int> s_TodayRewardList;
  static int s_MinMoneyCount;
  static int s_TodayWinCount;
  static int s_RatingShowCount;
  static engine::DateTime s_LastRewardTime;
  static int64_t s_LoginTime;
  static bool s_SecondDay;
  static bool s_IsCheckRefresh;
  static int s_StartLevel;
  static bool s_IsGmModel;
  static constexpr int s_Version = 3;
  static constexpr int refreshDayTime = 79200;
  static constexpr int kMinMoneyLimit = 40;

  static void InitData();
  static bool IsSuperVersion3();
  static void InitLogin();
  static void CheckRefreshDay();
  static bool IsNewDay();
  static int GetRewardLeftTime();
  static void OnShowRatingPanel();
  static void AddMinMoneyCount();
  static bool IsMinMoneyCountSuper();
  static void UpdateTodayMaxLevel(int level);
  static void UpdateRewardList();
  static void AddTodayWinCount();
  static void AddPlayAdCounts();

  // Stored list format: each number followed by ";" ("5;10;"); reading skips empty pieces and
  // drops (and logs) pieces that are not numbers.
  static std::string FormatList(const std::vector<int>& list);
  static std::vector<int> ParseList(const std::string& text);

 private:
  static bool IsNewDayAt(engine::DateTime now);
};
