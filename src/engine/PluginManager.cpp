/*
 * Keeps a table of plugin types, each a name with a factory, and makes plugins from saved state by
 * looking up the name. Names are unique in the table, and a type must be registered before
 * createPlugin can find it; until then its state yields a placeholder.
 */
#include "engine/PluginManager.h"

#include "engine/Identifiers.h"
#include "engine/plugins/BuiltInPluginTypes.h"
#include "engine/plugins/PlaceholderPlugin.h"

namespace engine
{

PluginManager::PluginManager (Engine& e)
    : engine (e)
{
    // The format manager takes ownership of the raw pointer.
    pluginFormatManager.addFormat (new juce::VST3PluginFormat());
}

PluginManager::~PluginManager() = default;

bool PluginManager::createBuiltInType (BuiltInType t)
{
    if (t.type.isEmpty() || t.create == nullptr)
    {
        juce::Logger::writeToLog ("Plugin type refused: no name or no factory");
        return false;
    }

    if (isRegisteredType (t.type))
    {
        juce::Logger::writeToLog ("Plugin type refused: \"" + t.type + "\" is already registered");
        return false;
    }

    types.push_back (std::move (t));
    return true;
}

void PluginManager::registerEngineBuiltInTypes()
{
    // Without this, a second call would offer names already registered, each refused and logged.
    if (engineTypesRegistered)
        return;

    engineTypesRegistered = true;

    for (auto& t : getEngineBuiltInPluginTypes())
        createBuiltInType (std::move (t));
}

juce::StringArray PluginManager::getBuiltInTypeNames() const
{
    juce::StringArray names;

    for (const auto& t : types)
        names.add (t.type);

    return names;
}

bool PluginManager::isRegisteredType (const juce::String& type) const
{
    return std::any_of (types.begin(), types.end(), [&type] (const BuiltInType& t) { return t.type == type; });
}

Plugin::Ptr PluginManager::createPlugin (const PluginCreationInfo& info)
{
    if (!info.state.hasType (IDs::PLUGIN))
        return {};

    const auto type = info.state[IDs::type].toString();

    // A factory that returns null does not end the search; like an unknown type, it leads to the
    // placeholder.
    for (const auto& t : types)
        if (t.type == type)
            if (auto p = t.create (info))
                return p;

    return new PlaceholderPlugin (info);
}

} // namespace engine
