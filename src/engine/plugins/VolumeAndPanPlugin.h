#pragma once

#include "engine/plugins/Plugin.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace engine
{

/** The fader: volume as a fader position p in 0..1 (dB = 20 ln p + 6, so exp(-0.3) is 0 dB and +6 dB the top) and
    a balance pan -1..1. Type "volume". Changes ramp over 20 ms so they do not click; at 0 dB and centre pan the
    audio passes bit for bit. Message thread only, except applyToBuffer and reset [audio]. */
class VolumeAndPanPlugin : public Plugin
{
public:
    explicit VolumeAndPanPlugin (const PluginCreationInfo&);
    ~VolumeAndPanPlugin() override;

    static const char* getPluginName() { return "Volume & Pan"; }
    static constexpr const char* xmlTypeName = "volume";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    /** The fader position of 0 dB. */
    static float getUnityPosition() noexcept { return std::exp (-0.3f); }

    /** dB for a fader position: 20 ln p + 6, and -100 at p = 0. */
    static float positionToDb (float position) noexcept;

    /** The fader position for dB: exp ((dB - 6) / 20) clamped to 0..1, and 0 at -100 dB or below. */
    static float dbToPosition (float db) noexcept;

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    /** The left and right gains of a volume in dB and a balance pan (the louder side keeps the volume). */
    static std::pair<float, float> getChannelGains (float db, float pan) noexcept;

    float getVolumeDb() const;
    void setVolumeDb (float db);
    float getPan() const;
    void setPan (float pan);

    AutomatableParameter* volParam = nullptr;
    AutomatableParameter* panParam = nullptr;

private:
    juce::CachedValue<float> volume, pan;
    juce::LinearSmoothedValue<float> leftGain, rightGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeAndPanPlugin)
};

} // namespace engine
