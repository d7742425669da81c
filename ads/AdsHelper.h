#pragma once
// The ad identifiers of the build. They are settings ("ads.*" in data/settings.json), read when the
// class is first used: the SDK key and the three unit ids are never constants in the code.
#include <string>

struct AdsHelper {
  static const std::string& AD_APPLOVIN_SDK_KEY();
  static const std::string& ADMOB_BANNER_ID();
  static const std::string& ADMOB_INTERSTITIAL_ID();
  static const std::string& ADMOB_REWARDVIDEO_ID();
  // Identifiers of other ad networks; kept for the build's configuration, unused by the game.
  static const std::string& ADMOB_APP_ID();
  // True when a value has the form its network expects (the SDK key: 86 letters, digits, '-' or
  // '_'; a unit id: 16 lower-case hexadecimal digits).
  static bool IsSdkKeyForm(const std::string& s);
  static bool IsUnitIdForm(const std::string& s);
  // Re-reads the settings (tests change them).
  static void Reload();
};
