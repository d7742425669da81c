#pragma once
// The preference store: 32-bit ints, floats and strings by key, on SQLite in WAL mode.
// Every write is visible at once; the engine commits all writes of a frame at the end of that frame
// (so a crash loses nothing older than the current frame); Save() commits at once. The file is
// `prefs.sqlite3` in the save directory with one table
//   prefs(key TEXT PRIMARY KEY, kind TEXT, value)   -- kind 'int', 'float' or 'string'.
// A store SQLite reports as corrupt or not a database (or an empty file where a store with a copy
// was) is reported and moved aside (never wiped), and its last good copy `prefs.sqlite3.good` is
// put in its place (an empty store only when there is no copy). The copy is an online backup
// written at every clean start and stop and every few minutes of play. A damaged write-ahead log
// is reported with what SQLite drops from it, and kept. A store that cannot be opened or written for any other reason (a full
// disk, an I/O error) is left untouched: the run reads what it holds, keeps its changes in memory,
// says so, and writes them once the store can be written again.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

class PrefStore {
 public:
  explicit PrefStore(const std::string& path);  // empty path = memory only
  ~PrefStore();

  void SetInt(const std::string& key, int32_t v);
  void SetFloat(const std::string& key, float v);
  void SetString(const std::string& key, const std::string& v);
  // A key stored with another kind reads as the default (as the engine we imitate does).
  int32_t GetInt(const std::string& key, int32_t def = 0) const;
  float GetFloat(const std::string& key, float def = 0) const;
  std::string GetString(const std::string& key, const std::string& def = "") const;
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();
  // Commits at once.
  void Save();
  // Commits every write made since the last commit (end of frame).
  void Commit();

  // Called on every write and removal (key, new value as text; "" for a removal, "*" key for
  // removing everything), on the writing thread.
  void SetWriteObserver(std::function<void(const std::string&, const std::string&)> fn);

  const std::string& path() const;
  // Path the unreadable store was moved to, or empty.
  const std::string& setAsidePath() const;

  struct Impl;
 private:
  std::unique_ptr<Impl> impl_;
};

// Static access to the running engine's store, by the names the game uses.
namespace PlayerPrefs {
void SetInt(const std::string& key, int32_t v);
void SetFloat(const std::string& key, float v);
void SetString(const std::string& key, const std::string& v);
int32_t GetInt(const std::string& key, int32_t def = 0);
float GetFloat(const std::string& key, float def = 0);
std::string GetString(const std::string& key, const std::string& def = "");
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
void Save();
}  // namespace PlayerPrefs

}  // namespace engine
