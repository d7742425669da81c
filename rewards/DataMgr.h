#pragma once
// The reward tables: JSON resource texts under "JsonFile/" ("Money", "Reward", "Reward2",
// "DailyReward", "DailyReward2"), each a top-level array of objects. Every field is read through
// its text, so a JSON number and a numeric string are both accepted. A row with a field that does
// not parse is skipped with a log line; a missing table leaves its map empty (the rules then fall
// back to their safe answers).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One stage row of "Reward" / "Reward2".
struct CReward {
  int m_Level = 0;                // "id": stage number
  float m_FirstReward = 0;        // "first_reward": kept with the row
  float m_TotalReward = 0;        // "total_reward": US value the stage pays in all (tested against the cap)
  float m_FirstSuper = 0;         // "first_super": US balance below which a first clear pays the list
  std::vector<float> m_FirstList; // "reward_list": nominal US values of the pieces, in hit order
};

// One row of "DailyReward" / "DailyReward2".
struct CDailyReward {
  int m_ID = 0;                // "id": 1 to 6
  int m_Level = 0;             // "level": today's highest cleared stage needed
  float m_Gold = 0;            // "reward1": kept with the row
  int m_RewardType = 0;        // "type1": reward event paid in daily tier 1
  float m_SecondGold = 0;      // "reward2": kept with the row
  int m_SecondRewardType = 0;  // "type2": reward event paid in any other tier
};

// One row of "Money".
struct CMoneyType {
  std::string m_Key;   // "key"
  std::string m_Flag;  // "flag"
  float m_Ratio = 0;   // "ratio"
};

struct DataMgr {
  static std::map<int, CReward> s_RewardData;
  static std::map<int, CDailyReward> s_DailyRewardData;
  static std::map<std::string, CMoneyType> s_MoneyData;

  // Loads "Money", "Reward" and "DailyReward", in this order.
  static void Init();
  // Second-generation tables (version-3 players).
  static void InitRewardData2();
  static void InitDailyRewardData2();
  // The parsed JSON of the resource "JsonFile/" + name; nullopt (logged) if missing or malformed.
  static std::optional<nlohmann::json> LoadTableJsonData(const std::string& name);

  static const CReward* GetReward(int level);
  static const CDailyReward* GetDailyReward(int id);

  // Table parsers; `what` names the table in log lines. They return the number of rows skipped.
  static int ParseRewardTable(const nlohmann::json& j, std::map<int, CReward>& out, const std::string& what);
  static int ParseDailyRewardTable(const nlohmann::json& j, std::map<int, CDailyReward>& out,
                                   const std::string& what);
  static int ParseMoneyTable(const nlohmann::json& j, std::map<std::string, CMoneyType>& out,
                             const std::string& what);

  // Rows the rules need and the loaded tables lack ("Reward 17", "DailyReward 3"), for checks.
  static std::vector<std::string> MissingRows();
};
