/*
 * Converts between beats, pitches or controller values and pixels, and works out the piano roll's
 * timing, velocity and hash sums. Horizontal mapping goes through pixelsPerBeat() and vertical
 * mapping through rowHeight(), so each direction has one scale shared by drawing and hit testing.
 * Results come from the arguments and the object's fields alone; the name and lane tables are
 * constant.
 */
#include "tracks/PianoRollRules.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace zell
{
// A clip length below 1 beat counts as 1, so an empty clip does not divide by zero.
double PianoRollGeometry::fitPixelsPerBeat() const noexcept
{
    return (width - keyboardWidth) / juce::jmax (clipLength, 1.0);
}

double PianoRollGeometry::visibleBeats() const noexcept
{
    const auto ppb = pixelsPerBeat();
    return ppb > 0.0 ? (width - keyboardWidth) / ppb : 0.0;
}

double PianoRollGeometry::beatToX (double beat) const noexcept
{
    return (beat - clipOffset - scroll) * pixelsPerBeat() + keyboardWidth;
}

double PianoRollGeometry::xToBeat (double x) const noexcept
{
    const auto ppb = pixelsPerBeat();
    return ppb > 0.0 ? (x - keyboardWidth) / ppb + scroll + clipOffset : clipOffset + scroll;
}

// Counting at least one row keeps the division defined. When the bottom lane takes nearly all the
// height, noteBottom() can lie above noteTop() and the result is negative, which pitchAt() tests
// for.
double PianoRollGeometry::rowHeight() const noexcept
{
    return (double)(noteBottom() - noteTop()) / juce::jmax (highestNote - lowestNote + 1, 1);
}

double PianoRollGeometry::rowTop (int pitch) const noexcept
{
    return rowHeight() * (highestNote - pitch) + noteTop();
}

// Rows count down from highestNote: with noteTop() 24, rows 10 pixels high and highestNote 84, y
// 45 falls in row 2, pitch 82.
int PianoRollGeometry::pitchAt (double y) const noexcept
{
    const auto row = rowHeight();
    return row > 0.0 ? highestNote - (int)((y - noteTop()) / row) : highestNote;
}

// The upper limit is raised to 0 when the whole clip fits, so the limits stay in order.
double PianoRollGeometry::clampScroll (double beats) const noexcept
{
    return juce::jlimit (0.0, juce::jmax (clipLength - visibleBeats(), 0.0), beats);
}

bool PianoRollGeometry::inVisibleRange (double beat) const noexcept
{
    return beat >= clipOffset && beat < clipOffset + clipLength;
}

juce::Colour scaledColour (juce::Colour colour, float factor) noexcept
{
    // Clamping comes before the cast because a float above 255 does not fit the byte: 200 x 1.5
    // ends at 255, while 101 x 0.5 truncates to 50.
    const auto scale = [factor] (juce::uint8 channel)
    { return (juce::uint8)juce::jlimit (0.0f, 255.0f, (float)channel * factor); };
    return juce::Colour (scale (colour.getRed()), scale (colour.getGreen()), scale (colour.getBlue()),
                         colour.getAlpha());
}

double snapToGrid (double beat, double grid) noexcept
{
    return grid > 0.0 ? std::round (beat / grid) * grid : beat;
}

double pianoRollGridBeats (int gridId) noexcept
{
    switch (gridId)
    {
        case 1: return 1.0;
        case 2: return 0.5;
        case 3: return 1.0 / 3.0;
        case 5: return 1.0 / 6.0;
        case 6: return 0.125;
        default: return 0.25;
    }
}

int clampedPianoRollGridId (double storedValue) noexcept
{
    if (!std::isfinite (storedValue))
        return 4;

    // Held to the range while still a double, because casting a huge double to int is undefined.
    return (int)juce::jlimit (1.0, 6.0, std::trunc (storedValue));
}

double quantizedStart (double start, double grid, double strength, double swing) noexcept
{
    // Written as a negation so that a NaN grid also returns the start unchanged.
    if (!(grid > 0.0))
        return start;

    strength = juce::jlimit (0.0, 1.0, strength);
    swing = juce::jlimit (0.5, 0.85, swing);
    const auto step = std::round (start / grid);
    const auto isEven = std::fmod (step, 2.0) == 0.0;
    // Swing 0.5 gives the plain grid. With grid 0.25 and swing 0.6, start 0.2 rounds to step 1 and
    // aims at 0 + 0.5 x 0.6 = 0.3; strength 0.5 then moves it halfway, to 0.25.
    const auto target = isEven ? step * grid : (step - 1.0) * grid + 2.0 * grid * swing;
    return juce::jmax (start + (target - start) * strength, 0.0);
}

double humanizedStart (double start, double random01) noexcept
{
    return juce::jmax (start + (random01 * 2.0 - 1.0) * 0.03, 0.0);
}

// The floor is 1 because a MIDI note-on with velocity 0 counts as a note-off.
int humanizedVelocity (int velocity, int offset) noexcept
{
    return juce::jlimit (1, 127, velocity + offset);
}

const std::vector<FixedLaneEntry>& fixedLaneEntries()
{
    static const std::vector<FixedLaneEntry> entries{
        {"Mod (CC1)", 1},          {"Breath (CC2)", 2},     {"Volume (CC7)", 7},     {"Pan (CC10)", 10},
        {"Expression (CC11)", 11}, {"Sustain (CC64)", 64},  {"Resonance (CC71)", 71}, {"Cutoff (CC74)", 74},
        {"Reverb (CC91)", 91},     {"Chorus (CC93)", 93},   {"Pitch Bend", 4101},    {"Aftertouch", 4100}};
    return entries;
}

int controllerRange (int type) noexcept
{
    return type == 4101 ? 16383 : 16256;
}

double LaneValueArea::valueToY (double value, double range) const noexcept
{
    // Screen y grows downward, hence 1 minus the fraction; a range of 0 draws at the bottom.
    return top + height * (1.0 - juce::jlimit (0.0, 1.0, range > 0.0 ? value / range : 0.0));
}

int LaneValueArea::yToValue (double y, double range) const noexcept
{
    const auto fraction = height > 0.0 ? 1.0 - (y - top) / height : 0.0;
    return juce::roundToInt (juce::jlimit (0.0, 1.0, fraction) * range);
}

// A 400-pixel component with a 96-pixel lane gives top 330 and height 66, ending at 396.
LaneValueArea laneValueArea (int componentHeight, int laneHeight) noexcept
{
    return {(double)(componentHeight - laneHeight + 26), (double)(laneHeight - 30)};
}

std::vector<int> extraLaneNumbers (const std::set<int>& shown)
{
    std::vector<int> extra;

    for (auto number : shown)
    {
        const auto& fixed = fixedLaneEntries();
        const auto isFixed = std::any_of (fixed.begin(), fixed.end(), [number] (const auto& e) { return e.number == number; });

        // Pitch bend and aftertouch have numbers above 127, so {1, 20, 4101} yields just {20}.
        if (number >= 0 && number <= 127 && !isFixed)
            extra.push_back (number);
    }

    return extra;
}

juce::uint64 laneHash (const std::set<int>& shown) noexcept
{
    juce::uint64 hash = 1;

    for (auto v : shown)
        hash = hash * 131u + (juce::uint64)(juce::int64)(v + 1);

    return hash;
}

int parseControllerNumber (const juce::String& text) noexcept
{
    auto t = text.trimStart().getCharPointer();
    auto negative = false;

    if (*t == '-' || *t == '+')
        negative = t.getAndAdvance() == '-';

    int value = 0, digits = 0;

    // Reading ends at the first non-digit, so "74abc" gives 74. Leading zeros count as digits, so
    // "00074" gives -1.
    for (; t.isDigit(); ++t)
    {
        // Four digits are already out of range; stop before the number could overflow.
        if (++digits > 4)
            return -1;

        value = value * 10 + (int)(*t - '0');
    }

    return negative ? -value : value;
}

double wheelZoom (double pixelsPerBeat, float deltaY, double fitPixelsPerBeat) noexcept
{
    const auto zoomed = pixelsPerBeat * (deltaY >= 0.0f ? 1.15 : 1.0 / 1.15);
    // A short clip in a wide view can fit at more than 400 pixels per beat; capping the lower
    // limit keeps the two limits in order.
    return juce::jlimit (juce::jmin (fitPixelsPerBeat, PianoRollGeometry::maxPixelsPerBeat),
                         PianoRollGeometry::maxPixelsPerBeat, zoomed);
}

std::pair<int, int> initialPitchRows (const juce::Array<int>& pitches, int lowest, int highest)
{
    if (pitches.isEmpty())
        return {lowest, highest};

    int low = 127, high = 0;

    for (const auto p : pitches)
    {
        low = juce::jmin (low, p);
        high = juce::jmax (high, p);
    }

    const auto span = juce::jmax (highest - lowest, 12);
    const auto centre = (low + high) / 2;
    // Stops the window at either end of the MIDI range. With rows 48..84 the span is 36: pitches
    // 60 and 64 centre on 62 and give 44..80, while a centre of 120 gives 91..127.
    const auto first = centre < span / 2 ? 0 : juce::jmin (127 - span, centre - span / 2);
    return {first, first + span};
}

bool looksLikeDrumPart (const juce::Array<int>& pitches)
{
    int inKit = 0;
    bool kick = false, snare = false, hiHat = false;

    for (const auto p : pitches)
    {
        inKit += (p >= 35 && p <= 81) ? 1 : 0;
        kick = kick || p == 35 || p == 36;
        snare = snare || p == 38 || p == 40;
        hiHat = hiHat || p == 42 || p == 44 || p == 46;
    }

    // Repeated pitches count each time. Below 7 notes a single one outside the kit fails the test:
    // 5 of 6 is 83 %, 6 of 7 is 86 %.
    return pitches.size() >= 4 && inKit >= 0.85 * pitches.size() && kick && (snare || hiHat);
}

juce::String gmDrumName (int pitch)
{
    static const char* const names[] = {
        "Kick (acou)",  "Kick",         "Side Stick",  "Snare",         "Hand Clap",   "Snare (elec)", "Floor Tom Lo",
        "HiHat Closed", "Floor Tom Hi", "HiHat Pedal", "Tom Low",       "HiHat Open",  "Tom Lo-Mid",   "Tom Hi-Mid",
        "Crash 1",      "Tom High",     "Ride 1",      "China Cymbal",  "Ride Bell",   "Tambourine",   "Splash",
        "Cowbell",      "Crash 2",      "Vibraslap",   "Ride 2",        "Bongo Hi",    "Bongo Lo",     "Conga Mute",
        "Conga Open",   "Conga Low",    "Timbale Hi",  "Timbale Lo",    "Agogo Hi",    "Agogo Lo",     "Cabasa",
        "Maracas",      "Whistle S",    "Whistle L",   "Guiro Short",   "Guiro Long",  "Claves",       "Woodblk Hi",
        "Woodblk Lo",   "Cuica Mute",   "Cuica Open",  "Triangle Mute", "Triangle Opn"};

    static_assert (std::size (names) == 81 - 35 + 1);

    if (pitch >= 35 && pitch <= 81)
        return names[pitch - 35];

    return noteNameWithOctave (pitch);
}

juce::String noteNameWithOctave (int pitch)
{
    return juce::MidiMessage::getMidiNoteName (pitch, true, true, 4);
}

// XOR ignores order, so the same notes collected in another order give the same hash.
juce::uint32 selectionHash (const juce::Array<const void*>& addresses) noexcept
{
    auto hash = (juce::uint32)addresses.size() * 0x9e3779b1u;

    for (const auto* address : addresses)
        hash ^= (juce::uint32) (reinterpret_cast<juce::pointer_sized_uint> (address) & 0xffffffffu);

    return hash;
}

// A gap of exactly 1,500 ms starts a new step. The default lastMilliseconds lies so far back that
// a first nudge finds nothing to join at ordinary clock readings.
bool nudgeJoinsLastStep (const NudgeMemory& memory, double now, juce::uint32 hash, const juce::String& lastStepName,
                         bool lastStepStillOpen, bool canRedo) noexcept
{
    return now - memory.lastMilliseconds < nudgeJoinMilliseconds && hash == memory.selectionHash &&
           lastStepName == nudgeStepName && lastStepStillOpen && !canRedo;
}
} // namespace zell
