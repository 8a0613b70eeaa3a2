#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/*  The bands the Riffmill panel hands to live play and Perform: sections of chord text, a one-bar fill, an ending,
    the whole song with an ending, and the intro drums before a performed song. Each takes the song as the panel's
    rows hold it and renders a changed copy, never the song itself; nothing to render gives an empty Bed (zero
    tracks), which callers treat as nothing to play. currentPartRow is the section of the row the part chooser
    names, or nullptr. Message thread (the renderer reads the style registries). */

namespace riffmill
{
/** The intro played before a performed song: "none", "fill", "count", "swell", "tomRoll"; anything else plays stick
    clicks. "count" spans two bars, every other intro one. */
struct IntroHit
{
    int tick = 0;     ///< at 480 ticks a quarter note
    int note = 0;     ///< General MIDI drum note
    int velocity = 0; ///< before the count-in level is applied

    bool operator== (const IntroHit&) const = default;
};

/** The hits of an intro style in the song's meter, in the order they are written ("none" and "fill" have none). */
std::vector<IntroHit> introHits (const Song& song, const juce::String& style);

/** The intro as a type-1 MIDI file at 480 ticks: one track, the song's tempo (20..400 BPM) first, then each hit as a
    note-on on channel 10 scaled by the level (0..100, every hit at least velocity 1) and its note-off 40 ticks
    later. */
juce::MemoryBlock introMidi (const Song& song, const juce::String& style, int countInLevel);

/** Sections of chord text, one line each: a line without chords is skipped, an empty name becomes "Section " and
    one more than the sections made so far; each takes its lane and meter choices (not its tempo) from the first row
    of that name, else from the current part's row. Without an ending; the features muted when asked, else the capo
    cleared. */
Bed renderChordSections (const Song& song, const Section* currentPartRow, const juce::StringArray& names,
                         const juce::StringArray& lines, bool muteFeatures);

/** One bar of the text's first chord as a fill, named by the row's fill choice when it has one; features muted. */
Bed renderFillBar (const Song& song, const Section* currentPartRow, const juce::String& chordText);

/** The text's chords as a section "End" with the song's ending ("hold" when the song has none); features muted. */
Bed renderEnding (const Song& song, const Section* currentPartRow, const juce::String& chordText);

/** The whole song, ending with "classic" when it has no ending of its own. */
Bed renderSongWithEnding (const Song& song);

/** The songs those four render: nullopt where the text gives no chords. */
std::optional<Song> chordSectionsSong (const Song& song, const Section* currentPartRow, const juce::StringArray& names,
                                       const juce::StringArray& lines, bool muteFeatures);
std::optional<Song> fillBarSong (const Song& song, const Section* currentPartRow, const juce::String& chordText);
std::optional<Song> endingSong (const Song& song, const Section* currentPartRow, const juce::String& chordText);
Song songWithEnding (const Song& song);

/** The intro: an empty bed for "none", renderFillBar of the text for "fill", else introMidi in a one-track bed. */
Bed renderIntro (const Song& song, const Section* currentPartRow, const juce::String& introStyle, int countInLevel,
                 const juce::String& chordText);

/** 60 / tempo x beats per bar: a tempo below 2 counts as 1, beats per bar are clamped to 1..12. */
double secondsPerBar (const Song& song);

/** A stored count-in level: a finite value clamped to 0..100, else 70. */
int countInLevelFromSetting (double stored);
} // namespace riffmill
