#pragma once

#include "plugins/OwnPlugin.h"

namespace zell
{

/** Sums a track to mono: after it both channels carry (left + right) / 2. A one-channel buffer passes unchanged.
    Type "zellMono". Message thread only, except applyToBuffer (audio). */
class MonoPlugin : public OwnPlugin
{
public:
    explicit MonoPlugin (const engine::PluginCreationInfo& info)
        : OwnPlugin (info)
    {
    }

    ~MonoPlugin() override { notifyListenersOfDeletion(); }

    static constexpr const char* xmlTypeName = "zellMono";

    juce::String getName() const override { return "Mono"; }
    juce::String getPluginType() const override { return xmlTypeName; }
    juce::String getShortName (int) const override { return "Mono"; }
    juce::String getSelectableDescription() override { return "Mono Plugin"; }

    void applyToBuffer (const engine::PluginRenderContext& context) override
    {
        const auto block = getBlock (context);

        if (block.right == nullptr)
            return;

        for (int i = 0; i < block.numSamples; ++i)
        {
            block.left[i] = (block.left[i] + block.right[i]) * 0.5f;
            block.right[i] = block.left[i];
        }
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoPlugin)
};

} // namespace zell
