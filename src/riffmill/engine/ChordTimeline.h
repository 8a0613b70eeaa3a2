#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

/*  The chord timeline: a song laid out as one flat list of chord slots, every unmuted section, every repeat of it,
    every chord of it, in song order. Every part generator walks the same list, so all lanes agree on where a chord
    starts, how long it lasts and which section pass, meter and tempo it belongs to. Pure; message thread. */

namespace riffmill
{
/** One chord of one section pass, as the generators play it. Lengths are in quarter-note beats. */
struct ChordSlot
{
    juce::String note;    ///< the chord's root as written
    juce::String quality; ///< quality id
    bool split = false;   ///< the chord's split flag; false on the pieces of a 12/8 chord
    bool fill = false;    ///< the chord's fill flag; on a 12/8 chord only its last piece carries it
    juce::String sectionId;
    int bpm = 100;         ///< the section's tempo, or the song's
    int beatsPerBar = 4;   ///< effective beats per bar (2..7); 3 on the pieces of a 12/8 chord
    juce::String fillName; ///< on a 12/8 chord only its last piece carries it
    bool compound = false;
    double lengthBeats = 0.0;
    bool defaultLength = false; ///< the length came from `split` or the whole-bar default
    bool endsBar = false;       ///< the slot closes its bar
    int punch = 0;
    juce::String bass;      ///< slash bass; empty when none
    int meterBeats = 4;     ///< beats per bar of the meter: 6 on 12/8 pieces, else beatsPerBar
    bool continued = false; ///< second and later pieces of a 12/8 chord
    bool cutTime = false;
    int halfOfBar = -1; ///< 12/8 pieces: 0 first half of the bar, 1 second half; else -1
    juce::String voicing;
    int inversion = -1;
    juce::String pianoPat; ///< the chord's own patterns; empty: the section's
    juce::String guitarPat;
    juce::String drumsPat;
    int pass = 0;         ///< earlier passes through sections of the same family, plus the repeat index
    int sectionIndex = 0; ///< index in the song's section list

    /** The pitch class of the slash bass, or -1 when there is none or it equals the root. */
    int slashBassPitch() const;

    /** How many of perBar equal parts of a bar the slot covers, at least 1. */
    int barShare (int perBar) const;

    bool operator== (const ChordSlot&) const = default;
};

/** The timeline: one slot per chord per section pass, in song order. */
using ChordTimeline = std::vector<ChordSlot>;

/** The most passes one section plays; more repeats than this are treated as this many. */
inline constexpr int maxSectionRepeats = 64;

/** The longest chord, in bars, that the timeline lays out; a longer bar fraction is cut to this. */
inline constexpr double maxChordBars = 64.0;

/** The whole ticks (480 per beat) a slot occupies: its length rounded to the nearest tick, halves away from zero.
    Every lane places slots with it, so all lanes agree to the tick where a chord starts. A broken or absurd length
    counts as nothing rather than running time backwards or away; no timeline reaches the cap, as its longest chord
    is 64 bars of 7 beats. */
inline int slotTicks (const ChordSlot& slot)
{
    if (!std::isfinite (slot.lengthBeats) || slot.lengthBeats <= 0.0)
        return 0;

    return (int)std::lround (std::min (slot.lengthBeats, maxChordBars * 8.0) * 480.0);
}

/** Lays the song out as chord slots. Muted sections and sections without chords yield nothing. */
ChordTimeline makeChordTimeline (const Song& song);

/** The family of a section id: lower-cased, trimmed, trailing digits and blanks removed ("Verse 2" is "verse"). */
juce::String sectionFamily (const juce::String& sectionId);

/** The highest pitch at or below `pitch` with the slot's slash-bass pitch class; `pitch` when there is none. */
int bassBelow (int pitch, const ChordSlot& slot);

/** The same record under the name the song renderer's side uses. */
using TimelineChord = ChordSlot;

/** makeChordTimeline under the name the song renderer's side uses. */
inline ChordTimeline chordTimeline (const Song& song)
{
    return makeChordTimeline (song);
}

} // namespace riffmill
