/*
 * Stores a send's bus and level, with the level held as a fader position in an automatable
 * parameter and converted to and from decibels by the volume plugin's functions. Mute has no flag
 * of its own: it is a very low level, and the level to return to is kept in a separate property.
 */
#include "engine/plugins/AuxSendPlugin.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace engine
{

AuxSendPlugin::AuxSendPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (busNumber, IDs::busNumber, 0);
    bindProperty (gain, IDs::gain, VolumeAndPanPlugin::getUnityPosition());
    bindProperty (lastVolumeBeforeMute, IDs::lastVolumeBeforeMute, 0.0f);
    gainParam = addParam ("gain", "Send level", {0.0f, 1.0f}, VolumeAndPanPlugin::getUnityPosition(), &gain);
}

AuxSendPlugin::~AuxSendPlugin()
{
    notifyListenersOfDeletion();
}

bool AuxSendPlugin::isReadByPlaybackGraph (const juce::Identifier& property) const
{
    return property == IDs::busNumber || Plugin::isReadByPlaybackGraph (property);
}

int AuxSendPlugin::getBusNumber() const
{
    return juce::jlimit (0, Edit::numAuxBuses - 1, busNumber.get());
}

void AuxSendPlugin::setBusNumber (int bus)
{
    if (isPartOfEdit())
        busNumber = juce::jlimit (0, Edit::numAuxBuses - 1, bus);
}

float AuxSendPlugin::getGainDb() const
{
    return VolumeAndPanPlugin::positionToDb (gainParam->getCurrentValue());
}

void AuxSendPlugin::setGainDb (float db)
{
    gainParam->setParameter (VolumeAndPanPlugin::dbToPosition (db), juce::sendNotification);
}

bool AuxSendPlugin::isMute() const
{
    // Judged from the current value, so automation that pulls the level this low also reads as
    // muted.
    return getGainDb() <= -90.0f;
}

void AuxSendPlugin::setMute (bool shouldMute)
{
    // Muting twice must stop here, or the muted level would replace the remembered one.
    if (!isPartOfEdit() || shouldMute == isMute())
        return;

    if (shouldMute)
    {
        lastVolumeBeforeMute = getGainDb();
        setGainDb (-100.0f);
    }
    else
    {
        // A remembered -12 dB comes back as it was; one that is non-finite or itself at mute level
        // gives 0 dB, so unmuting is always audible as a change of state.
        const auto restored = lastVolumeBeforeMute.get();
        setGainDb (std::isfinite (restored) && restored > -90.0f ? restored : 0.0f);
    }
}

juce::String AuxSendPlugin::getBusName() const
{
    const auto name = edit.getAuxBusName (getBusNumber());
    // Unnamed buses are numbered from 1, so bus 0 shows as "Bus #1".
    return name.isNotEmpty() ? name : "Bus #" + juce::String (getBusNumber() + 1);
}

} // namespace engine
