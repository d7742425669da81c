/*
 * Keeps a map of packages by name, with a count of users for each, and fills it by a direct open,
 * a worker open, or a download followed by a worker open. Loads look in the map first, then pick
 * the route from the resource's location; an opened package goes through AddBundleItem, which
 * counts the user that UnloadBundle later takes away. BundleLoadTask serves the loads that joined
 * it as well as its own. The map key is the name as passed, so a load and its unload must spell it
 * alike.
 */
#include "bundles/BundleManager.h"

#include <algorithm>
#include <cmath>

#include <cstdlib>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/ProcessState.h"
#include "util/AsyncTaskScheduler.h"
#include "promo/WebTasks.h"
#include "bundles/BundleFormat.h"
#include "util/FileUtils.h"

namespace fu = engine::FileUtil;

namespace {


std::string StreamingAssetsDir() {
  if (const char* d = std::getenv("KNIFE_STREAMING_ASSETS"); d && *d) return d;
  return fu::Join(engine::Paths::DataDir(), "StreamingAssets");
}

// Opens one package off the main thread; every task chained behind it (same name) is served by
// the same open.
class BundleLoadTask : public AsyncTaskAdapter {
 public:
  BundleLoadTask(const std::string& name, std::string path, BundleManager::Callback callback)
      : AsyncTaskAdapter(BundleManager::kAsyncKeyPrefix + name), mName(name), mPath(std::move(path)), mCallback(std::move(callback)) {
    SetTaskName("LoadBundleAsync " + name);
  }

  // Waits for the worker's flag before it touches the map. A failed open still walks the chain, so
  // each callback runs, with null unless another load has put the package in the map.
  engine::Routine DoTask() override {
    auto req = AssetBundle::LoadFromFileAsync(mPath, uint64_t(BundleManager::CalBundleOffset(mName)));
    co_await engine::WaitFlag(req->doneFlag());
    BundleManager& mgr = BundleManager::Instance();
    if (auto bundle = req->bundle()) mgr.AddBundleItem(mName, bundle);
    else engine::Log::warn("BundleManager: cannot open package", mName, "at", mPath);
    // Head first, then each joiner; every one of them is a user of the package.
    bool duplicate = false;
    for (std::shared_ptr<AsyncTask> t = shared_from_this(); t; t = t->duplicatedTask(), duplicate = true)
      if (auto* load = dynamic_cast<BundleLoadTask*>(t.get())) load->Complete(duplicate);
  }

 private:
  // Looks the item up again for each task, since an earlier callback may have changed the map. The
  // count rises before the callback, so a callback that unloads at once gives back its own share.
  // From an empty map, a head and two joiners that keep the package end at 3: one from
  // AddBundleItem, two from here.
  void Complete(bool isDuplicatedTask) {
    BundleManager& mgr = BundleManager::Instance();
    BundleManager::BundleItem* item = mgr.FindItem(mName);
    std::shared_ptr<AssetBundle> bundle = item ? item->bundle : nullptr;
    if (bundle && isDuplicatedTask) ++item->retainCount;  // the head's user was counted on recording
    if (mCallback) mCallback(bundle);
  }

  std::string mName, mPath;
  BundleManager::Callback mCallback;
};

std::unique_ptr<BundleManager>& Slot() {
  static std::unique_ptr<BundleManager> instance;
  return instance;
}

}  // namespace

// A changed engine serial replaces the manager and drops its map, so a reference kept from an
// earlier run dangles; call Instance() again instead of storing it.
BundleManager& BundleManager::Instance() {
  auto& slot = Slot();
  if (!slot || slot->mEngineSerial != engine::CurrentEngineSerial()) slot.reset(new BundleManager());
  return *slot;
}

BundleManager::BundleManager() : mEngineSerial(engine::CurrentEngineSerial()) {
  SetLocalRoot(StreamingAssetsDir());
  engine::Engine* e = engine::Engine::currentOrNull();
  mDownloadPath = fu::Join(e ? e->saveDir() : engine::Paths::DefaultSaveDir(), "Bundles_Android");
}

void BundleManager::SetLocalRoot(const std::string& streamingAssetsDir) {
  mLocalPath = fu::Join(streamingAssetsDir, "Bundles_Android");
}

std::string BundleManager::RemoveBundleType(const std::string& name) { return BundleFormat::RemoveBundleType(name); }
int BundleManager::CalBundleOffset(const std::string& name) { return BundleFormat::CalBundleOffset(name); }

// A name that already holds ".bundle" is taken as a full file name: "ui" becomes "ui.bundleaz",
// while "ui.bundle" stays as it is.
std::string BundleManager::GetBundlePathInternal(const std::string& name, BundleResourceLocation location) const {
  std::string file = name.find(BundleFileTypeBase) == std::string::npos ? name + mBundleFileType : name;
  switch (location) {
    case BundleResourceLocation::Local: return fu::Join(mLocalPath, file);
    case BundleResourceLocation::Remote: return fu::Join(mDownloadPath, file);
  }
  return "";
}

std::string BundleManager::GetBundlePath(const std::string& name, const BundleResourceBase* res) const {
  return GetBundlePathInternal(name, res ? res->location : BundleResourceLocation::Local);
}
std::string BundleManager::GetLocalBundlePath(const std::string& name) const {
  return GetBundlePathInternal(name, BundleResourceLocation::Local);
}
std::string BundleManager::GetRemoteBundlePath(const std::string& name) const {
  return GetBundlePathInternal(name, BundleResourceLocation::Remote);
}

const BundleManager::BundleItem* BundleManager::FindItem(const std::string& name) const {
  auto it = mBundleItems.find(name);
  return it == mBundleItems.end() ? nullptr : &it->second;
}
BundleManager::BundleItem* BundleManager::FindItem(const std::string& name) {
  auto it = mBundleItems.find(name);
  return it == mBundleItems.end() ? nullptr : &it->second;
}

// A null bundle adds no user, though the name still gets an entry. If a direct load finished while
// a worker open was pending, the first package stays, the second is unloaded and the count goes
// from 1 to 2.
std::shared_ptr<AssetBundle> BundleManager::AddBundleItem(const std::string& name, std::shared_ptr<AssetBundle> bundle) {
  BundleItem& item = mBundleItems[name];
  if (!item.bundle) {
    item.bundle = std::move(bundle);
  } else if (bundle && bundle != item.bundle) {
    bundle->Unload(true);  // a second open of a package already kept
  }
  if (item.bundle) ++item.retainCount;
  return item.bundle;
}

// A failed open leaves an entry with no bundle, which is why the load methods test item->bundle as
// well as item; the next load then tries again.
std::shared_ptr<AssetBundle> BundleManager::LoadLocalNow(const std::string& name, const std::string& path) {
  mBundleItems[name].loadStarted = true;
  auto bundle = AssetBundle::LoadFromFile(path, uint64_t(CalBundleOffset(name)));
  if (!bundle) return nullptr;
  return AddBundleItem(name, bundle);
}

// The task gets a copy of the callback, so it can still be called here when the task does not
// start.
void BundleManager::LoadFileAsync(const std::string& name, const std::string& path, Callback callback) {
  mBundleItems[name].loadStarted = true;
  auto task = std::make_shared<BundleLoadTask>(name, path, callback);
  if (!task->StartTask() && callback) callback(nullptr);  // no scheduler: the app is quitting
}

// A stored file whose digest differs is deleted first, so the second IsFile test fails and a new
// download begins. With an empty md5 a stored file is opened as it is.
void BundleManager::LoadRemote(const std::string& name, const BundleResourceBase& res, Callback callback, float timeout) {
  const std::string path = GetBundlePathInternal(name, BundleResourceLocation::Remote);
  if (fu::IsFile(path) && !res.md5.empty() && FileUtils::GetFileMD5(path) != res.md5) {
    engine::Log::warn("BundleManager: the stored", path, "does not match its digest; it is deleted");
    fu::Delete(path);
  }
  if (fu::IsFile(path)) return LoadFileAsync(name, path, std::move(callback));
  BundleResourceBase named = res;
  named.name = name;  // the file goes where this load will look for it
  named.location = BundleResourceLocation::Remote;
  // The lambda holds copies and asks for Instance() afresh instead of capturing `this`, because
  // the manager may have been replaced by the time the download ends.
  DownloadBundle(named, nullptr,
                 [name, path, callback](bool ok) {
                   if (ok) BundleManager::Instance().LoadFileAsync(name, path, callback);
                   else if (callback) callback(nullptr);
                 },
                 timeout);
}

// One call adds one user, even though a ready package comes both through the callback and as the
// return value, so one UnloadBundle balances it. The callback runs before the return.
std::shared_ptr<AssetBundle> BundleManager::LoadBundle(const std::string& name, const BundleResourceBase* res,
                                                       Callback callback, float downloadTimeoutSeconds) {
  if (BundleItem* item = FindItem(name); item && item->bundle) {
    ++item->retainCount;
    if (callback) callback(item->bundle);
    return item->bundle;
  }
  if (res && res->location == BundleResourceLocation::Remote) {
    LoadRemote(name, *res, std::move(callback), downloadTimeoutSeconds);
    return nullptr;
  }
  auto bundle = LoadLocalNow(name, GetLocalBundlePath(name));
  if (callback) callback(bundle);
  return bundle;
}

void BundleManager::LoadBundleAsync(const std::string& name, const BundleResourceBase* res, Callback callback,
                                    float downloadTimeoutSeconds) {
  if (BundleItem* item = FindItem(name); item && item->bundle) {
    ++item->retainCount;
    if (callback) callback(item->bundle);
    return;
  }
  if (res && res->location == BundleResourceLocation::Remote) {
    LoadRemote(name, *res, std::move(callback), downloadTimeoutSeconds);
    return;
  }
  LoadFileAsync(name, GetLocalBundlePath(name), std::move(callback));
}

// With two users the first call only lowers the count to 1; the second removes the entry before
// unloading, so a later load opens the file anew. An entry left by a failed open goes on the first
// call.
void BundleManager::UnloadBundle(const std::string& name, bool unloadAllLoadedObject) {
  auto it = mBundleItems.find(name);
  if (it == mBundleItems.end()) return;
  if (--it->second.retainCount > 0) return;
  std::shared_ptr<AssetBundle> bundle = std::move(it->second.bundle);
  mBundleItems.erase(it);
  if (bundle) bundle->Unload(unloadAllLoadedObject);
}

// Without a url, or when no task can be made, failure is reported before the method returns.
void BundleManager::DownloadBundle(const BundleResourceBase& res, std::function<void(float)> actionProgressChange,
                                   std::function<void(bool)> actionComplete, float downloadTimeoutSeconds) {
  if (res.url.empty()) {
    if (actionComplete) actionComplete(false);
    return;
  }
  const std::string path = GetBundlePathInternal(res.name, res.location);
  const std::string md5 = res.md5;
  auto task = FileDownloadTask::Create(
      res.url, path, std::move(actionProgressChange),
      [path, md5, actionComplete](const std::string& error, bool isDuplicatedTask) {
        bool ok = error.empty();
        if (!ok) engine::Log::warn("BundleManager: download to", path, "failed:", error);
        // Joiners skip the digest check; if the file was deleted after a failed one, the IsFile
        // test below gives them false as well.
        if (ok && !isDuplicatedTask && !md5.empty()) {
          std::string got = FileUtils::GetFileMD5(path);
          if (got != md5) {
            engine::Log::warn("BundleManager: digest mismatch for", path, "expected", md5, "got", got);
            ok = false;
          }
        }
        if (!ok) fu::Delete(path);  // a failed download leaves nothing behind
        if (actionComplete) actionComplete(ok && fu::IsFile(path));
      });
  if (!task) {
    if (actionComplete) actionComplete(false);
    return;
  }
  task->SetTaskName("DownloadBundle " + res.name);
  // Rounds up to whole seconds, so 2.3 becomes 3 and 0.2 becomes 1; zero or less gives 0.
  task->timeout = downloadTimeoutSeconds > 0 ? std::max(1, int(std::ceil(downloadTimeoutSeconds))) : 0;
  task->StartDownload(true);
}

void BundleManager::LogBundle(const AssetBundle* bundle) {
  if (!bundle) return;
  std::string line = "bundle=" + bundle->name() + " [" + bundle->hash() + "]";
  auto names = bundle->GetAllAssetNames();
  for (size_t i = 0; i < names.size(); ++i) line += "\ni=" + std::to_string(i) + "\t" + names[i];
  engine::Log::print(line);
}
