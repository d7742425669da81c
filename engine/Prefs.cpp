#include "engine/Prefs.h"
namespace engine {
struct PrefStore::Impl {};  // placeholder until the store lands
PrefStore::PrefStore(const std::string&) {}
PrefStore::~PrefStore() = default;
void PrefStore::Commit() {}
}  // namespace engine
