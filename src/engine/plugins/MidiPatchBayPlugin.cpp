/*
 * Rewrites the channel of each MIDI message by a table indexed by input channel, where 0 means
 * blocked. The table is kept as comma-separated text, which getMapping parses and setMapping
 * writes, and a callback copies it into atomics for applyToBuffer. Messages are collected in
 * scratch and then copied back, since the input array cannot be cleared while it is being read.
 */
#include "engine/plugins/MidiPatchBayPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

MidiPatchBayPlugin::MidiPatchBayPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (mappings, IDs::mappings, juce::String());
    bindAtomicCopy<juce::String> (mappings,
                                  [this] (const juce::String&)
                                  {
                                      const auto m = getMapping();

                                      for (size_t c = 0; c < m.size(); ++c)
                                          mappingForAudio[c] = m[c];
                                  });
}

void MidiPatchBayPlugin::applyToBuffer (const PluginRenderContext& context)
{
    auto* midi = context.bufferForMidiMessages;

    if (midi == nullptr || midi->isEmpty())
        return;

    scratch.clear();

    for (const auto& e : *midi)
    {
        const auto status = e.data[0];

        // Status bytes from 0xf0 up are system messages, whose low four bits are not a channel, so
        // they pass unchanged.
        if (e.size == 0 || status < 0x80 || status >= 0xf0)
        {
            scratch.addRaw (e.data, e.size, e.sampleOffset, e.source);
            continue;
        }

        const auto channel = mappingForAudio[(size_t)e.getChannel()].load (std::memory_order_relaxed);

        if (channel < 1 || channel > 16)
            continue;

        // The upper half of the status keeps the message type: 0x92, a note on for channel 3,
        // becomes 0x94 when mapped to 5.
        juce::uint8 data[3]{(juce::uint8) ((status & 0xf0) | (channel - 1)), e.data[1], e.data[2]};
        scratch.addRaw (data, e.size, e.sampleOffset, e.source);
    }

    midi->clear();

    for (const auto& e : scratch)
        midi->addRaw (e.data, e.size, e.sampleOffset, e.source);
}

MidiPatchBayPlugin::~MidiPatchBayPlugin()
{
    notifyListenersOfDeletion();
}

MidiPatchBayPlugin::Mapping MidiPatchBayPlugin::getIdentityMapping()
{
    Mapping m{};

    for (int c = 0; c < (int)m.size(); ++c)
        m[(size_t)c] = c;

    return m;
}

MidiPatchBayPlugin::Mapping MidiPatchBayPlugin::getMapping() const
{
    auto m = getIdentityMapping();
    const auto parts = juce::StringArray::fromTokens (mappings.get(), ",", {});

    // Entry 0 of the text is skipped so that positions match channel numbers. A missing or invalid
    // entry, such as 17 or x, leaves its channel mapped to itself.
    for (int c = 1; c < (int)m.size() && c < parts.size(); ++c)
    {
        const auto text = parts[c].trim();

        if (text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() <= 2)
            if (const auto channel = text.getIntValue(); channel >= 0 && channel <= 16)
                m[(size_t)c] = channel;
    }

    return m;
}

void MidiPatchBayPlugin::setMapping (const Mapping& m)
{
    if (!isPartOfEdit())
        return;

    juce::StringArray parts;

    for (auto channel : m)
        parts.add (juce::String (channel));

    mappings = parts.joinIntoString (",");
}

void MidiPatchBayPlugin::blockAll()
{
    // All entries are zero, so every channel is blocked.
    Mapping m{};
    setMapping (m);
}

void MidiPatchBayPlugin::connect (int inputChannel, int outputChannel)
{
    if (inputChannel < 1 || inputChannel > 16 || outputChannel < 0 || outputChannel > 16)
        return;

    // The whole table is read, changed in one place and written back, so the other channels keep
    // their routing.
    auto m = getMapping();
    m[(size_t)inputChannel] = outputChannel;
    setMapping (m);
}

} // namespace engine
