#pragma once
// Records and code tables of the cash-reward service, as its host library reports them.
#include <cstdint>
#include <string>
#include <vector>

// The prize of a successful reward event.
struct RewardInCustomEvent {
  static constexpr int32_t RewardTypeCash = 4;
  static constexpr int32_t RewardTypeCoin = 5;
  int32_t RewardType = 0;
  std::string RewardContent;  // the prize as text: a cash amount ("0.5") or a coin count ("300")
};

// Result of a reward event: `Reward` on success, `ErrorCode` on failure.
struct CustomEventResult {
  static constexpr int32_t UNKNOW = 0;
  static constexpr int32_t NO_AVAILABLE_DATA = -10001;
  static constexpr int32_t SUCCESS = 10000;
  static constexpr int32_t LOTTERY_EXPIRED = 10001;
  static constexpr int32_t SPIN_FORBIDDEN = 10002;
  static constexpr int32_t HIT_AWARD = 10003;
  static constexpr int32_t MISS_AWARD = 10004;
  static constexpr int32_t TASK_DAILY_LIMITATION_REACHED = 10005;
  static constexpr int32_t USER_DATA_NOT_SYNCED = 10006;
  static constexpr int32_t MONEY_NOT_ENOUGH = 10007;
  static constexpr int32_t SYNC_FORBIDDEN = 10008;
  static constexpr int32_t DUPLICATED_SYNC = 10009;
  static constexpr int32_t DUPLICATED_CLAIM = 10010;
  static constexpr int32_t TOKEN_NOT_ENOUGH = 10011;
  static constexpr int32_t LUCK_EXCEEDED_LIMIT = 10012;
  static constexpr int32_t STOCK_NOT_ENOUGH = 10013;
  static constexpr int32_t EXCEEDED_LIMIT = 10014;
  // (the service has no 10015)
  static constexpr int32_t OVER_NOT_ENOUGH = 10016;
  static constexpr int32_t ALREADY_CONSUMED = 10017;

  RewardInCustomEvent Reward;
  int32_t ErrorCode = UNKNOW;
};

// An item of the service's shop.
struct Goods {
  int32_t Id = 0;
  int32_t Type = 0;
  std::string Name;
  std::string Image;
  std::string Price;
  int32_t PointPrice = 0;
  std::string Des;
  int32_t Stock = 0;
  int32_t RedeemWay = 0;
};

enum class CostType : int32_t { All = 0, Cash = 1, Token = 2 };
enum class RedeemWay : int32_t { All = 0, Token = 1, Cash = 2 };
enum class PayAccountType : int32_t { Paypal = 0, Alipay = 1 };
enum class ConsumeType : int32_t { Token = 0, Cash = 1 };
