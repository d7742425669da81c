#include "engine/Settings.h"
namespace engine {
Settings::Settings(const std::string&) {}
Settings::~Settings() = default;
}  // namespace engine
