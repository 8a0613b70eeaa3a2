#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A send to one of the edit's 32 aux buses: prop busNumber (0..31), param gain (a fader position as the volume
    plugin's) and prop lastVolumeBeforeMute. Its own input passes through. Type "auxsend". Message thread only. */
class AuxSendPlugin : public Plugin
{
public:
    explicit AuxSendPlugin (const PluginCreationInfo&);
    ~AuxSendPlugin() override;

    static const char* getPluginName() { return "Aux Send"; }
    static constexpr const char* xmlTypeName = "auxsend";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    int getBusNumber() const;
    void setBusNumber (int);

    bool isReadByPlaybackGraph (const juce::Identifier&) const override;

    float getGainDb() const;
    void setGainDb (float);

    /** Muted at -90 dB and below. */
    bool isMute() const;

    /** Muting remembers the level; unmuting restores it. */
    void setMute (bool);

    /** The edit's name for the bus, or "Bus #" + (bus + 1). */
    juce::String getBusName() const;

    AutomatableParameter* gainParam = nullptr;

private:
    juce::CachedValue<int> busNumber;
    juce::CachedValue<float> gain, lastVolumeBeforeMute;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxSendPlugin)
};

} // namespace engine
