#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** Stands in for a PLUGIN whose type no one registered: it passes audio, reports isMissing() and never touches its
    tree, so the plugin's settings are written back byte for byte. Message thread only. */
class PlaceholderPlugin : public Plugin
{
public:
    explicit PlaceholderPlugin (const PluginCreationInfo&);
    ~PlaceholderPlugin() override;

    /** The stored type's own name, or "Missing plugin". */
    juce::String getName() const override;
    juce::String getPluginType() const override;

    bool isMissing() const override { return true; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderPlugin)
};

} // namespace engine
