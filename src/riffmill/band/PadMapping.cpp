/*
 * Finds the band action a MIDI message fires, and edits, stores and labels the list behind that
 * choice. padTaughtBy turns a message into a mapping and learn appends it; match later scans from
 * the front and stops at the first fit. Two actions can therefore share a pad, with the earlier
 * entry hiding the later one. toText and fromText keep the list order, so a reload does not change
 * which entry wins.
 */
#include "riffmill/band/PadMapping.h"

#include "riffmill/model/ChordNames.h"
#include "riffmill/model/JsonReading.h"

#include <algorithm>

namespace padmap
{
int channelOf (const juce::MidiMessage& message)
{
    // Status bytes from 0xf0 up are system messages, whose low bits are no channel; 0x93 gives
    // channel 4. The size is tested first because an empty message has no status byte.
    return message.getRawDataSize() > 0 && message.getRawData()[0] < 0xf0 ? message.getChannel() : 0;
}

Match match (const std::vector<PadMapping>& mappings, const juce::MidiMessage& message)
{
    const auto channel = channelOf (message);
    const auto isController = message.isController();
    const auto isNote = message.isNoteOnOrOff();

    if (!isController && !isNote)
        return {};

    const auto number = isController ? message.getControllerNumber() : message.getNoteNumber();

    for (const auto& mapping : mappings)
    {
        if (mapping.channel != 0 && mapping.channel != channel)
            continue;

        const auto kindFits = (mapping.kind == controllerKind && isController) || (mapping.kind == noteKind && isNote);

        // A release or a controller value of 0 still counts as matched but does not fire, so the
        // caller can tell it from an unmapped message.
        if (kindFits && mapping.number == number)
            return {true, isController ? message.getControllerValue() > 0 : message.isNoteOn(), mapping.action};
    }

    return {};
}

std::optional<PadMapping> padTaughtBy (const juce::MidiMessage& message, int action)
{
    // JUCE treats a note-on with velocity 0 as a note-off, so letting go of a pad teaches nothing.
    if (message.isNoteOn())
        return PadMapping{noteKind, message.getNoteNumber(), message.getChannel(), action};

    if (message.isController() && message.getControllerValue() > 0)
        return PadMapping{controllerKind, message.getControllerNumber(), message.getChannel(), action};

    return std::nullopt;
}

void clearAction (std::vector<PadMapping>& mappings, int action)
{
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [action] (const PadMapping& m) { return m.action == action; }),
                    mappings.end());
}

void learn (std::vector<PadMapping>& mappings, const PadMapping& pad)
{
    // Clearing has to come first: done after the append, it would remove the new pad as well.
    clearAction (mappings, pad.action);
    mappings.push_back (pad);
}

std::optional<PadMapping> find (const std::vector<PadMapping>& mappings, int action)
{
    for (const auto& mapping : mappings)
        if (mapping.action == action)
            return mapping;

    return std::nullopt;
}

juce::String toText (const std::vector<PadMapping>& mappings)
{
    juce::String text;

    for (const auto& m : mappings)
        text << m.action << ":" << m.kind << ":" << m.number << ":" << m.channel << ";";

    return text;
}

std::vector<PadMapping> fromText (const juce::String& text)
{
    std::vector<PadMapping> mappings;

    for (const auto& entry : juce::StringArray::fromTokens (text, ";", {}))
    {
        const auto fields = juce::StringArray::fromTokens (entry, ":", {});

        // An empty entry, such as one after the closing semicolon, has no fields and is dropped
        // here.
        if (fields.size() != 3 && fields.size() != 4)
            continue;

        const auto field = [&fields] (int i) { return riffmill::parseLeadingInt (fields[i].getCharPointer()); };
        // The text puts the action first, the record puts it last: "3:1:64" becomes kind 1, number
        // 64, channel 0, action 3.
        mappings.push_back ({field (1), field (2), fields.size() == 4 ? field (3) : 0, field (0)});
    }

    return mappings;
}

juce::String noteNameWithOctave (int note)
{
    if (note < 0 || note > 127)
        return {};

    // Note 36 is 36 % 12 = 0, a C, in octave 36 / 12 - 1 = 2. The range check above keeps the
    // remainder from going negative.
    return riffmill::noteNames[note % 12] + juce::String (note / 12 - 1);
}

juce::String mappingText (const PadMapping& m)
{
    const auto channelPart =
        m.channel >= 1 ? "  ch" + juce::String (m.channel) : juce::String ("  (any ch - re-learn)");

    if (m.kind == controllerKind)
        return "CC " + juce::String (m.number) + channelPart;

    return "Note " + noteNameWithOctave (m.number) + " (" + juce::String (m.number) + ")" + channelPart;
}
} // namespace padmap
