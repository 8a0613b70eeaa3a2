#include "engine/plugins/VolumeAndPanPlugin.h"

#include "engine/Identifiers.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace engine
{

VolumeAndPanPlugin::VolumeAndPanPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (volume, IDs::volume, getUnityPosition());
    bindProperty (pan, IDs::pan, 0.0f);
    volParam = addParam ("volume", "Volume", {0.0f, 1.0f}, getUnityPosition(), &volume);
    panParam = addParam ("pan", "Pan", {-1.0f, 1.0f}, 0.0f, &pan);

    volParam->valueToStringFunction = [] (float p) { return juce::Decibels::toString (positionToDb (p), 1, -100.0f); };
}

VolumeAndPanPlugin::~VolumeAndPanPlugin()
{
    notifyListenersOfDeletion();
}

float VolumeAndPanPlugin::positionToDb (float position) noexcept
{
    return position > 0.0f ? 20.0f * std::log (position) + 6.0f : -100.0f;
}

float VolumeAndPanPlugin::dbToPosition (float db) noexcept
{
    if (!std::isfinite (db) || db <= -100.0f)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, std::exp ((db - 6.0f) / 20.0f));
}

float VolumeAndPanPlugin::getVolumeDb() const
{
    return positionToDb (volParam->getCurrentValue());
}

void VolumeAndPanPlugin::setVolumeDb (float db)
{
    volParam->setParameter (dbToPosition (db), juce::sendNotification);
}

float VolumeAndPanPlugin::getPan() const
{
    return panParam->getCurrentValue();
}

void VolumeAndPanPlugin::setPan (float newPan)
{
    panParam->setParameter (newPan, juce::sendNotification);
}

} // namespace engine
