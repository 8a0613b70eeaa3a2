#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A stereo chorus: props depthMs (0.1..10), speedHz (0.05..10), width (0..1), mixProportion (0..1).
    Type "chorus". Message thread only. */
class ChorusPlugin : public Plugin
{
public:
    explicit ChorusPlugin (const PluginCreationInfo&);
    ~ChorusPlugin() override;

    static const char* getPluginName() { return "Chorus"; }
    static constexpr const char* xmlTypeName = "chorus";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    float getDepthMs() const;
    float getSpeedHz() const;
    float getWidth() const;
    float getMixProportion() const;
    void setDepthMs (float);
    void setSpeedHz (float);
    void setWidth (float);
    void setMixProportion (float);

private:
    juce::CachedValue<float> depthMs, speedHz, width, mixProportion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusPlugin)
};

} // namespace engine
