/*
 * Opens links and store pages, loads scenes and stores flags for the UI shell through static
 * functions. Every link, store pages included, passes through OpenURL, which records it in a
 * process-wide list before handing it to the platform. Scene loads go either to the screen fader
 * or straight to the engine's scene manager.
 */
#include "shell/CUtils.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "shell/GameConfig.h"
#include "shell/GlobalConfig.h"
#include "shell/ScreenFader.h"

namespace {
std::vector<std::string>& OpenedLinkList() {
  static std::vector<std::string> links;
  return links;
}
}  // namespace

std::string CUtils::StorePageUrl(const std::string& packageId) {
  return "https://play.google.com/store/apps/details?id=" + packageId;
}

void CUtils::OpenStore() {
  // The scene's GameConfig wins when it exists and holds an id; otherwise the global package name
  // is used. If both are empty, the overload below logs a warning and opens nothing.
  std::string id = GameConfig::instance ? GameConfig::instance->androidPackageID : std::string();
  if (id.empty()) id = GlobalConfig::packName;
  OpenStore(id);
}

void CUtils::OpenStore(const std::string& id) {
  if (id.empty()) {
    engine::Log::warn("CUtils: no package id for the store page");
    return;
  }
  OpenURL(StorePageUrl(id));
}

void CUtils::OpenURL(const std::string& url) {
  if (url.empty()) {
    engine::Log::warn("CUtils: empty link not opened");
    return;
  }
  // Recorded before the hand-off, so the list shows what was requested, not what a browser opened.
  // Duplicates are kept.
  OpenedLinkList().push_back(url);
  engine::Log::print("open link:", url);
  engine::Application::OpenURL(url);
}

const std::vector<std::string>& CUtils::OpenedLinks() { return OpenedLinkList(); }

void CUtils::LoadScene(int sceneIndex, bool useScreenFader) {
  engine::Engine* e = engine::Engine::currentOrNull();
  if (!e) return;
  if (useScreenFader) {
    if (ScreenFader* f = ScreenFader::instance) {
      f->GotoScene(sceneIndex);
      return;
    }
    // A missing fader costs just the effect: control falls through to the direct load.
    engine::Log::warn("CUtils: no screen fader; loading scene", sceneIndex, "without a fade");
  }
  e->scenes().LoadScene(sceneIndex);
}

void CUtils::ReloadScene(bool useScreenFader) {
  engine::Engine* e = engine::Engine::currentOrNull();
  if (!e) return;
  // Reloading is a load of the active scene's own index, so the fader rules of LoadScene apply
  // here too.
  LoadScene(e->scenes().activeBuildIndex(), useScreenFader);
}

void CUtils::SetBool(const std::string& key, bool value) { engine::PlayerPrefs::SetInt(key, value ? 1 : 0); }

bool CUtils::GetBool(const std::string& key, bool defaultValue) {
  // The default covers a missing key only; a stored value other than 1, such as 2, reads as false
  // whatever the default is.
  if (!engine::PlayerPrefs::HasKey(key)) return defaultValue;
  return engine::PlayerPrefs::GetInt(key, 0) == 1;
}

CUtils::Links& CUtils::links() {
  static Links l;
  return l;
}

void CUtils::PlayButtonSound() {
  if (links().playButtonSound) links().playButtonSound();
}
