/*
 * Both tests match the name with case; the one for an object also needs it to be an
 * ExternalPlugin.
 */
#include "engine/plugins/OneCopyPlugin.h"

#include "engine/plugins/ExternalPlugin.h"

namespace engine
{

bool isOneCopyPlugin (const Plugin& plugin)
{
    return dynamic_cast<const ExternalPlugin*> (&plugin) != nullptr && isOneCopyPluginName (plugin.getName());
}

bool isOneCopyPluginName (const juce::String& name)
{
    return name.contains ("Band-in-a-Box");
}

} // namespace engine
