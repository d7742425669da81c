#pragma once
// The cross-promotion client: asks the host's cross-promotion library for the list of the maker's
// other games, downloads each entry's picture or video into the download cache as soon as the list
// arrives, and hands the widget the next entry in turn that is switched on, fully downloaded, meant
// for this app's ad position and not installed already (pictures through the "Images" texture
// cache, videos as their cache file). It also reports clicks and lets the library verify installs.
//
// Lives on its own scene object "CrossPromotionSdk", made on first use and kept for the process.
// Main thread only; the library answers by host messages.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "promo/TextureManager.h"

namespace engine {
class Texture;
}

struct CrossPromotionAdInfo {
  std::string id;
  std::string packageName;
  std::string materialUrl;
  int materialType = 0;
  int materialStyle = 0;
  std::string promoteLink;
  int state = 0;  // 0 = switched off
  std::string adSlogan;
  std::string gameName;
  std::string backup1;
  std::string backup2;  // the ad position the entry is meant for

  bool isDownLoadFinish = false;
  std::shared_ptr<engine::Texture> image;
  // The texture record behind `image` (one user is ours), for drawing a packed picture.
  std::shared_ptr<TextureManager::TextureItem> imageRecord;
  std::string videoSavePath;

  std::string ToString() const;
};

class CrossPromotionSdk : public engine::Component {
 public:
  using AdAction = std::function<void(std::shared_ptr<CrossPromotionAdInfo>)>;

  static constexpr const char* TAG = "CrossPromotionSdk";
  static constexpr int kCacheKeepDays = 7;
  static constexpr const char* kHostClass = "com.plov.crosspromotionsdk.CrossPromotion";
  // The app's activity as the host knows it.
  static constexpr const char* kActivity = "UnityPlayerActivity";
  static bool IsTestServer;
  static std::string AdvPosId;
  static float ServerCheckVerifiedDelay;
  static bool ClientEnabled;

  // Made on first use (null without a running engine).
  static CrossPromotionSdk* Instance();
  static CrossPromotionSdk* InstanceIfMade();

  void Load(std::function<void()> callback = nullptr);
  bool GetNextAd(AdAction action);
  void ClientClickAd(const std::string& packageName);
  void ServerCheckVerified();
  void ClientDoVerify(const std::string& objectName, const std::string& methodName);
  void ClientAddOnVerifiedListener(std::function<void(const std::string&)> callback);
  // Feeds a list text as if the library had sent it.
  void TestConfig(const std::string& json);

  // The cache path of a material (".mp4" kept for videos), worked out once per URL.
  std::string GetSavePath(const std::string& url);

  const std::vector<std::shared_ptr<CrossPromotionAdInfo>>& infos() const { return mInfos; }
  bool infosLoaded() const { return mInfosLoaded; }
  int nextInfoIndex() const { return mNextInfoIndex; }
  TextureManager& textureManager() { return mTextureManager; }

 protected:
  void Awake() override;
  void OnApplicationPause(bool pause) override;
  void OnDestroy() override;

 private:
  void Init();
  // At start: the leftovers of a run that died mid-download, and material no list has named for
  // kCacheKeepDays, leave the download cache.
  void CleanCache();
  void OnCrossPromotionLoaded(const std::string& json);
  void OnVerified(const std::string& packageName);
  void DownloadImage(const std::string& url, std::function<void(const std::string&)> action);
  void MarkDownloaded(const std::string& url);
  void Deliver(const std::shared_ptr<CrossPromotionAdInfo>& info, AdAction action);
  void LoadImage(const std::string& url, std::function<void(std::shared_ptr<TextureManager::TextureItem>)> action);
  void LoadVideo(const std::string& url, std::function<void(const std::string&)> action);

  std::vector<std::shared_ptr<CrossPromotionAdInfo>> mInfos;
  int mNextInfoIndex = 0;
  bool mInfosLoaded = false;
  std::vector<std::function<void()>> mInfosLoadedListener;
  TextureManager mTextureManager{"Images"};
  std::map<std::string, std::string> mSavePathDict;
  bool mIsPaused = false;
  std::vector<std::function<void(const std::string&)>> mClientOnVerifiedListener;
};
