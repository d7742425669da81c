#include "promo/WebTasks.h"

#include <atomic>
#include <cmath>
#include <filesystem>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Md5.h"
#include "engine/Paths.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/Web.h"

namespace fu = engine::FileUtil;
using engine::Log::error;
using engine::Log::warn;

namespace {
int WholePercent(float p) { return int(std::floor(p * 100.f)); }
std::string TrueFalse(bool b) { return b ? "True" : "False"; }

// "file://" and the absolute path, every byte but unreserved ones and "/" percent-encoded: a save
// folder named "with space %#?" or given as a relative path still makes a URL that names it.
std::string FileUrl(const std::string& path) {
  std::error_code ec;
  std::string abs = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) abs = path;
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : abs) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      url += char(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}
}  // namespace

std::string Cipher::EncryptMD5(const std::string& source) {
  if (source.empty()) return "";
  return engine::Md5::Hex(source);
}

// ------------------------------------------------------------------------------- WebAsyncTask

WebAsyncTask::WebAsyncTask(std::string url) : AsyncTaskAdapter(std::move(url)) {}
WebAsyncTask::~WebAsyncTask() = default;

std::shared_ptr<engine::WebRequest> WebAsyncTask::CreateRequest(const std::string& url, const std::string& post) {
  if (post.empty()) return engine::WebRequest::Get(url);
  return engine::WebRequest::Post(url, post);
}

engine::Routine WebAsyncTask::DoTask() {
  if (mWebReq) {
    error("This task is already started, url=" + mUrl);
    co_return;
  }
  // Kept alive by the routine: a callback may drop the last other reference to this task.
  auto self = shared_from_this();
  mWebReq = CreateRequest(mUrl, postData);
  if (!mWebReq) co_return;
  mWebReq->SetTimeout(timeout);
  mStartTime = engine::Time::realtimeSinceStartup();
  mWebReq->Send();
  co_await mWebReq->Wait();
  if (!mWebReq) co_return;  // cleared meanwhile
  std::string err;
  if (mWebReq->isHttpError() || mWebReq->isNetworkError()) {
    err = mWebReq->error();
    if (err.empty())
      err = "[WebAsyncTask]HttpError=" + TrueFalse(mWebReq->isHttpError()) +
            " NetworkError=" + TrueFalse(mWebReq->isNetworkError());
  }
  if (mCanceled) co_return;
  co_await OnWebDone(mWebReq, err);
}

void WebAsyncTask::OnTaskUpdate(bool isDuplicatedTask) {
  // The scheduler calls every task of the chain; only the head has the transfer, so the head
  // reports for all of them.
  if (isDuplicatedTask || !mWebReq) return;
  float p = postData.empty() ? mWebReq->downloadProgress() : mWebReq->uploadProgress();
  if (WholePercent(p) == WholePercent(mProgress)) return;
  auto chain = ChainOf(shared_from_this());
  for (size_t i = 0; i < chain.size(); ++i)
    if (auto* w = dynamic_cast<WebAsyncTask*>(chain[i].get())) {
      w->mProgress = p;
      w->OnProgressChange(p, i > 0);
    }
}

void WebAsyncTask::OnCancel(bool) {
  if (mWebReq) {
    mWebReq->Abort();
    mWebReq.reset();
  }
  mCanceled = true;
}

void WebAsyncTask::OnClear(bool) { mWebReq.reset(); }

// ------------------------------------------------------------------------------- FileDownloadTask

std::set<std::string>& FileDownloadTask::sUrls() {
  static std::set<std::string> urls;
  return urls;
}

const std::set<std::string>& FileDownloadTask::downloadingUrls() { return sUrls(); }

std::shared_ptr<FileDownloadTask> FileDownloadTask::Create(const std::string& url, const std::string& savePath,
                                                           ProgressAction progressAction,
                                                           SavedAction onFileSaveAction) {
  if (url.empty()) {
    error("FileDownloadTask: Invalid url: " + url);
    return nullptr;
  }
  if (savePath.empty()) {
    error("FileDownloadTask: Invalid save path for url: " + url);
    return nullptr;
  }
  return std::make_shared<FileDownloadTask>(url, savePath, std::move(progressAction), std::move(onFileSaveAction));
}

FileDownloadTask::FileDownloadTask(std::string url, std::string savePath, ProgressAction progressAction,
                                   SavedAction onFileSaveAction)
    : WebAsyncTask(std::move(url)), mSavePath(std::move(savePath)), mProgressAction(std::move(progressAction)),
      mOnFileSavedAction(std::move(onFileSaveAction)) {
  SetListenUpdate(mProgressAction != nullptr);
}

std::string FileDownloadTask::CacheDir() {
  engine::Engine* e = engine::Engine::currentOrNull();
  std::string dir = e ? e->settings().GetString("download.cache_dir", "") : "";
  if (!dir.empty()) return dir;
  return fu::Join(e ? e->saveDir() : engine::Paths::DefaultSaveDir(), "cache");
}

std::string FileDownloadTask::GetCacheFilePath(const std::string& url) {
  if (url.empty()) return "";
  return fu::Join(CacheDir(), Cipher::EncryptMD5(url));
}

bool FileDownloadTask::IsUrlDowndloading(const std::string& url) { return sUrls().count(url) > 0; }

void FileDownloadTask::StartDownload(bool overwrite) {
  if (!overwrite && fu::IsFile(mSavePath)) {
    if (mOnFileSavedAction) mOnFileSavedAction("", true);
    return;
  }
  mOverwrite = overwrite;
  std::string dir = fu::DirName(mSavePath);
  if (!dir.empty() && !fu::IsDirectory(dir)) fu::MakeDirs(dir);
  sUrls().insert(mUrl);
  if (!StartTask(false)) {
    sUrls().erase(mUrl);
    Finish("FileDownloadTask: the scheduler refused the download of " + mUrl, false);
  }
}

std::shared_ptr<engine::WebRequest> FileDownloadTask::CreateRequest(const std::string& url, const std::string& post) {
  auto req = WebAsyncTask::CreateRequest(url, post);
  // The engine writes the body beside this name and renames it here once the answer is complete;
  // an aborted or broken transfer leaves nothing. Each transfer has a name of its own: a
  // cancelled one's engine side cleans up a moment later, when a new request for the same URL
  // may already be writing.
  static std::atomic<uint64_t> serial{0};
  mTempPath = mSavePath + "." + std::to_string(++serial) + kTempSuffix;
  req->SetDownloadFile(mTempPath);
  return req;
}

void FileDownloadTask::OnProgressChange(float progress, bool) {
  if (mProgressAction) mProgressAction(progress);
}

void FileDownloadTask::OnCancel(bool isDuplicatedTask) {
  WebAsyncTask::OnCancel(isDuplicatedTask);
  // A cancelled transfer never reaches OnWebDone; without this its URL would count as in flight
  // for good and every later request for it would wait on a download that never comes.
  if (!isDuplicatedTask) sUrls().erase(mUrl);
  if (!mTempPath.empty()) fu::Delete(mTempPath);
}

engine::Routine FileDownloadTask::OnWebDone(std::shared_ptr<engine::WebRequest> loader, std::string err) {
  auto self = shared_from_this();
  sUrls().erase(mUrl);
  if (!mCanceled) {
    const std::string tmp = mTempPath;
    if (!err.empty()) {
      // An error answer's body (a CDN's 404 page) is not the file that was asked for: keeping it
      // would make every later request take it for a finished download.
      if (fu::IsFile(tmp)) {
        fu::Delete(tmp);
        err += " | [FileDownloadTask]Error body discarded.";
      } else {
        err += " | [FileDownloadTask]File does not exist.";
      }
    } else if (!fu::IsFile(tmp)) {
      err = " | [FileDownloadTask]File does not exist.";
    } else {
      fu::Delete(mSavePath);
      if (!fu::Move(tmp, mSavePath)) {
        fu::Delete(tmp);
        err = "[FileDownloadTask]Cannot move the download to " + mSavePath;
      }
    }
    if (!err.empty()) warn("FileDownloadTask: download of", mUrl, "failed:", err);
    FinishChain(err);
  }
  co_await engine::NextFrame();
}

void FileDownloadTask::SetDuplicatedTask(std::shared_ptr<AsyncTask> task) {
  WebAsyncTask::SetDuplicatedTask(task);
  // A request for this URL that joins after the answers went out (the task stays registered for
  // a frame or two after its transfer) gets the same answer at the next frame instead of waiting
  // for good on a transfer that is over.
  if (!mDelivered || !task) return;
  if (auto joiner = std::dynamic_pointer_cast<FileDownloadTask>(task); joiner && joiner->mOverwrite) {
    // It asked for a fresh copy: the answer given out is older than its request.
    AsyncTaskScheduler::Post([joiner] { FetchAnew(joiner); });
    return;
  }
  // No transfer serves this URL any more: it is not in flight.
  sUrls().erase(mUrl);
  // Held by the posted call: the finished head, and with it its chain, may be gone by then.
  std::string result = mResult;
  AsyncTaskScheduler::Post([task, result] {
    if (auto* d = dynamic_cast<FileDownloadTask*>(task.get()); d && !d->mFinished) d->Finish(result, true);
  });
}

void FileDownloadTask::FetchAnew(std::shared_ptr<FileDownloadTask> joiner) {
  if (!joiner || joiner->mFinished) return;
  // A task object makes one transfer: a copy of the request makes the new one and answers for it
  // (it joins the finished one again if that is still registered, and so waits another frame).
  auto fresh = std::make_shared<FileDownloadTask>(joiner->mUrl, joiner->mSavePath, joiner->mProgressAction,
                                                  [joiner](const std::string& err, bool dup) {
                                                    if (!joiner->mFinished) joiner->Finish(err, dup);
                                                  });
  fresh->SetTaskTag(joiner->taskTag());
  fresh->SetTaskCountLimit(joiner->taskCountLimit());
  fresh->SetTaskName(joiner->taskName());
  fresh->StartDownload(true);
}

void FileDownloadTask::FinishChain(const std::string& err) {
  mResult = err;
  mDelivered = true;
  auto chain = ChainOf(shared_from_this());
  for (size_t i = 0; i < chain.size(); ++i) {
    auto* d = dynamic_cast<FileDownloadTask*>(chain[i].get());
    if (!d) break;
    if (!d->mFinished) d->Finish(err, i > 0);
  }
}

void FileDownloadTask::Finish(const std::string& err, bool isDuplicatedTask) {
  mFinished = true;
  if (mOnFileSavedAction) mOnFileSavedAction(err, isDuplicatedTask);
}

// ------------------------------------------------------------------------------- WWWAsyncTask

WWWAsyncTask::WWWAsyncTask(std::string url) : AsyncTaskAdapter(std::move(url)) {}
WWWAsyncTask::~WWWAsyncTask() = default;

engine::Routine WWWAsyncTask::DoTask() {
  if (mWWW) {
    error("This task is already started, url=" + mUrl);
    co_return;
  }
  auto self = shared_from_this();
  mWWW = engine::WebRequest::Load(mUrl);
  mWWW->Send();
  co_await mWWW->Wait();
  if (!mWWW || mCanceled) co_return;
  co_await OnWWWDone(mWWW, mWWW->error());
}

void WWWAsyncTask::OnTaskUpdate(bool isDuplicatedTask) {
  if (isDuplicatedTask || !mWWW) return;
  float p = mWWW->downloadProgress();
  if (WholePercent(p) == WholePercent(mProgress)) return;
  auto chain = ChainOf(shared_from_this());
  for (size_t i = 0; i < chain.size(); ++i)
    if (auto* w = dynamic_cast<WWWAsyncTask*>(chain[i].get())) {
      w->mProgress = p;
      w->OnProgressChange(p, i > 0);
    }
}

void WWWAsyncTask::OnCancel(bool) {
  if (mWWW) mWWW->Abort();
  mWWW.reset();
  mCanceled = true;
}

void WWWAsyncTask::OnClear(bool) { mWWW.reset(); }

// ------------------------------------------------------------------------------- TextureLoadTask

std::shared_ptr<TextureLoadTask> TextureLoadTask::Create(const std::string& key, const std::string& filePath,
                                                         bool compress, bool forceOpaque, bool readableIfNoCompress,
                                                         LoadAction onLoadAction) {
  if (key.empty()) {
    error("Invalid key.");
    return nullptr;
  }
  std::string url = filePath;
  if (!url.empty() && url.find("://") == std::string::npos) url = FileUrl(url);
  return std::make_shared<TextureLoadTask>(key, url, compress, forceOpaque, readableIfNoCompress,
                                           std::move(onLoadAction));
}

TextureLoadTask::TextureLoadTask(std::string key, std::string url, bool compress, bool forceOpaque,
                                 bool readableIfNoCompress, LoadAction onLoadAction)
    : WWWAsyncTask(std::move(url)), mOnLoadAction(std::move(onLoadAction)), mKey(std::move(key)),
      mCompress(compress), mForceOpaque(forceOpaque), mReadableIfNoCompress(readableIfNoCompress) {}

void TextureLoadTask::StartLoad() {
  if (!StartTask(false)) warn("TextureLoadTask: the scheduler refused", mUrl);
}

engine::Routine TextureLoadTask::OnWWWDone(std::shared_ptr<engine::WebRequest> loader, std::string err) {
  auto self = shared_from_this();
  if (!err.empty()) {
    warn("TextureLoadTask: cannot load", mUrl, ":", err);
    co_return;
  }
  const std::string& body = loader->text();
  std::shared_ptr<engine::Texture> tex = engine::Texture::LoadFromMemory(body.data(), body.size(), mKey);
  if (!tex) co_return;  // logged: not a picture
  const bool readable = mCompress || mReadableIfNoCompress;
  if (!readable) tex->MakeNoLongerReadable();
  auto record = TextureManager::TextureItem::Create(mKey, tex, mCompress, mForceOpaque, false);
  if (!record) co_return;
  if (mCompress) {
    co_await TextureManager::TextureItem::Wait(record);
    // The record keeps its own planes or copy; the decoded picture is no longer needed.
    if (record->mainTexture() != tex) MaterialUtil::DestroyTexture(tex, readable);
  }
  if (mCanceled) co_return;
  auto chain = ChainOf(shared_from_this());
  for (size_t i = 0; i < chain.size(); ++i) {
    auto* d = dynamic_cast<TextureLoadTask*>(chain[i].get());
    if (!d) break;
    if (d->mOnLoadAction) d->mOnLoadAction(record, i > 0);
  }
}
