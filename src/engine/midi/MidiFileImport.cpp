/*
 * Turns a MIDI file into beat-based parts and a tempo map. One pass over the tracks sorts channel
 * events into a tree per track and channel and gathers tempo and meter changes by beat; two
 * closing loops wrap the trees as MidiLists and fill the tempo arrays. The ordered maps fix the
 * output order: parts by track, then channel, and changes by beat, whichever track they came from.
 */
#include "engine/midi/MidiFileImport.h"

#include "engine/Identifiers.h"
#include "engine/midi/MidiMetaEvents.h"

#include <map>

namespace engine
{
namespace
{
struct PartKey
{
    int track = 0, channel = 0;
    bool operator< (const PartKey& other) const
    {
        return track != other.track ? track < other.track : channel < other.channel;
    }
};

// An unset field means that value stays as it was before this beat.
struct Change
{
    std::optional<double> bpm;
    std::optional<MidiMetaEvents::Meter> meter;
};
} // namespace

std::optional<MidiImportResult> MidiFileImport::readSeparateTracks (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (!stream.openedOk())
        return std::nullopt;

    return readSeparateTracks (stream);
}

std::optional<MidiImportResult> MidiFileImport::readSeparateTracks (juce::InputStream& stream)
{
    juce::MidiFile midi;

    if (!midi.readFrom (stream, false))
        return std::nullopt;

    const auto ticksPerQuarter = (int)midi.getTimeFormat();

    // JUCE reports SMPTE time formats as negative numbers, and 0 would break the division below.
    if (ticksPerQuarter <= 0)
        return std::nullopt;

    const auto toBeats = [ticksPerQuarter] (double ticks) { return std::max (0.0, ticks / ticksPerQuarter); };

    MidiImportResult result;
    std::map<PartKey, juce::ValueTree> parts;
    std::map<PartKey, int> counts;
    std::map<double, Change> changes;

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        juce::MidiMessageSequence sequence (*midi.getTrack (t));
        sequence.updateMatchedPairs();
        const auto trackEnd = toBeats (sequence.getEndTime());
        result.lengthBeats = std::max (result.lengthBeats, trackEnd);

        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto* holder = sequence.getEventPointer (i);
            const auto& message = holder->message;
            const auto beat = toBeats (message.getTimeStamp());

            if (message.isMetaEvent())
            {
                // A tempo and a meter on the same beat share one entry; a second tempo there
                // replaces the first.
                if (const auto bpm = MidiMetaEvents::readTempo (message))
                    changes[beat].bpm = bpm;
                else if (const auto meter = MidiMetaEvents::readMeter (message))
                    changes[beat].meter = meter;

                continue;
            }

            const auto channel = message.getChannel();

            // Messages without a channel, such as SysEx, report 0.
            if (channel < 1 || channel > 16)
                continue;

            juce::ValueTree event;

            if (message.isNoteOn())
            {
                // A note that has no note-off lasts to the end of its track.
                const auto end = holder->noteOffObject != nullptr ? toBeats (holder->noteOffObject->message.getTimeStamp())
                                                                  : trackEnd;
                // The minimum length keeps a note whose start and end share a tick: at 480 ticks
                // per quarter, 480 to 480 becomes beat 1 with length 1/64.
                event = MidiNote::createState (message.getNoteNumber(), beat, std::max (end - beat, 1.0 / 64.0),
                                               message.getVelocity(), 0);
            }
            else if (const auto kept = MidiControllerEvent::fromMessage (message))
            {
                event = MidiControllerEvent::createState (beat, kept->type, kept->value, kept->noteNumber);
            }
            else
            {
                continue;
            }

            // Reached only by events worth keeping, so a channel with nothing but other messages
            // yields no part. The limit applies to each part alone: a full one drops its further
            // events while the others go on filling.
            const PartKey key{t, channel};
            auto& count = counts[key];

            if (count >= maxEventsPerPart)
                continue;

            ++count;
            auto& part = parts[key];

            if (!part.isValid())
                part = juce::ValueTree (IDs::SEQUENCE);

            part.appendChild (event, nullptr);
        }
    }

    for (auto& [key, tree] : parts)
    {
        auto list = std::make_unique<MidiList> (tree);
        list->setMidiChannel (key.channel, nullptr);
        result.parts.push_back (std::move (list));
        result.channels.push_back (key.channel);
    }

    double bpm = 120.0;
    MidiMetaEvents::Meter meter;

    for (const auto& [beat, change] : changes)
    {
        // Values carry over: 90 BPM at beat 0 and 3/4 at beat 8 give 90 with the default meter,
        // then 90 with 3/4.
        bpm = change.bpm.value_or (bpm);
        meter = change.meter.value_or (meter);
        result.tempoChangeBeats.add (beat);
        result.bpms.add (bpm);
        result.numerators.add (meter.numerator);
        result.denominators.add (meter.denominator);
    }

    return result;
}

} // namespace engine
