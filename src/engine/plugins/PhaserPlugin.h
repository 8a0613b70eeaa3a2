#pragma once

#include "engine/plugins/Plugin.h"

#include <juce_dsp/juce_dsp.h>

namespace engine
{

/** A phaser: props depth (1..10), rate (0.05..5 Hz), feedback (0..0.95). JUCE's Phaser with depth (depth - 1) / 9,
    centre 1300 Hz and an even mix. Type "phaser".
    Message thread only, except initialise on a render thread and reset/applyToBuffer [audio]. */
class PhaserPlugin : public Plugin
{
public:
    explicit PhaserPlugin (const PluginCreationInfo&);
    ~PhaserPlugin() override;

    static const char* getPluginName() { return "Phaser"; }
    static constexpr const char* xmlTypeName = "phaser";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    float getDepth() const;
    float getRate() const;
    float getFeedback() const;
    void setDepth (float);
    void setRate (float);
    void setFeedback (float);

private:
    juce::CachedValue<float> depth, rate, feedback;
    std::atomic<float> depthForAudio{5.0f}, rateForAudio{0.5f}, feedbackForAudio{0.5f};
    juce::dsp::Phaser<float> phaser;
    juce::AudioBuffer<float> monoScratch;
    float lastDepth = -1.0f, lastRate = -1.0f, lastFeedback = -1.0f;

    void updatePhaser() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaserPlugin)
};

} // namespace engine
