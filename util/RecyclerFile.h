#pragma once
// A text log in one file of bounded size, reused in a circle: entries are appended until the file
// reaches its capacity, then writing starts again at the beginning and overwrites the oldest
// entries. A marker block after the newest entry tells a reader where the circle ends, so
// ReadAllItems gives the entries oldest first.
//
// Every entry is followed by " \t\n". Files live in the save directory's "Log" folder.
// Failures (open, search, write) are logged as warnings and drop the entry; nothing throws.
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/FileUtil.h"

class RecyclerFile {
 public:
  static constexpr int32_t DEFAULT_CAPACITY = 262144;
  static constexpr int32_t BUFFER_SIZE = 1024;
  static const std::string ITEM_END;         // " \t\n"
  static const std::string LOG_END;          // 8 newlines, the marker line, 8 newlines
  static const std::string LOG_END_PATTERN;  // the marker line and one newline
  static const std::string LOG_END_SHORT;    // what a reader looks for

  // The one log of that name, made on first request (nothing is opened yet).
  static std::shared_ptr<RecyclerFile> GetFile(const std::string& fileName, int32_t capacity = DEFAULT_CAPACITY);
  // Closes the open log of that name and deletes its file.
  static void DeleteFile(const std::string& fileName);
  static std::string SaveDirectory();

  virtual ~RecyclerFile();

  void Write(const std::string& s);
  void Write(const std::ostringstream& sb) { Write(sb.str()); }
  // The values' texts joined by single spaces, as one entry.
  template <class A, class B, class... Rest>
  void Write(const A& a, const B& b, const Rest&... rest) {
    std::ostringstream os;
    os << a << ' ' << b;
    ((os << ' ' << rest), ...);
    Write(os.str());
  }
  // The entries, oldest first.
  std::vector<std::string> ReadAllItems();
  // Once only: flushes, closes and forgets the log; later writes are dropped.
  void Close();

  const std::string& fileName() const { return mFileName; }
  std::string fullPath() const;
  int64_t position() const { return mPosition; }
  int64_t fileSize() const { return mFileSize; }

 protected:
  RecyclerFile(std::string fileName, int32_t capacity);
  // Subclasses that want an opening line in the log set this.
  bool mLogWhenOpen = false;

 private:
  bool OpenStream();
  void WriteEntry(const std::string& text);
  // Offset of `pattern` at or after `start`, the file's end when absent, -1 on failure.
  int64_t Search(const std::string& pattern, int64_t start, std::vector<uint8_t>& buffer);

  std::string mFileName;
  std::string mPath;      // fixed when the log is made
  uint64_t mEngineSerial = 0;  // the engine run it belongs to
  int32_t mCapacity = 1;
  bool mClosed = false;
  engine::File mFileStream;
  int64_t mPosition = 0;
  int64_t mFileSize = 0;
  bool mPositioned = false;  // mPosition and mFileSize describe the file
  std::vector<uint8_t> mBuffer;
  std::string mEntry;  // reused for the bytes of one entry
  // A copy of the file's bytes (for files up to kMirrorLimit): searches for the next terminator
  // then cost no read. Only this log writes its file, so the copy stays true.
  static constexpr int64_t kMirrorLimit = 4 << 20;
  bool mMirrored = false;
  std::string mMirror;

  inline static std::map<std::string, std::shared_ptr<RecyclerFile>> sFiles;
};
