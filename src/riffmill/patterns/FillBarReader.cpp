/*
 * Picks one bar of fill hits out of a drum MIDI file for the editor's grid, and turns grid rows
 * back into a short MIDI loop. Reading finds the bar length first, then walks the tracks once to
 * collect fill hits and count groove notes per bar. Only then can it choose the bar, cut off its
 * groove part and shift the remaining hits onto the grid. The functions share no state, so each
 * result depends on the arguments and the file alone.
 */
#include "riffmill/patterns/FillBarReader.h"

#include "riffmill/model/ChordMidi.h"
#include "riffmill/patterns/DrumBarReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace riffmill
{
namespace
{
/** A track's first time signature as sixteenths per bar, or 0 when it has none or its first one is short or out
    of range: JUCE's own reading checks neither the length nor the exponent it shifts by. */
int trackBarSteps (const juce::MidiMessageSequence& track)
{
    for (const auto* holder : track)
    {
        const auto& message = holder->message;

        if (!message.isTimeSignatureMetaEvent())
            continue;

        if (message.getMetaEventLength() < 2)
            return 0;

        // The second byte is the denominator as a power of two: 6/8 arrives as 6 and 3, which
        // gives 6 * 16 / 8 = 12 sixteenths.
        const auto* data = message.getMetaEventData();
        const int numerator = data[0], exponent = data[1];

        if (numerator < 1 || numerator > 64 || exponent > 6)
            return 0;

        // The lower bound matters for tiny bars: 1/64 divides down to 0, which would mean "no
        // signature" to the caller, and becomes 2.
        return juce::jlimit (2, 64, numerator * 16 / (1 << exponent));
    }

    return 0;
}

// Hi-hats and rides that mark time rather than fill. The pedal hi-hat, 44, is not listed, so it
// counts neither as groove nor as a hit.
bool isGrooveNote (int note)
{
    return note == 42 || note == 46 || note == 51 || note == 53 || note == 59;
}

struct RowNote
{
    int bar, step, row;
};
} // namespace

int fillRowForNote (int note)
{
    switch (note)
    {
    // The result indexes FillBar::rows and fillRowPreviewNotes, so the row numbers here must keep
    // the order of that array.
    case 37: case 38: case 39: case 40: return 0;
    case 48: case 50: return 1;
    case 45: case 47: return 2;
    case 41: case 43: return 3;
    case 49: case 52: case 55: case 57: return 4;
    default: return -1;
    }
}

std::optional<FillBar> readFillBarFromMidi (const juce::File& file, int gridSteps)
{
    const auto g = juce::jlimit (4, 16, gridSteps);
    juce::MidiFile midi;

    if (readMidiFile (file, midi, false, maxDrumMidiFileBytes).failed())
        return std::nullopt;

    // A negative format is SMPTE time, which has no quarter notes to count in.
    const auto ticksPerQuarter = (double)midi.getTimeFormat();

    if (ticksPerQuarter <= 0)
        return std::nullopt;

    // 16 stands for 4/4 when no track says otherwise. A track that reads as 16 does not end the
    // search, so a 3/4 signature in a later track still wins and gives 12.
    auto b = 16;

    for (int t = 0; t < midi.getNumTracks(); ++t)
        if (const auto steps = trackBarSteps (*midi.getTrack (t)); steps > 0 && steps != 16)
        {
            b = steps;
            break;
        }

    std::vector<RowNote> notes;
    std::map<int, std::pair<int, int>> groove; // bar -> latest groove step, groove notes

    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack (t))
        {
            const auto& message = holder->message;

            if (!message.isNoteOn()) // velocity 0 is a note-off here
                continue;

            // Hits snap to the nearest sixteenth before the bar is worked out. At 960 ticks, a hit
            // at 3830 rounds to 16 and so opens bar 1 instead of ending bar 0.
            const auto sixteenth = std::lround (message.getTimeStamp() / ticksPerQuarter * 4.0);

            if (sixteenth < 0 || sixteenth > std::numeric_limits<int>::max())
                continue;

            const auto bar = (int)(sixteenth / b), step = (int)(sixteenth % b);
            const auto note = message.getNoteNumber();

            if (const auto row = fillRowForNote (note); row >= 0)
                notes.push_back ({bar, step, row});
            else if (isGrooveNote (note))
            {
                // A bar first met starts at step -1 with no notes; a bar already there keeps its
                // entry, so tracks add to the same count.
                auto& [latest, count] = groove.try_emplace (bar, -1, 0).first->second;
                latest = std::max (latest, step);
                ++count;
            }
        }

    if (notes.empty())
        return std::nullopt;

    FillBar fill;
    auto chosen = -1;

    for (const auto& n : notes)
    {
        fill.bars = std::max (fill.bars, n.bar + 1);

        if (n.row < 4)
            chosen = std::max (chosen, n.bar);
    }

    // With crashes only, the bar is that of the first note collected, which follows track order
    // rather than time.
    fill.bar = chosen >= 0 ? chosen : notes.front().bar;

    auto first = 0;

    // One stray cymbal does not make a groove; it takes two. With hats up to step 6 and snares on
    // 4, 8 and 10, the fill starts at 8 and the snare on 4 is left out as part of the beat.
    // Crashes do not set the start.
    if (const auto found = groove.find (fill.bar); found != groove.end() && found->second.second >= 2)
    {
        auto earliest = -1;

        for (const auto& n : notes)
            if (n.bar == fill.bar && n.row < 4 && n.step > found->second.first && (earliest < 0 || n.step < earliest))
                earliest = n.step;

        // When no snare or tom follows the groove, earliest is still -1 and the whole bar is
        // taken.
        first = std::max (0, earliest);
    }

    for (const auto& n : notes)
    {
        // Both ends line up on the right: a 12-step bar on a 16-step grid moves step 0 to 4, while
        // a 16-step bar on an 8-step grid moves step 8 to 0 and drops what lies before it.
        const auto r = n.step + g - b;

        if (n.bar == fill.bar && n.step >= first && r >= 0 && r < g && !fill.rows[(size_t)n.row].contains (r))
        {
            fill.rows[(size_t)n.row].addUsingDefaultSort (r);
            ++fill.hits;
        }
    }

    fill.firstFillStep = std::max (0, first + g - b);

    if (fill.hits == 0)
        return std::nullopt;

    return fill;
}

juce::MemoryBlock fillPatternToMidi (const std::array<StepList, fillRowCount>& rows, double bpm)
{
    // These belong together: 960 ticks per quarter make 240 per sixteenth, and 16 of those make
    // the 3840 of the bar. Changing one means changing the others and the time format set below.
    constexpr int ticksPerStep = 240, noteTicks = 30, channel = 10, barTicks = 3840;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int)std::lround (60000000.0 / juce::jmax (20.0, bpm))), 0.0);

    auto first = 16;

    for (const auto& row : rows)
        for (const auto s : row)
            first = std::min (first, s);

    for (size_t r = 0; r < rows.size(); ++r)
        for (const auto s : rows[r])
        {
            // A step outside the bar would sound before the loop starts or stretch it past its end.
            if (s < 0 || s >= 16)
                continue;

            // With the first hit on step 8, velocities run from 92 there to 106 on step 15.
            const auto velocity = juce::jlimit (1, 127, 92 + 2 * (s - first));
            const auto tick = (double)(s * ticksPerStep);
            track.addEvent (juce::MidiMessage::noteOn (channel, fillRowPreviewNotes[r], (juce::uint8)velocity), tick);
            track.addEvent (juce::MidiMessage::noteOff (channel, fillRowPreviewNotes[r], (juce::uint8)0),
                            tick + noteTicks);
        }

    // The last possible note ends at 3630, so this event also stretches the track to the full bar.
    track.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), (double)barTicks);
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}
} // namespace riffmill
