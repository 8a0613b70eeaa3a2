#include "engine/plugins/ExternalPlugin.h"

#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/model/Edit.h"

namespace engine
{

ExternalPlugin::ExternalPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
}

ExternalPlugin::~ExternalPlugin()
{
    notifyListenersOfDeletion();
}

juce::String ExternalPlugin::getName() const
{
    const auto name = state[IDs::name].toString();
    return name.isNotEmpty() ? name : juce::String ("Missing plugin");
}

juce::PluginDescription ExternalPlugin::getPluginDescription() const
{
    juce::PluginDescription d;
    d.name = state[IDs::name].toString();
    d.descriptiveName = d.name;
    d.manufacturerName = state[IDs::manufacturer].toString();
    d.pluginFormatName = state.getProperty (IDs::format, "VST3").toString();
    d.fileOrIdentifier = state[IDs::fileOrIdentifier].toString();
    d.uniqueId = (int)(juce::uint32)state[IDs::uid].toString().getHexValue64();
    d.isInstrument = (bool)state[IDs::isInstrument];
    return d;
}

std::optional<juce::PluginDescription> ExternalPlugin::findKnownDescription() const
{
    const auto ours = getPluginDescription();
    const auto known = edit.engine.getPluginManager().knownPluginList.getTypes();
    const auto identifier = ours.createIdentifierString();

    for (const auto& d : known)
        if (d.createIdentifierString() == identifier)
            return d;

    for (const auto& d : known)
        if (d.name == ours.name && d.pluginFormatName == ours.pluginFormatName && d.uniqueId == ours.uniqueId)
            return d;

    return std::nullopt;
}

bool ExternalPlugin::isMissing() const
{
    return !findKnownDescription().has_value();
}

juce::String ExternalPlugin::getLoadError() const
{
    if (isMissing())
        return "The plugin \"" + getName() + "\" is not in the list of installed plugins.";

    return {};
}

bool ExternalPlugin::isReadByPlaybackGraph (const juce::Identifier& property) const
{
    // An instrument gets MIDI and no audio: the graph decides that when it is built.
    return property == IDs::isInstrument || Plugin::isReadByPlaybackGraph (property);
}

bool ExternalPlugin::isSynth()
{
    return (bool)state[IDs::isInstrument];
}

void ExternalPlugin::flushPluginStateToValueTree()
{
    // Only a running instance has state newer than the tree's; without one the stored state stays as it is.
}

} // namespace engine
