/*
 * Packs the finished tracks of a render into a Bed: a MIDI file in memory plus the section marks,
 * chords, length and summary that describe it. assembleBed picks the lanes to be heard, writes
 * them through laneTrackToMidi and puts a conductor track with tempo, meter and key before them.
 * It then walks the timeline in beats, while the conductor track counts ticks. Both start from the
 * same pickup length and must stay shifted alike.
 */
#include "riffmill/engine/SongRenderer.h"

#include "riffmill/engine/SongEndings.h"

#include "riffmill/model/ChordNames.h"

namespace riffmill
{
namespace
{
constexpr double ticksPerBeat = 480.0;

juce::MidiMessageSequence conductorTrack (const Song& song, const ChordTimeline& timeline, double leadIn,
                                          const std::vector<AudioReference>& references)
{
    juce::MidiMessageSequence conductor;
    const auto& first = timeline.front();

    // Placed at 0 and not at the lead-in, so the pickup runs in the first slot's tempo and meter.
    // The timeline must not be empty.
    conductor.addEvent (tempoEvent (first.bpm), 0.0);
    conductor.addEvent (meterEvent (first.meterBeats, first.compound, first.cutTime), 0.0);

    int tempo = first.bpm;
    auto meter = std::make_tuple (first.meterBeats, first.compound, first.cutTime);
    double position = leadIn + first.lengthBeats * ticksPerBeat;

    for (size_t i = 1; i < timeline.size(); ++i)
    {
        const auto& slot = timeline[i];

        // Compared with the last tempo written, so a run of slots at one tempo yields a single
        // event.
        if (slot.bpm != tempo)
        {
            tempo = slot.bpm;
            conductor.addEvent (tempoEvent (tempo), position);
        }

        if (const auto slotMeter = std::make_tuple (slot.meterBeats, slot.compound, slot.cutTime); slotMeter != meter)
        {
            meter = slotMeter;
            conductor.addEvent (meterEvent (slot.meterBeats, slot.compound, slot.cutTime), position);
        }

        position += slot.lengthBeats * ticksPerBeat;
    }

    const bool minor = song.mode == "minor";
    conductor.addEvent (juce::MidiMessage::keySignatureMetaEvent (keySignatureSharps (song.key, minor), minor), 0.0);

    // Reference ticks count from the end of the pickup, hence the added lead-in.
    for (const auto& reference : references)
        conductor.addEvent (audioReferenceEvent (reference.text), leadIn + reference.tick);

    return conductor;
}

juce::String chordLabelOf (const ChordSlot& slot)
{
    auto label = chordSymbol (slot.note, slot.quality);

    if (slot.bass.isNotEmpty() && slot.bass != slot.note)
        label << "/" << slot.bass;

    return label;
}

bool anySolo (const Song& song)
{
    return song.soloPad || song.soloBass || song.soloPiano || song.soloGuitar || song.soloMelody || song.soloDrums;
}
} // namespace

Bed assembleBed (const Song& song, const ChordTimeline& timeline, const RenderTracks& lanes, int pickup,
                 double endingTicks, const std::vector<AudioReference>& references)
{
    if (timeline.empty())
        return {};

    // The pickup is in bars of the first slot's meter: 1 bar of 4 beats gives 4 beats, or 1920
    // ticks.
    const double leadInBeats = pickup * timeline.front().meterBeats;
    const bool soloing = anySolo (song);

    Bed bed;
    std::vector<juce::MidiMessageSequence> tracks;

    for (const auto& lane : lanes)
    {
        // Feature and pattern tracks sound whatever is soloed. Without this test laneSolo would
        // judge them by the drums' flag.
        const bool ownLane = !lane.name.startsWith ("Feature ") && !lane.name.startsWith ("Pattern ");

        if ((soloing && ownLane && !laneSolo (song, lane.name)) || lane.events.empty())
            continue;

        laneTrackToMidi (tracks, lane, trackLevel (song, lane.name));
        bed.trackNames.add (lane.name);
    }

    if (bed.trackNames.isEmpty())
        return {};

    juce::MidiFile file;
    file.setTicksPerQuarterNote ((int)ticksPerBeat);
    // Goes in first, as a format 1 file keeps its tempo map in the first track. It is not counted
    // in trackCount.
    file.addTrack (conductorTrack (song, timeline, leadInBeats * ticksPerBeat, references));

    for (const auto& track : tracks)
        file.addTrack (track);

    juce::MemoryOutputStream out (256);
    file.writeTo (out, 1);
    bed.midiData = out.getMemoryBlock();
    bed.trackCount = (int)tracks.size();

    double beat = leadInBeats, bars = pickup;
    juce::String lastSection;

    for (const auto& slot : timeline)
    {
        if (slot.sectionId != lastSection)
        {
            bed.sectionMarks.add ({slot.sectionId, beat});
            lastSection = slot.sectionId;
        }

        // A continued slot lengthens the chord before it: 4 beats and a continued 2 make one chord
        // of 6. The emptiness test covers a first slot with nothing to extend.
        if (slot.continued && !bed.chords.isEmpty())
            bed.chords.getReference (bed.chords.size() - 1).lengthBeats += slot.lengthBeats;
        else
            bed.chords.add ({chordLabelOf (slot), beat, slot.lengthBeats});

        if (!slot.continued)
            ++bed.chordCount;

        // Divided by each slot's own meter, so 4 beats in four and 3 beats in three add up to 2
        // bars.
        bars += slot.lengthBeats / juce::jmax (1, slot.meterBeats);
        beat += slot.lengthBeats;
    }

    // The ending holds the last slot's chord as an entry of its own, which adds to the length but
    // not to chordCount.
    if (endingTicks > 0.0)
    {
        const auto& last = timeline.back();
        const double endingBeats = endingTicks / ticksPerBeat;
        bed.chords.add ({chordLabelOf (last), beat, endingBeats});
        bars += endingBeats / endingBarBeats (last);
    }

    bed.lengthBars = bars;
    bed.key = song.key;
    bed.minor = song.mode == "minor";

    bed.summary << "Generated " << bed.trackCount << " track" << (bed.trackCount == 1 ? "" : "s") << " ("
                << bed.trackNames.joinIntoString (", ") << ") - " << bed.chordCount << " chords across "
                << juce::String (bed.lengthBars, 1) << " bars at " << song.bpm << " BPM.";
    return bed;
}
} // namespace riffmill
