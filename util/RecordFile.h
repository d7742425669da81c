#pragma once
// A file of fixed-size records of one type T, all kept in memory by id and written back in place.
//
//   auto file = RecordFile<Score>::GetFile("scores");
//   Score* s = file->GetRecord(7);    // made on first request
//   s->best = 120;
//   file->SaveRecord(s);               // rewrites its bytes at its own offset
//
// Layout: "version:" v, "head_sz:" H, "item_sz:" S (4-byte little-endian each), zeros up to H,
// then record k at H + k*S. Files live in the save directory's "Records" folder.
//
// Errors (wrong id kind, a foreign item, an oversized record, a closed file, a file that is not
// what its type expects) are logged and answered with null / false; nothing throws. A file whose
// content cannot be trusted opens closed: its records are not loaded and nothing is written to
// it, so it is never overwritten. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "util/ByteFileRecorder.h"
#include "util/ByteUtil.h"
#include "util/EventDispatcher.h"
#include "util/RecordItem.h"

namespace record_file_detail {
inline constexpr int READ_BUFFER_CAPACITY = 65536;
// The save directory joined with "Records".
std::string SaveDirectory();
// One read buffer shared by every record file of the process.
std::vector<uint8_t>& SharedReadBuffer();
}  // namespace record_file_detail

template <class T>
class RecordFile : public std::enable_shared_from_this<RecordFile<T>> {
  static_assert(std::is_base_of_v<RecordItem, T>, "records derive from RecordItem");

 public:
  static constexpr int READ_BUFFER_CAPACITY = record_file_detail::READ_BUFFER_CAPACITY;
  inline static bool sDbg = false;

  static std::string SaveDirectory() { return record_file_detail::SaveDirectory(); }

  // The open file of that name, opened (and loaded) on first request. Never null: a file that
  // failed to open comes back closed (and is not kept, so the next request tries again).
  static std::shared_ptr<RecordFile> GetFile(const std::string& fileName) {
    auto it = sFiles.find(fileName);
    if (it != sFiles.end()) {
      // Files left open by an earlier engine run are reopened.
      if (it->second->mEngineSerial == engine::CurrentEngineSerial()) return it->second;
      std::shared_ptr<RecordFile> stale = it->second;  // left open by an earlier run
      stale->OnClear();
    }
    std::shared_ptr<RecordFile> f(new RecordFile(fileName));
    if (f->mClosed) return f;
    sFiles[fileName] = f;
    f->mClearHandler = Listener<>([weak = std::weak_ptr<RecordFile>(f)] {
      if (auto self = weak.lock()) self->OnClear();
    });
    EventDispatcher<>::AddOnClear(nullptr, f->mClearHandler);
    return f;
  }

  // Closes an open file of that name without saving and deletes it.
  static void DeleteFile(const std::string& fileName) {
    auto it = sFiles.find(fileName);
    if (it != sFiles.end()) {
      std::shared_ptr<RecordFile> f = it->second;
      f->forceSaveAllRecordsOnClear = false;
      f->OnClear();
    }
    engine::FileUtil::Delete(engine::FileUtil::Join(SaveDirectory(), fileName));
  }

  // The record with that id, made (id set, position -1) and kept when it does not exist yet.
  // Null (logged) when the file's records use the other id kind.
  T* GetRecord(int id) {
    if (!mIsIntId) {
      engine::Log::error(mLogName + " use stringId.");
      return nullptr;
    }
    auto& slot = mIntIdRecords[id];
    if (!slot) {
      slot = std::make_unique<T>();
      slot->SetIntId(id);
      slot->position = -1;
    }
    return slot.get();
  }
  T* GetRecord(const std::string& id) {
    if (mIsIntId) {
      engine::Log::error(mLogName + " use intId.");
      return nullptr;
    }
    auto& slot = mStringIdRecords[id];
    if (!slot) {
      slot = std::make_unique<T>();
      slot->SetStringId(id);
      slot->position = -1;
    }
    return slot.get();
  }

  // Every record, in id order; GetAllRecordsList is the same as a new list.
  std::vector<T*> GetAllRecords() const {
    std::vector<T*> out;
    if (mIsIntId)
      for (auto& [id, r] : mIntIdRecords) out.push_back(r.get());
    else
      for (auto& [id, r] : mStringIdRecords) out.push_back(r.get());
    return out;
  }
  std::vector<T*> GetAllRecordsList() const { return GetAllRecords(); }
  size_t RecordCount() const { return mIsIntId ? mIntIdRecords.size() : mStringIdRecords.size(); }

  // Writes one record at its position (a new one at the end of the file). False when refused
  // or when the write failed (the record stays in memory either way).
  bool SaveRecord(T* item, bool flush = true) {
    if (mClosed) {
      engine::Log::error("This file is closed: " + mFileName);
      return false;
    }
    if (!item || Held(item) != item) {
      std::string id = !item ? "null" : item->IsIntId() ? std::to_string(item->GetIntId()) : item->GetStringId();
      engine::Log::error("This item is not created by " + mLogName + " id=" + id);
      return false;
    }
    std::fill(mWriteBuffer.begin(), mWriteBuffer.begin() + mItemSize, uint8_t(0));
    int index = 0;
    if (!item->ToData(mWriteBuffer, index, mItemSize)) {
      engine::Log::error(mLogName + " cannot write " + item->ToString());
      return false;
    }
    if (index > mItemSize) {
      engine::Log::error(mLogName + " is incorrect! ItemSize=" + std::to_string(mItemSize) +
                         " index=" + std::to_string(index) + " type=" + mTypeName);
      return false;
    }
    // New records take the next whole slot: after a trailing partial record (or a short
    // header) the end of the file is not where a record belongs.
    const bool isNew = item->position < 0;
    int64_t pos = isNew ? mNextSlot : item->position;
    if (!mRecorder.Write(mWriteBuffer, 0, mItemSize, pos, flush)) return false;
    item->position = int32_t(pos);
    if (isNew) mNextSlot = pos + mItemSize;
    if (sDbg) engine::Log::print(mLogName, "saved", item->ToString());
    return true;
  }
  bool SaveRecord(const std::vector<T*>& items) {
    bool ok = true;
    for (T* item : items) ok = SaveRecord(item, false) && ok;
    Flush();
    return ok;
  }
  bool SaveRecord(std::initializer_list<T*> items) { return SaveRecord(std::vector<T*>(items)); }

  void Flush() { mRecorder.Flush(); }

  // Saves every record when asked, closes the stream and forgets the file; later saves are
  // refused.
  void CloseFile(bool forceSaveAllRecords) {
    if (mClosed) {
      engine::Log::error("This file is closed: " + mFileName);
      return;
    }
    if (forceSaveAllRecords) SaveRecord(GetAllRecords());
    mRecorder.CloseFileStream();
    mClosed = true;
    auto self = this->shared_from_this();  // the map may hold the last reference
    if (auto it = sFiles.find(mFileName); it != sFiles.end() && it->second == self) sFiles.erase(it);
    EventDispatcher<>::RemoveOnClear(mClearHandler);
  }

  // Copies the file within the save directory to `backupFileName`, replacing an older copy.
  bool BackupFile(const std::string& backupFileName) {
    if (backupFileName == mFileName) {
      engine::Log::error("Same file name: " + backupFileName);
      return false;
    }
    Flush();
    return engine::FileUtil::Copy(mRecorder.fullPath(), engine::FileUtil::Join(SaveDirectory(), backupFileName), true);
  }

  const std::string& fileName() const { return mFileName; }
  const std::string& logName() const { return mLogName; }
  bool closed() const { return mClosed; }
  int version() const { return mVersion; }
  int headSize() const { return mHeadSize; }
  int itemSize() const { return mItemSize; }
  bool forceSaveAllRecordsOnClear = false;

  static size_t OpenFileCount() { return sFiles.size(); }

 private:
  explicit RecordFile(const std::string& fileName)
      : mFileName(fileName), mRecorder(SaveDirectory(), fileName), mTypeName(DemangledTypeName(typeid(T))) {
    T probe;
    mIsIntId = probe.IsIntId();
    mVersion = probe.GetVersion();
    mHeadSize = probe.GetHeadSize();
    mItemSize = probe.GetItemSize();
    mLogName = "RecordFile(fileName=" + fileName + " type=" + mTypeName + " intId=" + (mIsIntId ? "true" : "false") + ")";
    if (!Open()) {
      mClosed = true;
      mIntIdRecords.clear();
      mStringIdRecords.clear();
    }
    mRecorder.CloseFileStream();
  }

  bool Open() {
    if (mHeadSize < RecordItem::HEAD_SIZE_MIN) {
      engine::Log::error(mLogName + " headSize=" + std::to_string(mHeadSize) + " is smaller than " +
                         std::to_string(RecordItem::HEAD_SIZE_MIN));
      return false;
    }
    if (mItemSize <= 0 || mItemSize > READ_BUFFER_CAPACITY) {
      engine::Log::error(mLogName + " itemSize=" + std::to_string(mItemSize) + " must be 1.." +
                         std::to_string(READ_BUFFER_CAPACITY));
      return false;
    }
    mWriteBuffer.assign(size_t(std::max(mItemSize, mHeadSize)), 0);
    std::vector<uint8_t>& rb = record_file_detail::SharedReadBuffer();

    std::vector<uint8_t> head(size_t(mHeadSize), 0);
    int64_t pos = 0;
    int got = mRecorder.Read(head, mHeadSize, pos);
    mRecorder.CloseFileStream();
    mNextSlot = mHeadSize;
    if (got <= 0) {
      // No file yet (or an empty one): a fresh header.
      int index = 0;
      const std::string labels[3] = {"version:", "head_sz:", "item_sz:"};
      const int values[3] = {mVersion, mHeadSize, mItemSize};
      for (int k = 0; k < 3; ++k) {
        for (char c : labels[k]) mWriteBuffer[size_t(index++)] = uint8_t(c);
        ByteUtil::PutInt(mWriteBuffer, index, values[k]);
      }
      ByteUtil::PutZeros(mWriteBuffer, index, mHeadSize);
      int64_t at = -1;
      if (!mRecorder.Write(mWriteBuffer, 0, mHeadSize, at, true)) {
        engine::Log::warn(mLogName + " cannot write its header; the records stay in memory only");
      }
      return true;
    }
    if (got < RecordItem::HEAD_SIZE_MIN) {
      engine::Log::error(mLogName + " is not a record file: its header is only " + std::to_string(got) + " bytes");
      return false;
    }
    if (!CheckHeader(head)) return false;

    // Records, chunk by chunk; each chunk starts after the last whole record taken.
    int64_t total = engine::FileUtil::Length(mRecorder.fullPath());
    int64_t offset = mHeadSize;
    for (;;) {
      int64_t readPos = offset;
      int n = mRecorder.Read(rb, READ_BUFFER_CAPACITY, readPos);
      if (n <= 0) break;
      int whole = n / mItemSize;
      for (int k = 0; k < whole; ++k) {
        auto item = std::make_unique<T>();
        item->position = int32_t(offset + int64_t(k) * mItemSize);
        int start = k * mItemSize;
        int index = start;
        if (!item->FromData(rb, index, mItemSize)) {
          engine::Log::error(mLogName + " cannot read the record at " + std::to_string(item->position));
          return false;
        }
        if (index - start > mItemSize) {
          engine::Log::error(mLogName + " is incorrect! ItemSize=" + std::to_string(mItemSize) +
                             " index=" + std::to_string(index - start) + " type=" + mTypeName);
          return false;
        }
        if (!Insert(std::move(item))) return false;
      }
      offset += int64_t(whole) * mItemSize;
      mNextSlot = offset;
      if (whole == 0) {
        engine::Log::warn(mLogName + " is incorrect! total=" + std::to_string(total) +
                          " curIndex=" + std::to_string(offset));
        break;
      }
    }
    return true;
  }

  bool CheckHeader(const std::vector<uint8_t>& head) {
    auto label = [&](int at, const char* text) { return std::equal(text, text + 8, head.begin() + at); };
    if (!label(0, "version:") || !label(12, "head_sz:") || !label(24, "item_sz:")) {
      engine::Log::error(mLogName + " is not a record file: its header labels are missing");
      return false;
    }
    int index = 8;
    int storedVersion = ByteUtil::GetInt(head, index);
    index = 20;
    int storedHead = ByteUtil::GetInt(head, index);
    index = 32;
    int storedItem = ByteUtil::GetInt(head, index);
    if (storedVersion < mVersion) {
      engine::Log::error(mLogName + " Update version is not implemented. Could clear app datas.");
      return false;
    }
    if (storedHead != mHeadSize || storedItem != mItemSize) {
      engine::Log::error(mLogName + " holds head_sz=" + std::to_string(storedHead) + " item_sz=" +
                         std::to_string(storedItem) + ", its type needs " + std::to_string(mHeadSize) + "/" +
                         std::to_string(mItemSize));
      return false;
    }
    return true;
  }

  bool Insert(std::unique_ptr<T> item) {
    if (mIsIntId) {
      int id = item->GetIntId();
      auto& slot = mIntIdRecords[id];
      if (slot) {
        engine::Log::error(mLogName + " contains duplicate items: id=" + std::to_string(id));
        return false;
      }
      slot = std::move(item);
    } else {
      std::string id = item->GetStringId();
      auto& slot = mStringIdRecords[id];
      if (slot) {
        engine::Log::error(mLogName + " contains duplicate items: id=" + id);
        return false;
      }
      slot = std::move(item);
    }
    return true;
  }

  T* Held(T* item) const {
    if (mIsIntId) {
      auto it = mIntIdRecords.find(item->GetIntId());
      return it == mIntIdRecords.end() ? nullptr : it->second.get();
    }
    auto it = mStringIdRecords.find(item->GetStringId());
    return it == mStringIdRecords.end() ? nullptr : it->second.get();
  }

  void OnClear() {
    if (mClosed) return;
    auto keep = this->shared_from_this();
    CloseFile(forceSaveAllRecordsOnClear);
    mClosed = true;
  }

  inline static std::map<std::string, std::shared_ptr<RecordFile>> sFiles;

  std::string mFileName;
  uint64_t mEngineSerial = engine::CurrentEngineSerial();
  int mVersion = 0, mHeadSize = 0, mItemSize = 0;
  bool mIsIntId = true;
  std::map<int, std::unique_ptr<T>> mIntIdRecords;
  std::map<std::string, std::unique_ptr<T>> mStringIdRecords;
  ByteFileRecorder mRecorder;
  std::vector<uint8_t> mWriteBuffer;
  std::string mTypeName;
  std::string mLogName;
  bool mClosed = false;
  int64_t mNextSlot = 0;  // where the next new record goes: after the last whole record
  Listener<> mClearHandler;
};
