#pragma once
// Settings: every value the game calls "a setting" (service keys, ad unit ids, links, options of the
// simulated hosts). Layers, later wins: data/settings.json, the --settings file, then environment
// variables KNIFE_<KEY> with the key upper-cased and '.' turned into '_' (e.g. ads.fill_rate ->
// KNIFE_ADS_FILL_RATE). Values are read as text and converted on request.
#include <map>
#include <string>

namespace engine {

class Settings {
 public:
  explicit Settings(const std::string& extraFile);
  // Exactly these values and KNIFE_* variables (a recorded session's), no files, no environment.
  Settings(std::map<std::string, std::string> values, std::map<std::string, std::string> env);
  ~Settings();
  bool Has(const std::string& key) const;
  std::string GetString(const std::string& key, const std::string& def = "") const;
  int GetInt(const std::string& key, int def = 0) const;
  double GetDouble(const std::string& key, double def = 0) const;
  bool GetBool(const std::string& key, bool def = false) const;
  // Tests and the command line set values directly.
  void Set(const std::string& key, const std::string& value);

  // What is in force, for a session log: the layered values, and the KNIFE_* variables as read.
  const std::map<std::string, std::string>& values() const { return values_; }
  const std::map<std::string, std::string>& environment() const { return env_; }

  // The running engine's settings.
  static Settings& Global();

  // Name of the environment variable that overrides `key` ("ads.fill_rate" -> "KNIFE_ADS_FILL_RATE").
  static std::string EnvName(const std::string& key);

 private:
  void LoadFile(const std::string& path, bool required);
  const std::string* Find(const std::string& key) const;
  std::map<std::string, std::string> values_;
  // KNIFE_* variables as they were at start-up, by variable name; consulted for keys no file has.
  std::map<std::string, std::string> env_;
};

}  // namespace engine
