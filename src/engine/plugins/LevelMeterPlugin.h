#pragma once

#include "engine/playback/LevelMeasurer.h"
#include "engine/plugins/Plugin.h"

namespace engine
{

/** The level meter at the end of a track's chain; audio passes through unchanged and feeds its LevelMeasurer.
    Type "level". Message thread only, except applyToBuffer [audio]. */
class LevelMeterPlugin : public Plugin
{
public:
    explicit LevelMeterPlugin (const PluginCreationInfo&);
    ~LevelMeterPlugin() override;

    static const char* getPluginName() { return "Level Meter"; }
    static constexpr const char* xmlTypeName = "level";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    void applyToBuffer (const PluginRenderContext&) override;

    /** Meters add their clients here. */
    LevelMeasurer measurer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterPlugin)
};

} // namespace engine
