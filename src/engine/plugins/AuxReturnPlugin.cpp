/*
 * Keeps a bus number in the plugin's tree, limits it to the existing buses on both reading and
 * writing, and names it as a property the playback graph reads.
 */
#include "engine/plugins/AuxReturnPlugin.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"

namespace engine
{

AuxReturnPlugin::AuxReturnPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (busNumber, IDs::busNumber, 0);
}

AuxReturnPlugin::~AuxReturnPlugin()
{
    notifyListenersOfDeletion();
}

bool AuxReturnPlugin::isReadByPlaybackGraph (const juce::Identifier& property) const
{
    return property == IDs::busNumber || Plugin::isReadByPlaybackGraph (property);
}

int AuxReturnPlugin::getBusNumber() const
{
    // Limited here too, since the tree may hold a number the setter never saw.
    return juce::jlimit (0, Edit::numAuxBuses - 1, busNumber.get());
}

void AuxReturnPlugin::setBusNumber (int bus)
{
    if (isPartOfEdit())
        busNumber = juce::jlimit (0, Edit::numAuxBuses - 1, bus);
}

} // namespace engine
