#pragma once

#include "engine/PluginManager.h"

namespace engine
{

/** The engine's own plugin types, in registration order: every type of the built-in table plus "vst". */
std::vector<PluginManager::BuiltInType> getEngineBuiltInPluginTypes();

} // namespace engine
