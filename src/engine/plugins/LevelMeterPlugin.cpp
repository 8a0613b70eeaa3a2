#include "engine/plugins/LevelMeterPlugin.h"

namespace engine
{

LevelMeterPlugin::LevelMeterPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
}

LevelMeterPlugin::~LevelMeterPlugin()
{
    notifyListenersOfDeletion();
}

} // namespace engine
