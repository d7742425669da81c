/*
 * Moves byte ranges between vectors and one file, opening the stream on the first read or write
 * and keeping it for later calls. mReading tells which of the two the open stream serves: Read
 * replaces a write stream by itself, while Write refuses a read stream until CloseFileStream is
 * called. The caller holds the position, which Read moves on and Write changes only when it is
 * negative. A failed read or write closes the stream, so the next call opens it afresh.
 */
#include "util/ByteFileRecorder.h"

#include "engine/Log.h"

ByteFileRecorder::ByteFileRecorder(std::string path, std::string fileName)
    : mPath(std::move(path)), mFileName(std::move(fileName)), mFullPath(engine::FileUtil::Join(mPath, mFileName)) {}

int ByteFileRecorder::Read(std::vector<uint8_t>& buffer, int count, int64_t& position) {
  if (!engine::FileUtil::IsFile(mFullPath)) return 0;
  if (!mFileStream.isOpen() || !mReading) {
    CloseFileStream();
    if (!mFileStream.Open(mFullPath, engine::File::Mode::Read)) {
      engine::Log::warn("ByteFileRecorder: cannot read", mFullPath);
      return 0;
    }
    mReading = true;
  }
  int64_t length = mFileStream.Length();
  if (length <= 0) return 0;
  if (count < 0) count = 0;
  // With a 10-byte buffer, count 64 and a 300-byte file, the buffer grows to 300 bytes and count
  // becomes 300. The length check comes first because count and the result are ints.
  if (buffer.size() < size_t(count)) {
    if (length > int64_t(INT32_MAX)) {
      engine::Log::warn("ByteFileRecorder: file too large to read at once:", mFullPath);
      CloseFileStream();
      return 0;
    }
    buffer.assign(size_t(length), 0);
    count = int(length);
  }
  if (position < 0) position = 0;
  int64_t n = mFileStream.ReadAt(position, buffer.data(), size_t(count));
  if (n < 0) {
    engine::Log::warn("ByteFileRecorder: read failed at", position, "in", mFullPath);
    CloseFileStream();
    return 0;
  }
  position += n;
  return int(n);
}

bool ByteFileRecorder::Write(const std::vector<uint8_t>& data, int start, int end, int64_t& position, bool flush) {
  if (mFileStream.isOpen() && mReading) {
    engine::Log::error("Should call CloseFileStream on Read finished.");
    return false;
  }
  // Checked before the open, so a bad range never touches the file. start == end is a valid, empty
  // range.
  if (start < 0 || end < start || size_t(end) > data.size()) {
    engine::Log::error("ByteFileRecorder: bad write range", start, end, "of", data.size());
    return false;
  }
  if (!mFileStream.isOpen()) {
    if (!mFileStream.Open(mFullPath, engine::File::Mode::ReadWrite)) {
      engine::Log::warn("ByteFileRecorder: cannot open for writing:", mFullPath);
      return false;
    }
    mReading = false;
  }
  // Appending 20 bytes to a 100-byte file sets position to 100, not 120; to continue from there,
  // the caller adds the size.
  if (position < 0) {
    position = mFileStream.Length();
    if (position < 0) {
      engine::Log::warn("ByteFileRecorder: cannot tell the length of", mFullPath);
      CloseFileStream();
      return false;
    }
  }
  if (!mFileStream.WriteAt(position, data.data() + start, size_t(end - start))) {
    engine::Log::warn("ByteFileRecorder: write failed at", position, "in", mFullPath);
    CloseFileStream();
    return false;
  }
  if (flush) Flush();
  return true;
}

int64_t ByteFileRecorder::GetFileSize() const { return mFileStream.isOpen() ? mFileStream.Length() : -1; }

// Writes go straight to the operating system, so there is nothing of ours to push out here; a
// crash of the program after a write loses nothing.
void ByteFileRecorder::Flush() {}

void ByteFileRecorder::CloseFileStream() {
  mFileStream.Close();
  mReading = false;
}
