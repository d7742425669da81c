#include "shell/GlobalConfig.h"

#include <cctype>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace {

std::string Setting(const char* key) {
  if (!engine::Engine::currentOrNull()) return "";
  return engine::Settings::Global().GetString(key, "");
}

// A key of the maker's services: `length` upper-case letters and digits. A key of another shape is
// still passed on (the host decides), but the log says so, without showing the value.
std::string ServiceKey(const char* key, size_t length) {
  std::string v = Setting(key);
  bool ok = v.size() == length;
  for (char c : v) ok = ok && (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)));
  if (!ok) engine::Log::warn("setting", key, "is not", length, "upper-case letters and digits");
  return v;
}

}  // namespace

std::string GlobalConfig::PRO_KEY() { return ServiceKey("company.pro_key", 24); }
std::string GlobalConfig::ACCESS_KEY() { return ServiceKey("company.access_key", 32); }
std::string GlobalConfig::BRIVO_KEY() { return ServiceKey("brivo.api_key", 25); }
std::string GlobalConfig::BRIVO_SECRET() { return ServiceKey("brivo.api_secret", 32); }
std::string GlobalConfig::policyLink() { return Setting("links.policy"); }
std::string GlobalConfig::termsUseLink() { return Setting("links.terms"); }
std::string GlobalConfig::contactEmail() { return Setting("support.email"); }
