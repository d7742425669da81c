#pragma once
// Small process-wide utilities of the UI shell: store pages and links, scene loading (optionally
// behind the screen fade), and stored yes/no flags.
#include <string>
#include <vector>

#include "shell/Link.h"

struct CUtils {
  // Calls up to the game's sound player, registered by it when it wakes.
  struct Links {
    Link<void()> playButtonSound{"Sound.PlayButton / SoundManager.PlaybtnSfx"};
  };
  static Links& links();

  // The store page of this app (the scene's GameConfig, else the build's package name).
  static void OpenStore();
  // The store page of package `id`.
  static void OpenStore(const std::string& id);
  // Opens a link in the browser. The desktop build has no browser hand-off in its platform layer,
  // so the link is logged and remembered (what a phone would have opened).
  static void OpenURL(const std::string& url);
  // Links opened in this process, oldest first.
  static const std::vector<std::string>& OpenedLinks();
  static std::string StorePageUrl(const std::string& packageId);

  // Loads the scene of that build index at once, or through the screen fader.
  static void LoadScene(int sceneIndex, bool useScreenFader = false);
  static void ReloadScene(bool useScreenFader = false);

  // A flag is stored as 1 (true) or 0 (false); reading gives true only for a stored 1.
  static void SetBool(const std::string& key, bool value);
  static bool GetBool(const std::string& key, bool defaultValue = false);

  // The click of dialog buttons (the dialog sound player, else the app's button sound); silent in a
  // scene without a sound player.
  static void PlayButtonSound();

  // Screens call this when they open; no ad is shown from here.
  static void ShowInterstitialAd() {}
};
