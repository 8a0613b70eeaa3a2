/*
 * Reads the name and type from the stored tree at each call and binds no properties of its own, so
 * there is no second copy to keep in step.
 */
#include "engine/plugins/PlaceholderPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

PlaceholderPlugin::PlaceholderPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
}

PlaceholderPlugin::~PlaceholderPlugin()
{
    notifyListenersOfDeletion();
}

juce::String PlaceholderPlugin::getName() const
{
    const auto name = state[IDs::name].toString();
    return name.isNotEmpty() ? name : juce::String ("Missing plugin");
}

juce::String PlaceholderPlugin::getPluginType() const
{
    return state[IDs::type].toString();
}

} // namespace engine
