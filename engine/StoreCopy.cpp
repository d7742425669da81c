/*
 * Writes, checks and restores a backup copy of a SQLite database, and reads its write-ahead log
 * directly to count what the next open will lose. Write and Restore both build a temporary file
 * beside the target and rename it into place, so a failure midway leaves no half-written target.
 * For a suspect store, CheckWal and ReportDamagedWal have to run before anything opens it or
 * Restore deletes its log.
 */
#include "engine/StoreCopy.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/FileUtil.h"
#include "engine/Log.h"

namespace engine::StoreCopy {

namespace fs = std::filesystem;

namespace {

// Formats t in local time. The result must fit 31 characters plus the terminator; the two formats
// used here give 15 and 19.
std::string Stamp(std::time_t t, const char* fmt) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, fmt, &tm);
  return buf;
}

// The casts come before the shifts because a uint8_t promotes to a signed int, where a top byte of
// 0x80 or more would overflow. Bytes 00 00 10 00 give 4096.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// SQLite's write-ahead-log checksum: pairs of 32-bit words, in the byte order the log's magic
// number names, summed into the running pair (s0, s1).
void Checksum(const uint8_t* data, size_t n, bool bigEndian, uint32_t& s0, uint32_t& s1) {
  // Each sum feeds the other, so the order of words matters: from (0, 0), the words 1, 2 give (1,
  // 3), and then 3, 4 give (7, 14). Unsigned wrap-around is part of the algorithm. A tail shorter
  // than 8 bytes would be ignored, but the callers pass multiples of 8.
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const uint32_t a = bigEndian ? Be32(data + i) : Le32(data + i);
    const uint32_t b = bigEndian ? Be32(data + i + 4) : Le32(data + i + 4);
    s0 += a + s1;
    s1 += b + s0;
  }
}

}  // namespace

std::string CopyPath(const std::string& store) { return store + ".good"; }

bool Write(sqlite3* db, const std::string& store, const std::string& tag) {
  if (!db) return false;
  const std::string copy = CopyPath(store), tmp = copy + ".tmp";
  // A leftover from an interrupted run would otherwise be opened as an existing database.
  FileUtil::Delete(tmp);
  sqlite3* out = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The temporary file needs no journal and no syncs of its own: it replaces the copy only once
  // it is whole, by a rename.
  if (rc == SQLITE_OK) rc = sqlite3_exec(out, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    if (sqlite3_backup* b = sqlite3_backup_init(out, "main", db, "main")) {
      // -1 copies all the pages in one call. Success is SQLITE_DONE, so a busy or locked source
      // counts as a failure.
      rc = sqlite3_backup_step(b, -1);
      sqlite3_backup_finish(b);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    } else {
      rc = sqlite3_errcode(out);
    }
  }
  // The message belongs to the connection, so it is copied out before the close.
  const std::string err = out ? sqlite3_errmsg(out) : sqlite3_errstr(rc);
  sqlite3_close_v2(out);
  if (rc != SQLITE_OK) {
    Log::warn(tag + ": cannot write its last good copy", copy, "-", err);
    FileUtil::Delete(tmp);
    return false;
  }
  std::error_code ec;
  fs::rename(tmp, copy, ec);
  if (ec) {
    Log::warn(tag + ": cannot write its last good copy", copy, "-", ec.message());
    FileUtil::Delete(tmp);
    return false;
  }
  return true;
}

bool Usable(const std::string& store, int64_t* ageSeconds) {
  const std::string copy = CopyPath(store);
  struct stat st;
  // An empty file is a valid empty database to SQLite and would pass the check below, hence the
  // size test.
  if (::stat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
  sqlite3* db = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(s, 0);
      ok = t && std::string(reinterpret_cast<const char*>(t)) == "ok";
    }
    sqlite3_finalize(s);
  }
  sqlite3_close_v2(db);
  if (ok && ageSeconds) *ageSeconds = int64_t(std::time(nullptr) - st.st_mtime);
  return ok;
}

bool Restore(const std::string& store, const std::string& tag) {
  // A leftover log or rollback journal could be applied to the restored file on the next open, so
  // they go before the copy arrives.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) FileUtil::Delete(store + suffix);
  const std::string tmp = store + ".restoring";
  if (!FileUtil::Copy(CopyPath(store), tmp, true)) return false;
  std::error_code ec;
  fs::rename(tmp, store, ec);
  if (ec) {
    Log::error(tag + ": cannot put its last good copy in place:", ec.message());
    FileUtil::Delete(tmp);
    return false;
  }
  return true;
}

WalState CheckWal(const std::string& store) {
  WalState w;
  const std::string path = store + "-wal";
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 32) return w;
  auto bytes = FileUtil::ReadBytes(path, int64_t(1) << 30);
  if (!bytes || bytes->size() <= 32) return w;
  w.present = true;
  const uint8_t* h = bytes->data();
  const uint32_t magic = Be32(h);
  const uint32_t pageSize = Be32(h + 8);
  const bool bigEndian = magic & 1;
  bool headerOk = (magic & ~1u) == 0x377f0682u && pageSize >= 512 && pageSize <= 65536 &&
                  (pageSize & (pageSize - 1)) == 0;
  uint32_t s0 = 0, s1 = 0;
  if (headerOk) {
    Checksum(h, 24, bigEndian, s0, s1);
    headerOk = s0 == Be32(h + 24) && s1 == Be32(h + 28);
  }
  // Frames as they lie, whatever the header says: their page size is the header's when it is
  // sound, else the most common one (4096, the store's) is assumed.
  const size_t page = headerOk ? pageSize : 4096;
  // A frame is a 24-byte header and one page: with 4096-byte pages, frames start at 32, 4152, 8272
  // and so on. A partly written frame at the end fails the loop's bound and is ignored.
  const size_t frameSize = 24 + page;
  const uint32_t salt1 = Be32(h + 16), salt2 = Be32(h + 20);
  bool chain = headerOk;  // still inside the frames SQLite will take
  int64_t pendingFrames = 0, frames = 0;
  for (size_t at = 32; at + frameSize <= bytes->size(); at += frameSize) {
    const uint8_t* f = bytes->data() + at;
    const bool commit = Be32(f + 4) != 0;
    const bool ours = Be32(f + 8) == salt1 && Be32(f + 12) == salt2;
    if (chain) {
      // The frame is summed on trial copies, adopted only when it matches, because each checksum
      // continues from the frame before. The sum covers the first 8 header bytes and the page, not
      // the salts and the checksum itself.
      uint32_t c0 = s0, c1 = s1;
      Checksum(f, 8, bigEndian, c0, c1);
      Checksum(f + 24, page, bigEndian, c0, c1);
      if (ours && Be32(f) != 0 && c0 == Be32(f + 16) && c1 == Be32(f + 20)) {
        s0 = c0;
        s1 = c1;
        ++pendingFrames;
        if (commit) {
          ++w.commits;
          pendingFrames = 0;
        }
        continue;
      }
      chain = false;
      if (!ours) break;  // stale frames of an earlier checkpoint: the log ends here, soundly
      pendingFrames = 0;
    }
    // Past the break: frames of this log's generation that SQLite will not take.
    if (!headerOk || ours) {
      // Frames are counted towards the next commit and added in one go, so a tail without a commit
      // is not reported. If frame 2 commits, frame 3 has a bad checksum and frame 4 commits, the
      // result is 1 commit, 1 dropped commit and 2 dropped frames.
      ++frames;
      if (commit) {
        ++w.droppedCommits;
        w.droppedFrames += frames;
        frames = 0;
      }
    }
  }
  w.headerDamaged = !headerOk;
  return w;
}

void ReportDamagedWal(const std::string& store, const WalState& w, const std::string& tag) {
  if (!w.present || (w.droppedCommits == 0 && !w.headerDamaged)) return;
  const std::string kept = store + "-wal.damaged-" + Stamp(std::time(nullptr), "%Y%m%d-%H%M%S");
  const bool copied = FileUtil::Copy(store + "-wal", kept, false);
  Log::error(tag + ": its write-ahead log is damaged" + std::string(w.headerDamaged ? " (in its header)" : "") +
                 ";", w.droppedCommits, "saved changes in", w.droppedFrames, "pages after the first",
             w.commits, "are dropped; the log was kept as", copied ? kept : std::string("(it could not be copied)"));
}

std::string FileTime(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "unknown";
  return Stamp(st.st_mtime, "%Y-%m-%d %H:%M:%S");
}

}  // namespace engine::StoreCopy
