/*
 * Checks a link's scheme, records it in a process-wide list, and passes it to the system only when
 * the current engine draws to a real window.
 */
#include "engine/Application.h"

#include <SDL.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Render.h"

namespace engine::Application {

namespace {
std::vector<std::string>& Opened() {
  static std::vector<std::string> list;
  return list;
}

// Searching backwards from position 0 can match only at the start, which makes this a
// case-sensitive prefix test.
bool HasScheme(const std::string& url, const char* scheme) { return url.rfind(scheme, 0) == 0; }
}  // namespace

bool OpenURL(const std::string& url) {
  if (!(HasScheme(url, "http://") || HasScheme(url, "https://") || HasScheme(url, "market://"))) {
    Log::warn("OpenURL: refused a link that is not http(s) or a store link:", url);
    return false;
  }
  // Recorded before opening, so a link the system fails to open is listed too.
  Opened().push_back(url);
  Engine* e = Engine::currentOrNull();
  if (!e || e->renderer().backend() != Backend::Window) {
    Log::print("OpenURL (no window, recorded only):", url);
    return true;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::warn("OpenURL: the system could not open", url, ":", SDL_GetError());
    return false;
  }
  Log::print("OpenURL:", url);
  return true;
}

const std::vector<std::string>& OpenedURLs() { return Opened(); }
void ClearOpenedURLs() { Opened().clear(); }

}  // namespace engine::Application
