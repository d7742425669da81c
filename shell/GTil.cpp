/*
 * Fetches one JSON text over HTTPS and copies its known string values into the preferences. Start
 * checks the address and launches Download on the host component; Download waits for the answer
 * and hands a non-empty body to StoreIds, which does the parsing and writing.
 */
#include "shell/GTil.h"

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Web.h"

using namespace engine;

bool GTil::IsAllowedUrl(const std::string& url) { return url.rfind("https://", 0) == 0 && url.size() > 8; }

bool GTil::Start(Component* host) {
  if (!host) return false;
  const std::string url = Settings::Global().GetString(kUrlSetting, "");
  if (url.empty()) {
    Log::warn("remote ids: no address set (", kUrlSetting, "); nothing fetched");
    return false;
  }
  if (!IsAllowedUrl(url)) {
    Log::error("remote ids: refusing a non-HTTPS address for", kUrlSetting, "; nothing fetched");
    return false;
  }
  return bool(host->StartCoroutine(Download(url)));
}

Routine GTil::Download(std::string url) {
  auto req = WebRequest::Get(url);
  req->SetTimeout(kTimeoutSeconds);
  req->Send();
  co_await req->Wait();
  if (!req->succeeded()) {
    Log::print("remote ids: request failed:", req->error());
    co_return;
  }
  if (req->text().empty()) co_return;
  StoreIds(req->text());
}

bool GTil::StoreIds(const std::string& text, int* stored) {
  if (stored) *stored = 0;
  auto j = Resources::ParseJson(text, "remote ids");
  if (!j) return false;  // ParseJson has logged the fault
  if (!j->is_object()) {
    Log::warn("remote ids: answer is not a JSON object; nothing stored");
    return false;
  }
  int n = 0;
  // Each key stands alone: an absent or non-string one keeps its earlier stored value.
  // {"ba":"x","ia":5} stores one, and the answer is still true.
  for (const char* key : kKeys) {
    auto it = j->find(key);
    if (it == j->end()) continue;
    if (!it->is_string()) {
      Log::warn("remote ids: value of", key, "is not a string; skipped");
      continue;
    }
    PlayerPrefs::SetString(key, it->get<std::string>());
    ++n;
  }
  if (stored) *stored = n;
  return true;
}
