#pragma once

#include "engine/plugins/MidiMessageArray.h"
#include "engine/plugins/Plugin.h"

#include <array>

namespace engine
{

/** Remaps or drops MIDI channels: prop mappings, 17 comma-separated numbers where entry c (1..16) is the output
    channel of input channel c and 0 blocks it (entry 0 unused). It acts at its place in the chain, so on live
    input too; system messages pass. Type "midipatchbay". Message thread only, except applyToBuffer [audio]. */
class MidiPatchBayPlugin : public Plugin
{
public:
    explicit MidiPatchBayPlugin (const PluginCreationInfo&);
    ~MidiPatchBayPlugin() override;

    static const char* getPluginName() { return "MIDI Patch Bay"; }
    static constexpr const char* xmlTypeName = "midipatchbay";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    bool takesMidiInput() override { return true; }

    void applyToBuffer (const PluginRenderContext&) override;

    using Mapping = std::array<int, 17>;

    /** The stored mapping; missing or invalid entries read as the identity. */
    Mapping getMapping() const;

    void blockAll();
    void connect (int inputChannel, int outputChannel);

    static Mapping getIdentityMapping();

private:
    juce::CachedValue<juce::String> mappings;
    std::array<std::atomic<int>, 17> mappingForAudio;
    MidiMessageArray scratch;

    void setMapping (const Mapping&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPatchBayPlugin)
};

} // namespace engine
