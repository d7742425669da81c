/*
 * Keeps the list of known scenes and switches between them. LoadScene merely notes a name in
 * pending_; ProcessPendingLoad later passes it to LoadSceneNow, which does the whole switch. Code
 * that asks for a load can therefore finish its work before the old scene's objects are destroyed.
 */
#include "engine/SceneManager.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Texture.h"

namespace engine {

std::vector<SceneManager::Entry>& SceneManager::GlobalRegistry() {
  // Built on first use, so registrations made during static initialisation find a live vector
  // whatever order the source files initialise in.
  static std::vector<Entry> registry;
  return registry;
}

void SceneManager::Register(const std::string& name, int buildIndex, Builder b) {
  for (auto& e : entries_)
    if (e.name == name) {
      // Registering a known name replaces its entry, which keeps names unique. Build indices are
      // not checked for duplicates; NameOf returns the earliest match.
      e.index = buildIndex;
      e.build = std::move(b);
      return;
    }
  entries_.push_back({name, buildIndex, std::move(b)});
}

bool SceneManager::Has(const std::string& name) const {
  for (auto& e : entries_)
    if (e.name == name) return true;
  return false;
}

bool SceneManager::LoadScene(const std::string& name) {
  if (!Has(name)) {
    Log::warn("unknown scene", name);
    return false;
  }
  // A later request replaces an earlier one, so the last valid name wins.
  pending_ = name;
  return true;
}

bool SceneManager::LoadScene(int buildIndex) {
  std::string n = NameOf(buildIndex);
  if (n.empty()) {
    Log::warn("no scene with build index", buildIndex);
    return false;
  }
  return LoadScene(n);
}

bool SceneManager::LoadSceneNow(const std::string& name) {
  const Entry* found = nullptr;
  for (auto& e : entries_)
    if (e.name == name) found = &e;
  if (!found) {
    Log::warn("unknown scene", name);
    return false;
  }
  Builder build = found->build;  // a builder may register scenes
  engine_.world().DestroySceneObjects();
  // Set before the builder runs, so a builder that asks for the active scene gets the new one.
  active_ = name;
  if (build) build();
  // The old scene's art goes now, all but what the new one took over from the cache (a scene
  // loaded again keeps its pictures, decoded once).
  Assets::ReleaseUnused();
  // Iterates over a copy, so a listener may add or remove listeners; such changes count from the
  // next load.
  auto listeners = listeners_;
  for (auto& [id, fn] : listeners) fn(name);
  return true;
}

int SceneManager::activeBuildIndex() const {
  for (auto& e : entries_)
    if (e.name == active_) return e.index;
  return -1;
}

std::string SceneManager::firstRegistered() const {
  const Entry* best = nullptr;
  for (auto& e : entries_)
    if (!best || e.index < best->index) best = &e;
  return best ? best->name : std::string();
}

std::string SceneManager::NameOf(int buildIndex) const {
  for (auto& e : entries_)
    if (e.index == buildIndex) return e.name;
  return {};
}

int SceneManager::AddSceneLoaded(std::function<void(const std::string&)> fn) {
  int id = nextListener_++;
  listeners_.push_back({id, std::move(fn)});
  return id;
}

void SceneManager::RemoveSceneLoaded(int id) {
  std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

void SceneManager::ProcessPendingLoad() {
  if (pending_.empty()) return;
  std::string name;
  // Emptied before loading, so a LoadScene call from the builder or a listener survives as a
  // request for the next call.
  name.swap(pending_);
  LoadSceneNow(name);
}

}  // namespace engine
