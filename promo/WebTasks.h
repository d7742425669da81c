#pragma once
// The transfer tasks the scheduler runs: HTTP transfers (GET, or POST of form data) with progress,
// file downloads into the download cache, loads through the engine's simple URL loader (which also
// reads local files), and picture loads into texture records.
//
// A transfer serves every task chained behind it under the same key: one download of a URL calls
// back each requester, the first with isDuplicatedTask false, the rest with true.
//
// A download goes to "<save path>.downloading" and becomes the file at the save path only when the
// whole body arrived with a success status; an error answer's body or a body cut short is deleted
// and the requester gets the error text, so a file at a cache path is always a whole, good file.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/Routine.h"
#include "util/AsyncTaskScheduler.h"
#include "promo/TextureManager.h"

namespace engine {
class WebRequest;
}

struct Cipher {
  // Lower-case hex MD5 of the bytes of `source`; "" for an empty source.
  static std::string EncryptMD5(const std::string& source);
};

class WebAsyncTask : public AsyncTaskAdapter {
 public:
  explicit WebAsyncTask(std::string url);
  ~WebAsyncTask() override;

  // Seconds for the whole transfer; 0 = none (what the game uses).
  int timeout = 0;
  // Form data; empty = a GET.
  std::string postData;
  bool canceled() const { return mCanceled; }

  void OnTaskUpdate(bool isDuplicatedTask) override;
  engine::Routine DoTask() override;
  void OnCancel(bool isDuplicatedTask) override;
  void OnClear(bool isDuplicatedTask) override;

 protected:
  virtual void OnProgressChange(float progress, bool isDuplicatedTask) {}
  virtual std::shared_ptr<engine::WebRequest> CreateRequest(const std::string& url, const std::string& postData);
  // Runs once the request has ended, unless the task was cancelled; `error` is "" on success.
  virtual engine::Routine OnWebDone(std::shared_ptr<engine::WebRequest> loader, std::string error) = 0;

  std::shared_ptr<engine::WebRequest> mWebReq;
  float mStartTime = 0;
  float mProgress = 0;
  bool mCanceled = false;
};

class FileDownloadTask : public WebAsyncTask {
 public:
  using ProgressAction = std::function<void(float)>;
  using SavedAction = std::function<void(const std::string& error, bool isDuplicatedTask)>;
  static constexpr const char* kTempSuffix = ".downloading";

  // Null (and an error line) for an empty URL or save path.
  static std::shared_ptr<FileDownloadTask> Create(const std::string& url, const std::string& savePath,
                                                  ProgressAction progressAction = nullptr,
                                                  SavedAction onFileSaveAction = nullptr);
  FileDownloadTask(std::string url, std::string savePath, ProgressAction progressAction, SavedAction onFileSaveAction);

  const std::string& SavePath() const { return mSavePath; }

  // With a file at the save path and no `overwrite`: calls back at once with ("", true) and
  // downloads nothing. Otherwise the transfer is handed to the scheduler.
  void StartDownload(bool overwrite = false);

  // The cache path of a URL: the download cache folder joined with the MD5 of the URL; "" for "".
  static std::string GetCacheFilePath(const std::string& url);
  // The download cache folder ("<save dir>/cache"; the setting "download.cache_dir" moves it).
  static std::string CacheDir();
  static bool IsUrlDowndloading(const std::string& url);
  // URLs handed to the scheduler and not finished (tests).
  static const std::set<std::string>& downloadingUrls();
  // Where this task's transfer writes before the body is whole ("<save path>.<n>.downloading":
  // a transfer of its own, so a cancelled one's clean-up never meets a later one's file).
  const std::string& TempPath() const { return mTempPath; }

  void OnCancel(bool isDuplicatedTask) override;
  void SetDuplicatedTask(std::shared_ptr<AsyncTask> task) override;

 protected:
  void OnProgressChange(float progress, bool isDuplicatedTask) override;
  std::shared_ptr<engine::WebRequest> CreateRequest(const std::string& url, const std::string& postData) override;
  engine::Routine OnWebDone(std::shared_ptr<engine::WebRequest> loader, std::string error) override;

 private:
  static std::set<std::string>& sUrls();
  void Finish(const std::string& error, bool isDuplicatedTask);
  void FinishChain(const std::string& error);
  // A joiner that asked to overwrite gets a transfer of its own, not the answer given already.
  static void FetchAnew(std::shared_ptr<FileDownloadTask> joiner);

  std::string mSavePath;
  std::string mTempPath;
  bool mOverwrite = false;
  std::string mResult;
  bool mFinished = false;   // this task's callback has run
  bool mDelivered = false;  // this head has answered its chain
  ProgressAction mProgressAction;
  SavedAction mOnFileSavedAction;
};

class WWWAsyncTask : public AsyncTaskAdapter {
 public:
  explicit WWWAsyncTask(std::string url);
  ~WWWAsyncTask() override;
  bool Canceled() const { return mCanceled; }

  void OnTaskUpdate(bool isDuplicatedTask) override;
  engine::Routine DoTask() override;
  void OnCancel(bool isDuplicatedTask) override;
  void OnClear(bool isDuplicatedTask) override;

 protected:
  virtual void OnProgressChange(float progress, bool isDuplicatedTask) {}
  virtual engine::Routine OnWWWDone(std::shared_ptr<engine::WebRequest> loader, std::string error) = 0;

  std::shared_ptr<engine::WebRequest> mWWW;
  float mProgress = 0;
  bool mCanceled = false;
};

class TextureLoadTask : public WWWAsyncTask {
 public:
  using LoadAction = std::function<void(std::shared_ptr<TextureManager::TextureItem> record, bool isDuplicatedTask)>;

  // Null (and "Invalid key.") for an empty key. A file path (anything but a "scheme://" URL),
  // absolute or relative, is loaded as the file URL of its absolute path, percent-encoded.
  static std::shared_ptr<TextureLoadTask> Create(const std::string& key, const std::string& filePath,
                                                 bool compress = true, bool forceOpaque = false,
                                                 bool readableIfNoCompress = false, LoadAction onLoadAction = nullptr);
  TextureLoadTask(std::string key, std::string url, bool compress, bool forceOpaque, bool readableIfNoCompress,
                  LoadAction onLoadAction);

  void StartLoad();
  const std::string& key() const { return mKey; }

 protected:
  engine::Routine OnWWWDone(std::shared_ptr<engine::WebRequest> loader, std::string error) override;

 private:
  LoadAction mOnLoadAction;
  std::string mKey;
  bool mCompress, mForceOpaque, mReadableIfNoCompress;
};
