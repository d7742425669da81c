#pragma once
// Scenes by name and build index. A builder makes a scene's objects as an editor would have laid
// them out. Loading happens at the end of the frame that asked for it: every object not kept
// across loads is destroyed, the builder runs, and the scene-loaded listeners hear of it.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Engine;

class SceneManager {
 public:
  using Builder = std::function<void()>;
  explicit SceneManager(Engine& e) : engine_(e) {}

  void Register(const std::string& name, int buildIndex, Builder b);
  bool Has(const std::string& name) const;
  // Asks for a load at the end of this frame; false for an unknown scene (logged).
  bool LoadScene(const std::string& name);
  bool LoadScene(int buildIndex);
  // Loads at once (used at start-up and by tests).
  bool LoadSceneNow(const std::string& name);
  const std::string& activeScene() const { return active_; }
  int activeBuildIndex() const;
  std::string firstRegistered() const;
  std::string NameOf(int buildIndex) const;
  // Listener called with the scene name after each load; returns an id for removal.
  int AddSceneLoaded(std::function<void(const std::string&)> fn);
  void RemoveSceneLoaded(int id);

  // Frame hook.
  void ProcessPendingLoad();

  // Builders registered by the game at static-initialisation time land here; an Engine copies
  // them on construction.
  struct Entry { std::string name; int index; Builder build; };
  static std::vector<Entry>& GlobalRegistry();

 private:
  Engine& engine_;
  std::vector<Entry> entries_;
  std::string active_;
  std::string pending_;
  std::vector<std::pair<int, std::function<void(const std::string&)>>> listeners_;
  int nextListener_ = 1;
};

}  // namespace engine
