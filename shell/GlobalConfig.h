#pragma once
// Build configuration of the app: product and protocol identifiers, and the service keys and links,
// which are settings (data/settings.json or the environment), never constants in the code.
#include <string>

struct GlobalConfig {
  // Keys of the maker's services (settings "company.pro_key", "company.access_key",
  // "brivo.api_key", "brivo.api_secret"). They go only to the host services; never log them.
  static std::string PRO_KEY();
  static std::string ACCESS_KEY();
  static std::string BRIVO_KEY();
  static std::string BRIVO_SECRET();

  static constexpr int CID = 468;
  static constexpr int DATA_CHANNEL = 460;
  static constexpr int ID_105 = 544;
  static constexpr int ID_45 = 2174;
  static constexpr int ID_101 = 2175;
  static constexpr int ID_103 = 2176;

  // Links (settings "links.policy", "links.terms", "support.email").
  static std::string policyLink();
  static std::string termsUseLink();
  static std::string contactEmail();
  static constexpr const char* gameName = "Zantor";
  static constexpr const char* packName = "com.zantor.game.gp";
};
