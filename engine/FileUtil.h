#pragma once
// File access for the game's own files: whole-file reads and writes, positioned reads and writes
// through an open File, sizes, deletion, copies, moves and directories.
//
// Nothing here throws: a failure is logged as a warning and reported by the return value
// (false, -1, an empty result), so callers decide how to fall back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace FileUtil {

bool Exists(const std::string& path);  // file or directory
bool IsFile(const std::string& path);
bool IsDirectory(const std::string& path);
// Length in bytes of a regular file, -1 if there is none.
int64_t Length(const std::string& path);

// Deletes a file; true if it is gone afterwards (a missing file counts as deleted).
bool Delete(const std::string& path);
// Creates a directory and its missing parents; true if it exists afterwards ("" counts as made).
bool MakeDirs(const std::string& dir);
// Removes a directory and everything in it; true if it is gone afterwards.
bool RemoveTree(const std::string& dir);
// Copies a file; with overwrite false an existing destination makes it fail.
bool Copy(const std::string& src, const std::string& dst, bool overwrite = true);
// Moves (renames) a file, replacing the destination; copies and deletes across file systems.
bool Move(const std::string& src, const std::string& dst);
// Entries (full paths) of a directory, sorted by name; empty for a missing directory.
std::vector<std::string> List(const std::string& dir);

// Whole-file reads. Only a regular file is read (a pipe, a device such as /dev/zero or a
// directory at the path is refused at once, never waited on), and only up to `maxBytes`: a
// longer one is refused. Both refusals are logged with the reason, also into `*error` if given.
constexpr int64_t kDefaultMaxRead = int64_t(256) << 20;
std::optional<std::string> ReadText(const std::string& path, int64_t maxBytes = kDefaultMaxRead,
                                    std::string* error = nullptr);
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path, int64_t maxBytes = kDefaultMaxRead,
                                              std::string* error = nullptr);
// Creates or replaces the file (and its directory). Written to a temporary name next to it and
// renamed, so a crash leaves either the old or the new content, never half of it.
bool WriteBytes(const std::string& path, const void* data, size_t size);
inline bool WriteText(const std::string& path, std::string_view text) {
  return WriteBytes(path, text.data(), text.size());
}

// Path pieces, as plain string operations ("a/b/c.txt": "a/b", "c.txt", "c", ".txt").
std::string DirName(const std::string& path);
std::string FileName(const std::string& path);
std::string FileNameWithoutExtension(const std::string& path);
std::string Extension(const std::string& path);
std::string Join(const std::string& a, const std::string& b);

}  // namespace FileUtil

// An open file with reads and writes at explicit positions. Writes go straight to the operating
// system (no user-space buffer), so Flush only matters for durability (it does not fsync).
class File {
 public:
  enum class Mode {
    Read,       // existing file, read only
    ReadWrite,  // existing or new file (created, with its directory), read and write
    Truncate,   // new or emptied file, read and write
  };
  File() = default;
  ~File() { Close(); }
  File(File&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }
  File& operator=(File&& o) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // False (and a warning unless `quietIfMissing` and the file does not exist) on failure.
  bool Open(const std::string& path, Mode mode, bool quietIfMissing = false);
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Reads up to `size` bytes at `position`; the bytes read (0 at the end), -1 on failure.
  int64_t ReadAt(int64_t position, void* dst, size_t size);
  // Writes all `size` bytes at `position`; false on failure.
  bool WriteAt(int64_t position, const void* src, size_t size);
  // Current length, -1 on failure or when closed.
  int64_t Length() const;
  bool Truncate(int64_t length);
  // Pushes written data to the device (fdatasync). Slow; only for data that must survive a crash.
  bool Sync();
  void Close();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace engine
