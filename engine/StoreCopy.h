#pragma once
// Last good copies of the game's SQLite stores (the preference store, the cash-reward ledger) and
// the checks that tell a damaged store from a sound one before it is opened.
//
// A copy is `<store>.good`, written with SQLite's online backup into a temporary file that is then
// renamed over the old copy, so a crash leaves the old copy or the new one. A store found damaged
// is set aside by its owner and this copy put in its place; what was written after the copy is
// lost, and the owner says so in the log.
#include <cstdint>
#include <string>

struct sqlite3;

namespace engine::StoreCopy {

std::string CopyPath(const std::string& store);

// Backs up the open connection `db` to the copy of `store`. False (logged with `tag`) on failure;
// the old copy then stays as it was.
bool Write(sqlite3* db, const std::string& store, const std::string& tag);

// The copy exists and passes SQLite's quick check; `*ageSeconds` is how old it is.
bool Usable(const std::string& store, int64_t* ageSeconds = nullptr);

// Puts the copy in place of `store` (the store's write-ahead log and shared-memory file are removed
// first: they belong to the damaged store, which the caller has already set aside). False
// (logged) when it could not.
bool Restore(const std::string& store, const std::string& tag);

// What SQLite will do with the store's write-ahead log at the next open, read from the log itself:
// the committed transactions it holds, and those it will drop because the log is damaged (a bad
// checksum in a frame or in the header). The frames of an unfinished last transaction (a crash
// while it was written) and the stale frames of an earlier checkpoint are not damage.
struct WalState {
  bool present = false;
  int64_t commits = 0;        // committed transactions SQLite will apply
  int64_t droppedCommits = 0; // committed transactions it will not, because of damage
  int64_t droppedFrames = 0;  // their pages
  bool headerDamaged = false;
};
WalState CheckWal(const std::string& store);

// Keeps a damaged write-ahead log for inspection (`<store>-wal.damaged-<time>`) and says in the log
// what is lost with it. Call before the store is opened.
void ReportDamagedWal(const std::string& store, const WalState& w, const std::string& tag);

// "2024-03-10 10:00:00" of a file's last change, or "unknown".
std::string FileTime(const std::string& path);

}  // namespace engine::StoreCopy
