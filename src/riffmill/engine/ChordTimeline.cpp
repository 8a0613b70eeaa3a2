/*
 * Flattens a song into chord slots by walking its unmuted sections, their repeats and their
 * chords. Each section's meter is resolved once, and a running bar position tells which chords
 * close a bar. Chords in compound six-beat bars are cut at the half-bar lines unless they are
 * punched; other chords become one slot. The small helpers on slots and section ids serve the same
 * walk and the code that reads its result.
 */
#include "riffmill/engine/ChordTimeline.h"

#include "riffmill/model/ChordNames.h"

#include <cmath>
#include <map>

namespace riffmill
{
namespace
{
// Absorbs rounding when bar fractions are summed, so thirds of a bar still close it.
constexpr double barEpsilon = 0.000001;
// Pushes a position that rounding left just below a grid line across it before fmod; it must stay
// smaller than barEpsilon, which endsBar compares against.
constexpr double gridNudge = 0.000000001;

struct SectionMeter
{
    int bpm;
    int beatsPerBar;
    bool compound;
    bool cutTime;
};

SectionMeter meterOf (const Song& song, const Section& section)
{
    const int songMeter = juce::jlimit (2, 7, song.beatsPerBar);

    SectionMeter m;
    m.bpm = section.bpm >= 1 ? section.bpm : song.bpm;
    // Below 1 inherits the song's meter, 1 becomes 2, and anything above 7 becomes 7.
    m.beatsPerBar =
        section.beatsPerBar < 1 ? songMeter : (section.beatsPerBar == 1 ? 2 : juce::jmin (section.beatsPerBar, 7));
    // A negative value inherits from the song, 1 means on and other values mean off; cutTime below
    // follows the same rule.
    m.compound = section.compound < 0 ? song.compound : section.compound == 1;
    const bool cut = section.cutTime < 0 ? song.cutTime : section.cutTime == 1;
    // Cut time survives only in a simple four-beat bar.
    m.cutTime = cut && m.beatsPerBar == 4 && !m.compound;
    return m;
}

double barFractionOf (const Chord& chord)
{
    // An explicit fraction wins over the split flag; zero, negative, NaN and infinite values fall
    // through to the default.
    if (chord.barFraction > 0.0 && std::isfinite (chord.barFraction))
        return juce::jmin (chord.barFraction, maxChordBars);

    return chord.split ? 0.5 : 1.0;
}

// Leaves lengthBeats and endsBar unset; the caller or the 12/8 cutter must fill them.
ChordSlot slotFor (const Chord& chord, const Section& section, const SectionMeter& meter, int sectionIndex, int pass)
{
    ChordSlot slot;
    slot.note = chord.note;
    slot.quality = chord.quality;
    slot.split = chord.split;
    slot.fill = chord.fill;
    slot.sectionId = section.id;
    slot.bpm = meter.bpm;
    slot.beatsPerBar = meter.beatsPerBar;
    slot.fillName = chord.fillName;
    slot.compound = meter.compound;
    slot.defaultLength = !(chord.barFraction > 0.0 && std::isfinite (chord.barFraction));
    slot.punch = chord.punch;
    slot.bass = chord.bass;
    slot.meterBeats = meter.beatsPerBar;
    slot.continued = false;
    slot.cutTime = meter.cutTime;
    slot.halfOfBar = -1;
    slot.voicing = chord.voicing;
    slot.inversion = chord.inversion;
    slot.pianoPat = chord.pianoPat;
    slot.guitarPat = chord.guitarPat;
    slot.drumsPat = chord.drumsPat;
    slot.pass = pass;
    slot.sectionIndex = sectionIndex;
    return slot;
}

/** Cuts a 12/8 chord into pieces on the dotted-half grid (3 beats), starting at `position` beats into the bar. */
void addTwelveEightPieces (ChordTimeline& timeline, const ChordSlot& whole, double position, double length)
{
    double remaining = length;
    bool first = true;
    // At most one partial piece at each end; the bound only guards against rounding that stops the walk.
    const int maxPieces = (int)(length / 3.0) + 8;

    for (int count = 0; remaining > barEpsilon && count < maxPieces; ++count)
    {
        // Runs to the next multiple of 3 or to the chord's end. Three beats from position 1.5 give
        // two pieces of 1.5, meeting at beat 3.
        const double piece = juce::jmin (3.0 - std::fmod (position + gridNudge, 3.0), remaining);
        const double start = position;
        position += piece;
        remaining -= piece;
        const bool last = remaining <= barEpsilon;

        auto slot = whole;
        slot.lengthBeats = piece;
        // A piece treats its half bar as a bar of 3 beats, which barShare divides by; endsBar
        // below is likewise true at each 3-beat line.
        slot.beatsPerBar = 3;
        slot.meterBeats = 6;
        slot.compound = true;
        slot.split = false;
        slot.defaultLength = false;
        slot.punch = 0;
        slot.cutTime = false;
        slot.continued = !first;
        slot.halfOfBar = std::fmod (start + gridNudge, 6.0) >= 3.0 ? 1 : 0;
        slot.endsBar = std::fmod (position + gridNudge, 3.0) < barEpsilon;
        // Only the last piece keeps the fill, so a cut chord does not repeat it.
        slot.fill = last && whole.fill;
        slot.fillName = last ? whole.fillName : juce::String();
        timeline.push_back (std::move (slot));
        first = false;
    }
}
} // namespace

int ChordSlot::slashBassPitch() const
{
    if (bass.isEmpty() || bass == note)
        return -1;

    return noteIndex (bass);
}

int ChordSlot::barShare (int perBar) const
{
    // With perBar 16, two beats of a four-beat bar give 8; the inner jmax prevents division by
    // zero.
    const double share = perBar * lengthBeats / juce::jmax (beatsPerBar, 1);
    return juce::jmax (1, (int)std::lround (share));
}

juce::String sectionFamily (const juce::String& sectionId)
{
    auto family = sectionId.toLowerCase().trim();

    // Digits inside the id stay, and an id made only of digits ends as the empty family.
    while (family.isNotEmpty())
    {
        const auto last = family.getLastCharacter();

        if (!(juce::CharacterFunctions::isDigit (last) || last == ' '))
            break;

        family = family.dropLastCharacters (1);
    }

    return family;
}

int bassBelow (int pitch, const ChordSlot& slot)
{
    const int bassClass = slot.slashBassPitch();

    if (bassClass < 0)
        return pitch;

    // Steps down 0 to 11 semitones: pitch 40 with bass class 7 drops 9 to 31.
    return pitch - pitchClassOf (pitch - bassClass);
}

ChordTimeline makeChordTimeline (const Song& song)
{
    ChordTimeline timeline;
    std::map<juce::String, int> passesByFamily;

    for (int sectionIndex = 0; sectionIndex < song.sections.size(); ++sectionIndex)
    {
        const auto& section = song.sections.getReference (sectionIndex);

        // Skipped before the pass counter moves, so a muted section does not count as a pass.
        if (section.muted)
            continue;

        const int repeatCount = juce::jlimit (1, maxSectionRepeats, section.repeats);
        auto& passCounter = passesByFamily[sectionFamily (section.id)];
        // If "Verse 1" plays twice as passes 0 and 1, "Verse 2" starts at pass 2.
        const int firstPass = passCounter;
        passCounter += repeatCount;

        const auto meter = meterOf (song, section);
        const bool twelveEight = meter.compound && meter.beatsPerBar == 6;
        // Declared outside the repeat loop, so a repeat goes on from an unfinished bar while a new
        // section starts at zero.
        double barPosition = 0.0;

        for (int repeat = 0; repeat < repeatCount; ++repeat)
        {
            for (const auto& chord : section.chords)
            {
                const double fraction = barFractionOf (chord);
                const double length = meter.beatsPerBar * fraction;
                const double startPosition = barPosition;
                const double reached = barPosition + fraction;
                const bool endsBar = reached >= 1.0 - barEpsilon;
                // Overshoot is dropped: 0.75 plus 0.5 of a bar closes the bar, and the next chord
                // starts at 0.
                barPosition = endsBar ? 0.0 : reached;

                auto slot = slotFor (chord, section, meter, sectionIndex, firstPass + repeat);

                // A punched chord stays one slot, keeping its punch, beatsPerBar 6 and halfOfBar
                // -1.
                if (twelveEight && chord.punch == 0)
                {
                    if (length > barEpsilon)
                        addTwelveEightPieces (timeline, slot, 6.0 * startPosition, length);
                    continue;
                }

                slot.lengthBeats = length;
                slot.endsBar = endsBar;
                timeline.push_back (std::move (slot));
            }
        }
    }

    return timeline;
}

} // namespace riffmill
