/*
 * Loads the reward, daily reward and money tables from JSON resources into static maps and answers
 * lookups by key. Each table goes through one shared row loop, where a small reader converts the
 * fields and marks the row bad if one is missing or malformed; bad rows are logged and left out,
 * and the rest of the table is kept. Init has to run before the lookups, which return null for a
 * key that is not loaded. The two later loaders swap the contents of one map for an alternative
 * table.
 */
#include "rewards/DataMgr.h"

#include "cashout/BrivoAnswers.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Resources.h"

using nlohmann::json;

std::map<int, CReward> DataMgr::s_RewardData;
std::map<int, CDailyReward> DataMgr::s_DailyRewardData;
std::map<std::string, CMoneyType> DataMgr::s_MoneyData;

namespace {
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("DataMgr", [] {
  DataMgr::s_RewardData.clear();
  DataMgr::s_DailyRewardData.clear();
  DataMgr::s_MoneyData.clear();
});
}  // namespace

namespace {

using engine::Resources::FieldText;

// Reads the fields of one row. A bad field yields 0 or empty text and clears `ok`, so a parser can
// read all its fields without checking each one, and ParseRows decides at the end. It holds
// references to the row and the table name and must not outlive them.
struct RowReader {
  const json& row;
  const std::string& what;
  bool ok = true;
  int Int(const char* key) {
    auto t = FieldText(row, key);
    auto v = t ? BrivoAnswers::ParseInt32(*t) : std::nullopt;
    if (!v) Fail(key);
    return v.value_or(0);
  }
  float Float(const char* key) {
    auto t = FieldText(row, key);
    auto v = t ? BrivoAnswers::ParseFloat(*t) : std::nullopt;
    if (!v) Fail(key);
    return v.value_or(0.f);
  }
  std::string Text(const char* key) {
    auto t = FieldText(row, key);
    if (!t) Fail(key);
    return t.value_or("");
  }
  void Fail(const char* key) {
    // Only the first bad field of a row is logged; later ones would repeat the whole row in the
    // log.
    if (ok) engine::Log::warn(what, "row skipped: field", key, "missing or not a number:", row.dump());
    ok = false;
  }
};

bool IsTable(const json& j, const std::string& what) {
  if (j.is_array()) return true;
  engine::Log::error("reward table", what, "is not a JSON array; it stays empty");
  return false;
}

// The shell every table parser shares: a JSON array of objects, each row read by `read` into a
// record and its key; a row that is not an object, or that `read` found a bad field in, is skipped
// and counted.
template <class Key, class Row, class Read>
int ParseRows(const json& j, std::map<Key, Row>& out, const std::string& what, Read read) {
  if (!IsTable(j, what)) return 0;
  int skipped = 0;
  for (const json& row : j) {
    if (!row.is_object()) {
      engine::Log::warn(what, "row skipped: not an object");
      ++skipped;
      continue;
    }
    RowReader r{row, what};
    Row rec;
    Key key = read(row, r, rec);
    // The record and its key are used only if every field was good, so the placeholder zeros never
    // reach the map.
    if (!r.ok) {
      ++skipped;
      continue;
    }
    // When two rows share a key, the later one replaces the earlier. Entries already in `out`
    // under other keys stay, so a caller that wants a fresh table clears the map first.
    out[key] = std::move(rec);
  }
  return skipped;
}

}  // namespace

std::optional<json> DataMgr::LoadTableJsonData(const std::string& name) {
  return engine::Resources::LoadJson("JsonFile/" + name);
}

int DataMgr::ParseRewardTable(const json& j, std::map<int, CReward>& out, const std::string& what) {
  return ParseRows(j, out, what, [](const json& row, RowReader& r, CReward& c) {
    // The stage level is read from the field "id" and is also the map key.
    c.m_Level = r.Int("id");
    c.m_FirstReward = r.Float("first_reward");
    c.m_TotalReward = r.Float("total_reward");
    c.m_FirstSuper = r.Float("first_super");
    auto list = row.find("reward_list");
    if (list == row.end() || !list->is_array()) {
      r.Fail("reward_list");
    } else {
      // Entries may be numbers or numeric text, so 0.5 and "0.5" both count. One entry that is
      // neither rejects the whole row, since dropping just that entry would shift the ones after
      // it.
      for (const json& v : *list) {
        std::optional<float> f;
        if (v.is_number()) f = float(v.get<double>());
        else if (v.is_string()) f = BrivoAnswers::ParseFloat(v.get<std::string>());
        if (!f) {
          r.Fail("reward_list");
          break;
        }
        c.m_FirstList.push_back(*f);
      }
    }
    return c.m_Level;
  });
}

int DataMgr::ParseDailyRewardTable(const json& j, std::map<int, CDailyReward>& out, const std::string& what) {
  return ParseRows(j, out, what, [](const json&, RowReader& r, CDailyReward& d) {
    d.m_ID = r.Int("id");
    d.m_Level = r.Int("level");
    d.m_Gold = r.Float("reward1");
    d.m_RewardType = r.Int("type1");
    d.m_SecondGold = r.Float("reward2");
    d.m_SecondRewardType = r.Int("type2");
    return d.m_ID;
  });
}

int DataMgr::ParseMoneyTable(const json& j, std::map<std::string, CMoneyType>& out, const std::string& what) {
  return ParseRows(j, out, what, [](const json&, RowReader& r, CMoneyType& m) {
    m.m_Key = r.Text("key");
    m.m_Flag = r.Text("flag");
    m.m_Ratio = r.Float("ratio");
    return m.m_Key;
  });
}

void DataMgr::Init() {
  // Cleared before loading, so a table that can't be loaded ends up empty instead of keeping old
  // rows.
  s_MoneyData.clear();
  s_RewardData.clear();
  s_DailyRewardData.clear();
  if (auto j = LoadTableJsonData("Money")) ParseMoneyTable(*j, s_MoneyData, "Money");
  if (auto j = LoadTableJsonData("Reward")) ParseRewardTable(*j, s_RewardData, "Reward");
  if (auto j = LoadTableJsonData("DailyReward")) ParseDailyRewardTable(*j, s_DailyRewardData, "DailyReward");
  for (const auto& m : MissingRows()) engine::Log::error("reward table row missing:", m);
}

void DataMgr::InitRewardData2() {
  // The second table replaces the first and is not merged with it: a stage found only in the first
  // has no row afterwards.
  s_RewardData.clear();
  if (auto j = LoadTableJsonData("Reward2")) ParseRewardTable(*j, s_RewardData, "Reward2");
}

void DataMgr::InitDailyRewardData2() {
  auto j = LoadTableJsonData("DailyReward2");
  s_DailyRewardData.clear();
  if (j) ParseDailyRewardTable(*j, s_DailyRewardData, "DailyReward2");
}

// The pointer leads into the map itself. It is valid only until the table is cleared or loaded
// again, so callers should look the row up each time and not keep it.
const CReward* DataMgr::GetReward(int level) {
  auto it = s_RewardData.find(level);
  return it == s_RewardData.end() ? nullptr : &it->second;
}

const CDailyReward* DataMgr::GetDailyReward(int id) {
  auto it = s_DailyRewardData.find(id);
  return it == s_DailyRewardData.end() ? nullptr : &it->second;
}

std::vector<std::string> DataMgr::MissingRows() {
  std::vector<std::string> missing;
  // A complete set is stages 1 to 50 and daily rows 1 to 6, the rows the two daily tiers draw on.
  // A gap is reported as, for example, "stage 12" or "daily 6".
  for (int lv = 1; lv <= 50; ++lv)
    if (!s_RewardData.count(lv)) missing.push_back("stage " + std::to_string(lv));
  for (int id = 1; id <= 6; ++id)
    if (!s_DailyRewardData.count(id)) missing.push_back("daily " + std::to_string(id));
  return missing;
}
