#pragma once
// Bare integers packed back to back in one file, little-endian, 1, 2 or 4 bytes each (1 and 2
// keep only the low bytes and read back unsigned).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FileUtil.h"

class IntegerFileRecorder {
 public:
  // A width other than 1, 2 or 4 is refused (logged); such a recorder reads nothing and writes
  // nothing.
  IntegerFileRecorder(std::string path, int bytesPerItem);
  ~IntegerFileRecorder() { CloseFileStream(); }

  void SetFileName(std::string fileName);
  // Every stored integer; the shared empty array when there is no file.
  const std::vector<int32_t>& ReadShared();
  std::vector<int32_t> Read() { return ReadShared(); }
  // Appends data[start, end) (clamped to the list).
  bool Append(const std::vector<int32_t>& data, int start, int end);
  bool Append(const std::vector<int32_t>& data) { return Append(data, 0, int(data.size())); }
  // Closes the stream and deletes the file.
  void ClearRecord();
  void CloseFileStream();

  bool valid() const { return mBytesPerItem != 0; }
  std::string fullPath() const { return mPath + "/" + mFileName; }

 private:
  std::string mPath, mFileName;
  int mBytesPerItem = 0;
  engine::File mFileStream;
  std::vector<uint8_t> mBytesBuffer;
  std::vector<int32_t> mLastRead;
};
