#pragma once

#include "riffmill/engine/Feel.h"
#include "riffmill/engine/StyleParts.h"

#include <map>

namespace riffmill
{
struct ChordSlot;

/** What a song's style comes to: the parts of the song and of every section, the feel numbers, and flags for
    lanes that are off at song level or that single chords override. A plain value the renderer keeps for one
    render. Message thread. */
struct ResolvedStyle
{
    StyleParts songParts; ///< the song-level parts
    Feel feel;
    std::map<juce::String, StyleParts> sections; ///< by section id; a later section of one id replaces an earlier
    bool pianoOff = false;
    bool guitarOff = false;
    bool drumsOff = false;
    bool drumsMuted = false;         ///< the song mutes its drums: unlike a drum pattern "off", no fill plays either
    bool chordPianoPatterns = false; ///< some chord has its own pianoPat and the piano is not off
    bool chordGuitarPatterns = false;
    bool chordDrumPatterns = false;

    /** The parts stored for the section id (exact text), or songParts when there are none. */
    const StyleParts& forSection (const juce::String& sectionId) const;

    /** The pattern a chord plays in the "drums", "guitar" or "piano" lane: the chord's own pattern text when it
        is not empty and the lane is not off at song level, else the section's choice. Any other lane gives the
        section's text of that lane (empty for unknown lanes). */
    juce::String patternForChord (const juce::String& lane, const juce::String& chordPattern,
                                  const StyleParts& sectionParts) const;

    /** patternForChord with the slot's own drumsPat, guitarPat or pianoPat. */
    juce::String patternForSlot (const juce::String& lane, const ChordSlot& slot, const StyleParts& sectionParts) const;

    /** Whether the lane plays more than one pattern over the song: for piano, guitar and drums when chords carry
        their own; for every lane when some section's text differs from songParts. */
    bool laneVaries (const juce::String& lane) const;

    bool operator== (const ResolvedStyle&) const = default;
};

/** Whether the song silences a lane ("pad", "bass", "piano", "guitar", "drums", "melody") outright: its mute
    flag is on or its song-wide choice is exactly "off". */
bool isLaneOff (const Song& song, const juce::String& lane);

/** Resolves the song's style: genre defaults, the chosen catalogue variation or style preset, the song's and each
    section's lane choices and mutes, and the meter forms of the patterns. Reads the catalogues and the user presets
    as they stand; never changes the song. */
ResolvedStyle resolveStyle (const Song& song);
} // namespace riffmill
