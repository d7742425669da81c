#include "engine/Prefs.h"
namespace engine {
PrefStore::PrefStore(const std::string&) {}
PrefStore::~PrefStore() = default;
void PrefStore::Commit() {}
}  // namespace engine
