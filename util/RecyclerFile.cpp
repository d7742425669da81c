/*
 * Writes log entries into a circular file and reads them back in order. A write first opens the
 * stream if needed, which also finds the writing position, then puts down the entry, its
 * terminator and whatever must cover older content in a single call. Each successful write keeps
 * the position, the file size and the in-memory mirror in step, and searches use the mirror
 * instead of the disk while it is valid. Logs are shared by name through sFiles until Close takes
 * them out.
 */
#include "util/RecyclerFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/ProcessState.h"

namespace {
const std::string kMarkerLine = "######################## LOG END ########################";

// One scratch buffer shared by all logs for the marker scan at opening; the smaller mBuffer serves
// the terminator searches during writes.
std::vector<uint8_t>& LargeBuffer() {
  static std::vector<uint8_t> sLargeBuffer(65536);
  return sLargeBuffer;
}

std::string TrimmedPiece(const std::string& s, size_t b, size_t e) {
  const char* ws = " \t\r\n\v\f";
  while (b < e && std::strchr(ws, s[b])) ++b;
  while (e > b && std::strchr(ws, s[e - 1])) --e;
  return s.substr(b, e - b);
}
}  // namespace

const std::string RecyclerFile::ITEM_END = " \t\n";
// kMarkerLine must stay defined above this, because statics in one file are initialised in order
// of definition.
const std::string RecyclerFile::LOG_END = std::string(8, '\n') + kMarkerLine + std::string(8, '\n');
const std::string RecyclerFile::LOG_END_PATTERN = kMarkerLine + "\n";
const std::string RecyclerFile::LOG_END_SHORT = "#### LOG END ####";

std::string RecyclerFile::SaveDirectory() {
  engine::Engine* e = engine::Engine::currentOrNull();
  return engine::FileUtil::Join(e ? e->saveDir() : engine::Paths::DefaultSaveDir(), "Log");
}

// The capacity counts only when the log is created; a log already open in this engine run is
// returned with the capacity it has.
std::shared_ptr<RecyclerFile> RecyclerFile::GetFile(const std::string& fileName, int32_t capacity) {
  uint64_t serial = engine::CurrentEngineSerial();
  auto it = sFiles.find(fileName);
  if (it != sFiles.end()) {
    if (it->second->mEngineSerial == serial) return it->second;
    // This extra reference keeps the log alive while Close erases its map entry, which also
    // invalidates the iterator.
    std::shared_ptr<RecyclerFile> stale = it->second;  // left open by an earlier run
    stale->Close();
  }
  std::shared_ptr<RecyclerFile> f(new RecyclerFile(fileName, capacity));
  f->mEngineSerial = serial;
  sFiles[fileName] = f;
  return f;
}

void RecyclerFile::DeleteFile(const std::string& fileName) {
  std::string path = engine::FileUtil::Join(SaveDirectory(), fileName);
  if (auto it = sFiles.find(fileName); it != sFiles.end()) {
    std::shared_ptr<RecyclerFile> f = it->second;
    // The log's own path is used, since the save directory may have changed after the log was
    // made.
    path = f->fullPath();
    f->Close();
  }
  engine::FileUtil::Delete(path);
}

// mPath is built from the member, not the moved-from parameter, so mFileName must stay declared
// before it.
RecyclerFile::RecyclerFile(std::string fileName, int32_t capacity)
    : mFileName(std::move(fileName)),
      mPath(engine::FileUtil::Join(SaveDirectory(), mFileName)),
      mCapacity(std::max<int32_t>(capacity, 1)),
      mBuffer(BUFFER_SIZE) {}

RecyclerFile::~RecyclerFile() { mFileStream.Close(); }

std::string RecyclerFile::fullPath() const { return mPath; }

bool RecyclerFile::OpenStream() {
  if (mFileStream.isOpen()) return true;
  if (!mFileStream.Open(fullPath(), engine::File::Mode::ReadWrite)) {
    engine::Log::warn("RecyclerFile: cannot open", fullPath(), "- the entry is dropped");
    return false;
  }
  int64_t length = std::max<int64_t>(mFileStream.Length(), 0);
  // Reopened after ReadAllItems with the file as this log left it: the log knows where it was
  // (right after a wrap there is no marker yet to find).
  if (mPositioned && length == mFileSize) return true;
  mPosition = 0;
  mFileSize = length;
  mMirrored = false;
  mMirror.clear();
  if (length <= kMirrorLimit) {
    mMirror.resize(size_t(length));
    int64_t got = length ? mFileStream.ReadAt(0, mMirror.data(), mMirror.size()) : 0;
    mMirrored = got == length;
    if (!mMirrored) mMirror.clear();
  }
  int64_t at = Search(LOG_END_PATTERN, 0, LargeBuffer());
  // A found marker is overwritten by the next entry; the newlines before it remain and are trimmed
  // on reading. Without a marker, Search gives the file's end, so writing appends.
  mPosition = at < 0 ? 0 : std::min(at, mFileSize);
  mPositioned = true;
  if (mLogWhenOpen) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "[%Y-%m-%d %H:%M:%S] ", &local);
    WriteEntry(std::string("\n\n") + stamp + "Log Open.\n\n");
  }
  return true;
}

void RecyclerFile::Write(const std::string& s) {
  if (mClosed) {
    engine::Log::warn("RecyclerFile: write after Close dropped for", mFileName);
    return;
  }
  if (!OpenStream()) return;
  WriteEntry(s);
}

void RecyclerFile::WriteEntry(const std::string& text) {
  // The entry, its terminator and (when older content follows) the end marker are contiguous,
  // and so are the blanks that wipe the rest of the old entry the new one cut into. The blanks'
  // extent is found in the old content beyond them, so everything is one write.
  const int64_t start = mPosition;
  int64_t r = start + int64_t(text.size() + ITEM_END.size());
  mEntry.assign(text);
  mEntry += ITEM_END;
  // The next entry starts right after this terminator, on top of the marker, so only one marker
  // remains.
  const int64_t next = r;
  bool marker = false;
  if (r + int64_t(LOG_END.size()) < mFileSize) {
    mEntry += LOG_END;
    r += int64_t(LOG_END.size());
    marker = true;
  }
  bool reachedEnd = r >= mFileSize;
  if (!reachedEnd) {
    int64_t stop = Search(ITEM_END, r, mBuffer);
    // With r = 50 and the old terminator at 60, ten blanks are added. The terminator at 60 to 62
    // stays, so the next old entry, from 63 on, is still split off correctly.
    if (stop > r) mEntry.append(size_t(stop - r), ' ');
    // Without room for the marker, older entries behind the blanked one could not be told from
    // the newest; they are the oldest of the circle and go as well.
    int64_t after = stop + int64_t(ITEM_END.size());
    if (!marker && stop >= r && after < mFileSize) {
      mEntry += ITEM_END;
      // Continuing with a file of 100 bytes, after is 63 and 37 blanks follow, so the write ends
      // exactly at the old size and the file does not grow.
      mEntry.append(size_t(mFileSize - after), ' ');
    }
  }
  if (!mFileStream.WriteAt(start, mEntry.data(), mEntry.size())) {
    engine::Log::warn("RecyclerFile: write failed in", fullPath());
    mFileStream.Close();
    mPositioned = false;  // the file's state is unknown now: look again on the next open
    mMirrored = false;
    mMirror.clear();
    return;
  }
  if (mMirrored) {
    size_t end = size_t(start) + mEntry.size();
    if (end > size_t(kMirrorLimit)) {
      mMirrored = false;
      mMirror.clear();
    } else {
      if (mMirror.size() < end) mMirror.resize(end);
      mMirror.replace(size_t(start), mEntry.size(), mEntry);
    }
  }
  mPosition = next;
  if (reachedEnd) {
    mFileSize = r;
    // The last entry is never split, so the file may pass its capacity: with capacity 100, a
    // 20-byte text at 90 ends at 113, and the next entry starts at 0.
    if (r >= mCapacity) mPosition = 0;
  }
}

int64_t RecyclerFile::Search(const std::string& pattern, int64_t start, std::vector<uint8_t>& buffer) {
  if (mMirrored) {
    size_t at = mMirror.find(pattern, size_t(std::max<int64_t>(start, 0)));
    return at == std::string::npos ? int64_t(mMirror.size()) : int64_t(at);
  }
  const int64_t plen = int64_t(pattern.size());
  const uint8_t last = uint8_t(pattern.back());
  int64_t pos = std::max<int64_t>(start, 0);
  for (;;) {
    int64_t n = mFileStream.ReadAt(pos, buffer.data(), buffer.size());
    if (n < 0) {
      engine::Log::warn("RecyclerFile: search failed in", fullPath());
      return -1;
    }
    for (int64_t i = plen - 1; i < n; ++i) {
      // Compares backwards from the pattern's last byte, so most positions are dismissed after one
      // comparison.
      if (buffer[size_t(i)] != last) continue;
      int64_t k = 1;
      while (k < plen && buffer[size_t(i - k)] == uint8_t(pattern[size_t(plen - 1 - k)])) ++k;
      if (k == plen) return pos + i - (plen - 1);
    }
    if (n < int64_t(buffer.size())) return pos + n;  // the end of the file
    // Steps back over the last plen - 1 bytes so that a match across two reads is found: a full
    // 1024-byte buffer and a 3-byte pattern advance by 1022.
    pos += std::max<int64_t>(1, n - plen + 1);
  }
}

std::vector<std::string> RecyclerFile::ReadAllItems() {
  mFileStream.Close();
  std::vector<std::string> items;
  auto text = engine::FileUtil::ReadText(fullPath());
  if (!text || text->empty()) return items;
  const std::string& s = *text;
  size_t markerAt = 0;
  bool marker = false;
  size_t b = 0;
  while (b <= s.size()) {
    size_t e = s.find(ITEM_END, b);
    if (e == std::string::npos) e = s.size();
    std::string piece = TrimmedPiece(s, b, e);
    if (piece.find(LOG_END_SHORT) != std::string::npos) {
      marker = true;
      // Counts the entries before the marker, which is also the index of the oldest entry after
      // it.
      markerAt = items.size();
    } else if (!piece.empty()) {
      items.push_back(std::move(piece));
    }
    if (e == s.size()) break;
    b = e + ITEM_END.size();
  }
  // Entries N1, N2, marker, O1, O2 give markerAt = 2 and become O1, O2, N1, N2. A marker after the
  // last entry leaves the order unchanged.
  if (marker && markerAt > 0) std::rotate(items.begin(), items.begin() + long(markerAt), items.end());
  return items;
}

void RecyclerFile::Close() {
  if (mClosed) return;
  mClosed = true;
  mFileStream.Close();
  // Erases only if the name still maps to this log. It comes last because it may release the final
  // reference and destroy the object.
  if (auto it = sFiles.find(mFileName); it != sFiles.end() && it->second.get() == this) sFiles.erase(it);
}
