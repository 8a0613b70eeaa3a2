/*
 * Translates chord labels into Band-in-a-Box spelling, turns such names into MIDI notes, and lays
 * a band's timed chords out as text bars. The bar text is built in stages: the time signatures are
 * read from the MIDI bytes, a grid of empty bars is laid from the first chord to the end of the
 * last, chords and part marks are dropped into it, and the grid is written out. Positions and
 * lengths are in quarter notes, and comparisons allow a small epsilon for rounding.
 */
#include "riffmill/model/BiabChords.h"

#include <cmath>

namespace riffmill
{
namespace
{
constexpr double epsilon = 1.0e-6;

/** A label cut into root, quality part and slash part (with its "/"). */
struct LabelParts
{
    juce::String root, quality, slash;
};

LabelParts splitLabel (const juce::String& label)
{
    // "Bbmaj7/D" gives "Bb", "maj7" and "/D". In "C6/9" the character after the slash is no
    // capital note letter, so "6/9" stays whole as the quality.
    LabelParts parts;
    const auto rootLength = (label.length() > 1 && (label[1] == '#' || label[1] == 'b')) ? 2 : 1;
    parts.root = label.substring (0, rootLength);

    auto rest = label.substring (rootLength);
    const auto slash = label.lastIndexOfChar ('/');

    if (slash > 0 && isCapitalNoteLetter (label[slash + 1]))
    {
        parts.slash = label.substring (slash);
        rest = slash >= rootLength ? label.substring (rootLength, slash) : juce::String();
    }

    parts.quality = rest;
    return parts;
}

juce::String biabQuality (const juce::String& quality)
{
    static const std::pair<const char*, const char*> renames[] = {
        {"maj7", "Maj7"}, {"maj9", "Maj9"}, {"sus4", "sus"}, {"7sus4", "7sus"},
        {"add9", "add2"}, {"6/9", "69"},    {"aug", "+"},
    };

    // Only a whole quality is renamed; one that merely contains a listed spelling passes through
    // unchanged.
    for (const auto& [ours, theirs] : renames)
        if (quality == ours)
            return theirs;

    return quality;
}

juce::Array<int> intervalsOf (const juce::String& quality)
{
    // The tests run from special to general, and the first match wins: "sus2" must come before
    // "sus", and "m7b5" before the plain minor third below. They expect the spelling of
    // biabQuality and are case-sensitive.
    if (quality.startsWith ("dim"))
        return {0, 3, 6};
    if (quality.contains ("m7b5"))
        return {0, 3, 6, 10};
    if (quality.startsWith ("+"))
        return {0, 4, 8};
    if (quality.startsWith ("7sus"))
        return {0, 5, 7, 10};
    if (quality.startsWith ("sus2"))
        return {0, 2, 7};
    if (quality.startsWith ("sus"))
        return {0, 5, 7};
    if (quality.contains ("69"))
        return {0, 4, 7, 9, 14};

    const auto minorThird = quality.startsWith ("m") && !quality.contains ("Maj");
    juce::Array<int> intervals{0, minorThird ? 3 : 4, 7};

    // "Maj" is tested before the digits, so "Maj7" gets the major seventh 11 and not the 10 of a
    // plain "7". "m7" ends as 0, 3, 7, 10.
    if (quality.contains ("add"))
        intervals.add (14);
    else if (quality.contains ("Maj"))
        intervals.add (11);
    else if (quality.containsChar ('6'))
        intervals.add (9);
    else if (quality.containsChar ('7') || quality.containsChar ('9') || quality.contains ("13"))
        intervals.add (10);

    return intervals;
}

/** Rounds to the nearest whole number, halves to the even one. */
int roundHalfEven (double value)
{
    return (int)std::nearbyint (value);
}

struct Bar
{
    double start = 0.0;
    // Start and length are in quarter notes; slotCount says into how many equal parts the length
    // is cut.
    double length = 4.0;
    int slotCount = 4;
    juce::StringArray slots;
    juce::String mark;
};

juce::String partMarkFor (const juce::String& sectionId)
{
    const auto id = sectionId.toLowerCase();
    // The "pre" test keeps a pre-chorus at "a)", although its id contains "chorus".
    const auto isB = (id.contains ("chorus") && !id.contains ("pre")) || id.contains ("bridge") ||
                     id.contains ("solo") || id.contains ("instrumental");
    return isB ? "b)" : "a)";
}
} // namespace

juce::String biabChordName (const juce::String& label)
{
    if (label.isEmpty())
        return {};

    const auto parts = splitLabel (label);
    return parts.root + biabQuality (parts.quality) + parts.slash;
}

juce::Array<int> chordNotesFromName (const juce::String& name)
{
    const auto root = pitchClassOfName (name);

    if (root < 0)
        return {};

    const auto parts = splitLabel (name);
    juce::Array<int> notes;

    // "D/F#" gives 54 for the bass, then 62, 66 and 69 for the D major triad.
    if (parts.slash.isNotEmpty())
        notes.add (pitchClassOfName (parts.slash.substring (1)) + 48);

    for (const auto interval : intervalsOf (parts.quality))
        notes.add (root + 60 + interval);

    return notes;
}

juce::Array<MidiChordEvent> chordEventsFromTimedChords (const juce::Array<TimedChord>& chords)
{
    juce::Array<MidiChordEvent> events;
    events.ensureStorageAllocated (chords.size());

    for (const auto& chord : chords)
        events.add ({chord.startBeat, chord.lengthBeats, chord.label});

    return events;
}

bool readMidiBytes (const juce::MemoryBlock& bytes, juce::MidiFile& file)
{
    file.clear();

    if (bytes.isEmpty())
        return false;

    // The stream reads the block in place without copying it, so bytes must stay alive while the
    // file is read.
    juce::MemoryInputStream stream (bytes, false);

    if (file.readFrom (stream, false))
        return true;

    file.clear();
    return false;
}

juce::Array<MeterPoint> meterPointsOf (const juce::MidiFile& file)
{
    // The time format is negative for files timed in SMPTE frames; the lower limit keeps the
    // division below positive.
    const auto ticksPerQuarter = juce::jmax (1, (int)file.getTimeFormat());
    juce::MidiMessageSequence events;
    file.findAllTimeSigEvents (events);
    events.sort();

    juce::Array<MeterPoint> meters;

    for (const auto* holder : events)
    {
        const auto& message = holder->message;

        if (message.getMetaEventLength() < 2)
            continue;

        // The first byte is the numerator, the second the denominator as a power of two: 6 and 3
        // mean 6/8.
        const auto* data = message.getMetaEventData();
        // Denominator exponents beyond an int's range are nonsense; treat them as 2^30 rather than overflow.
        const auto denominator = 1 << juce::jmin ((int)data[1], 30);
        meters.add ({message.getTimeStamp() / ticksPerQuarter, (int)data[0], denominator});
    }

    return meters;
}

bool allMetersCompound (const juce::Array<MeterPoint>& meters)
{
    // all_of is true for an empty list, so the empty case needs its own test.
    return !meters.isEmpty() &&
           std::all_of (meters.begin(), meters.end(), [] (const MeterPoint& m) { return m.isCompound(); });
}

bool metersMixCompound (const juce::Array<MeterPoint>& meters)
{
    return std::any_of (meters.begin(), meters.end(), [] (const MeterPoint& m) { return m.isCompound(); }) &&
           !allMetersCompound (meters);
}

juce::String biabBarsFromBed (const juce::MemoryBlock& bedMidi, const juce::Array<MidiChordEvent>& chords,
                              const juce::Array<SectionMark>& sections, bool* mixedMeters)
{
    juce::MidiFile file;
    // The result is not needed: an unreadable file is left empty, gives no meters, and the bars
    // below fall back to 4/4.
    readMidiBytes (bedMidi, file);
    const auto meters = meterPointsOf (file);
    const auto compound = allMetersCompound (meters);

    // Set before the early return, so the caller gets an answer even when there are no chords.
    if (mixedMeters != nullptr)
        *mixedMeters = metersMixCompound (meters);

    if (chords.isEmpty())
        return {};

    constexpr int maxBars = 4000;
    const auto songEnd = chords.getLast().beat + juce::jmax (0.0, chords.getLast().length);
    std::vector<Bar> bars;

    // The grid starts at the first chord's beat, not at 0. The epsilon keeps a rounding error in
    // the song end from adding one more bar.
    for (auto start = chords.getFirst().beat; start < songEnd - epsilon && (int)bars.size() < maxBars;)
    {
        Bar bar;
        bar.start = start;

        if (compound)
        {
            // Band-in-a-Box takes every compound song as 12/8: four dotted beats to a bar.
            bar.length = 6.0;
            bar.slotCount = 4;
        }
        else
        {
            MeterPoint meter;

            // The last meter at or before the bar's start wins, which relies on the time order of
            // meterPointsOf. A change inside a bar takes effect at the next one.
            for (const auto& m : meters)
                if (m.quarterNote <= start + epsilon)
                    meter = m;

            bar.length = meter.numerator * 4.0 / juce::jmax (1, meter.denominator);
            // 3/4 gives length 3 and three slots; 7/8 gives length 3.5, rounded to four slots.
            bar.slotCount = meter.denominator == 2 ? meter.numerator * 2 : juce::jmax (1, roundHalfEven (bar.length));
        }

        for (int i = 0; i < bar.slotCount; ++i)
            bar.slots.add ("/");

        bars.push_back (bar);

        // A meter of zero length would never move on; the bar limit ends it.
        start += bar.length;
    }

    for (const auto& chord : chords)
    {
        for (auto& bar : bars)
        {
            if (bar.start - epsilon <= chord.beat && bar.start + bar.length - epsilon > chord.beat)
            {
                const auto slotLength = bar.length / bar.slotCount;
                // In a 4/4 bar from 0, a chord at beat 2 falls in slot 2. The limit catches a
                // chord a hair before the bar's start, and a later chord in the same slot replaces
                // the earlier one.
                const auto slot = (int)std::floor ((chord.beat - bar.start) / slotLength + epsilon);
                bar.slots.set (juce::jlimit (0, bar.slotCount - 1, slot), biabChordName (chord.name));
                break;
            }
        }
    }

    for (const auto& section : sections)
        for (auto& bar : bars)
            if (std::abs (section.startBeat - bar.start) <= epsilon)
                bar.mark = partMarkFor (section.id);

    juce::String text;

    for (size_t i = 0; i < bars.size(); ++i)
    {
        const auto& bar = bars[i];
        const auto empty = std::all_of (bar.slots.begin(), bar.slots.end(), [] (const auto& s) { return s == "/"; });

        // A bar where no chord starts is written without slots. A 4/4 bar marked "a)" with C on
        // beat 0 and G on beat 2 becomes "|a) C / G / ".
        text << "|" << bar.mark << " " << (empty ? juce::String() : bar.slots.joinIntoString (" ")) << " ";

        if ((i + 1) % 4 == 0 || i + 1 == bars.size())
            text << "|\n";
    }

    return text;
}
} // namespace riffmill
