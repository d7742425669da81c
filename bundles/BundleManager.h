#pragma once
// Loads content packages by name from the app's built-in package folder or from the download
// folder (downloading first and checking the MD5 digest when asked), shares loaded packages by
// retain count and unloads them when the last user lets go.
//
//   BundleManager::Instance().LoadBundleAsync("ui", nullptr, [](auto bundle) { ... });
//   ...
//   BundleManager::Instance().UnloadBundle("ui");
//
// Asynchronous opens run as scheduler tasks keyed "LoadBundleAsync://" + name, so two loads of
// one package before it is open share one open. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bundles/AssetBundle.h"

enum class BundleResourceLocation { Remote = 1, Local = 2 };

struct BundleResourceBase {
  std::string name;
  std::string url;
  std::string md5;  // lower-case hex MD5 of the package file, or empty
  BundleResourceLocation location = BundleResourceLocation::Local;
  int32_t version = 0;  // not used by the manager
};

class BundleManager {
 public:
  using Callback = std::function<void(std::shared_ptr<AssetBundle>)>;

  static constexpr const char* BundleEncryption = "z";
  static constexpr const char* BundleFileTypeBase = ".bundle";
  static constexpr const char* EXTRA_NAME_TAG_BEGIN = "[";
  static constexpr const char* EXTRA_NAME_TAG_END = "]";
  static constexpr const char* kAsyncKeyPrefix = "LoadBundleAsync://";

  struct BundleItem {
    std::shared_ptr<AssetBundle> bundle;
    int32_t retainCount = 0;
    bool loadStarted = false;
  };

  // The process-wide manager, made on first use (and anew for a new engine run).
  static BundleManager& Instance();

  // Returns the package when it is available at once (already loaded, or a built-in one);
  // otherwise null, with the package (or null) coming through `callback`.
  std::shared_ptr<AssetBundle> LoadBundle(const std::string& name, const BundleResourceBase* res = nullptr,
                                          Callback callback = nullptr, float downloadTimeoutSeconds = 0);
  // Always asynchronous (except for an already loaded package, handed over at once).
  void LoadBundleAsync(const std::string& name, const BundleResourceBase* res = nullptr, Callback callback = nullptr,
                       float downloadTimeoutSeconds = 0);
  void UnloadBundle(const std::string& name, bool unloadAllLoadedObject = true);

  std::string GetBundlePath(const std::string& name, const BundleResourceBase* res = nullptr) const;
  std::string GetLocalBundlePath(const std::string& name) const;
  std::string GetRemoteBundlePath(const std::string& name) const;
  static std::string RemoveBundleType(const std::string& name);
  static int CalBundleOffset(const std::string& name);
  static std::string GetCurrentPlatformTargetName() { return "Android"; }
  static void LogBundle(const AssetBundle* bundle);

  // Downloads the package file of `res` to its path, replacing an existing file; `complete(ok)`.
  void DownloadBundle(const BundleResourceBase& res, std::function<void(float)> actionProgressChange,
                      std::function<void(bool)> actionComplete, float downloadTimeoutSeconds);

  // Called by the asynchronous open when it has a package: keeps the first package of a name
  // and adds one user. Returns the kept package.
  std::shared_ptr<AssetBundle> AddBundleItem(const std::string& name, std::shared_ptr<AssetBundle> bundle);
  const BundleItem* FindItem(const std::string& name) const;
  BundleItem* FindItem(const std::string& name);

  const std::string& localPath() const { return mLocalPath; }
  const std::string& downloadPath() const { return mDownloadPath; }
  // The built-in folder is the app's streamed-assets folder: $KNIFE_STREAMING_ASSETS, else
  // data/StreamingAssets. Tests and tools may point it elsewhere.
  void SetLocalRoot(const std::string& streamingAssetsDir);

 private:
  BundleManager();
  std::string GetBundlePathInternal(const std::string& name, BundleResourceLocation location) const;
  std::shared_ptr<AssetBundle> LoadLocalNow(const std::string& name, const std::string& path);
  void LoadFileAsync(const std::string& name, const std::string& path, Callback callback);
  void LoadRemote(const std::string& name, const BundleResourceBase& res, Callback callback, float timeout);

  std::string mLocalPath, mDownloadPath;
  std::string mBundleFileType = ".bundleaz";
  std::map<std::string, BundleItem> mBundleItems;
  uint64_t mEngineSerial = 0;
};
