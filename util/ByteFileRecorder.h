#pragma once
// Reads and writes one file at explicit positions, keeping at most one stream open: for reading
// or for writing. A write after reads needs CloseFileStream first. I/O failures are logged as
// warnings and leave the recorder without a stream.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FileUtil.h"

class ByteFileRecorder {
 public:
  ByteFileRecorder(std::string path, std::string fileName);
  ~ByteFileRecorder() { CloseFileStream(); }

  // Reads up to `count` bytes at `position` into `buffer`, advancing `position` by the bytes
  // read. A missing or smaller buffer is replaced by one of the file's whole length (and count
  // becomes that length). Returns the bytes read; 0 for a missing or empty file or a failure.
  int Read(std::vector<uint8_t>& buffer, int count, int64_t& position);
  // Writes data[start, end) at `position`; a negative position appends (and is set to where the
  // bytes went). False on failure.
  bool Write(const std::vector<uint8_t>& data, int start, int end, int64_t& position, bool flush = true);
  // The open stream's file length; -1 when no stream is open.
  int64_t GetFileSize() const;
  void Flush();
  void CloseFileStream();

  const std::string& fullPath() const { return mFullPath; }

 private:
  std::string mPath, mFileName, mFullPath;
  engine::File mFileStream;
  bool mReading = false;
};
