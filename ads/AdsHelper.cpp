/*
 * Caches the ad identifiers from the global settings in g_ids and hands them out by reference. The
 * first getter call triggers Reload, which copies the values and then checks their form. A bad
 * value causes a warning but is still stored and returned.
 */
#include "ads/AdsHelper.h"

#include <cctype>

#include "engine/Log.h"
#include "engine/Settings.h"

namespace {
struct Ids {
  std::string sdkKey, banner, interstitial, rewarded, appId;
  bool loaded = false;
};
// The getters return references into this object, so a later Reload changes the text seen by a
// caller that kept one.
Ids g_ids;

const Ids& Get() {
  if (!g_ids.loaded) AdsHelper::Reload();
  return g_ids;
}
}  // namespace

bool AdsHelper::IsSdkKeyForm(const std::string& s) {
  if (s.size() != 86) return false;
  // unsigned char matters: std::isalnum has undefined behaviour for negative values other than
  // EOF.
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

bool AdsHelper::IsUnitIdForm(const std::string& s) {
  if (s.size() != 16) return false;
  for (unsigned char c : s)
    if (!std::isdigit(c) && !(c >= 'a' && c <= 'f')) return false;
  return true;
}

void AdsHelper::Reload() {
  engine::Settings& s = engine::Settings::Global();
  g_ids.sdkKey = s.GetString("ads.applovin_sdk_key");
  g_ids.banner = s.GetString("ads.banner_id");
  g_ids.interstitial = s.GetString("ads.interstitial_id");
  g_ids.rewarded = s.GetString("ads.rewarded_id");
  g_ids.appId = s.GetString("ads.admob_app_id");
  // Set even when values are malformed, so the warnings come once per Reload and not on each
  // getter call.
  g_ids.loaded = true;
  // The key itself is never logged; only whether it looks right.
  if (!IsSdkKeyForm(g_ids.sdkKey)) engine::Log::warn("setting ads.applovin_sdk_key is missing or not an SDK key");
  for (const auto* id : {&g_ids.banner, &g_ids.interstitial, &g_ids.rewarded})
    if (!IsUnitIdForm(*id)) engine::Log::warn("an ad unit id setting is missing or malformed:", *id);
}

const std::string& AdsHelper::AD_APPLOVIN_SDK_KEY() { return Get().sdkKey; }
const std::string& AdsHelper::ADMOB_BANNER_ID() { return Get().banner; }
const std::string& AdsHelper::ADMOB_INTERSTITIAL_ID() { return Get().interstitial; }
const std::string& AdsHelper::ADMOB_REWARDVIDEO_ID() { return Get().rewarded; }
const std::string& AdsHelper::ADMOB_APP_ID() { return Get().appId; }
