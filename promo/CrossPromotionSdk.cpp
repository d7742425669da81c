/*
 * Fetches a list of promoted apps from the host platform, keeps their pictures and videos in a
 * disk cache and hands them out in rotation. Instance creates the object and Init cleans the cache
 * and asks for the list; the host answers by name through the handlers registered in Awake.
 * OnCrossPromotionLoaded filters the entries and starts the downloads, after which GetNextAd picks
 * an entry whose file is complete and Deliver loads its picture or looks up its video. Callbacks
 * can outlive the object, so they find it again through g_instance instead of holding a pointer.
 */
#include "promo/CrossPromotionSdk.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/HostBridge.h"
#include "engine/ProcessState.h"
#include "engine/Settings.h"
#include "engine/Log.h"
#include "util/AsyncTaskScheduler.h"
#include "promo/WebTasks.h"

namespace fu = engine::FileUtil;
using engine::Log::print;
using engine::Log::warn;
using nlohmann::json;

bool CrossPromotionSdk::IsTestServer = false;
std::string CrossPromotionSdk::AdvPosId = "41";
float CrossPromotionSdk::ServerCheckVerifiedDelay = 0;
bool CrossPromotionSdk::ClientEnabled = true;

namespace {
CrossPromotionSdk* g_instance = nullptr;
// Back to the values of a fresh launch whenever an engine starts.
[[maybe_unused]] const bool kResetRegistered = engine::RegisterProcessReset("CrossPromotionSdk", [] {
  // These repeat the initial values above, and the two sets have to be changed together.
  g_instance = nullptr;
  CrossPromotionSdk::IsTestServer = false;
  CrossPromotionSdk::AdvPosId = "41";
  CrossPromotionSdk::ServerCheckVerifiedDelay = 0;
  CrossPromotionSdk::ClientEnabled = true;
});

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
bool IsHttpUrl(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

engine::HostResult Host(const std::string& method, engine::HostArgs args) {
  engine::Engine* e = engine::Engine::currentOrNull();
  // Without a running engine the call is dropped and the caller gets an empty result.
  if (!e) return {};
  return e->host().CallStatic(CrossPromotionSdk::kHostClass, method, std::move(args));
}

// One list entry; false (with the reason) when a key has the wrong type.
bool ReadEntry(const json& j, CrossPromotionAdInfo& info, std::string& why) {
  // A missing or null key keeps the field's default, while a key of the wrong type rejects the
  // whole entry. The chain of checks stops at the first failure, so why names that key.
  if (!j.is_object()) {
    why = "not an object";
    return false;
  }
  auto str = [&](const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) {
      why = std::string("\"") + key + "\" is not a string";
      return false;
    }
    out = it->get<std::string>();
    return true;
  };
  auto num = [&](const char* key, int& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_number_integer()) {
      why = std::string("\"") + key + "\" is not a whole number";
      return false;
    }
    // Clamped instead of cut off: 5000000000 becomes 2147483647.
    out = int(std::clamp<int64_t>(it->get<int64_t>(), INT32_MIN, INT32_MAX));
    return true;
  };
  return str("id", info.id) && str("packageName", info.packageName) && str("materialUrl", info.materialUrl) &&
         num("materialType", info.materialType) && num("materialStyle", info.materialStyle) &&
         str("promoteLink", info.promoteLink) && num("state", info.state) && str("adSlogan", info.adSlogan) &&
         str("gameName", info.gameName) && str("backup1", info.backup1) && str("backup2", info.backup2);
}
}  // namespace

std::string CrossPromotionAdInfo::ToString() const {
  json j = {{"id", id},           {"packageName", packageName}, {"materialUrl", materialUrl},
            {"materialType", materialType}, {"materialStyle", materialStyle}, {"promoteLink", promoteLink},
            {"state", state},     {"adSlogan", adSlogan},       {"gameName", gameName},
            {"backup1", backup1}, {"backup2", backup2},         {"isDownLoadFinish", isDownLoadFinish}};
  // Invalid UTF-8 is replaced, because dump would throw on it by default.
  return j.dump(-1, ' ', false, json::error_handler_t::replace) + " image=" + (image ? image->name() : "null") +
         " video=" + videoSavePath;
}

CrossPromotionSdk* CrossPromotionSdk::InstanceIfMade() { return g_instance; }

CrossPromotionSdk* CrossPromotionSdk::Instance() {
  if (g_instance) return g_instance;
  // Callers must expect null when no engine is running.
  if (!engine::Engine::currentOrNull()) return nullptr;
  engine::GameObject* go = engine::GameObject::Create("CrossPromotionSdk");
  engine::GameObject::DontDestroyOnLoad(go);
  // Set before Init, because the delayed check and the download callbacks reach the object through
  // g_instance.
  g_instance = go->AddComponent<CrossPromotionSdk>();
  print("create CrossPromotionSdk", go->name(), "..................");
  g_instance->Init();
  return g_instance;
}

void CrossPromotionSdk::Awake() {
  engine::Engine& e = engine::Engine::current();
  // The names are the contract with the host: Load passes the first one along and
  // OnApplicationPause the second, so a rename has to be made in both places.
  e.host().RegisterHandler(this, "OnCrossPromotionLoaded", [this](const std::string& s) { OnCrossPromotionLoaded(s); });
  e.host().RegisterHandler(this, "ClientOnVerified", [this](const std::string& s) { OnVerified(s); });
}

void CrossPromotionSdk::OnDestroy() {
  // An object that is not the current instance must not clear the pointer to the one that is.
  if (g_instance == this) g_instance = nullptr;
}

void CrossPromotionSdk::Init() {
  // A negative delay turns the server check off; 0 still posts it as a task.
  if (ServerCheckVerifiedDelay >= 0) {
    engine::ObjRef self = gameObject()->ref();
    AsyncTaskScheduler::PostDelayed(
        [self] {
          if (self.get() && g_instance) g_instance->ServerCheckVerified();
        },
        ServerCheckVerifiedDelay);
  }
  mClientOnVerifiedListener.push_back([](const std::string&) {});
  // Has to come before Load, whose list starts downloads: CleanCache does nothing while any are
  // running, and their temporary files would look like leftovers.
  CleanCache();
  Load(nullptr);
}

void CrossPromotionSdk::CleanCache() {
  namespace fs = std::filesystem;
  // Something is writing there already: its files are not leftovers.
  if (!FileDownloadTask::downloadingUrls().empty()) return;
  const auto now = fs::file_time_type::clock::now();
  const auto keep = std::chrono::hours(24 * kCacheKeepDays);
  int leftovers = 0, stale = 0;
  std::error_code ec;
  // With the error code given, a cache directory that cannot be opened yields an empty loop
  // instead of an exception.
  for (const auto& e : fs::directory_iterator(FileDownloadTask::CacheDir(), ec)) {
    std::error_code fe;
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file(fe)) continue;
    // Unfinished downloads go whatever their age, while complete files go only after
    // kCacheKeepDays. A file whose time cannot be read is not treated as old.
    const bool partial = EndsWith(name, FileDownloadTask::kTempSuffix) || EndsWith(name, ".part");
    // A list arrival stamps the files it names (below), so the time is when a list last did.
    const bool old = !partial && now - e.last_write_time(fe) > keep && !fe;
    if ((partial || old) && fs::remove(e.path(), fe)) ++(partial ? leftovers : stale);
  }
  if (leftovers + stale > 0)
    print("CrossPromotionSdk: cache clean-up removed", leftovers, "unfinished downloads and", stale,
          "files no list has named for", kCacheKeepDays, "days");
}

void CrossPromotionSdk::Load(std::function<void()> callback) {
  // While the client is disabled the callback is dropped, neither called nor queued.
  if (!ClientEnabled) return;
  // With a list present the callback runs before Load returns; otherwise it waits in the listener
  // list until one arrives.
  if (mInfosLoaded) {
    if (callback) callback();
    return;
  }
  // Queued before the host is called, so that even a reply during the call would find it.
  if (callback) mInfosLoadedListener.push_back(std::move(callback));
  print("CrossPromotionSdk: clientLoadInfos");
  Host("clientLoadInfos", {std::string(kActivity), IsTestServer, AdvPosId, gameObject()->name(),
                           std::string("OnCrossPromotionLoaded")});
}

void CrossPromotionSdk::TestConfig(const std::string& text) { OnCrossPromotionLoaded(text); }

void CrossPromotionSdk::OnCrossPromotionLoaded(const std::string& text) {
  // Exceptions are switched off here, so bad text comes back as a discarded value. Both early
  // returns come before mInfos is cleared, which keeps the previous list in use.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    warn("CrossPromotionSdk: the list is not a JSON object; ignored");
    return;
  }
  auto advs = root.find("advs");
  if (advs == root.end() || !advs->is_array()) {
    warn("CrossPromotionSdk: the list has no array \"advs\"; ignored");
    return;
  }
  mInfos.clear();
  mNextInfoIndex = 0;
  // Set even if no entry passes the filters, so GetNextAd then returns false instead of asking for
  // the list again.
  mInfosLoaded = true;
  size_t index = 0;
  for (const json& j : *advs) {
    ++index;
    auto info = std::make_shared<CrossPromotionAdInfo>();
    std::string why;
    if (!ReadEntry(j, *info, why)) {
      warn("CrossPromotionSdk: entry", index, "skipped:", why);
      continue;
    }
    const std::string& u = info->materialUrl;
    if (!(EndsWith(u, ".jpg") || EndsWith(u, ".png") || EndsWith(u, ".mp4"))) continue;
    // Entries for other positions are dropped silently. The test comes before the URL check, so
    // that warning appears only for entries meant for this position.
    if (info->backup2 != AdvPosId) continue;
    if (!IsHttpUrl(u)) {
      // Only the network is a source of material: a file or other scheme from outside is refused.
      warn("CrossPromotionSdk: entry", index, "skipped: material is not an http(s) URL:", u);
      continue;
    }
    // Must be in the list before DownloadImage: for a file already cached that call goes straight
    // to MarkDownloaded, which searches mInfos.
    mInfos.push_back(info);
    // Named by this list: kept by the next start's clean-up for another week.
    std::error_code ec;
    if (const std::string path = GetSavePath(u); fu::IsFile(path))
      std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ec);
    DownloadImage(u, nullptr);
  }
  // Copied: a callback may ask for a list again.
  auto listeners = mInfosLoadedListener;
  for (auto& cb : listeners)
    if (cb) cb();
}

std::string CrossPromotionSdk::GetSavePath(const std::string& url) {
  auto it = mSavePathDict.find(url);
  if (it != mSavePathDict.end()) return it->second;
  std::string path = FileDownloadTask::GetCacheFilePath(url);
  // Videos keep their extension on disk, while a picture's path is used as the cache returns it.
  // The result is remembered per URL, so later calls give the same path.
  if (EndsWith(url, ".mp4")) path += ".mp4";
  mSavePathDict[url] = path;
  return path;
}

void CrossPromotionSdk::MarkDownloaded(const std::string& url) {
  // Several entries may share one URL, so the search goes on after the first match.
  for (auto& info : mInfos)
    if (info->materialUrl == url && !info->isDownLoadFinish) {
      info->isDownLoadFinish = true;
      print(info->gameName + "download finish");
    }
}

void CrossPromotionSdk::DownloadImage(const std::string& url, std::function<void(const std::string&)> action) {
  const std::string path = GetSavePath(url);
  // A missing file, or one with a download under way, takes the task route. Otherwise the action
  // runs before this method returns.
  if (!fu::IsFile(path) || FileDownloadTask::IsUrlDowndloading(url)) {
    engine::ObjRef self = gameObject()->ref();
    auto task = FileDownloadTask::Create(url, path, nullptr, [self, url, action](const std::string& error, bool) {
      // The object may be gone by the time the download ends, and then neither the action nor the
      // marking happens.
      auto* sdk = self.get() ? g_instance : nullptr;
      if (!error.empty()) {
        warn("DownloadImage: failed and retry, url=" + url);
        // The action is not called on failure and the entry stays unfinished, so GetNextAd passes
        // over it.
        return;
      }
      if (!sdk) return;
      if (action) action(url);
      sdk->MarkDownloaded(url);
    });
    // With no task created the action is not called from here.
    if (!task) return;
    task->SetTaskTag(TAG);
    task->SetTaskCountLimit(4);
    task->SetTaskName(url);
    print("CrossPromotionSdk: downloading " + url + " to " + path);
    task->StartDownload(false);
    return;
  }
  if (action) action(url);
  MarkDownloaded(url);
}

bool CrossPromotionSdk::GetNextAd(AdAction action) {
  if (!mInfosLoaded) {
    // False here means not yet: the request is repeated when the list arrives, so the action can
    // still run later.
    Load([action] {
      if (g_instance) g_instance->GetNextAd(action);
    });
    return false;
  }
  if (mInfos.empty()) return false;
  std::string skip = Host("queryFilteredPackageNames", {std::string(kActivity)}).AsString("");
  // The host's "-1" counts as an empty filter.
  if (skip == "-1") skip.clear();
  const int n = int(mInfos.size());
  for (int i = 0; i < n; ++i) {
    if (mNextInfoIndex < 0 || mNextInfoIndex >= n) mNextInfoIndex = 0;
    auto info = mInfos[size_t(mNextInfoIndex)];
    const int index = mNextInfoIndex;
    // Moved on before the checks, so a skipped entry also gives up its turn. With three entries
    // the index goes 2, 0, 1, and one call looks at each entry at most once.
    mNextInfoIndex = (mNextInfoIndex + 1) % n;
    if (info->state == 0) continue;
    if (!info->isDownLoadFinish) {
      print("DownLoad UnFinish name=" + info->gameName);
      continue;
    }
    // The bars on both sides force a whole-name match: in "|com.ab|com.c|" the package com.c is
    // found but com.a is not.
    if (!info->packageName.empty() && skip.find("|" + info->packageName + "|") != std::string::npos) {
      print("GetNextAd: package " + info->packageName + " installed, skip it.");
      continue;
    }
    print("GetNextAd: index=" + std::to_string(index) + " name=" + info->gameName);
    Deliver(info, std::move(action));
    return true;
  }
  return false;
}

void CrossPromotionSdk::Deliver(const std::shared_ptr<CrossPromotionAdInfo>& info, AdAction action) {
  // A picture already loaded is delivered at once. Otherwise a video yields only its path in
  // videoSavePath, and a picture is loaded and stored in the entry for next time.
  if (info->image) {
    if (action) action(info);
    return;
  }
  if (EndsWith(info->materialUrl, ".mp4")) {
    LoadVideo(info->materialUrl, [info, action](const std::string& path) {
      info->videoSavePath = path;
      if (action) action(info);
    });
    return;
  }
  LoadImage(info->materialUrl, [info, action](std::shared_ptr<TextureManager::TextureItem> record) {
    if (!record) return;
    // Two deliveries of one entry can overlap while the picture loads; the check makes the entry
    // retain a record only once.
    if (!info->imageRecord) {
      record->Retain();
      info->imageRecord = record;
    }
    info->image = record->mainTexture();
    if (action) action(info);
  });
}

void CrossPromotionSdk::LoadImage(const std::string& url,
                                  std::function<void(std::shared_ptr<TextureManager::TextureItem>)> action) {
  // Tries the loaded textures first, then the cached file, and only then the network.
  if (auto record = mTextureManager.GetTexture(url)) {
    if (record->compressing()) {
      // The record is a parameter and not a capture because the routine keeps its own copy of
      // parameters, while the temporary lambda, captures included, is destroyed before a suspended
      // routine resumes.
      AsyncTaskScheduler::StartRoutineStatic(
          [](std::shared_ptr<TextureManager::TextureItem> r) -> engine::Routine {
            co_await TextureManager::TextureItem::Wait(r);
          }(record),
          [record, action] { action(record); });
    } else {
      action(record);
    }
    return;
  }
  const std::string path = GetSavePath(url);
  if (FileDownloadTask::IsUrlDowndloading(url)) warn("IsUrlDowndloading: " + url);
  // A file at the cache path is always whole (a download only ever renames a finished body onto
  // it), so it is loaded even while a fresh copy is on its way; only a missing file is fetched.
  if (!fu::IsFile(path)) {
    // Starts over once the file is there, so the second pass goes on to the texture load below.
    DownloadImage(url, [action](const std::string& u) {
      if (g_instance) g_instance->LoadImage(u, action);
    });
    return;
  }
  print("start load " + url + " from " + path);
  auto task = TextureLoadTask::Create(
      url, path, false, false, false,
      [url, path, action](std::shared_ptr<TextureManager::TextureItem> record, bool) {
        CrossPromotionSdk* sdk = g_instance;
        if (!sdk || !record) return;
        // Stored before the action runs, so a request made from inside it already finds the
        // texture.
        sdk->mTextureManager.SetTexture(record, false);
        print("finish load " + url + " from " + path);
        action(record);
      });
  if (!task) return;
  task->SetTaskTag("ThumbTextureLoader");
  task->SetTaskCountLimit(2);
  task->SetTaskName(url);
  task->StartLoad();
}

void CrossPromotionSdk::LoadVideo(const std::string& url, std::function<void(const std::string&)> action) {
  const std::string path = GetSavePath(url);
  if (FileDownloadTask::IsUrlDowndloading(url)) warn("IsUrlDowndloading: " + url);
  // Same detour as in LoadImage: fetch the file, then call again. The video is not opened here;
  // the caller receives only its path.
  if (!fu::IsFile(path)) {
    DownloadImage(url, [action](const std::string& u) {
      if (g_instance) g_instance->LoadVideo(u, action);
    });
    return;
  }
  action(path);
}

void CrossPromotionSdk::ClientClickAd(const std::string& packageName) {
  print("CrossPromotionSdk: ClientClickAd", packageName);
  Host("clientAddPromotionApp", {std::string(kActivity), packageName});
}

void CrossPromotionSdk::ServerCheckVerified() {
  print("CrossPromotionSdk: ServerCheckVerified for", engine::Engine::current().settings().GetString("app.package", "com.knife.game"));
  Host("serverCheckVerified", {std::string(kActivity)});
}

void CrossPromotionSdk::ClientDoVerify(const std::string& objectName, const std::string& methodName) {
  // The receiver is named first, so the host knows where to send the answer when the verification
  // starts.
  Host("clientSetOnVerifiedListener", {objectName, methodName});
  Host("clientDoVerify", {std::string(kActivity)});
}

void CrossPromotionSdk::ClientAddOnVerifiedListener(std::function<void(const std::string&)> callback) {
  if (callback) mClientOnVerifiedListener.push_back(std::move(callback));
}

void CrossPromotionSdk::OnVerified(const std::string& packageName) {
  print("CrossPromotionSdk: ClientOnVerified", packageName);
  // Iterates over a copy, since a callback may add another listener and the growing vector would
  // invalidate the loop.
  auto listeners = mClientOnVerifiedListener;
  for (auto& cb : listeners)
    if (cb) cb(packageName);
}

void CrossPromotionSdk::OnApplicationPause(bool pause) {
  mIsPaused = pause;
  // Each return to the foreground asks for verification again; the answer comes in through the
  // handler from Awake and reaches the listeners via OnVerified.
  if (!pause) ClientDoVerify(gameObject()->name(), "ClientOnVerified");
}
