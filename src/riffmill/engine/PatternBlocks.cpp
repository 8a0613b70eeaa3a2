/*
 * Turns stored MIDI clips into lane events at 480 ticks per beat. Pattern blocks and feature
 * tracks share one reader, which yields loose onsets and releases; blocks then pair these into
 * notes, while feature tracks keep them loose and only transpose and shift them. A block is either
 * placed once at each of its listed bars or, with no list, looped through every unpunched chord
 * slot, with its pitches moved to the chord's root in both cases. Unreadable or empty MIDI gives
 * no events.
 */
#include "riffmill/engine/PatternBlocks.h"

#include "riffmill/engine/ChordVocabulary.h"
#include "riffmill/model/ChordNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace riffmill
{
namespace
{
constexpr double ticksPerBeat = 480.0;
constexpr double gridEpsilon = 0.000000001;

// One edge of a note, with its tick already rescaled; a release carries velocity 0, an onset 1 to
// 127.
struct MidiPoint
{
    double tick;
    bool onset;
    int pitch;
    int velocity;
};

struct ReadMidi
{
    std::vector<MidiPoint> points;  ///< onsets and releases of all tracks, in file order
    std::optional<double> barTicks; ///< bar length of the last time signature at or before 0, in our ticks
};

ReadMidi readMidi (const juce::MemoryBlock& bytes)
{
    ReadMidi result;

    if (bytes.getSize() == 0)
        return result;

    juce::MidiFile file;
    juce::MemoryInputStream stream (bytes, false);

    // Passing false stops JUCE from adding note-offs of its own, so an onset without a release
    // stays open and is dropped when the notes are paired.
    if (!file.readFrom (stream, false))
        return result;

    const int format = file.getTimeFormat();
    // A file at 960 ticks per quarter note gets scale 0.5; a format of zero or less leaves the
    // time stamps unchanged.
    const double scale = ticksPerBeat / (format > 0 ? format : ticksPerBeat);

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        for (const auto* holder : *file.getTrack (t))
        {
            const auto& message = holder->message;
            const double tick = message.getTimeStamp() * scale;

            // In MIDI a note-on with velocity 0 is a release: isNoteOn refuses it by default, and
            // isNoteOff (true) accepts it.
            if (message.isNoteOn())
            {
                result.points.push_back (
                    {tick, true, message.getNoteNumber(), juce::jlimit (1, 127, (int)message.getVelocity())});
            }
            else if (message.isNoteOff (true))
            {
                result.points.push_back ({tick, false, message.getNoteNumber(), 0});
            }
            else if (message.isTimeSignatureMetaEvent() && message.getTimeStamp() <= 0.0)
            {
                // The first byte is the numerator, the second the denominator's exponent: 6/8
                // arrives as 6 and 3, giving 6 * 4 / 8 * 480 = 1440 ticks.
                const auto* data = message.getMetaEventData();

                // The denominator is a power of two; a broken file may give any byte.
                if (message.getMetaEventLength() >= 2 && data[0] > 0 && data[1] <= 6)
                    result.barTicks = data[0] * 4.0 / (double)(1 << data[1]) * ticksPerBeat;
            }
        }
    }

    return result;
}

ScaleMarks scaleMarks (int keyIndex, bool minor)
{
    ScaleMarks marks{};

    // The sum can pass 11 and has to wrap: key index 9 with degree 4 gives 13, which marks class
    // 1.
    for (const int degree : scaleSemitones (minor))
        marks[(size_t)pitchClassOf (keyIndex + degree)] = true;

    return marks;
}

void addNote (LaneEvents& events, double on, double off, int pitch, int velocity)
{
    events.push_back ({on, true, pitch, velocity, -1});
    events.push_back ({off, false, pitch, 0, -1});
}
} // namespace

// Pairs each release with the latest open onset of the same pitch, whatever track or channel it
// came from. Notes of no length and onsets never released are left out.
std::vector<BlockNote> patternBlockNotes (const PatternBlock& block)
{
    auto points = readMidi (block.midi).points;
    // The reader appends track after track, so the points need merging by time; a stable sort
    // keeps file order among equal ticks.
    std::stable_sort (points.begin(), points.end(),
                      [] (const MidiPoint& a, const MidiPoint& b) { return a.tick < b.tick; });

    std::vector<BlockNote> notes;
    // These pointers refer into points, which must not be resized or reordered from here on.
    std::array<std::vector<const MidiPoint*>, 128> open;

    for (const auto& point : points)
    {
        auto& stack = open[(size_t)juce::jlimit (0, 127, point.pitch)];

        if (point.onset)
        {
            stack.push_back (&point);
        }
        else if (!stack.empty())
        {
            const auto* onset = stack.back();
            stack.pop_back();

            if (onset->tick < point.tick)
                notes.push_back ({onset->tick, point.tick - onset->tick, onset->pitch, onset->velocity});
        }
    }

    if (!notes.empty())
    {
        // Notes are stored in order of release, so the first one need not be the earliest. Starts
        // of 480 and 960 become 0 and 480.
        const double earliest =
            std::min_element (notes.begin(), notes.end(), [] (auto& a, auto& b) { return a.start < b.start; })->start;

        if (earliest > 0.0)
            for (auto& note : notes)
                note.start -= earliest;
    }

    return notes;
}

int nearestScalePitch (const ScaleMarks& marks, int pitch)
{
    // The order settles ties: the pitch itself first, then the nearer neighbours, with the lower
    // one before the upper.
    for (const int offset : {0, -1, 1, -2, 2})
        if (marks[(size_t)pitchClassOf (pitch + offset)])
            return pitch + offset;

    return pitch;
}

int blockPitch (int pitch, int chordRoot, int referenceRoot, bool followScale, const ScaleMarks& marks)
{
    // Wrapping around 6 takes the shorter way, between -6 and +5 semitones: from root 0 to root 7
    // the shift is 13 mod 12 - 6 = -5, not +7.
    const int shift = pitchClassOf (chordRoot - referenceRoot + 6) - 6;
    int p = pitch + shift;

    // Snapping comes after the transposition, so the result is judged against the song's scale,
    // not the block's own.
    if (followScale)
        p = nearestScalePitch (marks, p);

    return juce::jlimit (0, 127, p);
}

LaneEvents patternBlockEvents (const PatternBlock& block, const ChordTimeline& timeline, int keyIndex, bool minor,
                               int barOffset)
{
    LaneEvents events;
    const auto notes = patternBlockNotes (block);

    if (notes.empty())
        return events;

    const int referenceRoot = noteIndex (block.refNote);
    const bool followScale = block.followMode == 1;
    const auto marks = scaleMarks (keyIndex, minor);
    const int lengthBars = juce::jmax (1, block.lengthBars);

    if (!block.atBars.isEmpty())
    {
        struct Bar
        {
            double startTick;
            int root;
            int beats;
        };

        // The slots are cut into bars, each remembering its start, the root sounding there and its
        // meter. In 4/4, slots of 3 and 5 beats give bars at ticks 0 and 1920; the second takes
        // the second slot's root, although that slot began a beat earlier.
        std::vector<Bar> bars;
        double tick = 0.0, position = 0.0;
        int barBeats = 4;

        for (const auto& slot : timeline)
        {
            // Written as a negation so that a NaN length is skipped as well.
            if (!(slot.lengthBeats > 0.0))
                continue;

            double remaining = slot.lengthBeats;

            // The tolerance absorbs rounding from fractional beats, which could otherwise leave a
            // sliver that opens a false bar.
            while (remaining > gridEpsilon)
            {
                if (position < gridEpsilon)
                {
                    // The meter is fixed when a bar opens; a slot starting inside the bar cannot
                    // change its length.
                    barBeats = juce::jmax (slot.meterBeats, 1);
                    bars.push_back ({tick, noteIndex (slot.note), barBeats});
                }

                const double taken = juce::jmin (barBeats - position, remaining);
                tick += taken * ticksPerBeat;
                position += taken;
                remaining -= taken;

                if (position >= barBeats - gridEpsilon)
                    position = 0.0;
            }
        }

        for (const int barNumber : block.atBars)
        {
            // Must come before the unsigned cast, where a negative difference would turn huge.
            // With an offset of 4, bar 5 gives k = 1, the first entry of bars.
            if (barNumber <= barOffset)
                continue;

            const auto k = (size_t)(barNumber - barOffset);

            if (k > bars.size())
                continue;

            const auto& bar = bars[k - 1];
            // The block plays once from the bar, measured in that bar's meter; tails are cut at
            // the span, and notes starting within its last tick are dropped.
            const double span = (double)lengthBars * bar.beats * ticksPerBeat;

            for (const auto& note : notes)
            {
                if (!(note.start < span - 1.0))
                    continue;

                const double end = juce::jmin (span, note.start + note.length);

                if (note.start < end)
                    addNote (events, bar.startTick + note.start, bar.startTick + end,
                             blockPitch (note.pitch, bar.root, referenceRoot, followScale, marks), note.velocity);
            }
        }

        return events;
    }

    double slotStart = 0.0;

    for (const auto& slot : timeline)
    {
        const double length = (double)slotTicks (slot);
        const double start = slotStart;
        // Advanced before the punch check, so a skipped slot still takes up its time.
        slotStart += length;

        if (slot.punch != 0)
            continue;

        // At least one tick, or a meter of 0 beats would keep the loop below from moving on. A
        // one-bar block in 4/4 repeats every 1920 ticks, so an 8-beat slot gets passes at 0 and
        // 1920.
        const double loop = juce::jmax (1.0, (double)lengthBars * slot.meterBeats * ticksPerBeat);
        const int root = noteIndex (slot.note);

        for (double t = 0.0; t < length - 1.0; t += loop)
        {
            for (const auto& note : notes)
            {
                const double from = t + note.start;

                if (!(from < length - 1.0))
                    continue;

                // Cutting at the slot's end keeps a note transposed for this chord from sounding
                // into the next.
                const double end = juce::jmin (length, from + note.length);

                if (from < end)
                    addNote (events, start + from, start + end,
                             blockPitch (note.pitch, root, referenceRoot, followScale, marks), note.velocity);
            }
        }
    }

    return events;
}

LaneEvents featureTrackEvents (const Song& song, const FeatureTrack& feature)
{
    LaneEvents events;
    const auto midi = readMidi (feature.midi);

    if (midi.points.empty())
        return events;

    int shift = 0;

    // One shift for the whole track, again by the shorter way, from the key it was recorded in to
    // the song's key.
    if (feature.followKey && feature.baseKey.isNotEmpty())
        shift = pitchClassOf (noteIndex (song.key) - noteIndex (feature.baseKey) + 6) - 6;

    for (const auto& point : midi.points)
        events.push_back ({point.tick, point.onset, juce::jlimit (0, 127, point.pitch + shift),
                           point.onset ? point.velocity : 0, -1});

    std::stable_sort (events.begin(), events.end(),
                      [] (const LaneEvent& a, const LaneEvent& b) { return a.tick < b.tick; });

    if (feature.keepPlace)
    {
        const double bar = midi.barTicks.value_or (4.0 * ticksPerBeat);
        const double lead = std::isfinite (feature.leadBeats) ? feature.leadBeats : 0.0;
        // With 1920-tick bars, fromBar 3 and a lead of 2 beats, the offset is 960 - 3840 = -2880,
        // so an event at tick 2880 lands on 0. A fromBar below 1 counts as 1.
        const double offset = lead * ticksPerBeat - (juce::jmax (feature.fromBar, 1) - 1) * bar;
        LaneEvents placed;
        placed.reserve (events.size());

        for (auto event : events)
        {
            event.tick += offset;

            // Onsets that fall before the start are dropped, with half a tick allowed for
            // rounding; releases are not filtered.
            if (event.on && event.tick < -0.5)
                continue;

            placed.push_back (event);
        }

        return placed;
    }

    // Without keepPlace the silence before the first onset is removed, so the track begins
    // sounding at tick 0.
    const auto firstOn = std::find_if (events.begin(), events.end(), [] (const LaneEvent& e) { return e.on; });

    if (firstOn != events.end() && firstOn->tick > 0.0)
    {
        const double start = firstOn->tick;

        for (auto& event : events)
            event.tick -= start;
    }

    return events;
}
} // namespace riffmill
