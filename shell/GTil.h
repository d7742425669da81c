#pragma once
// The remote identifier download: one small JSON text fetched when the screen fader first becomes
// active, whose ad identifiers ("ba", "ia", "ra", "bi", "ii", "ri") are kept in the preference
// store. The address is the setting "remote_ids.url" and must be HTTPS: the identifiers steer
// ads, so a plain-HTTP address is refused rather than fetched. A failed request, an empty answer or
// a malformed text changes nothing; there is no retry.
#include <array>
#include <string>

#include "engine/Object.h"
#include "engine/Routine.h"

struct GTil {
  static constexpr std::array<const char*, 6> kKeys = {"ba", "ia", "ra", "bi", "ii", "ri"};
  static constexpr const char* kUrlSetting = "remote_ids.url";
  static constexpr double kTimeoutSeconds = 15;

  // Starts the download as a routine of `host`; false (logged) when there is no usable address.
  static bool Start(engine::Component* host);
  // Only https:// addresses are fetched.
  static bool IsAllowedUrl(const std::string& url);
  // Stores the string values of the known keys of a JSON object text. Malformed text, or a text
  // that is not an object, stores nothing and answers false (logged). Returns the keys stored.
  static bool StoreIds(const std::string& text, int* stored = nullptr);

 private:
  static engine::Routine Download(std::string url);
};
