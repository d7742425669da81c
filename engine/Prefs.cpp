#include "engine/Prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>
#include <variant>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/StoreCopy.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// One stored value; the variant index is its kind.
using Value = std::variant<int32_t, float, std::string>;

const char* KindName(const Value& v) {
  switch (v.index()) {
    case 0: return "int";
    case 1: return "float";
    default: return "string";
  }
}

// Errors that say the file itself is bad: it is set aside, not retried. SQLITE_FORMAT is our own
// verdict on a table laid out by somebody else. Anything else (an I/O error, a full disk, a lock,
// no permission) is no fault of the file: it is left exactly as it is and tried again later.
bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// How often a store that could not be opened or written is tried again.
constexpr auto kRetryEvery = std::chrono::seconds(2);
// How often the last good copy is renewed during play.
constexpr auto kCopyEvery = std::chrono::minutes(3);

// A path as an SQLite file URI ("%", "?" and "#" would otherwise end the path).
std::string FileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      uri += buf;
    } else {
      uri += c;
    }
  }
  return uri + "?" + query;
}

std::string Timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Exact text of a float (its bits), so a digest of writes tells every value apart.
std::string FloatText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%a", double(v));
  return buf;
}

}  // namespace

struct PrefStore::Impl {
  std::string path;
  std::string setAside;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  mutable std::mutex mutex;
  std::unordered_map<std::string, Value> values;
  std::function<void(const std::string&, const std::string&)> observer;
  // Keys written or deleted since the last commit; a key no longer in `values` is a deletion.
  std::set<std::string> dirty;
  bool clearAll = false;
  bool commitFailing = false;  // so a store that keeps failing logs once, not every frame
  // The file could not be opened for writing (a full disk, an I/O error): the run keeps its values
  // in memory and opens the file again from time to time; nothing is lost or written meanwhile.
  bool reopenPending = false;
  std::chrono::steady_clock::time_point nextReopen{};
  // What went wrong in the last failed write, as SQLite said it before the rollback.
  std::string writeError;
  // When the last good copy was written (a clean start writes one, then every few minutes of play).
  std::chrono::steady_clock::time_point lastCopy{};

  ~Impl() { Close(); }

  void Close() {
    if (upsert) sqlite3_finalize(upsert);
    if (remove) sqlite3_finalize(remove);
    upsert = remove = nullptr;
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  std::string Error(int rc) const {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return msg + " (code " + std::to_string(rc) + ")";
  }

  bool Exec(const char* sql, int* rcOut = nullptr) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rcOut) *rcOut = rc;
    return rc == SQLITE_OK;
  }

  // Opens `path` and reads every row. Returns SQLITE_OK, or the code that made it unusable.
  // `why` explains a failure that is not an SQLite code (a foreign schema).
  int OpenAndLoad(std::string& why) {
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);

    // Nothing is written before the file is known to be ours and sound: a store we reject is set
    // aside exactly as we found it. The first read of the header turns garbage bytes into "not a
    // database"; damaged pages further in are found by a quick check (the store is small).
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    std::string verdict;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      if (verdict.empty() && t) verdict = t;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return rc;
    if (verdict != "ok") {
      why = "integrity check failed: " + verdict;
      return SQLITE_CORRUPT;
    }

    // A table of that name from somebody else is not ours to rewrite.
    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    std::vector<std::string> cols;
    bool keyIsPrimary = false;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const char* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      cols.push_back(n ? n : "");
      if (cols.back() == "key" && sqlite3_column_int(st, 5) == 1) keyIsPrimary = true;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return rc;
    if (!cols.empty() && (cols != std::vector<std::string>{"key", "kind", "value"} || !keyIsPrimary)) {
      why = "table prefs has an unexpected layout";
      return SQLITE_FORMAT;
    }

    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        const char* mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!mode || std::string(mode) != "wal") Log::warn("preference store: journal mode is", mode ? mode : "?", "not wal");
        rc = SQLITE_OK;
      }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) return rc;
    // NORMAL in WAL mode: a commit is in the kernel's hands when it returns, so a killed process
    // loses nothing; only a power cut can lose the last commits, and never corrupts the file.
    if (!Exec("PRAGMA synchronous=NORMAL", &rc)) return rc;
    if (!Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT, value)", &rc)) return rc;

    rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) LoadRow(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return rc;

    rc = sqlite3_prepare_v3(db, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                            -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_prepare_v3(db, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &remove, nullptr);
    return rc;
  }

  // A row someone edited by hand into a shape we do not know is skipped (and kept in the file).
  void LoadRow(sqlite3_stmt* st) {
    const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const char* kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    if (!k) return;
    std::string key(k, size_t(sqlite3_column_bytes(st, 0)));
    std::string kindName = kind ? kind : "";
    int type = sqlite3_column_type(st, 2);
    if (kindName == "int" && type == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(st, 2);
      if (v >= INT32_MIN && v <= INT32_MAX) {
        values[key] = int32_t(v);
        return;
      }
    } else if (kindName == "float" && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
      values[key] = float(sqlite3_column_double(st, 2));
      return;
    } else if (kindName == "string" && (type == SQLITE_TEXT || type == SQLITE_BLOB)) {
      const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, 2)) : sqlite3_column_blob(st, 2);
      int n = sqlite3_column_bytes(st, 2);
      values[key] = std::string(static_cast<const char*>(p ? p : ""), size_t(n));
      return;
    }
    Log::warn("preference store: skipping key", key, "with kind", kindName.empty() ? "(none)" : kindName,
              "and a value it cannot hold");
  }

  // Moves the store and its journal files out of the way, so a fresh store can start there and a
  // person can still look at what was in the old one.
  bool SetAside() {
    Close();
    std::string target = path + ".corrupt-" + Timestamp();
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n) target = path + ".corrupt-" + Timestamp() + "-" + std::to_string(n);
    bool moved = false;
    if (fs::exists(path, ec)) {
      fs::rename(path, target, ec);
      if (ec) {
        Log::error("preference store: cannot move", path, "aside:", ec.message());
        return false;
      }
      moved = true;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      std::error_code e2;
      if (fs::exists(path + suffix, e2)) fs::rename(path + suffix, target + suffix, e2);
      if (e2) Log::warn("preference store: cannot move", path + suffix, "aside:", e2.message());
    }
    if (moved) {
      setAside = target;
      Log::error("preference store: the unreadable store was kept as", target);
    }
    return true;
  }

  void WriteCopy() {
    if (!db) return;
    if (StoreCopy::Write(db, path, "preference store")) lastCopy = std::chrono::steady_clock::now();
  }

  // Opens the last good copy in place of the store that was just set aside; false (and the store
  // path left empty) when there is none or it does not open.
  bool RestoreCopy() {
    int64_t age = 0;
    if (!StoreCopy::Usable(path, &age)) return false;
    if (!StoreCopy::Restore(path, "preference store")) return false;
    std::string why;
    if (OpenAndLoad(why) == SQLITE_OK) {
      Log::error("preference store: restored from its last good copy (" + std::to_string(age / 60) +
                 " minutes old); what was saved after it is lost; the damaged store is kept as", setAside);
      return true;
    }
    Log::error("preference store: its last good copy does not open either:", why.empty() ? Error(SQLITE_ERROR) : why);
    Close();
    values.clear();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix, ec);
    return false;
  }

  // Puts the last good copy, or else an empty store, where the damaged one was; on failure the run
  // keeps its values in memory. The values this run already holds win over the copy's.
  bool StartFresh() {
    if (!SetAside()) {
      Log::error("preference store: keeping preferences in memory only for this run");
      return false;
    }
    auto held = std::move(values);
    values.clear();
    int rc = SQLITE_OK;
    if (!RestoreCopy()) {
      std::string why;
      rc = OpenAndLoad(why);
      if (rc == SQLITE_OK) {
        Log::error("preference store: there is no good copy to go back to; starting an empty store");
      } else {
        Log::error("preference store: cannot start a fresh store at", path, ":", why.empty() ? Error(rc) : why,
                   "- keeping preferences in memory only for this run");
        Close();
      }
    }
    for (auto& kv : held) values[kv.first] = std::move(kv.second);
    if (rc != SQLITE_OK) return false;
    WriteCopy();
    return true;
  }

  void Open() {
    // Only a plain file is opened: SQLite would wait for ever on a pipe and read a device as
    // garbage. Whatever is there is left alone, and the run keeps its values in memory.
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
      Log::error("preference store", path, "is not a regular file; it is left alone and preferences are kept in memory only");
      return;
    }
    // What SQLite would silently drop from a damaged write-ahead log is said, and the log kept.
    StoreCopy::ReportDamagedWal(path, StoreCopy::CheckWal(path), "preference store " + path);
    std::string why;
    int rc;
    if (fs::exists(path, ec) && fs::file_size(path, ec) == 0 && !fs::exists(path + "-wal", ec) && StoreCopy::Usable(path)) {
      // SQLite reads an empty file as an empty store: after a store held progress (its copy
      // says so), that is a damaged store, not a new player.
      why = "the file is empty";
      rc = SQLITE_CORRUPT;
    } else {
      rc = OpenAndLoad(why);
    }
    if (rc == SQLITE_OK) {
      WriteCopy();  // a clean start
      return;
    }
    Log::error("preference store", path, "cannot be read:", why.empty() ? Error(rc) : why);
    values.clear();
    if (!IsDamage(rc)) {
      // Not the file's fault (a full disk, an I/O error, a lock): leave it exactly as it is, show
      // what it holds, and keep this run's changes in memory until it can be written again.
      Close();
      const bool read = LoadReadOnly();
      Log::error("preference store: keeping preferences in memory only until the store can be written again",
                 read ? "(the saved values were read)" : "(the saved values could not be read either)");
      reopenPending = true;
      nextReopen = std::chrono::steady_clock::now() + kRetryEvery;
      return;
    }
    StartFresh();
  }

  // Reads the rows of a store that cannot be opened for writing. A full disk cannot even give
  // it the shared-memory file that writing needs, but reading works without one.
  bool LoadReadOnly() {
    std::error_code ec;
    if (!fs::exists(path, ec)) return false;
    const bool walHasData = fs::exists(path + "-wal", ec) && fs::file_size(path + "-wal", ec) > 0;
    for (const char* query : {"mode=ro", "immutable=1"}) {
      // Immutable reading skips the write-ahead log, so it is only right when the log is empty.
      if (std::string(query) == "immutable=1" && walHasData) break;
      sqlite3* ro = nullptr;
      int rc = sqlite3_open_v2(FileUri(path, query).c_str(), &ro, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      sqlite3_stmt* st = nullptr;
      if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(ro, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
      std::unordered_map<std::string, Value> read;
      if (rc == SQLITE_OK) {
        std::swap(read, values);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) LoadRow(st);
        std::swap(read, values);
      }
      sqlite3_finalize(st);
      sqlite3_close_v2(ro);
      if (rc == SQLITE_DONE) {
        values = std::move(read);
        return true;
      }
    }
    return false;
  }

  // Opens the store again after it could not be written; on success the file's values are
  // taken for every key this run has not changed, and this run's changes are written next.
  bool Reopen() {
    nextReopen = std::chrono::steady_clock::now() + kRetryEvery;
    auto held = std::move(values);
    values.clear();
    std::string why;
    int rc = OpenAndLoad(why);
    if (rc != SQLITE_OK) {
      Close();
      values = std::move(held);
      if (IsDamage(rc)) {
        Log::error("preference store", path, "turned out damaged:", why.empty() ? Error(rc) : why);
        reopenPending = false;
        if (StartFresh())
          for (const auto& kv : values) dirty.insert(kv.first);
        return db != nullptr;
      }
      return false;
    }
    if (clearAll) {
      values = std::move(held);
    } else {
      for (const auto& key : dirty) {
        auto it = held.find(key);
        if (it != held.end()) values[key] = it->second;
        else values.erase(key);
      }
    }
    reopenPending = false;
    Log::warn("preference store: the store can be written again; saving what this run kept");
    return true;
  }

  int Fail(int rc) {
    writeError = Error(rc);
    Exec("ROLLBACK");
    return rc;
  }

  int Bind(sqlite3_stmt* st, const std::string& key, const Value& v) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    int rc = sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_bind_text(st, 2, KindName(v), -1, SQLITE_STATIC);
    if (rc != SQLITE_OK) return rc;
    if (auto* i = std::get_if<int32_t>(&v)) return sqlite3_bind_int64(st, 3, *i);
    if (auto* f = std::get_if<float>(&v)) return sqlite3_bind_double(st, 3, double(*f));
    const auto& s = std::get<std::string>(v);
    return sqlite3_bind_text(st, 3, s.data(), int(s.size()), SQLITE_STATIC);
  }

  int WriteDirty() {
    int rc = SQLITE_OK;
    if (!Exec("BEGIN IMMEDIATE", &rc)) return Fail(rc);
    if (clearAll && !Exec("DELETE FROM prefs", &rc)) return Fail(rc);
    for (const auto& key : dirty) {
      auto it = values.find(key);
      sqlite3_stmt* st;
      if (it != values.end()) {
        st = upsert;
        rc = Bind(st, key, it->second);
      } else {
        if (clearAll) continue;  // already gone with the rest
        st = remove;
        sqlite3_reset(st);
        rc = sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
      }
      if (rc == SQLITE_OK) rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
      if (rc != SQLITE_OK) {
        writeError = Error(rc);  // before the reset and the rollback replace the message
        sqlite3_reset(st);
        Exec("ROLLBACK");
        return rc;
      }
      sqlite3_reset(st);
    }
    if (!Exec("COMMIT", &rc)) return Fail(rc);
    return SQLITE_OK;
  }

  void CommitLocked(bool now = false) {
    if (dirty.empty() && !clearAll) return;
    if (!db) {
      if (!reopenPending) {  // memory only by design
        dirty.clear();
        clearAll = false;
        return;
      }
      // Changes wait in memory until the file can be written again.
      if (!now && std::chrono::steady_clock::now() < nextReopen) return;
      if (!Reopen()) return;
    }
    int rc = WriteDirty();
    if (rc == SQLITE_OK) {
      dirty.clear();
      clearAll = false;
      if (commitFailing) Log::warn("preference store: writing works again");
      commitFailing = false;
      if (std::chrono::steady_clock::now() - lastCopy > kCopyEvery) WriteCopy();
      return;
    }
    std::string err = writeError.empty() ? Error(rc) : writeError;
    if (IsDamage(rc)) {
      // The file went bad under us: keep it for inspection and write everything we hold anew.
      Log::error("preference store", path, "failed while saving:", err);
      dirty.clear();
      clearAll = false;
      if (!StartFresh()) return;
      for (const auto& kv : values) dirty.insert(kv.first);
      if (WriteDirty() != SQLITE_OK) {
        Log::error("preference store: the fresh store fails too:", Error(sqlite3_errcode(db)),
                   "- keeping preferences in memory only for this run");
        Close();
      }
      dirty.clear();
      return;
    }
    // Busy or full: the writes stay pending and the next frame tries again.
    if (!commitFailing) Log::error("preference store: saving failed, will retry:", err);
    commitFailing = true;
  }
};

PrefStore::PrefStore(const std::string& path) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  if (path.empty()) return;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  impl_->Open();
}

PrefStore::~PrefStore() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->CommitLocked(/*now=*/true);
  // A clean stop renews the last good copy: a store damaged before the next start loses nothing.
  if (impl_->dirty.empty() && !impl_->clearAll) impl_->WriteCopy();
}

void PrefStore::SetInt(const std::string& key, int32_t v) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->values[key] = v;
  impl_->dirty.insert(key);
  if (impl_->observer) impl_->observer(key, std::to_string(v));
}

void PrefStore::SetFloat(const std::string& key, float v) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->values[key] = v;
  impl_->dirty.insert(key);
  if (impl_->observer) impl_->observer(key, FloatText(v));
}

void PrefStore::SetString(const std::string& key, const std::string& v) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->values[key] = v;
  impl_->dirty.insert(key);
  if (impl_->observer) impl_->observer(key, v);
}

int32_t PrefStore::GetInt(const std::string& key, int32_t def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return def;
  auto* v = std::get_if<int32_t>(&it->second);
  return v ? *v : def;
}

float PrefStore::GetFloat(const std::string& key, float def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return def;
  auto* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string PrefStore::GetString(const std::string& key, const std::string& def) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return def;
  auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

bool PrefStore::HasKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->values.count(key) != 0;
}

void PrefStore::DeleteKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->values.erase(key)) impl_->dirty.insert(key);
  if (impl_->observer) impl_->observer(key, "");
}

void PrefStore::DeleteAll() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->values.clear();
  impl_->dirty.clear();
  impl_->clearAll = true;
  if (impl_->observer) impl_->observer("*", "");
}

void PrefStore::SetWriteObserver(std::function<void(const std::string&, const std::string&)> fn) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->observer = std::move(fn);
}

void PrefStore::Save() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->CommitLocked(/*now=*/true);
}

void PrefStore::Commit() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->CommitLocked();
}

const std::string& PrefStore::path() const { return impl_->path; }
const std::string& PrefStore::setAsidePath() const { return impl_->setAside; }

namespace PlayerPrefs {
namespace {
// Without a running engine (a tool, a unit test of a game class) the values live in memory.
PrefStore& Store() {
  if (Engine* e = Engine::currentOrNull()) return e->prefs();
  static PrefStore memory("");
  static std::once_flag warned;
  std::call_once(warned, [] { Log::warn("PlayerPrefs used with no engine running: values are kept in memory only"); });
  return memory;
}
}  // namespace

void SetInt(const std::string& key, int32_t v) { Store().SetInt(key, v); }
void SetFloat(const std::string& key, float v) { Store().SetFloat(key, v); }
void SetString(const std::string& key, const std::string& v) { Store().SetString(key, v); }
int32_t GetInt(const std::string& key, int32_t def) { return Store().GetInt(key, def); }
float GetFloat(const std::string& key, float def) { return Store().GetFloat(key, def); }
std::string GetString(const std::string& key, const std::string& def) { return Store().GetString(key, def); }
bool HasKey(const std::string& key) { return Store().HasKey(key); }
void DeleteKey(const std::string& key) { Store().DeleteKey(key); }
void DeleteAll() { Store().DeleteAll(); }
void Save() { Store().Save(); }
}  // namespace PlayerPrefs

}  // namespace engine
