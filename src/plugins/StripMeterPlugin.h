#pragma once

#include "plugins/OwnPlugin.h"

namespace zell
{

/** The last plugin of a channel strip: leaves the audio as it is and records each channel's peak for the strip's
    output meter. Type "zellStripMeter". Message thread only, except applyToBuffer (audio) and the peaks. */
class StripMeterPlugin : public OwnPlugin
{
public:
    explicit StripMeterPlugin (const engine::PluginCreationInfo& info)
        : OwnPlugin (info)
    {
    }

    ~StripMeterPlugin() override { notifyListenersOfDeletion(); }

    static constexpr const char* xmlTypeName = "zellStripMeter";

    juce::String getName() const override { return "Strip Meter"; }
    juce::String getPluginType() const override { return xmlTypeName; }
    juce::String getShortName (int) const override { return "Meter"; }
    juce::String getSelectableDescription() override { return "Strip Meter Plugin"; }

    void applyToBuffer (const engine::PluginRenderContext& context) override
    {
        const auto* buffer = context.destBuffer;

        if (buffer == nullptr || context.bufferNumSamples <= 0 || buffer->getNumChannels() <= 0)
            return;

        const auto start = context.bufferStartSample;
        const auto n = std::min (context.bufferNumSamples, buffer->getNumSamples() - start);

        if (start >= 0 && n > 0)
            raisePeaks (peaks, buffer->getReadPointer (0, start),
                        buffer->getNumChannels() >= 2 ? buffer->getReadPointer (1, start) : nullptr, n);
    }

    /** [any] The largest level per channel since the last reading; taking it leaves 0. Never decays by itself. */
    PeakPair peaks{};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripMeterPlugin)
};

} // namespace zell
