/*
 * Packs integers into bytes for appending and rebuilds them on reading, low byte first. Append
 * keeps its stream open between calls, while ReadShared opens a handle of its own; both stage
 * their bytes in mBytesBuffer. A refused width leaves mBytesPerItem at 0, which both test before
 * dividing by it or touching the unallocated buffer.
 */
#include "util/IntegerFileRecorder.h"

#include <algorithm>

#include "engine/Log.h"

namespace {
const std::vector<int32_t> kEmpty;
constexpr size_t kBufferSize = 65536;
}  // namespace

IntegerFileRecorder::IntegerFileRecorder(std::string path, int bytesPerItem) : mPath(std::move(path)) {
  if (bytesPerItem != 1 && bytesPerItem != 2 && bytesPerItem != 4) {
    engine::Log::error("bytesPerItem=" + std::to_string(bytesPerItem) + " should be 1 or 2, 4.");
    return;
  }
  mBytesPerItem = bytesPerItem;
  mBytesBuffer.assign(kBufferSize, 0);
}

void IntegerFileRecorder::SetFileName(std::string fileName) {
  // Append reuses an open stream without comparing names, so one kept across a rename would send
  // new data to the old file.
  if (fileName != mFileName) CloseFileStream();
  mFileName = std::move(fileName);
}

const std::vector<int32_t>& IntegerFileRecorder::ReadShared() {
  if (!valid() || mFileName.empty()) return kEmpty;
  const std::string path = fullPath();
  if (!engine::FileUtil::IsFile(path)) return kEmpty;
  engine::File in;
  if (!in.Open(path, engine::File::Mode::Read)) return kEmpty;
  int64_t length = in.Length();
  if (length < 0) return kEmpty;
  const int w = mBytesPerItem;
  // The division drops a trailing partial value: 10 bytes at width 4 give 2 items. Callers of
  // ReadShared hold a reference to this vector, so a later read changes what they see.
  mLastRead.assign(size_t(length / w), 0);
  // Chunks of whole integers, so a value never straddles two reads.
  const size_t chunk = (kBufferSize / size_t(w)) * size_t(w);
  size_t count = 0;
  int64_t pos = 0;
  while (count < mLastRead.size()) {
    size_t want = std::min(chunk, (mLastRead.size() - count) * size_t(w));
    int64_t n = in.ReadAt(pos, mBytesBuffer.data(), want);
    if (n <= 0) {
      engine::Log::warn("IntegerFileRecorder: read stopped early in", path);
      mLastRead.resize(count);
      break;
    }
    size_t items = size_t(n) / size_t(w);
    for (size_t i = 0; i < items; ++i) {
      const uint8_t* b = mBytesBuffer.data() + i * size_t(w);
      uint32_t v = 0;
      for (int k = 0; k < w; ++k) v |= uint32_t(b[k]) << (8 * k);
      mLastRead[count++] = int32_t(v);
    }
    pos += int64_t(items) * w;
    if (items == 0) {
      mLastRead.resize(count);
      break;
    }
  }
  return mLastRead;
}

bool IntegerFileRecorder::Append(const std::vector<int32_t>& data, int start, int end) {
  if (!valid() || mFileName.empty()) return false;
  start = std::clamp(start, 0, int(data.size()));
  // Using start as the lower bound makes a reversed range empty: size 5, start 3, end 1 becomes
  // [3, 3).
  end = std::clamp(end, start, int(data.size()));
  if (!mFileStream.isOpen() && !mFileStream.Open(fullPath(), engine::File::Mode::ReadWrite)) return false;
  int64_t pos = mFileStream.Length();
  if (pos < 0) {
    CloseFileStream();
    return false;
  }
  const int w = mBytesPerItem;
  size_t fill = 0;
  for (int i = start; i < end; ++i) {
    uint32_t v = uint32_t(data[size_t(i)]);
    for (int k = 0; k < w; ++k) mBytesBuffer[fill++] = uint8_t(v >> (8 * k));
    // Writes out when another value would not fit (after 16384 values at width 4) or the range
    // ends.
    if (fill + size_t(w) > mBytesBuffer.size() || i + 1 == end) {
      if (!mFileStream.WriteAt(pos, mBytesBuffer.data(), fill)) {
        CloseFileStream();
        return false;
      }
      pos += int64_t(fill);
      fill = 0;
    }
  }
  return true;
}

void IntegerFileRecorder::ClearRecord() {
  CloseFileStream();
  // Without a name, fullPath() is just the directory and a slash, so the delete is skipped.
  if (!mFileName.empty()) engine::FileUtil::Delete(fullPath());
}

void IntegerFileRecorder::CloseFileStream() { mFileStream.Close(); }
