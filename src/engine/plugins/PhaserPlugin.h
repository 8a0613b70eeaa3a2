#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A phaser: props depth (1..10), rate (0.05..5 Hz), feedback (0..0.95). Type "phaser". Message thread only. */
class PhaserPlugin : public Plugin
{
public:
    explicit PhaserPlugin (const PluginCreationInfo&);
    ~PhaserPlugin() override;

    static const char* getPluginName() { return "Phaser"; }
    static constexpr const char* xmlTypeName = "phaser";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    float getDepth() const;
    float getRate() const;
    float getFeedback() const;
    void setDepth (float);
    void setRate (float);
    void setFeedback (float);

private:
    juce::CachedValue<float> depth, rate, feedback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaserPlugin)
};

} // namespace engine
